#pragma once

#include "auth/models/auth_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// The "/api/auth/" requests. Stores a newly issued refresh token; never
// touches the signed-in state (AuthController does that).
class AuthApiService {
public:
    explicit AuthApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    QCoro::Task<AuthResponse> login(QString identifier, QString password);
    QCoro::Task<AuthResponse> verifyMfa(qint64 userId, QString userType, QString code);
    QCoro::Task<QJsonObject> resendMfa(qint64 userId, QString userType);
    QCoro::Task<QJsonObject> forgotPassword(QString email);
    QCoro::Task<QJsonObject> resetPassword(QString code, QString newPassword, qint64 userId, QString userType);
    QCoro::Task<QJsonObject> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<QJsonObject> verifyMfaChangePassword(QString code);
    // sessionStillCurrent, when given, is asked before the new refresh token is
    // stored: an answer for a session that has ended stores nothing.
    QCoro::Task<AuthResponse> refreshToken(std::function<bool()> sessionStillCurrent = {});
    // Best effort: always true.
    QCoro::Task<bool> logout();

    HttpHelper& http() { return _http; }

private:
    QCoro::Task<QJsonObject> _postForObject(QString path, QJsonObject body, QString logTag);
    QCoro::Task<void> _storeRefreshToken(const QJsonObject& answer);

    HttpHelper _http;
};
