/*
 * Reads the portal settings and lists, creates, updates and deletes payment channels over HTTP.
 * Each call sends one request, passes the response through ApiResponseHandler and then unwraps the
 * part the caller needs.
 */
#include "agent_portal/api/agent_portal_api_service.h"

#include "foundation/http/api_response_handler.h"

#include <QJsonArray>
#include <QUrl>

namespace {
// The id is percent-encoded so that it stays a single path segment: "a/b" becomes "a%2Fb". The
// encoded form is plain ASCII, so reading it as Latin-1 loses nothing.
QString channelPath(const QString& id)
{
    return AgentPortalApiService::channelsPath() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// A missing, null or non-object "data" gives an empty object, so callers cannot tell these cases
// from an empty record.
QJsonObject dataObject(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    return data.isObject() ? data.toObject() : QJsonObject();
}
} // namespace

AgentPortalApiService::AgentPortalApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentPortalApiService::channelsPath()
{
    return QStringLiteral("/api/agent/agent-settings/portal/payment-channels");
}

QCoro::Task<QJsonObject> AgentPortalApiService::getPortalSettings()
{
    const HttpResponse response = co_await _http.get(QStringLiteral("/api/agent/agent-settings/portal"));
    co_return dataObject(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QList<QJsonObject>> AgentPortalApiService::listPaymentChannels()
{
    const HttpResponse response = co_await _http.get(channelsPath());
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    QList<QJsonObject> out;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // Entries that are not objects are skipped and the rest keep their order. If "data" is not an
    // array, the result is an empty list, not an error.
    if (data.isArray()) {
        for (const QJsonValue& v : data.toArray())
            if (v.isObject())
                out.append(v.toObject());
    }
    co_return out;
}

QCoro::Task<QJsonObject> AgentPortalApiService::createPaymentChannel(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(channelsPath(), QJsonValue(body));
    co_return dataObject(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QJsonObject> AgentPortalApiService::updatePaymentChannel(QString id, QJsonObject body)
{
    const HttpResponse response = co_await _http.put(channelPath(id), QJsonValue(body));
    co_return dataObject(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<bool> AgentPortalApiService::deletePaymentChannel(QString id)
{
    const HttpResponse response = co_await _http.deleteRequest(channelPath(id));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    // Only a JSON true counts as deleted. A missing field, the text "true" or the number 1 all
    // give false.
    const QJsonValue success = answer.value(QStringLiteral("success"));
    co_return success.isBool() && success.toBool();
}
