/*
 * Supplies the reading and writing of the single-property envelope, which can carry one property
 * under "data", several under "items", or neither. Each property goes through Property::fromJson
 * and Property::toJson, so an error in one of them ends the read of the whole response.
 */
#include "properties/models/property_response.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

PropertyResponse PropertyResponse::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    PropertyResponse r;
    r.success = boolFromJson(json.value(QStringLiteral("success")));
    r.message = text(json, "message");
    if (const auto data = object(json, "data"))
        r.data = Property::fromJson(*data);
    // An empty array still gives r.items a value, an empty list; only without an array does it
    // stay unset.
    if (const auto items = objects(json, "items")) {
        QList<Property> list;
        for (const QJsonObject& item : *items)
            list.append(Property::fromJson(item));
        r.items = list;
    }
    r.total = integer(json, "total");
    r.page = integer(json, "page");
    r.limit = integer(json, "limit");
    return r;
}

QJsonObject PropertyResponse::toJson() const
{
    using strictjson::orNull;
    // Stays null unless items holds a value, so an empty list goes out as an empty array and the
    // difference made in fromJson survives.
    QJsonValue list(QJsonValue::Null);
    if (items) {
        QJsonArray a;
        for (const auto& p : *items)
            a.append(p.toJson());
        list = a;
    }
    return QJsonObject{{"success", orNull(success)},
                       {"message", orNull(message)},
                       {"data", data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)},
                       {"items", list},
                       {"total", orNull(total)},
                       {"page", orNull(page)},
                       {"limit", orNull(limit)}};
}
