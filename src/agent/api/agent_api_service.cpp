#include "agent/api/agent_api_service.h"

#include "auth/models/user.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

AgentApiService::AgentApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<DashboardResponse> AgentApiService::getDashboard(QueryParams query)
{
    const HttpResponse response = co_await _http.get(QStringLiteral("/api/agent/dashboard/agent"), query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    // Without "data" the record is the whole answer; a null "data" is no record.
    co_return DashboardResponse::fromJson(envelope::requireDataObject(body, body, envelope::NullData::IsWrong));
}

QCoro::Task<QList<QVariantMap>> AgentApiService::getLightLandlords(std::optional<QString> search,
                                                                   std::optional<QString> status)
{
    QueryParams query;
    query.append({QStringLiteral("forDropdowns"), QStringLiteral("true")});
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    if (search) {
        const QString trimmed = search->trimmed();
        if (!trimmed.isEmpty())
            query.append({QStringLiteral("search"), trimmed});
    }
    const HttpResponse response = co_await _http.get(QStringLiteral("/api/agent/landlords"), query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);

    const QJsonValue success = body.value(QStringLiteral("success"));
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!(success.isBool() && success.toBool()) || data.isUndefined() || data.isNull())
        co_return QList<QVariantMap>{};
    const QJsonValue rows = envelope::requireDataObject(body).value(QStringLiteral("data"));
    if (!rows.isArray())
        throw JsonTypeError("type error: \"data.data\" is not a list");
    QList<QVariantMap> out;
    for (const QJsonValue& row : rows.toArray()) {
        // Elements are checked when read, as the caller reads them.
        if (!row.isObject())
            throw JsonTypeError("type error: a landlord row is not an object");
        out.append(row.toObject().toVariantMap());
    }
    co_return out;
}
