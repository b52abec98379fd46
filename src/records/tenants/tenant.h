#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The full tenant record (details page, edit dialog). Read strictly: a value
// of another JSON kind fails the whole read; only is_fully_paid is lenient.
struct Tenant {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> tenantCode;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> alternatePhone;
    std::optional<QString> identificationNumber;
    std::optional<QDateTime> dateOfBirth;
    std::optional<QString> status;
    std::optional<QString> occupation;
    std::optional<QString> employer;
    std::optional<QString> notes;
    std::optional<bool> isFullyPaid;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> archivedAt;
    std::optional<QString> currentProperty;
    std::optional<QString> currentUnit;
    std::optional<QString> leaseStatus;
    std::optional<Money> outstandingBalance;
    std::optional<qint64> propertiesCount;
    std::optional<qint64> unitsCount;
    // Lists kept as sent; the details tabs read their objects by key.
    std::optional<QJsonArray> leases;
    std::optional<QJsonArray> bills;
    std::optional<QJsonArray> payments;
    std::optional<QJsonArray> deposits;
    std::optional<QJsonArray> ledger;

    // Throws JsonTypeError.
    static Tenant fromJson(const QJsonObject& json);
    // Only the fields that are present.
    QJsonObject toJson() const;

    // first, middle and last name that are present and not empty, joined by one space.
    QString fullName() const;
    // A lease of `leases` whose lease_status, lower-cased, is "active".
    bool hasActiveLease() const;
};
