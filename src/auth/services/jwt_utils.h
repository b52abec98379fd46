#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

// Reads a token's expiry without verifying it: the back end's token is
// trusted, the client only plans around its "exp".
namespace JwtUtils {
std::optional<QJsonObject> decodeToken(const QString& token);
std::optional<QDateTime> getTokenExpiry(const QString& token);
bool isTokenExpired(const QString& token);
std::optional<std::chrono::milliseconds> getTimeUntilExpiry(const QString& token);
}
