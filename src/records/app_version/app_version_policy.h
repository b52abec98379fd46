/*
 * Value types for a version check, comparable field by field and filled from JSON by their
 * fromJson functions.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

struct CurrentAppVersion {
    QString version;
    int build = 0;
    // Version "1.4.2" with build 17 gives "1.4.2+17".
    QString label() const { return version + QLatin1Char('+') + QString::number(build); }
    static CurrentAppVersion fromJson(const QJsonObject& json);
    bool operator==(const CurrentAppVersion&) const = default;
};

// The defaults equal what fromJson yields for an empty object, so keep the two in step when
// changing either.
struct VersionPolicy {
    QString status = QStringLiteral("ok");
    bool forceUpdate = false;
    bool allowLogin = true;
    bool showDialog = false;
    std::optional<int> daysToExpiry;
    std::optional<QString> supportExpiresAt;
    QString message;
    static VersionPolicy fromJson(const QJsonObject& json);
    bool operator==(const VersionPolicy&) const = default;
};

struct AppVersionPolicy {
    CurrentAppVersion current;
    std::optional<CurrentAppVersion> latestVersion;
    VersionPolicy policy;
    std::optional<QString> downloadUrl;
    // Throws AppException when "policy" or "latestVersion" is of the wrong kind.
    static AppVersionPolicy fromJson(const QJsonObject& data, CurrentAppVersion current);
    bool operator==(const AppVersionPolicy&) const = default;
};
