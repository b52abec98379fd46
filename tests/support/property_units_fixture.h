#pragma once

#include "support/fixture_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

// Pieces the property-filtered lists' fixtures share: the ids of the rows
// a list holds, and a property's units ("U<id>", one per property) with a
// delay per property id.

inline QStringList rowIds(const QList<QJsonObject>& rows)
{
    QStringList ids;
    for (const QJsonObject& r : rows)
        ids << QString::number(r.value("id").toInt());
    return ids;
}

// The answer to GET /api/agent/properties/<id>/units; none for any other path.
inline std::optional<FixtureResponse> propertyUnitsAnswer(const RecordedRequest& r, const QMap<QString, int>& delayById)
{
    if (!r.path.startsWith("/api/agent/properties/") || !r.path.endsWith("/units"))
        return std::nullopt;
    const QString id = r.path.section('/', 4, 4);
    QJsonArray rows{QJsonObject{{"id", id.toInt() * 100 + 1}, {"unit_label", "U" + id}}};
    FixtureResponse answer = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}});
    answer.delayMs = delayById.value(id);
    return answer;
}
