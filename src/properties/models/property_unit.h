#pragma once

#include "foundation/money/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One unit of a property. Numbers are read leniently (a text holding a number
// counts), texts strictly.
struct PropertyUnit {
    std::optional<qint64> id;
    std::optional<qint64> propertyId;
    std::optional<QString> unitCode;
    std::optional<QString> unitLabel;
    std::optional<QString> unitType;
    std::optional<QString> status;
    std::optional<qint64> bedrooms;
    std::optional<qint64> bathrooms;
    std::optional<QString> floorLabel;
    std::optional<qint64> squareFeet;
    std::optional<Money> rentAmount;
    std::optional<Money> depositAmount;
    std::optional<double> agentCommissionRate;
    std::optional<QString> availabilityDate;
    QJsonValue amenities{QJsonValue::Null};
    std::optional<QString> notes;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> occupantName;
    std::optional<QString> creatorName;
    QJsonValue currentOccupant{QJsonValue::Null};
    std::optional<QJsonArray> tenancyHistory;
    QJsonValue revenueSummary{QJsonValue::Null};
    std::optional<QJsonArray> maintenanceHistory;
    std::optional<Money> totalMaintenanceCost;
    std::optional<QString> propertyName;
    std::optional<QString> propertyCode;

    // Throws JsonTypeError when a text or list field holds another kind.
    static PropertyUnit fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
