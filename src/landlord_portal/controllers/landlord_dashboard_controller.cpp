/*
 * Fetches the landlord's dashboard record and holds the five filters it is fetched with. Each
 * filter setter goes through change(), which stores the value, emits filtersChanged and awaits
 * loadDashboard(). That hands loadOnce() to the LatestRequest, whose ticket tells a run whether
 * its answer is still wanted. An answer replaces the record only while its ticket is current, and
 * a failed load leaves the previous record in place. The accessors give empty results until a
 * first answer has arrived.
 */
#include "landlord_portal/controllers/landlord_dashboard_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/log.h"
#include "landlord_portal/api/landlord_api_service.h"

#include <QPointer>

namespace {
const QString kDashboardTag = QStringLiteral("LandlordDashboardController");
const QString kDashboardFallback = QStringLiteral("Failed to load dashboard data. Please try again.");
}

const QList<LandlordDashboardController::Option>& LandlordDashboardController::periodOptions()
{
    static const QList<Option> options{
        {QStringLiteral("this_month"), QStringLiteral("This Month")},
        {QStringLiteral("last_month"), QStringLiteral("Last Month")},
        {QStringLiteral("last_4_months"), QStringLiteral("Last 4 Months")},
        {QStringLiteral("last_6_months"), QStringLiteral("Last 6 Months")},
        {QStringLiteral("this_year"), QStringLiteral("This Year")},
        {QStringLiteral("last_year"), QStringLiteral("Last Year")},
        {QStringLiteral("last_5_years"), QStringLiteral("Last 5 Years")},
        {QStringLiteral("all_time"), QStringLiteral("All Time")}};
    return options;
}

// "all" comes first, so labelForOption() shows "All" for a status that is not in this list.
const QList<LandlordDashboardController::Option>& LandlordDashboardController::settlementStatusOptions()
{
    static const QList<Option> options{
        {QStringLiteral("all"), QStringLiteral("All")},           {QStringLiteral("pending"), QStringLiteral("Pending")},
        {QStringLiteral("paid"), QStringLiteral("Paid")},         {QStringLiteral("draft"), QStringLiteral("Draft")},
        {QStringLiteral("approved"), QStringLiteral("Approved")}, {QStringLiteral("calculated"), QStringLiteral("Calculated")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}};
    return options;
}

const QList<LandlordDashboardController::Option>& LandlordDashboardController::maintenanceStatusOptions()
{
    static const QList<Option> options{{QStringLiteral("all"), QStringLiteral("All")},
                                       {QStringLiteral("pending"), QStringLiteral("Pending")},
                                       {QStringLiteral("in_progress"), QStringLiteral("In Progress")},
                                       {QStringLiteral("completed"), QStringLiteral("Completed")},
                                       {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}};
    return options;
}

// Takes the first exact, case-sensitive match. With periodOptions(), "last_year" gives "Last
// Year", while an unlisted "this_week" falls back to the first entry, "This Month". An empty list
// gives an empty string.
QString LandlordDashboardController::labelForOption(const QString& value, const QList<Option>& options)
{
    for (const Option& o : options)
        if (o.value == value)
            return o.label;
    return options.isEmpty() ? QString() : options.first().label;
}

// The service is borrowed from the registry, not owned, so it has to outlive this controller.
LandlordDashboardController::LandlordDashboardController() : _api(&LandlordApiService::registered()) {}

void LandlordDashboardController::onInit() { fireAndForget(loadDashboard(), kDashboardTag); }

std::optional<DashboardSummary> LandlordDashboardController::summary() const
{
    return _dashboard ? _dashboard->summary : std::nullopt;
}

// A record without the list and no record at all both come out as an empty list, so a caller
// cannot tell them apart here.
QList<TopProperty> LandlordDashboardController::topProperties() const
{
    return _dashboard ? _dashboard->topProperties.value_or(QList<TopProperty>{}) : QList<TopProperty>{};
}

QList<RecentActivity> LandlordDashboardController::recentActivities() const
{
    return _dashboard ? _dashboard->recentActivities.value_or(QList<RecentActivity>{}) : QList<RecentActivity>{};
}

// Built anew by each loadOnce(), so a run that follows a filter change carries the new value. With
// the starting filters it sends settlement_status=all and settlement_period=all_time: the "no
// filter" values are sent too, not left out.
QueryParams LandlordDashboardController::query() const
{
    return {{QStringLiteral("settlement_status"), _settlementStatus},
            {QStringLiteral("settlement_period"), _settlementPeriod},
            {QStringLiteral("top_properties_period"), _topPropertiesPeriod},
            {QStringLiteral("maintenance_status"), _maintenanceStatus},
            {QStringLiteral("maintenance_period"), _maintenancePeriod}};
}

void LandlordDashboardController::setLoading(bool loading)
{
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}

// Awaits the whole run, including a failed one, since loadOnce() handles request errors itself.
QCoro::Task<void> LandlordDashboardController::loadDashboard()
{
    QPointer<LandlordDashboardController> self(this);
    setLoading(true);
    // Kept as a named local so that it lives in the coroutine frame for as long as run() is
    // awaited.
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadOnce(ticket); };
    co_await _loads.run(load);
    // A call folded into a running load ends at once; the last run clears the flag.
    if (self && !_loads.isRunning())
        setLoading(false);
}

void LandlordDashboardController::loadIfStale()
{
    if (_seen.stale())
        fireAndForget(loadDashboard(), kDashboardTag);
}

QCoro::Task<void> LandlordDashboardController::loadOnce(LatestRequest::Ticket ticket)
{
    QPointer<LandlordDashboardController> self(this);
    // Marked before the request goes out, not after the answer. A write made in between may be
    // missing from the answer, and marking late would count it as seen.
    _seen.mark();
    std::exception_ptr failure;
    try {
        DashboardResponse answer = co_await _api->getDashboard(query());
        // The pointer is tested first because the controller may have been destroyed during the
        // wait. An answer with an old ticket belongs to earlier filters or to a session that
        // clear() ended, so it is dropped without a signal.
        if (!self || !ticket.isCurrent())
            co_return;
        _dashboard = std::move(answer);
        Q_EMIT dashboardChanged();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Outdated and aborted requests end silently: nothing is logged and no dialog opens.
    if (!self || !ticket.isCurrent() || isRequestAborted(failure))
        co_return;
    logLine(stripUrls(QStringLiteral("❌ Error loading landlord dashboard: ") +
                      ApiResponseHandler::extractErrorMessage(failure, kDashboardFallback)));
    const QString message = ApiResponseHandler::extractErrorMessage(failure, kDashboardFallback);
    // These two failures are recognised by their text alone, in any letter case. They have already
    // been logged above, but they open no dialog here.
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("session expired")) || lower.contains(QLatin1String("unauthorized")))
        co_return;
    // Not awaited, so the load ends and the loading flag can clear while the dialog is still open.
    fireAndForget(DialogBridge::showErrorDialog(stripUrls(message), QStringLiteral("Error")), kDashboardTag);
}

QCoro::Task<void> LandlordDashboardController::refreshDashboard() { co_await loadDashboard(); }

// `filter` and `also` refer to the controller's own fields, and both are written before the wait.
// The early return covers `also` as well: if the settlement period is already "last_year",
// choosing it again leaves a top-properties period of "this_month" alone. From "all_time", both
// become "last_year" with one signal and one load.
QCoro::Task<void> LandlordDashboardController::change(QString& filter, QString value, QString* also)
{
    if (filter == value)
        co_return;
    filter = value;
    if (also)
        *also = value;
    Q_EMIT filtersChanged();
    co_await loadDashboard();
}

QCoro::Task<void> LandlordDashboardController::updateSettlementStatus(QString value)
{
    co_await change(_settlementStatus, std::move(value));
}

QCoro::Task<void> LandlordDashboardController::updateSettlementPeriod(QString value)
{
    co_await change(_settlementPeriod, std::move(value), &_topPropertiesPeriod);
}

QCoro::Task<void> LandlordDashboardController::updateTopPropertiesPeriod(QString value)
{
    co_await change(_topPropertiesPeriod, std::move(value));
}

QCoro::Task<void> LandlordDashboardController::updateMaintenanceStatus(QString value)
{
    co_await change(_maintenanceStatus, std::move(value));
}

QCoro::Task<void> LandlordDashboardController::updateMaintenancePeriod(QString value)
{
    co_await change(_maintenancePeriod, std::move(value));
}

void LandlordDashboardController::clear()
{
    // Comes first so that an answer still under way finds its ticket outdated and cannot bring the
    // old record back after the reset.
    _loads.invalidate();
    _dashboard.reset();
    _settlementStatus = QStringLiteral("all");
    _settlementPeriod = QStringLiteral("all_time");
    _topPropertiesPeriod = QStringLiteral("all_time");
    _maintenanceStatus = QStringLiteral("all");
    _maintenancePeriod = QStringLiteral("all_time");
    setLoading(false);
    // Both signals wait until every field is reset, so listeners read a consistent state. No load
    // is started here.
    Q_EMIT filtersChanged();
    Q_EMIT dashboardChanged();
}
