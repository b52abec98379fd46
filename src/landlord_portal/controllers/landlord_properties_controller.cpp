/*
 * Loads a landlord's properties one page at a time and, for the details page, one property
 * followed by its units. The constructor hands a paged list a fetch function that turns the query
 * into request parameters and the reply into rows and totals, so the list methods mostly pass
 * their work on to that list. The details path runs separately: the record is loaded first, and
 * its units are asked for only once that record was taken. Pointers to the controller are checked
 * again after a wait, because it may be gone by then, and numbered tickets keep an outdated unit
 * reply from replacing newer units.
 */
#include "landlord_portal/controllers/landlord_properties_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/list/append_new_rows.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/list_paging.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "landlord_portal/api/landlord_api_service.h"

#include <QJsonArray>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
const QString kPropertiesTag = QStringLiteral("LandlordPropertiesController");
constexpr int kFirstPageSize = 5;

// The totals of a property page: a missing total is 0, pages are at least 1,
// and the server's page size counts only when the pager offers it.
PageTotals landlordPropertyTotals(const std::optional<envelope::Pagination>& pagination, int page, int limit)
{
    PageTotals t;
    // Without a limit in the reply, the one that was asked for stands in.
    const qint64 sent = pagination && pagination->limit ? *pagination->limit : limit;
    // A reply that says 25 when 10 was asked gives 10, since 25 is not offered. The cast to int
    // loses nothing, because only 5, 10, 20 or 50 gets that far.
    const int pageSize = LandlordPropertiesController::isOfferedPageSize(sent) ? int(sent) : limit;
    const int total = PageTotals::count(pagination ? pagination->total : std::nullopt).value_or(0);
    int pages = 1;
    // The server's own page count wins. Without it the count is worked out from the total: 12 rows
    // at 5 a page is 2.4, rounded up to 3. The test on the page size keeps the division away from
    // zero.
    if (pagination && pagination->totalPages)
        pages = PageTotals::count(pagination->totalPages).value_or(1);
    else if (pageSize >= 1)
        pages = int(std::ceil(double(total) / pageSize));
    t.total = total;
    // An empty list has 0 computed pages and still reports 1, so page 1 exists.
    t.totalPages = std::max(1, pages);
    // The page the server names replaces the asked one, but never goes below 1; a page that cannot
    // be read as a count falls back to the asked one.
    t.page = pagination && pagination->page ? std::max(1, PageTotals::count(pagination->page).value_or(page)) : page;
    t.limit = pageSize;
    return t;
}
}

const QList<LandlordPropertiesController::Option>& LandlordPropertiesController::statusOptions()
{
    static const QList<Option> options{{QStringLiteral("active"), QStringLiteral("Active")},
                                       {QStringLiteral("inactive"), QStringLiteral("Inactive")},
                                       {QStringLiteral("archived"), QStringLiteral("Archived")}};
    return options;
}

const QList<LandlordPropertiesController::Option>& LandlordPropertiesController::propertyTypeOptions()
{
    static const QList<Option> options{{QStringLiteral("residential"), QStringLiteral("Residential")},
                                       {QStringLiteral("commercial"), QStringLiteral("Commercial")},
                                       {QStringLiteral("mixed_use"), QStringLiteral("Mixed Use")},
                                       {QStringLiteral("land"), QStringLiteral("Land")},
                                       {QStringLiteral("other"), QStringLiteral("Other")}};
    return options;
}

bool LandlordPropertiesController::isOfferedPageSize(qint64 size)
{
    // The same four sizes are given to the list in the constructor; a change here has to be made
    // there too, or a size could be accepted in one place and refused in the other.
    return size == 5 || size == 10 || size == 20 || size == 50;
}

LandlordPropertiesController::LandlordPropertiesController()
    : _api(&Registry::instance().find<LandlordApiService>()),
      _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    LandlordApiService* api = _api;
    // The function captures the service and not the controller, and takes the query by value, so
    // the running request keeps its own copy while it waits.
    LandlordPropertyList::Fetch fetch = [api](LandlordPropertyQuery q, int page,
                                              int limit) -> QCoro::Task<FetchedPage<PropertyListItem>> {
        // Sent in this order; a filter or search only when set.
        QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
        if (q.status && !q.status->isEmpty())
            query.append({QStringLiteral("status"), *q.status});
        if (q.propertyType && !q.propertyType->isEmpty())
            query.append({QStringLiteral("property_type"), *q.propertyType});
        if (!q.search.isEmpty())
            query.append({QStringLiteral("search"), q.search});
        const PropertyListResponse answer = co_await api->getProperties(query);
        // A refusal is thrown, not returned as an empty page, so the list can tell it from a
        // search without matches. Rows and totals are read only after this check.
        if (!answer.succeeded())
            throw ListRefused(answer.message.value_or(QString()));
        FetchedPage<PropertyListItem> out;
        out.rows = answer.rows();
        out.totals = landlordPropertyTotals(answer.data->pagination, page, limit);
        co_return out;
    };
    LandlordPropertyList::Options options =
        LandlordPropertyList::Options::reportingRegister(kPropertiesTag, QStringLiteral("properties"));
    options.pageSize = kFirstPageSize;
    // A cleared search starts again at page 1; a refresh (Refresh, F5) also puts the page size back to five.
    options.clearSearchKeepsPage = false;
    // The query is returned unchanged, so a refresh keeps the search text and both filters.
    options.refreshStartsOver = [](const LandlordPropertyQuery& q) { return q; };
    // A next page that overlaps the rows shown adds only the new ones.
    options.appendRows = &appendNewById<PropertyListItem>;
    _list = new LandlordPropertyList(options, fetch, this);
    _list->acceptPageSizes({5, 10, 20, 50});
}

void LandlordPropertiesController::onInit() { fireAndForget(fetchProperties(), kPropertiesTag); }

bool LandlordPropertiesController::isLoading() const { return _list->state()->isBusy(); }
int LandlordPropertiesController::limit() const { return _list->state()->pageSize(); }

QCoro::Task<void> LandlordPropertiesController::fetchProperties(bool forceFetch)
{
    // A forced call goes on to the list even while a load runs; an unforced one ends here without
    // asking for anything.
    if (isLoading() && !forceFetch)
        co_return;
    co_await _list->showPage(1);
}

QCoro::Task<void> LandlordPropertiesController::refreshProperties(bool forceFetch)
{
    if (isLoading() && !forceFetch)
        co_return;
    co_await _list->refresh();
}

void LandlordPropertiesController::changePageSize(int size)
{
    // Choosing the size already in force would only load the same rows again.
    if (isLoading() || size == limit())
        return;
    _list->changePageSize(size);
}

void LandlordPropertiesController::goToPage(int page) { _list->goToPageUnlessBusy(page); }

void LandlordPropertiesController::loadNextPage(bool append) { _list->nextPageUnlessBusy(append); }

void LandlordPropertiesController::loadPreviousPage() { _list->previousPageUnlessBusy(); }

QCoro::Task<void> LandlordPropertiesController::searchProperties(QString text) { co_await _list->search(std::move(text)); }

QCoro::Task<void> LandlordPropertiesController::clearSearch() { co_await _list->clearSearch(); }

// Works on a copy of the current query, so the search text and the other filter survive. An empty
// string is stored as none, which keeps "no filter" in one form when queries are compared. Nothing
// is loaded until applyFilters.
void LandlordPropertiesController::setSelectedStatus(std::optional<QString> status)
{
    LandlordPropertyQuery q = _list->query();
    q.status = status && !status->isEmpty() ? status : std::nullopt;
    _list->storeFilters(q);
}

void LandlordPropertiesController::setSelectedPropertyType(std::optional<QString> type)
{
    LandlordPropertyQuery q = _list->query();
    q.propertyType = type && !type->isEmpty() ? type : std::nullopt;
    _list->storeFilters(q);
}

// The setters have already stored the filters in the list, so its own query is passed back to it.
QCoro::Task<void> LandlordPropertiesController::applyFilters() { co_await _list->applyFilters(_list->query()); }

// A default query has no search, status or type, which drops all three at once.
QCoro::Task<void> LandlordPropertiesController::clearFilters() { co_await _list->restart(LandlordPropertyQuery{}); }

void LandlordPropertiesController::navigateToPropertyDetails(const QString& propertyId)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::landlordPropertyDetailPath(propertyId));
}

// Counts overlapping loads and signals only when the flag really changes: going 0 to 1 emits true,
// 1 to 2 and back to 1 emits nothing, and 1 to 0 emits false. Each +1 needs its own -1.
void LandlordPropertiesController::holdDetails(int delta)
{
    const bool was = isLoadingDetails();
    _loadingDetails += delta;
    if (was != isLoadingDetails())
        Q_EMIT isLoadingDetailsChanged(isLoadingDetails());
}

void LandlordPropertiesController::holdUnits(int delta)
{
    const bool was = isLoadingUnits();
    _loadingUnits += delta;
    if (was != isLoadingUnits())
        Q_EMIT isLoadingUnitsChanged(isLoadingUnits());
}

// Describes the load as a set of steps, lets loadDetail run them, then fetches the units if the
// record was taken. The id is kept as typed for the request and the route, and as a number for
// comparing with the record.
QCoro::Task<void> LandlordPropertiesController::fetchPropertyDetails(QString propertyId)
{
    const auto id = ApiPath::strictInteger(propertyId);
    QPointer<LandlordPropertiesController> self(this);
    DetailLoadSteps<Property> steps;
    LandlordApiService* api = _api;
    steps.request = [api, propertyId]() -> QCoro::Task<DetailAnswer<Property>> {
        const PropertyResponse answer = co_await api->getPropertyById(propertyId);
        co_return DetailAnswer<Property>::from(answer, QStringLiteral("Failed to fetch property details"));
    };
    // Compared as numbers: "012" names property 12.
    steps.idOf = [propertyId, id](const Property& p) { return id && p.id == *id ? propertyId : QString(); };
    // Another property's record and units go as soon as this one is asked for.
    steps.dropShown = [this] {
        _selectedProperty.reset();
        _selectedId.clear();
        _units.clear();
        _unitsFor.clear();
        // A unit request still running for the previous property loses its ticket here, so its
        // late reply cannot refill the list just emptied.
        _unitLoads.invalidate();
        Q_EMIT selectedPropertyChanged();
        Q_EMIT unitsChanged();
    };
    bool taken = false;
    // The flag is captured by reference and lives in this coroutine, which waits for loadDetail to
    // end. With no record it stays false and no units are requested.
    steps.take = [this, propertyId, &taken](const std::optional<Property>& p) {
        if (!p)
            return;
        _selectedProperty = p;
        _selectedId = propertyId;
        taken = true;
        Q_EMIT selectedPropertyChanged();
    };
    steps.reportFailures(QStringLiteral("An error occurred while fetching property details: "), kPropertiesTag);
    if (!id) {
        // Nothing is sent; the page reads as not found.
        co_await loadDetail<Property>(this, _details, propertyId, std::move(steps));
        co_return;
    }
    holdDetails(1);
    co_await loadDetail<Property>(this, _details, propertyId, std::move(steps));
    if (!self)
        co_return;
    // The flag holds while the units load too.
    if (taken && _details->routeId() == propertyId)
        co_await fetchPropertyUnits(propertyId);
    // A destroyed controller has no counter left to lower, hence the check before the hold is
    // given back.
    if (self)
        holdDetails(-1);
}

QCoro::Task<void> LandlordPropertiesController::fetchPropertyUnits(QString propertyId)
{
    if (!ApiPath::isIntegerId(propertyId))
        co_return;
    QPointer<LandlordPropertiesController> self(this);
    // Starting a new request outdates the earlier ticket, so only the latest request may write
    // units or report a failure.
    const LatestRequest::Ticket ticket = _unitLoads.begin();
    holdUnits(1);
    // The failure is kept for later, so success and failure share the check on the controller and
    // the release of the hold below.
    std::exception_ptr failure;
    try {
        const ApiResponse<QJsonObject> answer = co_await _api->getPropertyUnits(propertyId);
        if (self && ticket.isCurrent() && answer.success == true && answer.data) {
            // Under "units", else "data"; a reply without a list has no units.
            QJsonArray list = answer.data->value(QStringLiteral("units")).toArray();
            if (!answer.data->value(QStringLiteral("units")).isArray())
                list = answer.data->value(QStringLiteral("data")).toArray();
            _units.clear();
            // Entries that are not objects are skipped: a list of two objects and a number gives
            // two units.
            for (const QJsonValue& u : list)
                if (u.isObject())
                    _units.append(u.toObject());
            _unitsFor = propertyId;
            Q_EMIT unitsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Aborted and outdated requests fail silently. Addresses are stripped from both the log line
    // and the dialog, and the dialog is not awaited, so the loading flag drops without waiting for
    // it to be closed.
    if (failure && ticket.isCurrent() && !isRequestAborted(failure)) {
        const QString text = QStringLiteral("An error occurred while fetching property units: ") + ErrorUtils::getErrorMessage(failure);
        logLine(stripUrls(text));
        fireAndForget(DialogBridge::showErrorDialog(stripUrls(text), QStringLiteral("Error")), kPropertiesTag);
    }
    holdUnits(-1);
}

QList<QJsonObject> LandlordPropertiesController::unitsOf(const QString& propertyId) const
{
    // Ids are compared as text, so units loaded for "012" are not returned for "12". An empty id
    // gets none, even though the stored id is also empty after a clear.
    return !propertyId.isEmpty() && propertyId == _unitsFor ? _units : QList<QJsonObject>{};
}

// The state is emptied before the signals go out, so listeners read the cleared values. The
// loading counters are left alone: running fetches give back their own holds, and zeroing them
// here would push them below zero.
void LandlordPropertiesController::clear()
{
    _list->reset();
    _details->clear();
    _unitLoads.invalidate();
    _selectedProperty.reset();
    _selectedId.clear();
    _units.clear();
    _unitsFor.clear();
    Q_EMIT selectedPropertyChanged();
    Q_EMIT unitsChanged();
}
