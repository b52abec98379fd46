/*
 * Holds one dashboard record from the back end together with the ranges it was asked for, and
 * hands parts of it to readers. First loads, refreshes, range changes and stale checks all end in
 * loadDashboard(), which takes a ticket, sends the four ranges and stores the answer if that
 * ticket is still current. A failed load keeps the old record and puts the ranges back to the ones
 * it was loaded with. clear() drops the record, and the next loadIfStale() starts afresh.
 */
#include "dashboard/controllers/dashboard_controller.h"

#include "agent/api/agent_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/request_scope.h"
#include "foundation/log.h"

#include <QPointer>

namespace {
// Given both to the stored loadError text and to the error dialog, so the two fall back to the
// same words.
const QString kDashboardFallback = QStringLiteral("Failed to load dashboard data. Please try again.");
}

// Its own REST client, on the back-end base URL in force when it is made.
DashboardController::DashboardController()
    : _api(std::make_unique<AgentApiService>(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    // A load still running when the controller is disposed is aborted with it.
    _api->http().setScope(new RequestScope(this));
}

DashboardController::~DashboardController() = default;

void DashboardController::onInit() { fireAndForget(loadDashboard(), QStringLiteral("DashboardController")); }

void DashboardController::setLoading(bool v)
{
    if (_isLoading != v) {
        _isLoading = v;
        Q_EMIT isLoadingChanged(v);
    }
}

void DashboardController::setLoadError(const QString& text)
{
    // The signal goes out on a real change only. Clearing an already empty error after a
    // successful load therefore disturbs no listener.
    if (_loadError != text) {
        _loadError = text;
        Q_EMIT loadErrorChanged();
    }
}

void DashboardController::setRanges(const Ranges& r)
{
    if (_ranges != r) {
        _ranges = r;
        Q_EMIT rangesChanged();
    }
}

std::optional<DashboardSummary> DashboardController::summary() const
{
    // Empty in two cases: no record is held, or the record came without this part.
    return _dashboard ? _dashboard->summary : std::nullopt;
}

QList<TopProperty> DashboardController::topProperties() const
{
    // A missing record and a missing list both read as an empty list, so callers need no separate
    // check.
    return _dashboard && _dashboard->topProperties ? *_dashboard->topProperties : QList<TopProperty>{};
}

QList<RecentActivity> DashboardController::recentActivities() const
{
    return _dashboard && _dashboard->recentActivities ? *_dashboard->recentActivities : QList<RecentActivity>{};
}

std::optional<CollectionTrend> DashboardController::collectionTrend() const
{
    return _dashboard ? _dashboard->collectionTrend : std::nullopt;
}

std::optional<RevenueUpdates> DashboardController::revenueUpdates() const
{
    return _dashboard ? _dashboard->revenueUpdates : std::nullopt;
}

std::optional<UnitStatusOverview> DashboardController::unitStatusOverview() const
{
    return _dashboard ? _dashboard->unitStatusOverview : std::nullopt;
}

QCoro::Task<void> DashboardController::loadDashboard()
{
    // The coroutine can outlive the controller, so this pointer is tested after each wait before a
    // member is touched.
    QPointer<DashboardController> self(this);
    // Overlapping loads: only the newest answer is stored, and the busy flag
    // stays set until the newest load has ended.
    const LatestRequest::Ticket ticket = _latest.begin();
    // Marked before the request leaves, so that a write made while it is in flight still counts as
    // unseen.
    _seen.mark();
    setLoading(true);
    // A copy, because _ranges may change during the wait while _shownRanges must name what this
    // answer was asked with.
    const Ranges asked = _ranges;
    QueryParams query;
    query.append({QStringLiteral("collection_range"), asked.collection});
    query.append({QStringLiteral("revenue_range"), asked.revenue});
    query.append({QStringLiteral("top_properties_range"), asked.topProperties});
    query.append({QStringLiteral("activities_range"), asked.activities});

    // C++ allows no co_await inside a catch handler, so the exception is carried out of the block
    // and dealt with below.
    std::exception_ptr failure;
    try {
        DashboardResponse record = co_await _api->getDashboard(query);
        if (!self)
            co_return;
        if (ticket.isCurrent()) {
            _dashboard = std::move(record);
            _shownRanges = asked;
            setLoadError(QString());
            Q_EMIT dashboardChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An aborted request is not reported: no log line, no error text and no dialog.
    if (failure && !isRequestAborted(failure)) {
        logLine(QStringLiteral("❌ Error loading dashboard: ") + describeFailure(failure));
        if (ticket.isCurrent()) {
            // The pill names what is shown: back to the ranges of the figures on screen.
            setRanges(_shownRanges);
            const QString text = ApiResponseHandler::extractErrorMessage(failure, kDashboardFallback);
            setLoadError(text);
            const QString lower = text.toLower();
            // Failures worded like this set loadError but open no dialog. The text was lowered
            // first, so "Unauthorized" matches too.
            if (!lower.contains(QStringLiteral("session expired")) && !lower.contains(QStringLiteral("unauthorized"))) {
                // A failure of the dialog itself is held back until the busy flag is down, since
                // throwing at once would leave the flag set.
                std::exception_ptr shown;
                try {
                    co_await ErrorUtils::showError(failure, kDashboardFallback);
                } catch (...) {
                    shown = std::current_exception();
                }
                if (self && ticket.isCurrent())
                    setLoading(false);
                if (shown)
                    std::rethrow_exception(shown);
                co_return;
            }
        }
    }
    if (ticket.isCurrent())
        setLoading(false);
}

// The member pointer picks the one range to change. Setting revenue to "weekly" on fresh defaults
// still sends collection "this_year", top properties "month" and activities "today".
QCoro::Task<void> DashboardController::updateRange(QString Ranges::*field, QString value)
{
    if (_ranges.*field == value)
        co_return;
    Ranges next = _ranges;
    next.*field = value;
    setRanges(next);
    co_await loadDashboard();
}

QCoro::Task<void> DashboardController::updateCollectionRange(QString value)
{
    return updateRange(&Ranges::collection, std::move(value));
}

QCoro::Task<void> DashboardController::updateRevenueRange(QString value)
{
    return updateRange(&Ranges::revenue, std::move(value));
}

QCoro::Task<void> DashboardController::updateTopPropertiesRange(QString value)
{
    return updateRange(&Ranges::topProperties, std::move(value));
}

QCoro::Task<void> DashboardController::updateActivitiesRange(QString value)
{
    return updateRange(&Ranges::activities, std::move(value));
}

void DashboardController::clear()
{
    // Comes first, so that an answer still on its way finds its ticket outdated and cannot refill
    // the cleared record. That load will not lower the busy flag either, so it is lowered here.
    _latest.invalidate();
    setLoading(false);
    if (_dashboard) {
        _dashboard.reset();
        Q_EMIT dashboardChanged();
    }
    _shownRanges = Ranges{};
    setRanges(Ranges{});
    setLoadError(QString());
    _cleared = true;
}

void DashboardController::loadIfStale()
{
    if (!_cleared && !_seen.stale())
        return;
    // Reset before the load starts, so a second call during it does not load again merely because
    // of the clear.
    _cleared = false;
    fireAndForget(loadDashboard(), QStringLiteral("DashboardController"));
}
