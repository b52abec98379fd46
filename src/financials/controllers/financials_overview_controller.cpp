/*
 * Fetches the figures for one period and publishes them through change signals. Start-up, a stale
 * page and a period choice all lead to the same fetch coroutine, which takes a ticket before it
 * waits. After the wait, a destroyed controller or an outdated ticket ends it without touching any
 * state, so overlapping fetches cannot overwrite newer results.
 */
#include "financials/controllers/financials_overview_controller.h"

#include "financials/api/agent_dashboard_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"

#include <QPointer>

FinancialsOverviewController::FinancialsOverviewController() { api(); }

FinancialsOverviewController::~FinancialsOverviewController() = default;

AgentDashboardApiService* FinancialsOverviewController::api()
{
    Registry& registry = Registry::instance();
    // Looked up at each fetch rather than kept, so the service registered at that moment is the
    // one used.
    if (auto* registered = registry.tryFind<AgentDashboardApiService>())
        return registered;
    return registry.put(new AgentDashboardApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}

void FinancialsOverviewController::onInit()
{
    fireAndForget(fetchFinancialOverview(), QStringLiteral("FinancialsOverviewController"));
}

void FinancialsOverviewController::loadIfStale()
{
    if (_seen.stale())
        fireAndForget(fetchFinancialOverview(), QStringLiteral("FinancialsOverviewController"));
}

void FinancialsOverviewController::setLoading(bool v)
{
    if (_isLoading != v) {
        _isLoading = v;
        Q_EMIT isLoadingChanged(v);
    }
}

void FinancialsOverviewController::setErrorMessage(const QString& text)
{
    if (_errorMessage != text) {
        _errorMessage = text;
        Q_EMIT errorMessageChanged(text);
    }
}

QCoro::Task<void> FinancialsOverviewController::fetchFinancialOverview()
{
    QPointer<FinancialsOverviewController> self(this);
    const LatestRequest::Ticket ticket = _latest.begin();
    // Marked before the request goes out, so a write made during the wait is not taken for one the
    // figures include.
    _seen.mark();
    setLoading(true);
    setErrorMessage(QString());
    std::exception_ptr failure;
    try {
        const QJsonObject data = co_await api()->getFinancialOverview(_selectedPeriod.toLower());
        // Read whole before anything is kept: a malformed answer changes no figure.
        FinancialOverview figures = FinancialOverview::fromJson(data);
        if (!self || !ticket.isCurrent())
            co_return;
        if (!(figures == _figures)) {
            _figures = std::move(figures);
            Q_EMIT figuresChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again for the failure path, which skips the test above: an outdated fetch must
    // neither show its error nor clear the busy flag of the newer one.
    if (!self || !ticket.isCurrent())
        co_return;
    // An aborted request leaves no text and opens no dialog, yet the busy flag below is still
    // cleared.
    if (failure && !isRequestAborted(failure)) {
        const QString text = ErrorUtils::getErrorMessage(failure);
        logLine(QStringLiteral("[FinancialsOverviewController] fetch failed: ") + text);
        setErrorMessage(text);
        fireAndForget(DialogBridge::showErrorDialog(text, QLatin1String(kErrorTitle)),
                      QStringLiteral("FinancialsOverviewController"));
    }
    setLoading(false);
}

QCoro::Task<void> FinancialsOverviewController::setSelectedPeriod(QString period)
{
    if (_selectedPeriod != period) {
        _selectedPeriod = period;
        Q_EMIT selectedPeriodChanged(period);
    }
    co_await fetchFinancialOverview();
}
