#include "support/api/agent_support_api_service.h"

#include "foundation/app_exception.h"
#include "support/api/support_envelopes.h"

AgentSupportApiService::AgentSupportApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentSupportApiService::ticketPath(const QString& id, const QString& action)
{
    return SupportEnvelopes::ticketPath(basePath(), id, action, QStringLiteral("Support request not found"));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::envelope(QCoro::Task<HttpResponse> request)
{
    return SupportEnvelopes::objects(std::move(request));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequests(QueryParams query)
{
    co_return co_await envelope(_http.get(basePath(), query));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::getSupportRequestById(QString id)
{
    const QString path = ticketPath(id);
    co_return co_await envelope(_http.get(path));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::assignSupportRequest(QString id, QJsonObject body)
{
    const QString path = ticketPath(id, QStringLiteral("assign"));
    co_return co_await envelope(_http.post(path, QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::reassignSupportRequest(QString id, QJsonObject body)
{
    const QString path = ticketPath(id, QStringLiteral("reassign"));
    co_return co_await envelope(_http.patch(path, QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::replyToSupportRequest(QString id, QJsonObject body)
{
    const QString path = ticketPath(id, QStringLiteral("reply"));
    co_return co_await envelope(_http.post(path, QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::updateSupportRequest(QString id, QJsonObject body)
{
    const QString path = ticketPath(id);
    co_return co_await envelope(_http.patch(path, QJsonValue(body)));
}
