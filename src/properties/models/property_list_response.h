#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One row of the agent's paged property list.
struct PropertyListItem {
    std::optional<qint64> id{};
    std::optional<QString> propertyCode{};
    std::optional<QString> propertyName{};
    std::optional<QString> propertyType{};
    std::optional<QString> status{};
    std::optional<qint64> landlordId{};
    std::optional<QString> city{};
    std::optional<QString> county{};
    std::optional<qint64> totalUnits{};
    std::optional<qint64> totalImages{};
    std::optional<qint64> totalFiles{};
    std::optional<QString> profilePhoto{};
    std::optional<QString> createdAt{};
    std::optional<QString> updatedAt{};

    static PropertyListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct PropertyListPagination {
    std::optional<qint64> page;
    std::optional<qint64> limit;
    std::optional<qint64> total;
    std::optional<qint64> totalPages;

    static PropertyListPagination fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The rows lie under "properties" (not "data").
struct PropertyListData {
    std::optional<QList<PropertyListItem>> properties;
    std::optional<PropertyListPagination> pagination;

    static PropertyListData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct PropertyListResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<PropertyListData> data;

    // Throws JsonTypeError: every field but success is strict.
    static PropertyListResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
