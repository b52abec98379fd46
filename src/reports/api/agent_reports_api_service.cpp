#include "reports/api/agent_reports_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"

AgentReportsApiService::AgentReportsApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<HttpResponse> AgentReportsApiService::exportTenantStatement(QString tenantId, QString format,
                                                                        std::optional<QDate> startDate,
                                                                        std::optional<QDate> endDate)
{
    ApiPath p(QString::fromLatin1(kBase));
    p.lit(QStringLiteral("tenant-statement")).id(tenantId).lit(QStringLiteral("export"));
    const auto path = p.path();
    if (!path)
        throw AppException(QStringLiteral("Invalid tenant ID"));
    QueryParams query;
    query.append({QStringLiteral("format"), format});
    if (startDate)
        query.append({QStringLiteral("start_date"), startDate->toString(QStringLiteral("yyyy-MM-dd"))});
    if (endDate)
        query.append({QStringLiteral("end_date"), endDate->toString(QStringLiteral("yyyy-MM-dd"))});
    co_return co_await _http.get(*path, query);
}
