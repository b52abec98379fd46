/*
 * Loads one dashboard record, keeps the latest accepted one and hands out its lists. Each load
 * raises the busy flag and takes a ticket, and its answer is stored only while that ticket is
 * current; clear() invalidates tickets, so a late answer cannot bring old figures back. Failures
 * are handled after the busy flag is down.
 */
#include "tenant_portal/controllers/tenant_dashboard_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/request_scope.h"
#include "foundation/log.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QPointer>

TenantDashboardController::TenantDashboardController() : _api(&TenantApiService::registered()) {}

TenantDashboardController::~TenantDashboardController() = default;

void TenantDashboardController::onInit() { fireAndForget(loadDashboard(), QStringLiteral("TenantDashboard")); }

std::optional<QJsonArray> TenantDashboardController::upcomingBills() const
{
    return _dashboard ? _dashboard->upcomingBills : std::nullopt;
}

std::optional<QJsonArray> TenantDashboardController::recentPayments() const
{
    return _dashboard ? _dashboard->recentPayments : std::nullopt;
}

std::optional<QJsonArray> TenantDashboardController::openMaintenance() const
{
    return _dashboard ? _dashboard->openMaintenance : std::nullopt;
}

std::optional<QJsonArray> TenantDashboardController::activeLeases() const
{
    return _dashboard ? _dashboard->activeLeases : std::nullopt;
}

void TenantDashboardController::setLoading(bool v)
{
    if (_isLoading == v)
        return;
    _isLoading = v;
    Q_EMIT isLoadingChanged(v);
}

QCoro::Task<void> TenantDashboardController::loadDashboard()
{
    // Refresh and F5 while a load runs change nothing.
    if (_isLoading)
        co_return;
    QPointer<TenantDashboardController> self(this);
    _cleared = false;
    // Marked before the request goes out, so a write made while it runs still counts as unseen.
    _seen.mark();
    const LatestRequest::Ticket ticket = _latest.begin();
    setLoading(true);
    const QString fallback = QString::fromLatin1(kFallback);
    // Carries the exception out of the handler, because co_await is not allowed inside a catch
    // block.
    std::exception_ptr failure;
    try {
        DashboardResponse record = co_await _api->getDashboard();
        if (!self)
            co_return;
        if (ticket.isCurrent()) {
            _dashboard = std::move(record);
            Q_EMIT dashboardChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated load must leave the busy flag alone: clear() has already lowered it, and a newer
    // load may have raised it again.
    if (!self || !ticket.isCurrent())
        co_return;
    setLoading(false);
    if (!failure || isRequestAborted(failure))
        co_return;
    logLine(QStringLiteral("❌ Error loading tenant dashboard: ") + describeFailure(failure));
    // Lower-cased so that "Session Expired" matches too. The failure is already logged here; only
    // the message is held back.
    const QString lower = ApiResponseHandler::extractErrorMessage(failure, fallback).toLower();
    if (lower.contains(QStringLiteral("session expired")) || lower.contains(QStringLiteral("unauthorized")))
        co_return;
    co_await ErrorUtils::showError(failure, fallback);
}

void TenantDashboardController::clear()
{
    _latest.invalidate();
    _dashboard.reset();
    _cleared = true;
    // Without this, the busy check would turn away a new load while the dropped one is still in
    // flight.
    setLoading(false);
    Q_EMIT dashboardChanged();
}

void TenantDashboardController::loadIfStale()
{
    if (_cleared || _seen.stale())
        fireAndForget(loadDashboard(), QStringLiteral("TenantDashboard"));
}
