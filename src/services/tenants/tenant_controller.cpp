/*
 * Runs the tenant area for its screens: it turns their requests into calls on the tenant service,
 * stores the answers and announces them by signals. Register rows go through one paged list and
 * the three sub-ledgers through their own objects, while tenant details, pick-list rows and
 * properties are held here with busy flags. Changes run as operations that send the request and
 * then reload whatever the change made stale. Loads can overlap and the controller can be
 * destroyed while one waits, so after a wait the code checks that the object still exists and that
 * the answer is still wanted before storing it. Sign-out calls clear(), which also cuts off the
 * loads still running.
 */
#include "services/tenants/tenant_controller.h"
#include "foundation/signal_wait.h"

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
#include "services/tenants/agent_tenant_api_service.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// The error dialog goes up while the operation goes on.
void showTenantError(QString text)
{
    // A text that marks the end of the session raises no dialog here.
    if (isSessionEndText(text))
        return;
    // Not awaited, so the caller carries on without waiting for the user to close the dialog.
    fireAndForget(DialogBridge::showErrorDialog(std::move(text), QStringLiteral("Error")), QStringLiteral("tenants"));
}

} // namespace

// The service is looked up during construction, so it must be in the registry before the
// controller is built; registered() keeps that order.
TenantController::TenantController()
    : _api(&Registry::instance().find<AgentTenantApiService>()),
      _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    // The fetch closures take the service pointer instead of this, so a request under way reads
    // nothing from the controller.
    AgentTenantApiService* api = _api;
    TenantList::Fetch fetch = [api](TenantQuery q, int page, int limit) -> QCoro::Task<FetchedPage<TenantListItem>> {
        const std::optional<QString> search = textOrNone(q.search);
        const std::optional<QString> status = q.status;
        const TenantListResponse answer = co_await api->getTenants(page, search, status, limit);
        co_return fetchedPageOf(answer);
    };
    TenantList::Options options = TenantList::Options::reportingRegister(QStringLiteral("tenants"), QStringLiteral("tenants"));
    options.joinsSameLoad = true;
    _list = new TenantList(options, fetch, this);
    // The three ledgers differ only in endpoint, error prefix and the balance flag. Only the
    // account statement passes true, so only its ledger reads a balance from the reply; the other
    // two keep a default Money.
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
    // isLoading() combines two flags of the list state, so a change in either one has to trigger
    // the comparison in emitLoading().
    connect(_list->state(), &PagedListState::loadingChanged, this, &TenantController::emitLoading);
    connect(_list->state(), &PagedListState::loadingMoreChanged, this, &TenantController::emitLoading);
}

TenantController::~TenantController() = default;

// Safe to call repeatedly: whatever is already registered is left in place. The service goes in
// first because the controller's constructor looks it up, which happens at the latest in the
// find() below.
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
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid. The first text of each pair is the stored value, the second the label.
    static const QList<Option> list{{QStringLiteral("prospect"), QStringLiteral("Prospect")},
                                    {QStringLiteral("active"), QStringLiteral("Active")},
                                    {QStringLiteral("inactive"), QStringLiteral("Inactive")},
                                    {QStringLiteral("vacated"), QStringLiteral("Vacated")},
                                    {QStringLiteral("archived"), QStringLiteral("Archived")}};
    return list;
}

bool TenantController::isLoading() const { return _list->state()->isLoading() || _list->state()->isLoadingMore(); }

QCoro::Task<void> TenantController::refreshTenants() { return _list->reload(); }

// Folds two list signals into one. If a replacing load starts, isLoading() goes from false to true
// and the signal goes out; if the other flag then changes while the result stays true, nothing is
// sent.
void TenantController::emitLoading()
{
    const bool now = isLoading();
    if (now != _wasLoading) {
        // Stored before the signal, so a slot that leads back here compares against the new value.
        _wasLoading = now;
        Q_EMIT isLoadingChanged(now);
    }
}

// Writes the flag before emitting, so a slot that reads the getter sees the new value. An
// unchanged value emits nothing, which lets clear() lower every flag without asking whether it was
// up.
void TenantController::setFlag(bool& flag, bool v, void (TenantController::*signal)(bool))
{
    if (flag != v) {
        flag = v;
        Q_EMIT(this->*signal)(v);
    }
}

// ---- sub-ledgers ----

QCoro::Task<void> TenantController::fetchTenantAccountStatement(QString tenantId, int page, std::optional<int> limit,
                                                                bool append, bool reset)
{
    // A missing limit keeps the ledger's page size. The limit is ignored when reset is true, and
    // append counts only for a page above 1 of the tenant whose rows are already held.
    co_await _account->fetch(std::move(tenantId), page, limit, append, reset);
}
QCoro::Task<void> TenantController::changeTenantAccountPageSize(QString tenantId, int size)
{
    // A new size starts again at page 1, since the old page number would point at different rows.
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
    // Payments have a ledger of their own, so this load neither waits for nor cancels one of the
    // account statement or the bills.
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
    // Follows the same rules for limit, append and reset as the account statement.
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
    // The id is compared as a number, so "012" finds a held tenant 12. An id that is not an
    // integer, or no held tenant, gives nullopt.
    const auto number = ApiPath::strictInteger(tenantId);
    if (!number || !_selectedTenant || _selectedTenant->id != *number)
        return std::nullopt;
    return _selectedTenant;
}


// Loads one tenant through loadDetail(), which drives the steps set up here: the request, the id
// check on the answer and the storing. The busy flag is handled here, around that call.
QCoro::Task<void> TenantController::fetchTenantDetails(QString id)
{
    const auto number = ApiPath::strictInteger(id);
    if (!number)
        co_return;
    // Keyed by id: only a load of this same tenant holds the next one back.
    if (_isLoadingDetails && _detailsLoadingId == id)
        co_return;
    // The controller may be destroyed during the wait below; this pointer then turns null and
    // stops the code from touching members.
    QPointer<TenantController> self(this);
    // The id is set before the flag goes up, so a slot on the flag's signal already finds the
    // tenant being loaded.
    _detailsLoadingId = id;
    setFlag(_isLoadingDetails, true, &TenantController::isLoadingDetailsChanged);
    DetailLoadSteps<Tenant> steps;
    AgentTenantApiService* api = _api;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Tenant>> {
        const TenantResponse answer = co_await api->getTenantById(id);
        co_return DetailAnswer<Tenant>::from(answer, QStringLiteral("Failed to fetch tenant details"));
    };
    // Compared as numbers: "012" names tenant 12.
    const qint64 wanted = *number;
    // Answers the id exactly as the caller wrote it when the numbers match, because the load is
    // keyed by that text. With "012" asked and record 12 received, the answer is "012" and not
    // "12".
    steps.idOf = [id, wanted](const Tenant& t) { return t.id == wanted ? id : QString(); };
    // The record of another tenant stays held until this one lands: the page
    // asks for its own tenant by id and shows nothing else.
    steps.take = [this](const std::optional<Tenant>& t) {
        // An empty result leaves the held tenant alone and sends no signal.
        if (!t)
            return;
        _selectedTenant = t;
        Q_EMIT selectedTenantChanged();
    };
    steps.reportFailures(QStringLiteral("An error occurred while fetching tenant details: "), QStringLiteral("tenants"));
    co_await loadDetail<Tenant>(this, _details, id, std::move(steps));
    if (!self)
        co_return;
    // Only the latest load lowers the flag. If tenant 7 is loading and tenant 12 is asked for, the
    // id becomes 12; when 7 finishes the ids differ and the flag stays up until 12 is done.
    if (_detailsLoadingId == id) {
        _detailsLoadingId.reset();
        setFlag(_isLoadingDetails, false, &TenantController::isLoadingDetailsChanged);
    }
}

// ---- changes ----

QCoro::Task<bool> TenantController::createTenant(QJsonObject body)
{
    ChangeOperation op(this, QStringLiteral("tenants"));
    // The guard works on the member through its address, and the closure announces the value the
    // flag has at that moment.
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
    // A load already running was asked before the new row existed: page 1 anew.
    op.then([this] { fireAndForget(_list->refresh(), QStringLiteral("tenants")); }).thenSuccess();
    // Awaited here because op and its closures are locals of this coroutine and must outlive the
    // run.
    co_return co_await op.run();
}

QCoro::Task<bool> TenantController::updateTenant(QString id, QJsonObject body)
{
    // An id that is not an integer answers false at once, with no request and no dialog.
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
    // Both reloads are awaited steps, unlike the list refresh after a create. The details load
    // also makes this tenant the selected one, and the list shows its current page again instead
    // of going back to page 1.
    op.thenSuccess()
        .thenAwait([this, id] { return fetchTenantDetails(id); })
        .thenAwait([this] { return refreshTenants(); });
    co_return co_await op.run();
}

// Refuses to archive a tenant with an active lease. The check sits inside the request step, so the
// extra load it may need runs under the same busy flag and failure handling as the archive call.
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
    // Copied into the closure, so a change of the selected tenant during the request cannot alter
    // which leases are checked.
    if (_selectedTenant && _selectedTenant->id == *number)
        held = _selectedTenant;
    op.request = [api, id, number, held]() -> QCoro::Task<ChangeReply> {
        std::optional<Tenant> tenant = held;
        if (!tenant) {
            const TenantResponse loaded = co_await api->getTenantById(id);
            // The loaded record counts only when its number is the one asked for.
            if (loaded.success == true && loaded.data && loaded.data->id == *number)
                tenant = loaded.data;
        }
        // The refusal is made here and returned as a reply, so the archive call is not sent. It
        // carries its own message and title.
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
    // The route changes to the tenant list first, then that list is refreshed without waiting, and
    // the success step comes last. Without a root router the navigation is skipped and the other
    // steps still run.
    op.then([] {
          if (auto* router = RouterDelegate::root())
              router->offNamed(QStringLiteral("/agent/tenants"));
      })
        .then([this] { fireAndForget(_list->refresh(), QStringLiteral("tenants")); })
        .thenSuccess();
    co_return co_await op.run();
}

// ---- pick-lists ----

QCoro::Task<void> TenantController::fetchTenantsForDropdowns(std::optional<QString> search)
{
    // A search asked for while a load runs is loaded once after it, with the latest text.
    _dropdownSearch = std::move(search);
    // The closure carries no search text; the load reads _dropdownSearch when it starts. With "a"
    // running and "ab" then "abc" asked for, the one load that follows uses "abc".
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadDropdownTenants(std::move(ticket)); };
    co_await _dropdown.run(load);
}

QCoro::Task<void> TenantController::loadDropdownTenants(LatestRequest::Ticket ticket)
{
    QPointer<TenantController> self(this);
    setFlag(_isLoadingDropdownTenants, true, &TenantController::isLoadingDropdownTenantsChanged);
    // Copied before the wait, because a later call may overwrite the member while this request is
    // under way.
    const std::optional<QString> search = _dropdownSearch;
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await LookupsApiService::registered().tenants(search);
        // A ticket that is no longer current, for example after clear(), must not refill the list.
        if (self && ticket.isCurrent()) {
            _dropdownTenants = std::move(rows);
            Q_EMIT dropdownTenantsChanged();
        }
    } catch (...) {
        // Kept for later, so that the check for a destroyed controller comes before the error is
        // handled.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An outdated or aborted load fails silently, and the rows held before stay as they are.
    if (failure && ticket.isCurrent() && !isRequestAborted(failure))
        showTenantError(QStringLiteral("Failed to load tenants for dropdown: ") + describeFailure(failure));
    // With another run pending the flag stays up, so observers see one unbroken load and
    // searchTenantsForDropdowns() is not woken between the two.
    if (!_dropdown.hasPendingRun())
        setFlag(_isLoadingDropdownTenants, false, &TenantController::isLoadingDropdownTenantsChanged);
}

QCoro::Task<QList<QJsonObject>> TenantController::searchTenantsForDropdowns(std::optional<QString> search)
{
    QPointer<TenantController> self(this);
    // A loop, since another load may have started by the time this coroutine resumes. The pointer
    // is tested on each round because the controller may be gone by then.
    while (self && self->_isLoadingDropdownTenants) {
        auto wait = nextSignal(self.data(), &TenantController::isLoadingDropdownTenantsChanged);
        co_await wait;
    }
    if (!self)
        co_return QList<QJsonObject>{};
    co_await fetchTenantsForDropdowns(search);
    // If the load failed, these are the rows held before it, not an empty list.
    co_return self ? self->_dropdownTenants : QList<QJsonObject>{};
}

QList<QJsonObject> TenantController::tenantPropertiesUnitsFor(const QString& tenantId) const
{
    // The empty id is turned away explicitly: after clear() the stored id is empty as well and
    // would otherwise match.
    if (tenantId.isEmpty() || _propertiesUnitsTenantId != tenantId)
        return {};
    return _propertiesUnits;
}

bool TenantController::isLoadingPropertiesUnitsFor(const QString& tenantId) const
{
    return _isLoadingPropertiesUnits && _propertiesLoadingId == tenantId;
}

// A load for another tenant takes over from the running one: its ticket becomes the current one,
// and the earlier answer is dropped when it arrives.
QCoro::Task<void> TenantController::fetchTenantPropertiesAndUnits(QString tenantId)
{
    // Keyed by tenant: only a load of this same tenant holds the next one back.
    if (isLoadingPropertiesUnitsFor(tenantId))
        co_return;
    QPointer<TenantController> self(this);
    const auto ticket = _propertiesLoads.begin();
    // Set before the flag, so that a slot on its signal gets the right answer from
    // isLoadingPropertiesUnitsFor().
    _propertiesLoadingId = tenantId;
    setFlag(_isLoadingPropertiesUnits, true, &TenantController::isLoadingPropertiesUnitsChanged);
    std::exception_ptr failure;
    try {
        const QJsonObject result = co_await _api->getTenantPropertiesAndUnits(tenantId);
        if (self && ticket.isCurrent()) {
            QList<QJsonObject> rows;
            // A reply whose data is missing or not an array counts as an empty list for this
            // tenant. An element that is not an object becomes an empty object and keeps its
            // place.
            const QJsonValue data = result.value(QStringLiteral("data"));
            if (data.isArray())
                for (const QJsonValue& row : data.toArray())
                    rows.append(row.toObject());
            _propertiesUnits = std::move(rows);
            _propertiesUnitsTenantId = tenantId;
            Q_EMIT tenantPropertiesUnitsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && ticket.isCurrent() && !isRequestAborted(failure)) {
        // The emptied list is still labelled with this tenant, so its page shows no rows instead
        // of those of the tenant loaded before.
        _propertiesUnits.clear();
        _propertiesUnitsTenantId = tenantId;
        Q_EMIT tenantPropertiesUnitsChanged();
        showTenantError(QStringLiteral("Failed to load tenant properties: ") + describeFailure(failure));
    }
    // An overtaken load leaves the flag to its successor. If tenant 5 is overtaken by tenant 9,
    // the end of 5 changes nothing and the end of 9 lowers the flag.
    if (ticket.isCurrent())
        setFlag(_isLoadingPropertiesUnits, false, &TenantController::isLoadingPropertiesUnitsChanged);
}

// Loads are cut off before the data is emptied, so an answer still on its way cannot bring back
// rows of the ended session. The data signals go out even when there was nothing to clear.
void TenantController::clear()
{
    _list->reset();
    _details->setRouteId(QString());
    _details->clear();
    _dropdown.invalidate();
    _propertiesLoads.invalidate();
    _selectedTenant.reset();
    Q_EMIT selectedTenantChanged();
    // With the id gone, a details load that is still running no longer matches it and leaves the
    // flag alone when it ends.
    _detailsLoadingId.reset();
    setFlag(_isLoadingDetails, false, &TenantController::isLoadingDetailsChanged);
    _dropdownTenants.clear();
    Q_EMIT dropdownTenantsChanged();
    setFlag(_isLoadingDropdownTenants, false, &TenantController::isLoadingDropdownTenantsChanged);
    _propertiesUnits.clear();
    _propertiesUnitsTenantId.clear();
    _propertiesLoadingId.clear();
    Q_EMIT tenantPropertiesUnitsChanged();
    setFlag(_isLoadingPropertiesUnits, false, &TenantController::isLoadingPropertiesUnitsChanged);
    // Each ledger cuts off its own load and emits its own change signal, which the constructor
    // forwards.
    _account->clear();
    _payments->clear();
    _bills->clear();
}
