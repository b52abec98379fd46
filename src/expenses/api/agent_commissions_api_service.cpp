/*
 * Turns a page request with typed filters into one GET on the ledger path and returns the decoded
 * envelope, while the export calls the same path plus "/export" and returns the response
 * undecoded.
 */
#include "expenses/api/agent_commissions_api_service.h"

#include "foundation/http/api_response_handler.h"

AgentCommissionsApiService::AgentCommissionsApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentCommissionsApiService::commissionsPath() { return QStringLiteral("/api/agent/agent-commissions"); }

QCoro::Task<QJsonObject> AgentCommissionsApiService::getAgentCommissions(int page, int limit, CommissionListQuery filters)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    // The test is on the optional, not on the text: a filter set to an empty text still goes into
    // the query, so a caller who wants no filter must pass none.
    if (filters.entryType)
        query.append({QStringLiteral("entry_type"), *filters.entryType});
    if (filters.referenceType)
        query.append({QStringLiteral("reference_type"), *filters.referenceType});
    if (filters.propertyId)
        query.append({QStringLiteral("property_id"), QString::number(*filters.propertyId)});
    if (filters.unitId)
        query.append({QStringLiteral("unit_id"), QString::number(*filters.unitId)});
    if (filters.dateFrom)
        query.append({QStringLiteral("date_from"), *filters.dateFrom});
    if (filters.dateTo)
        query.append({QStringLiteral("date_to"), *filters.dateTo});
    const HttpResponse response = co_await _http.get(commissionsPath(), query);
    co_return ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<HttpResponse> AgentCommissionsApiService::exportAgentCommissions(QueryParams query)
{
    const QString path = commissionsPath() + QStringLiteral("/export");
    // The status is not looked at here, so the caller has to check it before treating the body as
    // a file.
    co_return co_await _http.get(path, query);
}
