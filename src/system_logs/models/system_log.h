#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One page of the agency's audit trail, read strictly: a missing required key
// or a value of the wrong JSON kind raises JsonTypeError and nothing is
// returned. Two other records in the system are called Pagination, hence the
// namespace.
namespace systemlog {

struct Pagination {
    qint64 total = 0;
    qint64 totalPages = 0;
    qint64 page = 1;
    qint64 limit = 10;

    static Pagination fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Pagination&) const = default;
};

struct SystemLog {
    qint64 id = 0;
    qint64 companyId = 0;
    QString entityType;
    std::optional<qint64> entityId;
    std::optional<qint64> userId;
    QString userName = QStringLiteral("Unknown User");
    QString severityName = QStringLiteral("info");
    QString action;
    // Keeps the zone its text states.
    QDateTime createdAt;

    static SystemLog fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const SystemLog&) const = default;
};

struct SystemLogData {
    QList<SystemLog> data;
    Pagination pagination;

    static SystemLogData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const SystemLogData&) const = default;
};

struct SystemLogResponse {
    bool success = false;
    QString message;
    std::optional<SystemLogData> data;

    static SystemLogResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const SystemLogResponse&) const = default;
};

}
