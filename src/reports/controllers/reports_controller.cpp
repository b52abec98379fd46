#include "reports/controllers/reports_controller.h"

#include "reports/api/agent_reports_api_service.h"

ReportsController::ReportsController() : _api(&Registry::instance().find<AgentReportsApiService>()) {}

ReportsController::~ReportsController() = default;

ReportsController& ReportsController::registered()
{
    Registry& r = Registry::instance();
    if (!r.isRegistered<AgentReportsApiService>())
        r.put(new AgentReportsApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<ReportsController>())
        r.lazyPut<ReportsController>();
    return r.find<ReportsController>();
}

void ReportsController::setStatementPeriod(std::optional<QDate> start, std::optional<QDate> end)
{
    if (_statementStart == start && _statementEnd == end)
        return;
    _statementStart = start;
    _statementEnd = end;
    Q_EMIT statementPeriodChanged();
}

QCoro::Task<HttpResponse> ReportsController::downloadTenantStatement(QString tenantId, QString format,
                                                                     std::optional<Period> period)
{
    const Period p = period.value_or(Period{_statementStart, _statementEnd});
    const std::optional<QDate> start = p.start;
    const std::optional<QDate> end = p.end;
    co_return co_await _api->exportTenantStatement(std::move(tenantId), std::move(format), start, end);
}
