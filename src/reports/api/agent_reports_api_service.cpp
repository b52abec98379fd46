/*
 * Builds the paths and queries for the agent's report requests and turns the two JSON answers into
 * typed responses. Each call assembles its query, awaits the shared HTTP helper, and then either
 * passes the answer through the response handler and a converter for "data" or, for the export,
 * returns it untouched. Both statement calls get their path from one helper, which refuses a bad
 * tenant id before a request is sent.
 */
#include "reports/api/agent_reports_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"

namespace {

// An empty string counts as unset, so a blank filter never reaches the server as a parameter
// without a value.
void reportsAppendIfSet(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        query.append({QString::fromLatin1(key), *value});
}

// Tenant id "12" gives kBase plus "/tenant-statement/12" for the reading and the same with
// "/export" for the file.
QString reportsStatementPath(const QString& tenantId, bool file)
{
    ApiPath p(QString::fromLatin1(AgentReportsApiService::kBase));
    // The statement is read for an integer id only; the file keeps the id as given.
    if (file)
        p.lit(QStringLiteral("tenant-statement")).id(tenantId);
    else
        p.lit(QStringLiteral("tenant-statement")).intId(tenantId);
    if (file)
        p.lit(QStringLiteral("export"));
    // The builder yields no path when it refuses a segment. The throw happens inside the calling
    // coroutine, so the caller meets it when awaiting the task.
    const std::optional<QString> path = p.path();
    if (!path)
        throw AppException(QStringLiteral("Invalid tenant ID"));
    return *path;
}

} // namespace

AgentReportsApiService::AgentReportsApiService(HttpHelper helper) : _http(std::move(helper)) {}

// The arguments are taken by value because the coroutine can outlive the caller's own variables
// while the request is under way.
QCoro::Task<ApiResponse<QJsonObject>> AgentReportsApiService::getConsolidatedReports(
    QStringList sections, std::optional<QString> propertyId, std::optional<QString> landlordId,
    std::optional<QString> startDate, std::optional<QString> endDate)
{
    QueryParams query;
    if (!sections.isEmpty())
        query.append({QStringLiteral("sections"), sections.join(QLatin1Char(','))});
    reportsAppendIfSet(query, "property_id", propertyId);
    reportsAppendIfSet(query, "landlord_id", landlordId);
    reportsAppendIfSet(query, "start_date", startDate);
    reportsAppendIfSet(query, "end_date", endDate);
    query.append({QStringLiteral("summary_only"), QStringLiteral("true")});
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kBase) + QStringLiteral("/consolidated"), query);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) {
        // QJsonValue::toObject() gives an empty object for any other type, so without this check a
        // malformed answer would pass for an empty report.
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}

QCoro::Task<ApiResponse<TenantStatementReport>> AgentReportsApiService::getTenantStatement(
    QString tenantId, std::optional<QString> startDate, std::optional<QString> endDate)
{
    const QString path = reportsStatementPath(tenantId, false);
    QueryParams query;
    reportsAppendIfSet(query, "start_date", startDate);
    reportsAppendIfSet(query, "end_date", endDate);
    const HttpResponse response = co_await _http.get(path, query);
    co_return ApiResponse<TenantStatementReport>::fromJson(ApiResponseHandler::handleApiResponse(response),
                                                           [](const QJsonValue& v) {
                                                               if (!v.isObject())
                                                                   throw JsonTypeError("type error: \"data\" is not an object");
                                                               return TenantStatementReport::fromJson(v.toObject());
                                                           });
}

QCoro::Task<HttpResponse> AgentReportsApiService::exportTenantStatement(QString tenantId, QString format,
                                                                        std::optional<QDate> startDate,
                                                                        std::optional<QDate> endDate)
{
    // Built before the query, so an id that is refused ends the call here.
    const QString path = reportsStatementPath(tenantId, true);
    QueryParams query;
    // The format is sent as given, without a check against known formats.
    query.append({QStringLiteral("format"), format});
    if (startDate)
        query.append({QStringLiteral("start_date"), startDate->toString(QStringLiteral("yyyy-MM-dd"))});
    if (endDate)
        query.append({QStringLiteral("end_date"), endDate->toString(QStringLiteral("yyyy-MM-dd"))});
    // No response handler here: the caller has to look at the status before treating the body as a
    // file.
    co_return co_await _http.get(path, query);
}
