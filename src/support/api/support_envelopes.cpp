#include "support/api/support_envelopes.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

namespace SupportEnvelopes {

QString ticketPath(const QString& base, const QString& id, const QString& action, const QString& notFound)
{
    ApiPath path(base);
    path.intId(id);
    if (!action.isEmpty())
        path.lit(action);
    const std::optional<QString> built = path.path();
    if (!built)
        throw AppException(notFound);
    return *built;
}

QCoro::Task<ApiResponse<QJsonObject>> objects(QCoro::Task<HttpResponse> request)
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

} // namespace SupportEnvelopes
