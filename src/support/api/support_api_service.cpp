/*
 * Fetches the help desk's data and contacts and sends new tickets, with one shared way back for
 * the answers. Each call hands its request to envelope, which awaits it, decodes it and raises the
 * decoded reply unless it succeeded. Callers therefore need no test of `success`, but must expect
 * the exception.
 */
#include "support/api/support_api_service.h"

#include "foundation/http/api_response_handler.h"

#include <QJsonObject>

SupportApiService::SupportApiService(HttpHelper http) : _http(std::move(http)) {}

QCoro::Task<ApiResponse<QJsonValue>> SupportApiService::envelope(QCoro::Task<HttpResponse> request)
{
    const HttpResponse response = co_await std::move(request);
    // The converter returns its input, so `data` keeps whatever JSON type was sent and its shape
    // is left to the caller.
    const auto reply = ApiResponse<QJsonValue>::fromJson(ApiResponseHandler::handleApiResponse(response),
                                                         [](const QJsonValue& v) { return v; });
    if (reply.success != true)
        throw ApiEnvelopeError(reply);
    co_return reply;
}

QCoro::Task<ApiResponse<QJsonValue>> SupportApiService::getSupportData()
{
    co_return co_await envelope(_http.get(QStringLiteral("/api/agent/support/data")));
}

QCoro::Task<ApiResponse<QJsonValue>> SupportApiService::getSupportContacts()
{
    co_return co_await envelope(_http.get(QStringLiteral("/api/global/support/contacts")));
}

QCoro::Task<ApiResponse<QJsonValue>> SupportApiService::createTicket(std::optional<QString> department,
                                                                     QString description, QString priority,
                                                                     QString subject)
{
    QJsonObject body;
    body.insert(QStringLiteral("subject"), subject);
    body.insert(QStringLiteral("description"), description);
    // An absent department leaves the key out of the body, while a present but empty one is still
    // sent as "".
    if (department)
        body.insert(QStringLiteral("department"), *department);
    body.insert(QStringLiteral("priority"), priority);
    co_return co_await envelope(_http.post(QStringLiteral("/api/agent/support/tickets"), QJsonValue(body)));
}
