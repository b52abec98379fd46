#pragma once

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

struct TenantPaginationInfo {
    std::optional<qint64> page;
    std::optional<qint64> limit;
    std::optional<qint64> total;
    std::optional<qint64> totalPages;

    static TenantPaginationInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct TenantListData {
    std::optional<QList<TenantListItem>> data;
    std::optional<TenantPaginationInfo> pagination;

    static TenantListData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// {success, message, data: {data: [rows], pagination}}.
struct TenantListResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<TenantListData> data;

    // Throws JsonTypeError: success must be a JSON boolean, every field strict.
    static TenantListResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
