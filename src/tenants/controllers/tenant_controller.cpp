/*
 * Holds the agent's view of tenants: the paged and searchable list, one selected tenant with its
 * three ledgers, the create, update and archive operations, and the rows for pick-lists. List
 * calls all pass through requestList, which records what is wanted and lets the latest-request
 * runner call loadOnce; that reads the wish, asks the service and updates rows and paging.
 * Details, pick-list and property loads keep their own markers, so an overtaken answer does not
 * replace newer data. Changes run as a ChangeOperation whose follow-up steps reload what they
 * affected. On clear() the loads under way are cut loose before the state is emptied.
 */
#include "tenants/controllers/tenant_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "tenants/api/agent_tenant_api_service.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// The error dialog goes up while the operation goes on.
void showTenantError(QString text)
{
    // An ended session is not reported here, so such a text raises no error dialog.
    if (isSessionEndText(text))
        return;
    fireAndForget(DialogBridge::showErrorDialog(std::move(text), QStringLiteral("Error")), QStringLiteral("tenants"));
}

QString tenantErrorText(const QString& prefix, std::exception_ptr failure)
{
    return prefix + ErrorUtils::getErrorMessage(failure);
}

// Narrows a count to int and keeps a missing one missing, so that the caller's own fallback
// applies.
std::optional<int> tenantCount(const std::optional<qint64>& v)
{
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

} // namespace

// The API service must be registered before this runs, since it is looked up here. registered()
// takes care of that order.
TenantController::TenantController()
    : _api(&Registry::instance().find<AgentTenantApiService>()), _state(new PagedListState(5, this)),
      _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    // The ledgers' loaders capture the service pointer and not the controller, so a loader that is
    // still running does not touch the controller.
    AgentTenantApiService* api = _api;
    _account = new TenantLedger([api](QString id, int page, int limit) {
        return api->getTenantAccountStatement(std::move(id), page, limit);
    }, QStringLiteral("An error occurred while fetching tenant account statement: "), true, this);
    _payments = new TenantLedger([api](QString id, int page, int limit) {
        return api->getTenantPayments(std::move(id), page, limit);
    }, QStringLiteral("An error occurred while fetching tenant payments: "), false, this);
    _bills = new TenantLedger([api](QString id, int page, int limit) {
        return api->getTenantBills(std::move(id), page, limit);
    }, QStringLiteral("An error occurred while fetching tenant bills: "), false, this);
    connect(_account, &TenantLedger::changed, this, &TenantController::tenantAccountChanged);
    connect(_payments, &TenantLedger::changed, this, &TenantController::tenantPaymentsChanged);
    connect(_bills, &TenantLedger::changed, this, &TenantController::tenantBillsChanged);
    // Loading a page and loading more rows are separate states that together make up isLoading(),
    // so both report to emitLoading().
    connect(_state, &PagedListState::loadingChanged, this, &TenantController::emitLoading);
    connect(_state, &PagedListState::loadingMoreChanged, this, &TenantController::emitLoading);
    connect(_state, &PagedListState::changed, this, &TenantController::pagingChanged);
}

TenantController::~TenantController() = default;

// Puts the service in place first, because the controller's constructor looks it up. Both steps
// are skipped for what is already registered, so repeated calls give the same controller.
TenantController& TenantController::registered()
{
    Registry& r = Registry::instance();
    if (!r.isRegistered<AgentTenantApiService>())
        r.put(new AgentTenantApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<TenantController>())
        r.lazyPut<TenantController>();
    return r.find<TenantController>();
}

const QList<TenantController::Option>& TenantController::statusOptions()
{
    static const QList<Option> list{{QStringLiteral("prospect"), QStringLiteral("Prospect")},
                                    {QStringLiteral("active"), QStringLiteral("Active")},
                                    {QStringLiteral("inactive"), QStringLiteral("Inactive")},
                                    {QStringLiteral("vacated"), QStringLiteral("Vacated")},
                                    {QStringLiteral("archived"), QStringLiteral("Archived")}};
    return list;
}

bool TenantController::isLoading() const { return _state->isLoading() || _state->isLoadingMore(); }
// Reads 1 from the moment a reset is asked for, although the paging state still holds the old page
// until an answer arrives.
int TenantController::currentPage() const { return _pageReset ? 1 : _state->page(); }
int TenantController::totalPages() const { return _state->totalPages(); }
int TenantController::totalTenants() const { return _state->total(); }
int TenantController::pageSize() const { return _state->pageSize(); }

// Tells observers only when the combined state flips. If one of the two loads ends while the other
// still runs, the value stays true and no signal is sent.
void TenantController::emitLoading()
{
    const bool now = isLoading();
    if (now != _wasLoading) {
        _wasLoading = now;
        Q_EMIT isLoadingChanged(now);
    }
}

// Stores the value before it emits, so a slot that reads the property sees the new one. Setting
// the same value again is silent.
void TenantController::setFlag(bool& flag, bool v, void (TenantController::*signal)(bool))
{
    if (flag != v) {
        flag = v;
        Q_EMIT(this->*signal)(v);
    }
}

void TenantController::setSelectedStatus(std::optional<QString> status)
{
    if (_status != status) {
        _status = std::move(status);
        Q_EMIT selectedStatusChanged();
    }
}

// ---- the list ----

TenantController::Query TenantController::queryFor(const Wanted& wanted) const
{
    // A snapshot of everything that is sent for the list. Two equal snapshots mean the same
    // request, which is how requestList recognises one already running.
    return Query{wanted.page, pageSize(), wanted.append, _status, _searchQuery};
}

// The single entry to the list. With force a new run is asked for even when an equal one is
// running; without it the call returns at once in that case and does not wait for the running
// load.
QCoro::Task<void> TenantController::requestList(Wanted wanted, bool force)
{
    LatestRequest& latest = _state->latest();
    // The same rows already on their way: nothing to add.
    if (!force && latest.isRunning() && !latest.hasPendingRun() && _runningQuery == queryFor(wanted))
        co_return;
    // Only the newest wish is kept. A load that starts later reads this field, so several calls
    // during one load leave just the last one to be carried out.
    _wanted = wanted;
    // The page is announced as 1 before the request goes out, and only once while the reset is
    // pending.
    if (wanted.reset && !_pageReset) {
        _pageReset = true;
        Q_EMIT pagingChanged();
    }
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadOnce(ticket); };
    co_await latest.run(load);
}

// One run of the list load. A run ends as an answer taken over, a refusal reported with the
// server's message, a failure reported with a prefix, or silently when it is no longer current.
QCoro::Task<void> TenantController::loadOnce(LatestRequest::Ticket ticket)
{
    QPointer<TenantController> self(this);
    // Copied, because another call may overwrite the field while this load waits for its answer.
    const Wanted wanted = _wanted;
    const Query query = queryFor(wanted);
    _runningQuery = query;
    // Paging enters its loading state here. The handle it returns is asked after the wait whether
    // this load still counts.
    auto load = _state->begin(query.page, query.limit,
                              query.append ? PagedListState::Mode::Append : PagedListState::Mode::Replace, ticket);
    std::exception_ptr failure;
    try {
        // Arguments are locals: temporaries inside a co_await expression are unsafe with this compiler.
        std::optional<QString> searchText;
        // An empty search text is left out of the request instead of being sent as an empty
        // filter.
        if (!query.search.isEmpty())
            searchText = query.search;
        const std::optional<QString> status = query.status;
        const TenantListResponse answer = co_await _api->getTenants(query.page, searchText, status, query.limit);
        // The controller is checked before the handle, as nothing of it may be touched once it is
        // gone. An overtaken load leaves rows and paging alone.
        if (!self || !load.isCurrent())
            co_return;
        // An absent success flag counts as a refusal, and so does an answer without data. The rows
        // already shown stay.
        if (answer.success != true || !answer.data) {
            const QString text = answer.message.value_or(wanted.search ? QStringLiteral("Search failed")
                                                                       : QStringLiteral("Failed to fetch tenants"));
            _state->fail(load, text);
            showTenantError(text);
            co_return;
        }
        QList<TenantListItem> rows = answer.data->data.value_or(QList<TenantListItem>{});
        if (wanted.search) {
            // Hits: the fetched rows stay as they were.
            _filtered = std::move(rows);
        } else if (query.append) {
            // Appending adds the page to both lists, so they grow together. With 5 rows held and 5
            // more answered, each holds 10, provided both held the same rows before.
            _tenants.append(rows);
            _filtered.append(rows);
        } else {
            _tenants = rows;
            _filtered = std::move(rows);
        }
        // Observers hear of the rows even when they did not change.
        if (!wanted.search)
            Q_EMIT tenantsChanged();
        Q_EMIT filteredTenantsChanged();
        PageTotals totals;
        if (const auto& p = answer.data->pagination) {
            totals.page = tenantCount(p->page);
            totals.total = tenantCount(p->total);
            totals.totalPages = tenantCount(p->totalPages);
        }
        // What the server leaves out is filled in: the page that was asked for, a total of 0 and
        // one page in all. An answer to page 3 without pagination therefore counts as page 3 of 1.
        totals.page = totals.page.value_or(query.page);
        totals.total = totals.total.value_or(0);
        totals.totalPages = totals.totalPages.value_or(1);
        // Lowered before the paging state takes the answer, so whoever is notified by it reads the
        // answered page and not 1.
        _pageReset = false;
        _state->succeedWithTotals(load, totals);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a failure as well, when the controller may have gone during the wait.
    if (!self)
        co_return;
    // A newer load may have stored a different query by now, and that one must stay for
    // requestList to compare with.
    if (_runningQuery == query)
        _runningQuery.reset();
    // Reported outside the catch block, where only the exception was stored. An aborted request is
    // no error to the user and shows nothing.
    if (failure && load.isCurrent() && !isRequestAborted(failure)) {
        const QString text = tenantErrorText(wanted.search ? QStringLiteral("An error occurred while searching tenants: ")
                                                           : QStringLiteral("An error occurred while fetching tenants: "),
                                             failure);
        _state->fail(load, text);
        showTenantError(text);
    }
}

// Resetting shows page 1 at once, whatever page is asked for; appending adds the rows instead of
// replacing them.
QCoro::Task<void> TenantController::fetchTenants(int page, bool resetPagination, bool forceFetch, bool appendData)
{
    co_await requestList({page, appendData, resetPagination}, forceFetch);
}

QCoro::Task<void> TenantController::changePageSize(int size)
{
    // Page 1 at once, so a failed size change does not leave the old page in force.
    const bool wasReset = _pageReset;
    // Raised before the size is set, so observers told of the new size already read page 1. The
    // signal below is sent only if the flag was not up before.
    _pageReset = true;
    _state->setPageSize(size);
    if (!wasReset)
        Q_EMIT pagingChanged();
    // Reset is passed as false because the flag is already up and has been announced.
    co_await requestList({1, false, false}, false);
}

QCoro::Task<void> TenantController::goToPage(int page)
{
    // Pages outside 1 to totalPages() are ignored, and so is any call during a load. With 4 pages,
    // 0 and 5 do nothing.
    if (page < 1 || page > totalPages() || isLoading())
        co_return;
    co_await fetchTenants(page, false);
}

// Returns without waiting for the load. On page 4 of 4 the next page would be 5, so nothing is
// asked for.
void TenantController::loadNextPage(bool appendData)
{
    if (currentPage() + 1 > totalPages() || isLoading())
        return;
    fireAndForget(fetchTenants(currentPage() + 1, false, false, appendData), QStringLiteral("tenants"));
}

void TenantController::loadPreviousPage()
{
    if (currentPage() - 1 < 1 || isLoading())
        return;
    fireAndForget(fetchTenants(currentPage() - 1, false), QStringLiteral("tenants"));
}

// The text is stored and announced first, because the query is built from the stored text and not
// from an argument.
QCoro::Task<void> TenantController::searchTenants(QString query)
{
    if (_searchQuery != query) {
        _searchQuery = query;
        Q_EMIT searchQueryChanged();
    }
    // An empty text ends the search: the current page is loaded again as an ordinary list, which
    // fills both row lists.
    if (query.isEmpty()) {
        co_await refreshTenants();
        co_return;
    }
    // Not forced: the same search already on its way is not sent twice, and a
    // different one typed during a load runs once after it.
    Wanted wanted;
    wanted.search = true;
    co_await requestList(wanted, false);
}

QCoro::Task<void> TenantController::refreshTenants()
{
    // Forced, so a refresh asks again even while an equal request is running, and keeps the
    // current page.
    co_await fetchTenants(currentPage(), false, true);
}

QCoro::Task<void> TenantController::clearSearch()
{
    if (!_searchQuery.isEmpty()) {
        _searchQuery.clear();
        Q_EMIT searchQueryChanged();
    }
    co_await refreshTenants();
}

// Both filters are dropped before the one load at the end, so its query carries neither of them.
QCoro::Task<void> TenantController::clearFilters()
{
    setSelectedStatus(std::nullopt);
    if (!_searchQuery.isEmpty()) {
        _searchQuery.clear();
        Q_EMIT searchQueryChanged();
    }
    co_await applyFilters();
}

QCoro::Task<void> TenantController::applyFilters()
{
    // Starts from page 1, since the old page number may not exist in the newly filtered list. The
    // query picks up the status and search text stored by then.
    co_await fetchTenants(1, true);
}

// ---- sub-ledgers ----

QCoro::Task<void> TenantController::fetchTenantAccountStatement(QString tenantId, int page, std::optional<int> limit,
                                                                bool append, bool reset)
{
    // The account, payments and bills methods from here on only pass their arguments to their own
    // ledger, which keeps paging and rows apart from the tenant list and from each other.
    co_await _account->fetch(std::move(tenantId), page, limit, append, reset);
}
QCoro::Task<void> TenantController::changeTenantAccountPageSize(QString tenantId, int size)
{
    co_await _account->changePageSize(std::move(tenantId), size);
}
QCoro::Task<void> TenantController::loadNextTenantAccountPage(QString tenantId)
{
    co_await _account->loadNext(std::move(tenantId));
}
QCoro::Task<void> TenantController::refreshTenantAccountStatement(QString tenantId)
{
    co_await _account->refresh(std::move(tenantId));
}
QCoro::Task<void> TenantController::fetchTenantPayments(QString tenantId, int page, std::optional<int> limit,
                                                        bool append, bool reset)
{
    co_await _payments->fetch(std::move(tenantId), page, limit, append, reset);
}
QCoro::Task<void> TenantController::changeTenantPaymentsPageSize(QString tenantId, int size)
{
    co_await _payments->changePageSize(std::move(tenantId), size);
}
QCoro::Task<void> TenantController::loadNextTenantPaymentsPage(QString tenantId)
{
    co_await _payments->loadNext(std::move(tenantId));
}
QCoro::Task<void> TenantController::refreshTenantPayments(QString tenantId)
{
    co_await _payments->refresh(std::move(tenantId));
}
QCoro::Task<void> TenantController::fetchTenantBills(QString tenantId, int page, std::optional<int> limit, bool append,
                                                     bool reset)
{
    co_await _bills->fetch(std::move(tenantId), page, limit, append, reset);
}
QCoro::Task<void> TenantController::changeTenantBillsPageSize(QString tenantId, int size)
{
    co_await _bills->changePageSize(std::move(tenantId), size);
}
QCoro::Task<void> TenantController::loadNextTenantBillsPage(QString tenantId)
{
    co_await _bills->loadNext(std::move(tenantId));
}
QCoro::Task<void> TenantController::refreshTenantBills(QString tenantId)
{
    co_await _bills->refresh(std::move(tenantId));
}

// ---- one tenant ----

std::optional<Tenant> TenantController::selectedTenantFor(const QString& tenantId) const
{
    // The held record is given out only to a caller that names its id, so a page does not show the
    // tenant viewed before. A text that is no integer gives none.
    const auto number = ApiPath::strictInteger(tenantId);
    if (!number || !_selectedTenant || _selectedTenant->id != *number)
        return std::nullopt;
    return _selectedTenant;
}


QCoro::Task<void> TenantController::fetchTenantDetails(QString id)
{
    const auto number = ApiPath::strictInteger(id);
    // An id that is not a whole number is dropped silently: no request, no flag and no dialog.
    if (!number)
        co_return;
    // Keyed by id: only a load of this same tenant holds the next one back.
    if (_isLoadingDetails && _detailsLoadingId == id)
        co_return;
    QPointer<TenantController> self(this);
    // Marks whose load the loading flag stands for. Asking for another tenant overwrites it, which
    // the end of this method relies on.
    _detailsLoadingId = id;
    setFlag(_isLoadingDetails, true, &TenantController::isLoadingDetailsChanged);
    DetailLoadSteps<Tenant> steps;
    AgentTenantApiService* api = _api;
    // Captures the service and the id rather than the controller, so the request can finish
    // without it. A refusal is returned as a value, while failures arrive as exceptions and are
    // handled by the failed step.
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Tenant>> {
        const TenantResponse answer = co_await api->getTenantById(id);
        if (answer.success != true || !answer.data)
            co_return DetailAnswer<Tenant>::refused(answer.message.value_or(QStringLiteral("Failed to fetch tenant details")));
        co_return DetailAnswer<Tenant>::of(*answer.data);
    };
    // Compared as numbers: "012" names tenant 12.
    const qint64 wanted = *number;
    // Gives back the id exactly as it was asked for when the record is that tenant, and an empty
    // text otherwise. This way a spelling with leading zeros still matches the key of the load.
    steps.idOf = [id, wanted](const Tenant& t) { return t.id == wanted ? id : QString(); };
    // The record of another tenant stays held until this one lands: the page
    // asks for its own tenant by id and shows nothing else.
    steps.take = [this](const std::optional<Tenant>& t) {
        // Being handed no record keeps the held one and sends no signal.
        if (!t)
            return;
        _selectedTenant = t;
        Q_EMIT selectedTenantChanged();
    };
    steps.failed = [](std::exception_ptr failure) {
        if (!isRequestAborted(failure))
            showTenantError(tenantErrorText(QStringLiteral("An error occurred while fetching tenant details: "), failure));
    };
    steps.refused = [](const QString& text) { showTenantError(text); };
    co_await loadDetail<Tenant>(this, _details, id, std::move(steps));
    if (!self)
        co_return;
    // Only the load that was asked for last lowers the flag. If tenant 7 is loading and 9 is
    // opened, the end of 7 finds 9 here and leaves the flag up until 9 is done.
    if (_detailsLoadingId == id) {
        _detailsLoadingId.reset();
        setFlag(_isLoadingDetails, false, &TenantController::isLoadingDetailsChanged);
    }
}

// ---- changes ----

QCoro::Task<bool> TenantController::createTenant(QJsonObject body)
{
    // The operation is described step by step and only starts with run() at the end. The guard
    // ties it to the creating flag, and the result tells the caller whether the tenant was
    // created.
    ChangeOperation op(this, QStringLiteral("tenants"));
    op.guard = ChangeGuard::flag(&_isCreating, [this] { Q_EMIT isCreatingChanged(_isCreating); });
    AgentTenantApiService* api = _api;
    op.request = [api, body]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->createTenant(body);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while creating tenant: ");
    op.refusedText = QStringLiteral("Failed to create tenant");
    op.successText = QStringLiteral("Tenant created successfully");
    op.awaitFailureDialog = true;
    // Forced: a load already running was asked before the new row existed.
    op.then([this] { fireAndForget(requestList({1, false, true}, true), QStringLiteral("tenants")); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> TenantController::updateTenant(QString id, QJsonObject body)
{
    // Refused before the operation exists, so no flag changes and no dialog shows.
    if (!ApiPath::isIntegerId(id))
        co_return false;
    ChangeOperation op(this, QStringLiteral("tenants"));
    op.guard = ChangeGuard::flag(&_isUpdating, [this] { Q_EMIT isUpdatingChanged(_isUpdating); });
    AgentTenantApiService* api = _api;
    op.request = [api, id, body]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->updateTenant(id, body);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while updating tenant: ");
    op.refusedText = QStringLiteral("Failed to update tenant");
    op.successText = QStringLiteral("Tenant updated successfully");
    op.awaitFailureDialog = true;
    // The order matters to the user: success is told first, then the details and the list are
    // loaded one after the other, each awaited. The list keeps its page, as an edit does not move
    // the user.
    op.thenSuccess()
        .thenAwait([this, id] { return fetchTenantDetails(id); })
        .thenAwait([this] { return fetchTenants(currentPage(), false, true); });
    co_return co_await op.run();
}

// Archives a tenant unless its record shows an active lease. That check is part of the request
// step, so it runs under the same guard and reports through the same refusal path.
QCoro::Task<bool> TenantController::archiveTenant(QString id)
{
    const auto number = ApiPath::strictInteger(id);
    if (!number)
        co_return false;
    ChangeOperation op(this, QStringLiteral("tenants"));
    op.guard = ChangeGuard::flag(&_isArchiving, [this] { Q_EMIT isArchivingChanged(_isArchiving); });
    AgentTenantApiService* api = _api;
    // The leases of the tenant being archived decide, never another one's:
    // the held record only when it is that tenant, else that tenant loaded first.
    std::optional<Tenant> held;
    if (_selectedTenant && _selectedTenant->id == *number)
        held = _selectedTenant;
    // The held record is copied into the closure, so selecting another tenant meanwhile does not
    // change whose leases are looked at.
    op.request = [api, id, number, held]() -> QCoro::Task<ChangeReply> {
        std::optional<Tenant> tenant = held;
        if (!tenant) {
            const TenantResponse loaded = co_await api->getTenantById(id);
            // The loaded record counts only if it carries the id that was asked for.
            if (loaded.success == true && loaded.data && loaded.data->id == *number)
                tenant = loaded.data;
        }
        // The refusal carries its own message and title in place of the general ones, and
        // returning it here means that the archive request is not sent.
        if (tenant && tenant->hasActiveLease()) {
            ChangeReply refusal;
            refusal.accepted = false;
            refusal.message = QStringLiteral("This tenant has active leases. Please terminate all leases before archiving.");
            refusal.title = QStringLiteral("Cannot Archive");
            co_return refusal;
        }
        const auto answer = co_await api->archiveTenant(id);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while archiving tenant: ");
    op.refusedText = QStringLiteral("Failed to archive tenant");
    op.successText = QStringLiteral("Tenant archived successfully");
    op.awaitFailureDialog = true;
    // Leaves the archived tenant's page first, then starts reloading the list from page 1, then
    // tells of the success.
    op.then([] {
          if (auto* router = RouterDelegate::root())
              router->offNamed(QStringLiteral("/agent/tenants"));
      })
        .then([this] { fireAndForget(requestList({1, false, true}, true), QStringLiteral("tenants")); })
        .thenSuccess();
    co_return co_await op.run();
}

// ---- pick-lists ----

QCoro::Task<void> TenantController::fetchTenantsForDropdowns(std::optional<QString> search)
{
    // One load at a time, whatever the search text; a call made meanwhile returns at once.
    if (_isLoadingDropdownTenants)
        co_return;
    QPointer<TenantController> self(this);
    // The ticket tells after the wait whether this load still counts. clear() invalidates it, so a
    // late answer does not bring back rows after a sign-out.
    const auto ticket = _dropdown.begin();
    setFlag(_isLoadingDropdownTenants, true, &TenantController::isLoadingDropdownTenantsChanged);
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await LookupsApiService::registered().tenants(search);
        if (self && ticket.isCurrent()) {
            _dropdownTenants = std::move(rows);
            Q_EMIT dropdownTenantsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The rows from before stay after a failure; only the dialog tells of it.
    if (failure && ticket.isCurrent() && !isRequestAborted(failure))
        showTenantError(QStringLiteral("Failed to load tenants for dropdown: ") + describeFailure(failure));
    // A load that no longer counts leaves the flag alone, since clear() has already lowered it.
    if (ticket.isCurrent())
        setFlag(_isLoadingDropdownTenants, false, &TenantController::isLoadingDropdownTenantsChanged);
}

QList<QJsonObject> TenantController::tenantPropertiesUnitsFor(const QString& tenantId) const
{
    // The empty id is refused on its own, because after clear() the stored tenant id is empty too
    // and would match it.
    if (tenantId.isEmpty() || _propertiesUnitsTenantId != tenantId)
        return {};
    return _propertiesUnits;
}

bool TenantController::isLoadingPropertiesUnitsFor(const QString& tenantId) const
{
    // Both parts are needed: the id stays stored after a load has ended, so by itself it does not
    // mean that one is running.
    return _isLoadingPropertiesUnits && _propertiesLoadingId == tenantId;
}

QCoro::Task<void> TenantController::fetchTenantPropertiesAndUnits(QString tenantId)
{
    // Keyed by tenant: only a load of this same tenant holds the next one back.
    if (isLoadingPropertiesUnitsFor(tenantId))
        co_return;
    QPointer<TenantController> self(this);
    // Taken before the id and the flag are set, so an earlier tenant's load finds itself overtaken
    // and touches neither the rows nor the flag.
    const auto ticket = _propertiesLoads.begin();
    _propertiesLoadingId = tenantId;
    setFlag(_isLoadingPropertiesUnits, true, &TenantController::isLoadingPropertiesUnitsChanged);
    std::exception_ptr failure;
    try {
        const QJsonObject result = co_await _api->getTenantPropertiesAndUnits(tenantId);
        if (self && ticket.isCurrent()) {
            QList<QJsonObject> rows;
            const QJsonValue data = result.value(QStringLiteral("data"));
            // Anything but an array under "data" counts as no rows, and the tenant then has an
            // empty list. An element that is not an object becomes an empty object.
            if (data.isArray())
                for (const QJsonValue& row : data.toArray())
                    rows.append(row.toObject());
            _propertiesUnits = std::move(rows);
            // Rows and their owner change together before the signal, so an observer asking for
            // this tenant finds them.
            _propertiesUnitsTenantId = tenantId;
            Q_EMIT tenantPropertiesUnitsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && ticket.isCurrent() && !isRequestAborted(failure)) {
        // After a failure the tenant owns an empty list, so the previous tenant's rows are not
        // kept under either id. The load of properties differs in this from the pick-list, which
        // keeps its rows.
        _propertiesUnits.clear();
        _propertiesUnitsTenantId = tenantId;
        Q_EMIT tenantPropertiesUnitsChanged();
        showTenantError(QStringLiteral("Failed to load tenant properties: ") + describeFailure(failure));
    }
    if (ticket.isCurrent())
        setFlag(_isLoadingPropertiesUnits, false, &TenantController::isLoadingPropertiesUnitsChanged);
}

// Returns the controller to its starting state while the object and its connections stay in use.
// Loads under way are not awaited; they are made stale first, so their answers no longer count
// when they come.
void TenantController::clear()
{
    _state->reset();
    _details->setRouteId(QString());
    _details->clear();
    // Once these tickets are invalid, the loads holding them no longer lower their own loading
    // flags, which is why the flags are lowered by hand further down.
    _dropdown.invalidate();
    _propertiesLoads.invalidate();
    // Without a stored query, the next request is not mistaken for one already running.
    _runningQuery.reset();
    _wanted = {};
    _pageReset = false;
    _tenants.clear();
    _filtered.clear();
    Q_EMIT tenantsChanged();
    Q_EMIT filteredTenantsChanged();
    if (!_searchQuery.isEmpty()) {
        _searchQuery.clear();
        Q_EMIT searchQueryChanged();
    }
    setSelectedStatus(std::nullopt);
    _selectedTenant.reset();
    Q_EMIT selectedTenantChanged();
    // A details load still waiting finds no id here when it ends and leaves the flag alone, so the
    // next line lowers it.
    _detailsLoadingId.reset();
    setFlag(_isLoadingDetails, false, &TenantController::isLoadingDetailsChanged);
    _dropdownTenants.clear();
    Q_EMIT dropdownTenantsChanged();
    setFlag(_isLoadingDropdownTenants, false, &TenantController::isLoadingDropdownTenantsChanged);
    _propertiesUnits.clear();
    // Rows, their owner and the id being loaded go together; a leftover owner would claim the
    // empty list as that tenant's answer.
    _propertiesUnitsTenantId.clear();
    _propertiesLoadingId.clear();
    Q_EMIT tenantPropertiesUnitsChanged();
    setFlag(_isLoadingPropertiesUnits, false, &TenantController::isLoadingPropertiesUnitsChanged);
    _account->clear();
    _payments->clear();
    _bills->clear();
    // Sent last, when the page, the rows and the filters have all been reset.
    Q_EMIT pagingChanged();
}
