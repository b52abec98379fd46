#pragma once

#include "foundation/http/envelope.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One row of the agent's paged tenant list.
struct TenantListItem {
    std::optional<qint64> id;
    std::optional<QString> tenantCode;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> alternatePhone;
    std::optional<QString> identificationNumber;
    std::optional<QString> status;
    std::optional<QString> occupation;
    std::optional<QString> employer;
    std::optional<qint64> propertiesCount;
    // Kept as the text that was read.
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Throws JsonTypeError.
    static TenantListItem fromJson(const QJsonObject& json);
    // All 15 keys, absent ones as null.
    QJsonObject toJson() const;

    // The non-empty first, middle and last names joined by one space; else the e-mail; else "".
    QString displayName() const;
};

// {success, message, data: {data: [rows], pagination}}: "success" must be a
// JSON boolean and the paging figures numbers (JsonTypeError otherwise).
using TenantListResponse =
    envelope::Paged<TenantListItem, envelope::PagedReading{envelope::Reading::Strict, envelope::Reading::Strict}>;
using TenantListData = TenantListResponse::Data;
using TenantPaginationInfo = envelope::Pagination;
