#pragma once

#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The REST client of the inbox, under one base path per portal chosen from
// the signed-in user's type at each call.
class NotificationApiService {
public:
    explicit NotificationApiService(HttpHelper http);

    HttpHelper& http() { return _http; }
    // "/api/tenant/notifications", "/api/landlord/notifications" or "/api/agent/notifications".
    static QString basePath();

    // The list's `data` object; {items: [], pagination: {}} on any failure.
    QCoro::Task<QJsonObject> getNotifications(int limit, int page, bool unreadOnly);
    // The same, but none when the request failed (the inbox keeps what it shows).
    QCoro::Task<std::optional<QJsonObject>> tryGetNotifications(int limit, int page, bool unreadOnly);
    QCoro::Task<bool> markNotificationAsRead(qint64 dispatchDetailId);
    QCoro::Task<bool> markAllNotificationsAsRead();
    // Raise with the server's text on failure.
    QCoro::Task<QMap<QString, bool>> getNotificationPreferences(QString channel);
    QCoro::Task<QMap<QString, bool>> updateNotificationPreferences(QMap<QString, bool> preferences, QString channel);
    QCoro::Task<bool> deactivateDeviceToken(QString token);

    static QJsonObject emptyListResult();

private:
    QCoro::Task<bool> succeeded(QCoro::Task<HttpResponse> request);

    HttpHelper _http;
};
