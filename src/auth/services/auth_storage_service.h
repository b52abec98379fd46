#pragma once

#include "auth/models/user.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The only code that reads and writes the session's stored keys. The two
// tokens go to the secret store (keychain); "user_data", "is_logged_in",
// "token_expiry" and "last_activity" stay in the settings file. Holds no state:
// any number of instances see the same values. A write the settings file
// refuses raises (the value stays in memory for this run).
class AuthStorageService {
public:
    static inline const QString kAccessToken = QStringLiteral("access_token");
    static inline const QString kRefreshToken = QStringLiteral("refresh_token");
    static inline const QString kTokenExpiry = QStringLiteral("token_expiry");
    static inline const QString kUserData = QStringLiteral("user_data");
    static inline const QString kIsLoggedIn = QStringLiteral("is_logged_in");
    static inline const QString kLastActivity = QStringLiteral("last_activity");

    QCoro::Task<void> saveLoginData(QString accessToken, std::optional<QString> refreshToken,
                                    std::optional<QDateTime> tokenExpiry, User user);
    QCoro::Task<void> saveAccessToken(QString token);
    QCoro::Task<void> saveRefreshToken(QString token);
    QCoro::Task<void> saveTokenExpiry(QDateTime expiry);
    QCoro::Task<void> saveUser(User user);
    QCoro::Task<void> setLoggedIn();
    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<std::optional<User>> getUser();
    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<void> saveLastActivity(QDateTime time);
    QCoro::Task<std::optional<QDateTime>> getLastActivity();
    QCoro::Task<void> clearAuthData();

    // Milliseconds since the epoch, rounded down.
    static qint64 toEpochMs(const QDateTime& time) { return time.toMSecsSinceEpoch(); }
};
