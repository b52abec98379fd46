#include "support/api/landlord_support_api_service.h"

#include "foundation/app_exception.h"
#include "support/api/support_envelopes.h"

LandlordSupportApiService::LandlordSupportApiService(HttpHelper http) : _http(std::move(http)) {}

QString LandlordSupportApiService::ticketPath(const QString& id, const QString& action)
{
    return SupportEnvelopes::ticketPath(basePath(), id, action, QStringLiteral("Support ticket not found"));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::envelope(QCoro::Task<HttpResponse> request)
{
    return SupportEnvelopes::objects(std::move(request));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::getSupportTickets(QueryParams query)
{
    co_return co_await envelope(_http.get(basePath(), query));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::getSupportTicketById(QString id)
{
    const QString path = ticketPath(id);
    co_return co_await envelope(_http.get(path));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::createSupportTicket(QJsonObject body)
{
    co_return co_await envelope(_http.post(basePath(), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::replyToSupportTicket(QString id, QJsonObject body)
{
    const QString path = ticketPath(id, QStringLiteral("reply"));
    const ApiResponse<QJsonObject> answer = co_await envelope(_http.post(path, QJsonValue(body)));
    if (answer.success != true)
        throw AppException(answer.message.value_or(QStringLiteral("Failed to send reply")));
    co_return answer;
}
