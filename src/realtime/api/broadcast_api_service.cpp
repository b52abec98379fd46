/*
 * Turns the form body into JSON, posts it and unwraps the reply; the payload passes through the
 * identity parser untouched, so reading its shape is left to whoever awaits the result.
 */
#include "realtime/api/broadcast_api_service.h"

#include "foundation/http/api_response_handler.h"

BroadcastApiService::BroadcastApiService(HttpHelper http) : _http(std::move(http)) {}

QCoro::Task<ApiResponse<QJsonValue>> BroadcastApiService::sendBroadcast(FormBody::Body body)
{
    const std::optional<QJsonValue> json = QJsonValue(FormBody::toObject(body));
    const HttpResponse response = co_await _http.post(QStringLiteral("/api/agent/communications/broadcast"), json);
    co_return ApiResponse<QJsonValue>::fromJson(ApiResponseHandler::handleApiResponse(response),
                                                [](const QJsonValue& v) { return v; });
}
