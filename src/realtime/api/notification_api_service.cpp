/*
 * Talks to the notification endpoints of the signed-in user's portal: the inbox list, read marks,
 * channel preferences and device tokens. The calls differ in how they fail. List reads and yes/no
 * actions catch everything and return a fallback, while the two preference calls let the exception
 * reach the caller. Yes/no actions pass their started request to one shared helper that turns the
 * outcome into a bool.
 */
#include "realtime/api/notification_api_service.h"

#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A preference is on only for a JSON true; 1, "true" or null are stored as false. Without a
// "preferences" object the map is empty, which differs from a map of disabled entries.
QMap<QString, bool> notificationPreferencesOf(const QJsonObject& body)
{
    QMap<QString, bool> out;
    const QJsonValue prefs = envelope::dataObject(body).value(QStringLiteral("preferences"));
    if (!prefs.isObject())
        return out;
    const QJsonObject map = prefs.toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), it.value() == QJsonValue(true));
    return out;
}

bool notificationSucceeded(const QJsonObject& body)
{
    return body.value(QStringLiteral("success")) == QJsonValue(true);
}

}

NotificationApiService::NotificationApiService(HttpHelper http)
    : _http(std::move(http))
{
}

// With no provider registered or no known type, the empty optional matches neither string and the
// agent path is used, as it is for other types.
QString NotificationApiService::basePath()
{
    std::optional<QString> type;
    if (auto* users = Registry::instance().tryFind<UserTypeProvider>())
        type = users->currentUserType();
    if (type == QLatin1String("tenant"))
        return QStringLiteral("/api/tenant/notifications");
    if (type == QLatin1String("landlord"))
        return QStringLiteral("/api/landlord/notifications");
    return QStringLiteral("/api/agent/notifications");
}

QJsonObject NotificationApiService::emptyListResult()
{
    return QJsonObject{{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("pagination"), QJsonObject()}};
}

QCoro::Task<std::optional<QJsonObject>> NotificationApiService::tryGetNotifications(int limit, int page, bool unreadOnly)
{
    try {
        QueryParams query;
        query.append({QStringLiteral("page"), page});
        query.append({QStringLiteral("limit"), limit});
        query.append({QStringLiteral("unreadOnly"), QString::fromLatin1(unreadOnly ? "true" : "false")});
        const HttpResponse response = co_await _http.get(basePath(), query);
        // A reply without a data object counts as an empty list, not as a failure, so none keeps
        // the single meaning that something was thrown.
        co_return envelope::dataObjectIfAny(ApiResponseHandler::handleApiResponse(response)).value_or(emptyListResult());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QJsonObject> NotificationApiService::getNotifications(int limit, int page, bool unreadOnly)
{
    auto result = co_await tryGetNotifications(limit, page, unreadOnly);
    co_return result.value_or(emptyListResult());
}

// Awaiting inside the try block is what turns an exception from the request or from the response
// handler into false. Even a good status needs "success": true in the body.
QCoro::Task<bool> NotificationApiService::succeeded(QCoro::Task<HttpResponse> request)
{
    try {
        const HttpResponse response = co_await std::move(request);
        co_return notificationSucceeded(ApiResponseHandler::handleApiResponse(response));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> NotificationApiService::markNotificationAsRead(qint64 dispatchDetailId)
{
    return succeeded(_http.patch(*ApiPath(basePath()).id(dispatchDetailId).lit(QStringLiteral("read")).path()));
}

QCoro::Task<bool> NotificationApiService::markAllNotificationsAsRead()
{
    return succeeded(_http.patch(basePath() + QStringLiteral("/read-all")));
}

QCoro::Task<QMap<QString, bool>> NotificationApiService::getNotificationPreferences(QString channel)
{
    const QString path = basePath() + QString::fromLatin1("/preferences");
    QueryParams query;
    query.append({QString::fromLatin1("channel"), channel});
    const HttpResponse response = co_await _http.get(path, query);
    co_return notificationPreferencesOf(ApiResponseHandler::handleApiResponse(response));
}

// The result is read from the server's reply, not from the map passed in, so a reply without
// preferences gives an empty map.
QCoro::Task<QMap<QString, bool>> NotificationApiService::updateNotificationPreferences(QMap<QString, bool> preferences,
                                                                                      QString channel)
{
    QJsonObject prefs;
    for (auto it = preferences.begin(); it != preferences.end(); ++it)
        prefs.insert(it.key(), it.value());
    QJsonObject body;
    body.insert(QString::fromLatin1("channel"), channel);
    body.insert(QString::fromLatin1("preferences"), prefs);
    const QString path = basePath() + QString::fromLatin1("/preferences");
    const HttpResponse response = co_await _http.put(path, QJsonValue(body));
    co_return notificationPreferencesOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<bool> NotificationApiService::deactivateDeviceToken(QString token)
{
    // The token is one path segment, whatever characters it holds; an empty one names none.
    const auto path = ApiPath(basePath()).lit(QStringLiteral("tokens")).id(token).path();
    // Without a path no request is sent. The lambda captures nothing, so its coroutine does not
    // depend on the temporary lambda object.
    if (!path)
        return [] () -> QCoro::Task<bool> { co_return false; }();
    return succeeded(_http.deleteRequest(*path));
}
