#pragma once

#include "foundation/http/envelope.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The lenient integer reader of every landlord record: numbers (truncated),
// integer texts (decimal or 0x hexadecimal, blanks around ignored). Anything
// else reads as no value; it never fails.
struct LandlordIntConverter {
    static std::optional<qint64> fromJson(const QJsonValue& value);
    static QJsonValue toJson(const std::optional<qint64>& value);
};

// The landlord's name on every screen: company, else contact, else e-mail.
// Only a missing value passes on (an empty company name is the name).
QString landlordDisplayName(const std::optional<QString>& companyName, const std::optional<QString>& contactName,
                            const std::optional<QString>& email);

// One landlord in full. Text fields are read strictly: a value of another
// kind fails the whole read (JsonTypeError).
struct Landlord {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> landlordCode;
    std::optional<QString> companyName;
    std::optional<QString> contactName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> alternatePhone;
    std::optional<QString> identificationNumber;
    std::optional<QString> preferredContactMode;
    std::optional<QString> physicalAddress;
    std::optional<QString> notes;
    std::optional<QString> status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> archivedAt;
    std::optional<qint64> propertiesCount;
    std::optional<qint64> totalUnits;
    std::optional<qint64> occupiedUnits;
    std::optional<QJsonArray> properties;
    std::optional<QJsonArray> paymentDetails;

    static Landlord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString displayName() const { return landlordDisplayName(companyName, contactName, email); }
    // The id as path text ("" when there is none).
    QString idText() const { return id ? QString::number(*id) : QString(); }
};

// The answer to one landlord.
struct LandlordResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<Landlord> data;
    std::optional<QList<Landlord>> items;
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> limit;

    static LandlordResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One row of the paged list; its dates stay as the server wrote them.
struct LandlordListItem {
    std::optional<qint64> id;
    std::optional<QString> landlordCode;
    std::optional<QString> companyName;
    std::optional<QString> contactName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> alternatePhone;
    std::optional<QString> identificationNumber;
    std::optional<QString> preferredContactMode;
    std::optional<QString> status;
    std::optional<qint64> propertiesCount;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static LandlordListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString displayName() const { return landlordDisplayName(companyName, contactName, email); }
};

// The paged list answer: {success, message, data: {data: [rows], pagination}};
// "success" a JSON boolean, the paging figures read with the converter.
using LandlordListResponse = envelope::Paged<LandlordListItem>;
using LandlordListData = LandlordListResponse::Data;
using LandlordPaginationInfo = envelope::Pagination;
