/*
 * Passes the landlord's ticket calls to the shared helpers and returns their envelopes. Only the
 * reply looks at the outcome, so callers of the other three must test `success` themselves.
 */
#include "support/api/landlord_support_api_service.h"

#include "foundation/app_exception.h"

LandlordSupportApiService::LandlordSupportApiService(HttpHelper http)
    : SupportTicketService(std::move(http), basePath(), QStringLiteral("Support ticket not found"))
{
}

QCoro::Task<ApiResponse<QJsonValue>> LandlordSupportApiService::getSupportTickets(QueryParams query) { return getList(std::move(query)); }

QCoro::Task<ApiResponse<QJsonValue>> LandlordSupportApiService::getSupportTicketById(QString id) { return getTicket(std::move(id)); }

QCoro::Task<ApiResponse<QJsonValue>> LandlordSupportApiService::createSupportTicket(QJsonObject body) { return postNew(std::move(body)); }

QCoro::Task<ApiResponse<QJsonValue>> LandlordSupportApiService::replyToSupportTicket(QString id, QJsonObject body)
{
    const ApiResponse<QJsonValue> answer = co_await postTo(std::move(id), QStringLiteral("reply"), std::move(body));
    // The fixed text stands in only for an absent message; an empty one is raised as it is.
    if (answer.success != true)
        throw AppException(answer.message.value_or(QStringLiteral("Failed to send reply")));
    co_return answer;
}
