/*
 * Sends the agent's ticket calls through the inherited helpers, then narrows each answer to JSON
 * objects. The narrowing runs after the await, so an element that is no object reaches the caller
 * as an exception instead of an answer. A refused envelope is returned like any other, for the
 * caller to test.
 */
#include "support/api/agent_support_api_service.h"

#include "support/api/support_envelopes.h"

AgentSupportApiService::AgentSupportApiService(HttpHelper http)
    : SupportTicketService(std::move(http), basePath(), QStringLiteral("Support request not found"))
{
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequests(QueryParams query)
{
    co_return SupportEnvelopes::objectsOf(co_await getList(std::move(query)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequestById(QString id)
{
    co_return SupportEnvelopes::objectsOf(co_await getTicket(std::move(id)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::assignSupportRequest(QString id, QJsonObject body)
{
    co_return SupportEnvelopes::objectsOf(co_await postTo(std::move(id), QStringLiteral("assign"), std::move(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::reassignSupportRequest(QString id, QJsonObject body)
{
    co_return SupportEnvelopes::objectsOf(co_await patchTo(std::move(id), QStringLiteral("reassign"), std::move(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::replyToSupportRequest(QString id, QJsonObject body)
{
    co_return SupportEnvelopes::objectsOf(co_await postTo(std::move(id), QStringLiteral("reply"), std::move(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::updateSupportRequest(QString id, QJsonObject body)
{
    // The empty action ends the path at the ticket itself: id "7" is patched at
    // "/api/agent/tenant-support/7", where a reassignment goes to ".../7/reassign".
    co_return SupportEnvelopes::objectsOf(co_await patchTo(std::move(id), QString(), std::move(body)));
}
