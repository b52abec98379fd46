#include "support/api/landlord_support_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

LandlordSupportApiService::LandlordSupportApiService(HttpHelper http) : _http(std::move(http)) {}

QString LandlordSupportApiService::ticketPath(const QString& id, const QString& action)
{
    ApiPath path(basePath());
    path.intId(id);
    if (!action.isEmpty())
        path.lit(action);
    const std::optional<QString> built = path.path();
    if (!built)
        throw AppException(QStringLiteral("Support ticket not found"));
    return *built;
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportApiService::envelope(QCoro::Task<HttpResponse> request)
{
    const HttpResponse response = co_await std::move(request);
    const QJsonObject json = ApiResponseHandler::handleApiResponse(response);
    const std::function<QJsonObject(const QJsonValue&)> objectOnly = [](const QJsonValue& v) {
        if (!v.isObject())
            throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
        return v.toObject();
    };
    co_return ApiResponse<QJsonObject>::fromJson(json, objectOnly);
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
