#include "support/api/agent_support_api_service.h"

AgentSupportApiService::AgentSupportApiService(HttpHelper http)
    : SupportTicketService(std::move(http), basePath(), QStringLiteral("Support request not found"))
{
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequests(QueryParams query) { return getList(std::move(query)); }

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequestById(QString id) { return getTicket(std::move(id)); }

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::assignSupportRequest(QString id, QJsonObject body)
{
    return postTo(std::move(id), QStringLiteral("assign"), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::reassignSupportRequest(QString id, QJsonObject body)
{
    return patchTo(std::move(id), QStringLiteral("reassign"), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::replyToSupportRequest(QString id, QJsonObject body)
{
    return postTo(std::move(id), QStringLiteral("reply"), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::updateSupportRequest(QString id, QJsonObject body)
{
    return patchTo(std::move(id), QString(), std::move(body));
}
