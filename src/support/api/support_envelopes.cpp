/*
 * Builds ticket paths and decodes answers for the support services. A response goes through
 * values, which leaves the payload untyped, and objects adds the step that insists on JSON
 * objects. Neither step tests `success`, so a refused answer comes back as an envelope too.
 */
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
    // A bad id shows up here as an empty optional, so the steps above need no check of their own.
    const std::optional<QString> built = path.path();
    if (!built)
        throw AppException(notFound);
    return *built;
}

QCoro::Task<ApiResponse<QJsonValue>> values(QCoro::Task<HttpResponse> request)
{
    const HttpResponse response = co_await std::move(request);
    const QJsonObject json = ApiResponseHandler::handleApiResponse(response);
    const std::function<QJsonValue(const QJsonValue&)> asSent = [](const QJsonValue& v) { return v; };
    co_return ApiResponse<QJsonValue>::fromJson(json, asSent);
}

QCoro::Task<ApiResponse<QJsonObject>> objects(QCoro::Task<HttpResponse> request)
{
    co_return objectsOf(co_await values(std::move(request)));
}

ApiResponse<QJsonObject> objectsOf(const ApiResponse<QJsonValue>& answer)
{
    // Objects only: a list where a ticket belongs fails the answer.
    auto object = [](const QJsonValue& v) {
        if (!v.isObject())
            throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
        return v.toObject();
    };
    // The two envelope types differ, so the fields are copied one by one; one left out here would
    // be lost to the agent's service.
    ApiResponse<QJsonObject> out;
    out.success = answer.success;
    out.message = answer.message;
    if (answer.data)
        out.data = object(*answer.data);
    out.error = answer.error;
    // An empty list stays present and empty, which callers can tell from no list at all.
    if (answer.items) {
        QList<QJsonObject> items;
        for (const QJsonValue& v : *answer.items)
            items.append(object(v));
        out.items = items;
    }
    out.total = answer.total;
    out.page = answer.page;
    out.limit = answer.limit;
    out.hasMore = answer.hasMore;
    out.meta = answer.meta;
    return out;
}

} // namespace SupportEnvelopes
