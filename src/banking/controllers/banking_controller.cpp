/*
 * Holds the state behind the banking pages: four paged lists, the company overview and the export.
 * Each list gets a fetch function that calls the API service and a shared closed test that reads
 * _isClosed. Every create, update, delete or status change goes through runChange, which sends the
 * request and then reloads the lists it affects. Balance filters are kept as a loose map and
 * turned into typed BalanceFilters when a page is fetched or an export starts. The overview is
 * loaded outside the lists, so it has its own request counter to discard late answers.
 */
#include "banking/controllers/banking_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

namespace {

const QString kBankingTag = QStringLiteral("BankingController");
const QString kUnexpected = QStringLiteral("An unexpected error occurred.");

// Text that is not a whole number gives none instead of 0: "12" becomes 12, "abc" is treated as
// unset.
std::optional<qint64> bankingFilterId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Empty text stays a set value here. Filters that come through updateBalanceFilters have already
// lost their empty entries.
std::optional<QString> bankingFilterText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

// The keys that balanceFilters reports. "bank_name" and "account_name" are for display only:
// bankingFilters does not read them, so they are not sent to the server.
const char* const kBalanceKeys[] = {"bank_id", "bank_name", "account_id", "account_name", "transaction_type",
                                     "start_date", "end_date", "reference_type"};

// A filter holds a value: not null, not empty text.
bool bankingHolds(const QVariant& v)
{
    // Only strings are tested for emptiness, so the number 0 counts as a held value.
    return v.isValid() && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The counts a banking page sends (none: one page, no rows).
PageTotals bankingTotals(const std::optional<banking::Pagination>& pagination)
{
    PageTotals totals;
    if (pagination) {
        totals.total = PageTotals::count(pagination->totalItems);
        totals.totalPages = PageTotals::count(pagination->totalPages);
    }
    return totals;
}

template <class Row, class Query>
typename PagedList<Row, Query>::Options bankingList(const QString& logText, const QString& fallback,
                                                   const QString& prefix, std::function<bool()> closed)
{
    typename PagedList<Row, Query>::Options o;
    o.tag = kBankingTag;
    o.texts.logText = logText;
    o.texts.fallback = fallback;
    o.texts.prefix = prefix;
    // An empty fallback text doubles as the switch that turns error messages off; the
    // reconciliation list uses this.
    o.texts.showError = !fallback.isEmpty();
    o.closed = std::move(closed);
    return o;
}

std::optional<ExportFormat> bankingFormat(const QString& value)
{
    // The comparison is exact, including upper and lower case, and text that matches no standard
    // format gives none.
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == value)
            return f;
    return std::nullopt;
}

} // namespace

BankingController::BankingController()
{
    Registry& registry = Registry::instance();
    // Must come before the find below: it registers a service if the banking module or another
    // caller has not done so.
    if (!registry.isRegistered<AgentBankingApiService>())
        registry.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBankingApiService>();
    // The fetch functions capture this pointer and not the controller, so a running fetch reads no
    // controller member.
    AgentBankingApiService* api = _api;
    // Once the route closed the controller, no list loads and no answer lands.
    const std::function<bool()> closed = [this] { return _isClosed; };

    // Banks and accounts send no count: the pager works it out from the rows.
    BankList::Fetch banks = [api](SearchOnlyQuery, int page, int limit) -> QCoro::Task<FetchedPage<Bank>> {
        FetchedPage<Bank> result;
        result.rows = co_await api->getAllBanks(page, limit);
        co_return result;
    };
    _banks = new BankList(bankingList<Bank, SearchOnlyQuery>("Error loading banks: ", "Failed to load banks.",
                                                             "Failed to load banks: ", closed),
                          banks, this);
    BankAccountList::Fetch accounts = [api](BankAccountQuery q, int page,
                                            int limit) -> QCoro::Task<FetchedPage<BankAccount>> {
        FetchedPage<BankAccount> result;
        // With a bank chosen the request goes by bank id and includeInactive plays no part; that
        // flag counts only for the full list.
        if (q.bank)
            result.rows = co_await api->getBankAccountsByBankId(*q.bank, limit, page);
        else
            result.rows = co_await api->getAllBankAccounts(limit, q.includeInactive, page);
        co_return result;
    };
    _accounts = new BankAccountList(bankingList<BankAccount, BankAccountQuery>(
                                        "Error loading bank accounts: ", "Failed to load bank accounts.",
                                        "Failed to load bank accounts: ", closed),
                                    accounts, this);
    BalanceList::Fetch balances = [api](BalanceQuery q, int page,
                                        int limit) -> QCoro::Task<FetchedPage<BankTransactionRecord>> {
        // Filters are read from the query passed in, not from the controller, so the request
        // matches the query the list is asking for.
        const BankBalancesResponse r = co_await api->getAllBalances(page, limit, bankingFilters(q.filters));
        FetchedPage<BankTransactionRecord> result;
        result.rows = r.balances;
        result.totals = bankingTotals(r.pagination);
        co_return result;
    };
    _balances = new BalanceList(bankingList<BankTransactionRecord, BalanceQuery>(
                                    "Error loading balances: ", "Failed to load transactions.",
                                    "Failed to load transactions: ", closed),
                                balances, this);
    // Their failures show only as the list's state.
    ReconciliationList::Fetch reconciliations = [api](SearchOnlyQuery, int page,
                                                      int limit) -> QCoro::Task<FetchedPage<ReconciliationRecord>> {
        const ReconciliationsResponse r = co_await api->getReconciliations(page, limit);
        FetchedPage<ReconciliationRecord> result;
        result.rows = r.reconciliations;
        result.totals = bankingTotals(r.pagination);
        co_return result;
    };
    _reconciliations = new ReconciliationList(bankingList<ReconciliationRecord, SearchOnlyQuery>(
                                                  "Error loading reconciliations: ", {}, {}, closed),
                                              reconciliations, this);
    // The export uses the service's own HTTP helper, so it shares one connection setup with the
    // other requests. It is handed a pointer into the service, which therefore has to outlive it.
    _export = new ExportFlow(&_api->http(), this);
}

BankingController::~BankingController() = default;

void BankingController::onInit()
{
    // Clears the flag that onClose sets; while it is set, loadCompanyOverview returns at once.
    // Only the overview is loaded here, not the four lists.
    _isClosed = false;
    fireAndForget(loadCompanyOverview(), kBankingTag);
}

// Nothing is cancelled. Requests under way still finish, and their answers are discarded by the
// checks on this flag.
void BankingController::onClose() { _isClosed = true; }

QCoro::Task<void> BankingController::setBankFilter(std::optional<qint64> bankId)
{
    // Starting from a copy of the current query keeps includeInactive as it was. Passing none for
    // the bank goes back to the full list.
    BankAccountQuery q = _accounts->query();
    q.bank = bankId;
    return _accounts->applyFilters(q);
}

void BankingController::setIncludeInactiveAccounts(bool include)
{
    BankAccountQuery q = _accounts->query();
    q.includeInactive = include;
    fireAndForget(_accounts->applyFilters(q), kBankingTag);
}

QVariantMap BankingController::balanceFilters() const
{
    QVariantMap all;
    // Every known key is present in the result, with an invalid QVariant where no filter is held,
    // so callers can read a key without testing for it. Held keys outside kBalanceKeys are left
    // out.
    for (const char* key : kBalanceKeys)
        all.insert(QLatin1String(key), _balances->query().filters.value(QLatin1String(key)));
    return all;
}

QCoro::Task<void> BankingController::updateBalanceFilters(QVariantMap filters)
{
    // The update is merged into the held filters and does not replace them. Holding bank_id 3 and
    // account_id 7, an update with only bank_id null removes the bank and leaves account_id 7. To
    // clear a filter, pass its key with a null or empty value; leaving the key out changes
    // nothing.
    BalanceQuery q = _balances->query();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        if (bankingHolds(it.value()))
            q.filters.insert(it.key(), it.value());
        else
            q.filters.remove(it.key());
    }
    return _balances->applyFilters(q);
}

BalanceFilters BankingController::balanceQuery() const { return bankingFilters(_balances->query().filters); }

// The one place where the map's keys meet the typed filters, used for page fetches, the export and
// the summary, so all three agree on what is filtered.
BalanceFilters BankingController::bankingFilters(const QVariantMap& held)
{
    BalanceFilters f;
    f.bankId = bankingFilterId(held.value(QStringLiteral("bank_id")));
    f.accountId = bankingFilterId(held.value(QStringLiteral("account_id")));
    f.transactionType = bankingFilterText(held.value(QStringLiteral("transaction_type")));
    f.startDate = bankingFilterText(held.value(QStringLiteral("start_date")));
    f.endDate = bankingFilterText(held.value(QStringLiteral("end_date")));
    f.referenceType = bankingFilterText(held.value(QStringLiteral("reference_type")));
    return f;
}

QList<QPair<QString, QString>> BankingController::appliedFilterSummary() const
{
    QList<QPair<QString, QString>> out;
    const BalanceFilters f = balanceQuery();
    const QVariantMap& held = _balances->query().filters;
    auto named = [&held](const char* key) { return bankingFilterText(held.value(QLatin1String(key))); };
    // The id decides whether the row appears, and the name is only its text. With bank_id 5 and no
    // bank_name the row reads "Bank ID: 5"; a bank_name without an id gives no row.
    if (f.bankId)
        out.append({QStringLiteral("Bank"), named("bank_name").value_or(QStringLiteral("Bank ID: ") + QString::number(*f.bankId))});
    if (f.accountId)
        out.append({QStringLiteral("Account"),
                    named("account_name").value_or(QStringLiteral("Account ID: ") + QString::number(*f.accountId))});
    auto add = [&out](const QString& label, const std::optional<QString>& v) {
        if (v && !v->isEmpty())
            out.append({label, *v});
    };
    add(QStringLiteral("Transaction Type"), f.transactionType);
    add(QStringLiteral("Reference Type"), f.referenceType);
    add(QStringLiteral("Start Date"), f.startDate);
    add(QStringLiteral("End Date"), f.endDate);
    return out;
}

// ---- overview ----------------------------------------------------------

QCoro::Task<void> BankingController::loadCompanyOverview()
{
    if (_isClosed)
        co_return;
    // The controller can be destroyed while the request is awaited, so after the await it is
    // reached only through this guarded pointer.
    QPointer<BankingController> self(this);
    // Numbers each load so that only the latest one counts. If loads 1 and 2 overlap and 1 answers
    // last, 1 no longer equals the counter at 2 and its answer is dropped.
    const quint64 request = ++_overviewRequest;
    std::optional<CompanyBalanceOverview> result;
    std::exception_ptr failure;
    try {
        result = co_await _api->getCompanyBalanceOverview();
    } catch (...) {
        // The failure is kept and not handled here, so the check below comes first and a stale
        // load is not even logged.
        failure = std::current_exception();
    }
    // The pointer test has to stay first: the other two conditions read members of the controller.
    if (!self || self->_isClosed || request != _overviewRequest)
        co_return;
    if (failure)
        logLine(QStringLiteral("Error loading company overview: ") + describeFailure(failure));
    // After a failure the result is none, so a previously shown overview is cleared and listeners
    // are told, instead of old figures staying on screen.
    _companyOverview = result;
    Q_EMIT companyOverviewChanged();
}

// ---- changes -----------------------------------------------------------

QCoro::Task<bool> BankingController::runChange(Change change, std::function<QCoro::Task<void>()> request,
                                               std::function<void()> reloads)
{
    ChangeOperation op(this, kBankingTag);
    // All changes of this controller share _running, so a key must name the kind of record as well
    // as its id: "bank-5" and "account-5" are different changes.
    op.guard = ChangeGuard::key(&_running, change.key, [this] { Q_EMIT changeRunningChanged(); });
    op.loadingText = change.loadingText;
    op.failureFallback = kUnexpected;
    op.successText = change.successText;
    // The press may come again as soon as the server answered; the outcome
    // is told even after the controller went with its route.
    op.releaseAfterRequest = true;
    op.reportWhenOwnerGone = true;
    // Adapts a request without a result to the reply that ChangeOperation expects. An exception
    // from the request passes through, so failures are handled by the operation and not by each
    // caller.
    op.request = [request]() -> QCoro::Task<ChangeReply> {
        co_await request();
        co_return ChangeReply{};
    };
    // The lists follow the change however its message is closed.
    if (reloads)
        op.then(reloads);
    op.thenSuccess(false);
    return op.run();
}

namespace {
// The co_return after the throw is never reached, but it makes this function a coroutine, so the
// exception surfaces at the co_await inside the request. A missing id thus takes the same failure
// path as a failed request.
QCoro::Task<void> bankingMissingId() { throw AppException(kUnexpected); co_return; }
} // namespace

QCoro::Task<bool> BankingController::createBank(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    // The body is captured by value, because the request runs as a coroutine that can outlast this
    // call. The empty key means no particular record is named, as there is no id yet.
    return runChange({{}, "Creating bank...", "Bank created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBank(body); },
                     [this] { fireAndForget(loadBanks(), kBankingTag); });
}

QCoro::Task<bool> BankingController::updateBank(std::optional<qint64> id, QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Updating bank...", "Bank updated successfully"},
                     [api, id, body]() -> QCoro::Task<void> {
                         // A missing id is turned into a failure inside the request, so no call
                         // reaches the server.
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await api->updateBank(*id, body);
                     },
                     [this] { fireAndForget(loadBanks(), kBankingTag); });
}

QCoro::Task<bool> BankingController::deleteBank(std::optional<qint64> id)
{
    AgentBankingApiService* api = _api;
    // The same form that toggle builds for a bank, so deleting bank 5 and switching its status
    // both use "bank-5" in the shared guard.
    const QString key = id ? QStringLiteral("bank-%1").arg(*id) : QString();
    return runChange({key, "Deleting bank...", "Bank deleted successfully"},
                     [api, id]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await api->deleteBank(*id);
                     },
                     [this] { fireAndForget(loadBanks(), kBankingTag); });
}

QCoro::Task<bool> BankingController::toggleBankStatus(Bank bank)
{
    AgentBankingApiService* api = _api;
    ToggleCall call = [api](qint64 id, bool off) -> QCoro::Task<void> {
        if (off)
            co_await api->deactivateBank(id);
        else
            co_await api->reactivateBank(id);
    };
    // The current state picks the direction: an active bank is deactivated, an inactive one
    // reactivated. It comes from the record passed in, so an outdated copy asks for the wrong
    // direction.
    return toggle(QStringLiteral("bank"), bank.id, bank.active(), call, _banks);
}

// Shared by banks and accounts; the noun supplies both the guard key and the texts. With
// "account", id 7 and deactivate true, the key is "account-7", the loading text "Deactivating
// account..." and the success text "Account deactivated successfully".
QCoro::Task<bool> BankingController::toggle(QString noun, std::optional<qint64> id, bool deactivate, ToggleCall call,
                                            PagedListBase* reload)
{
    const QString key = id ? noun + QLatin1Char('-') + QString::number(*id) : QString();
    const QString done = deactivate ? QStringLiteral(" deactivated successfully") : QStringLiteral(" reactivated successfully");
    const QString named = noun.left(1).toUpper() + noun.mid(1);
    // The reload runs after the request, when the controller and its list may be gone, so the list
    // is held through a guarded pointer and skipped if it no longer exists.
    QPointer<PagedListBase> list(reload);
    return runChange({key, (deactivate ? QStringLiteral("Deactivating ") : QStringLiteral("Reactivating ")) + noun + QStringLiteral("..."),
                      named + done},
                     [call, id, deactivate]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await call(*id, deactivate);
                     },
                     [list] {
                         if (list)
                             fireAndForget(list->refresh(), kBankingTag);
                     });
}

QCoro::Task<bool> BankingController::createBankAccount(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating bank account...", "Bank account created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBankAccount(body); },
                     [this] {
                         fireAndForget(loadBankAccounts(), kBankingTag);
                         // The overview is separate from the lists and does not follow an account
                         // change by itself, so it is reloaded as well. The two loads run side by
                         // side, in no fixed order.
                         fireAndForget(loadCompanyOverview(), kBankingTag);
                     });
}

QCoro::Task<bool> BankingController::updateBankAccount(std::optional<qint64> id, QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Updating bank account...", "Bank account updated successfully"},
                     [api, id, body]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await api->updateBankAccount(*id, body);
                     },
                     [this] {
                         fireAndForget(loadBankAccounts(), kBankingTag);
                         fireAndForget(loadCompanyOverview(), kBankingTag);
                     });
}

QCoro::Task<bool> BankingController::toggleAccountStatus(BankAccount account)
{
    AgentBankingApiService* api = _api;
    ToggleCall call = [api](qint64 id, bool off) -> QCoro::Task<void> {
        if (off)
            co_await api->deactivateBankAccount(id);
        else
            co_await api->reactivateBankAccount(id);
    };
    // Only the account list is refreshed after this change; toggle takes a single list and does
    // not touch the overview.
    return toggle(QStringLiteral("account"), account.id, account.active(), call, _accounts);
}

QCoro::Task<bool> BankingController::createBalanceAdjustment(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating balance adjustment...", "Balance adjustment created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBalanceAdjustment(body); },
                     [this] {
                         // An adjustment adds a ledger transaction and can move both the account's
                         // balance and the company totals, so all three views are read again.
                         fireAndForget(loadBalances(), kBankingTag);
                         fireAndForget(loadCompanyOverview(), kBankingTag);
                         fireAndForget(loadBankAccounts(), kBankingTag);
                     });
}

QCoro::Task<bool> BankingController::createReconciliation(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating reconciliation...", "Reconciliation created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createReconciliation(body); },
                     [this] { fireAndForget(loadReconciliations(), kBankingTag); });
}

QCoro::Task<bool> BankingController::completeReconciliation(std::optional<qint64> id,
                                                            std::optional<Money> adjustmentAmount,
                                                            std::optional<QString> adjustmentDescription)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Completing reconciliation...", "Reconciliation completed successfully"},
                     [api, id, adjustmentAmount, adjustmentDescription]() -> QCoro::Task<void> {
                         // The amount and description are passed on as optionals, so "not given"
                         // stays distinct from an amount of 0 or an empty text.
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await api->completeReconciliation(*id, adjustmentAmount, adjustmentDescription);
                     },
                     [this] {
                         fireAndForget(loadReconciliations(), kBankingTag);
                         // Completion can carry an adjustment amount, so the ledger and the
                         // company totals are reloaded along with the reconciliations.
                         fireAndForget(loadBalances(), kBankingTag);
                         fireAndForget(loadCompanyOverview(), kBankingTag);
                     });
}

// ---- export ------------------------------------------------------------

QCoro::Task<bool> BankingController::exportTransactions(QString format)
{
    const std::optional<ExportFormat> chosen = bankingFormat(format);
    // An unknown format ends quietly with false: no request is sent and no message is shown.
    if (!chosen)
        co_return false;
    ExportSpec spec;
    spec.path = AgentBankingApiService::basePath() + QStringLiteral("/balances");
    spec.fileStem = QStringLiteral("Bank_Transactions_");
    spec.successText = QStringLiteral("Export downloaded successfully.");
    spec.errorPrefix = QStringLiteral("Failed to export transactions: ");
    // Matches the start of the text downloadBalances fails with on a status outside 2xx; keep the
    // two the same.
    spec.statusErrorPrefix = QStringLiteral("Failed to download balances: ");
    spec.logText = QStringLiteral("Error exporting transactions: ");
    AgentBankingApiService* api = _api;
    // The filters are copied before the download starts, so changing them meanwhile does not
    // affect the file being fetched.
    const BalanceFilters filters = balanceQuery();
    const QString value = chosen->value;
    ExportFlow::Fetch fetch = [api, value, filters]() { return api->downloadBalances(value, filters); };
    const ExportFormat picked = *chosen;
    // Awaited here instead of returning the task directly, so spec, picked and fetch stay alive in
    // this coroutine until the export ends.
    co_return co_await _export->runFetched(spec, picked, fetch);
}

// ---- sign-out ----------------------------------------------------------

void BankingController::clear()
{
    _banks->reset();
    _accounts->reset();
    _balances->reset();
    _reconciliations->reset();
    _companyOverview.reset();
    // Makes an overview load still under way stale: if load 4 is pending, the counter moves to 5
    // and its answer is dropped instead of refilling the cleared overview.
    ++_overviewRequest;
    Q_EMIT companyOverviewChanged();
}
