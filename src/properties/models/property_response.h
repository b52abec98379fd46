#pragma once

#include "properties/models/property.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The envelope of one property.
struct PropertyResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<Property> data;
    std::optional<QList<Property>> items;
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> limit;

    static PropertyResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
