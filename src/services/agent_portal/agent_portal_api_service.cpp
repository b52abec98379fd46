/*
 * Sends the agent portal's settings and payment channel requests through one HttpHelper and
 * unwraps the JSON answers. Each call awaits its response and passes it through the shared
 * response handler; the envelope helpers then pick out an object or a list, while the delete call
 * reads a success flag itself. Calls on a single channel build their path first, so an unusable id
 * ends the call before a request is made.
 */
#include "services/agent_portal/agent_portal_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"

#include <QJsonArray>

namespace {
// An id that cannot be a path segment names no channel: nothing is sent.
QString paymentChannelPath(const QString& id)
{
    const auto path = ApiPath(AgentPortalApiService::channelsPath()).id(id).path();
    if (!path)
        throw AppException(QStringLiteral("Requested resource not found."));
    return *path;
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
    co_return envelope::dataObject(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QList<QJsonObject>> AgentPortalApiService::listPaymentChannels()
{
    const HttpResponse response = co_await _http.get(channelsPath());
    co_return envelope::objectsOf(envelope::dataArray(ApiResponseHandler::handleApiResponse(response)));
}

QCoro::Task<QJsonObject> AgentPortalApiService::createPaymentChannel(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(channelsPath(), QJsonValue(body));
    co_return envelope::dataObject(ApiResponseHandler::handleApiResponse(response));
}

// The id and body are taken by value so the coroutine keeps its own copies while it is suspended.
// A rejected id throws inside the coroutine, so the caller meets the exception on awaiting the
// task.
QCoro::Task<QJsonObject> AgentPortalApiService::updatePaymentChannel(QString id, QJsonObject body)
{
    const HttpResponse response = co_await _http.put(paymentChannelPath(id), QJsonValue(body));
    co_return envelope::dataObject(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<bool> AgentPortalApiService::deletePaymentChannel(QString id)
{
    const HttpResponse response = co_await _http.deleteRequest(paymentChannelPath(id));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue success = answer.value(QStringLiteral("success"));
    // Only a JSON true counts: a missing flag, the number 1 or the text "true" gives false.
    co_return success.isBool() && success.toBool();
}
