/*
 * Asks the back end for the financial overview of one period type and hands back just the inner
 * object of the answer, or throws when the answer cannot be used.
 */
#include "financials/api/agent_dashboard_api_service.h"

#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"

namespace {
const QString kFinancialOverviewPath = QStringLiteral("/api/agent/dashboard/financial-overview");
}

AgentDashboardApiService::AgentDashboardApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<QJsonObject> AgentDashboardApiService::getFinancialOverview(QString type)
{
    // The call keeps its own helper: the service may be disposed while it waits.
    HttpHelper http = _http;
    QueryParams query;
    query.append({QStringLiteral("type"), type});
    const HttpResponse response = co_await http.get(kFinancialOverviewPath, query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = body.value(QStringLiteral("data"));
    // A missing, null or array "data" stops here, because toObject() would turn it into an empty
    // object that looks like an answer.
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    co_return data.toObject();
}
