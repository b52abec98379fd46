#include "support/api/agent_support_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

AgentSupportApiService::AgentSupportApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentSupportApiService::ticketPath(const QString& id, const QString& action)
{
    ApiPath path(basePath());
    path.intId(id);
    if (!action.isEmpty())
        path.lit(action);
    const std::optional<QString> built = path.path();
    if (!built)
        throw AppException(QStringLiteral("Support request not found"));
    return *built;
}

QCoro::Task<ApiResponse<QJsonObject>> AgentSupportApiService::envelope(QCoro::Task<HttpResponse> request)
{
    const HttpResponse response = co_await std::move(request);
    const QJsonObject json = ApiResponseHandler::handleApiResponse(response);
    // Objects only: a list where a ticket belongs fails the answer.
    const std::function<QJsonObject(const QJsonValue&)> objectOnly = [](const QJsonValue& v) {
        if (!v.isObject())
            throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
        return v.toObject();
    };
    co_return ApiResponse<QJsonObject>::fromJson(json, objectOnly);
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
