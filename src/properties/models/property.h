#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The full property record as one property's answer carries it. Read
// strictly: a value of another JSON kind fails the whole read.
struct Property {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> landlordId;
    std::optional<QString> propertyCode;
    std::optional<QString> propertyName;
    std::optional<QString> description;
    std::optional<QString> propertyType;
    std::optional<QString> status;
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> city;
    std::optional<QString> county;
    std::optional<QString> postalCode;
    std::optional<QString> country;
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    std::optional<qint64> totalUnits;
    std::optional<qint64> totalImages;
    std::optional<qint64> totalFiles;
    QJsonValue amenities{QJsonValue::Null};
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> archivedAt;
    std::optional<QString> landlordName;
    std::optional<qint64> unitsCount;
    std::optional<QString> landlordCode;
    std::optional<QString> landlordCompanyName;
    std::optional<QString> landlordContactName;
    std::optional<QString> landlordEmail;
    std::optional<QString> landlordPhone;
    std::optional<QString> profilePhoto;
    // Unit objects as sent; the unit editor reads one through PropertyUnit.
    std::optional<QJsonArray> units;

    // Throws JsonTypeError (also for a timestamp that is no date).
    static Property fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // Address parts that are present and not empty, joined by ", ".
    QString fullAddress() const;
};
