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

std::optional<qint64> bankingFilterId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<QString> bankingFilterText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

QVariantMap bankingClearedFilters()
{
    QVariantMap m;
    for (const char* key : {"bank_id", "bank_name", "account_id", "account_name", "transaction_type", "start_date",
                            "end_date", "reference_type"})
        m.insert(QLatin1String(key), QVariant());
    return m;
}

std::optional<ExportFormat> bankingFormat(const QString& value)
{
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == value)
            return f;
    return std::nullopt;
}

} // namespace

BankingController::BankingController()
    : _banksState(new PagedListState(5, this)), _bankAccountsState(new PagedListState(5, this)),
      _balancesState(new PagedListState(5, this)), _reconciliationsState(new PagedListState(5, this)),
      _banksPaging(_banksState, kBankingTag), _accountsPaging(_bankAccountsState, kBankingTag),
      _balancesPaging(_balancesState, kBankingTag), _reconciliationsPaging(_reconciliationsState, kBankingTag)
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<AgentBankingApiService>())
        registry.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBankingApiService>();
    _banksPaging.setLoader([this](bool append, int limit, int page) { return loadBanksPage(append, limit, page); });
    _accountsPaging.setLoader(
        [this](bool append, int limit, int page) { return loadBankAccountsPage(append, limit, page); });
    _balancesPaging.setLoader([this](bool append, int limit, int page) { return loadBalancesPage(append, limit, page); });
    _reconciliationsPaging.setLoader(
        [this](bool append, int limit, int page) { return loadReconciliationsPage(append, limit, page); });
    _export = new ExportFlow(&_api->http(), this);
    for (const char* key : {"account_id", "transaction_type", "start_date", "end_date", "reference_type"})
        _balanceFilters.insert(QLatin1String(key), QVariant());
}

BankingController::~BankingController() = default;

void BankingController::onInit()
{
    _isClosed = false;
    fireAndForget(loadCompanyOverview(), kBankingTag);
}

void BankingController::onClose() { _isClosed = true; }

// ---- banks -------------------------------------------------------------

QCoro::Task<void> BankingController::loadBanks() { return _banksPaging.first(); }
void BankingController::goToBanksPage(int page) { _banksPaging.goTo(page); }
void BankingController::changeBanksPageSize(int size) { _banksPaging.changePageSize(size); }
QCoro::Task<void> BankingController::loadNextBanksPage() { return _banksPaging.next(); }
QCoro::Task<void> BankingController::retryBanks() { return _banksPaging.retry(); }

QCoro::Task<void> BankingController::loadBanksPage(bool append, int limit, int page)
{
    if (_isClosed)
        co_return;
    auto load = _banksState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    AgentBankingApiService* api = _api;
    // Named first: GCC 12 destroys temporaries of a co_await's call twice.
    const ListPaging::Texts texts{"Error loading banks: ", "Failed to load banks.", "Failed to load banks: "};
    std::function<void()> notify = [this] { Q_EMIT banksChanged(); };
    std::function<QCoro::Task<FetchedPage<Bank>>()> fetch = [api, page, limit]() -> QCoro::Task<FetchedPage<Bank>> {
            FetchedPage<Bank> result;
            result.rows = co_await api->getAllBanks(page, limit);
            co_return result;
        };
    QPointer<QObject> self(this);
    std::function<bool()> closed = [this] { return _isClosed; };
    co_await _banksPaging.apply<Bank>(self, closed, texts, load, &_banks, notify, fetch);
}

// ---- accounts ----------------------------------------------------------

QCoro::Task<void> BankingController::loadBankAccounts() { return _accountsPaging.first(); }
void BankingController::goToBankAccountsPage(int page) { _accountsPaging.goTo(page); }
void BankingController::changeBankAccountsPageSize(int size) { _accountsPaging.changePageSize(size); }
QCoro::Task<void> BankingController::loadNextBankAccountsPage() { return _accountsPaging.next(); }
QCoro::Task<void> BankingController::retryBankAccounts() { return _accountsPaging.retry(); }

QCoro::Task<void> BankingController::loadBankAccountsPage(bool append, int limit, int page)
{
    if (_isClosed)
        co_return;
    auto load =
        _bankAccountsState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    AgentBankingApiService* api = _api;
    const std::optional<qint64> bank = _selectedBankFilter;
    const bool inactive = _includeInactiveAccounts;
    const ListPaging::Texts texts{"Error loading bank accounts: ", "Failed to load bank accounts.",
                                  "Failed to load bank accounts: "};
    std::function<void()> notify = [this] { Q_EMIT bankAccountsChanged(); };
    std::function<QCoro::Task<FetchedPage<BankAccount>>()> fetch =
        [api, page, limit, bank, inactive]() -> QCoro::Task<FetchedPage<BankAccount>> {
            FetchedPage<BankAccount> result;
            if (bank)
                result.rows = co_await api->getBankAccountsByBankId(*bank, limit, page);
            else
                result.rows = co_await api->getAllBankAccounts(limit, inactive, page);
            co_return result;
        };
    QPointer<QObject> self(this);
    std::function<bool()> closed = [this] { return _isClosed; };
    co_await _accountsPaging.apply<BankAccount>(self, closed, texts, load, &_bankAccounts, notify, fetch);
}

QCoro::Task<void> BankingController::setBankFilter(std::optional<qint64> bankId)
{
    if (_selectedBankFilter != bankId) {
        _selectedBankFilter = bankId;
        Q_EMIT selectedBankFilterChanged();
    }
    return loadBankAccounts();
}

void BankingController::setIncludeInactiveAccounts(bool include)
{
    if (_includeInactiveAccounts != include) {
        _includeInactiveAccounts = include;
        Q_EMIT includeInactiveAccountsChanged(include);
    }
    fireAndForget(loadBankAccounts(), kBankingTag);
}

// ---- transactions ------------------------------------------------------

QCoro::Task<void> BankingController::loadBalances(bool resetPage)
{
    return resetPage ? _balancesPaging.first() : _balancesPaging.retry();
}

void BankingController::goToBalancesPage(int page) { _balancesPaging.goTo(page); }
void BankingController::changeBalancesPageSize(int size) { _balancesPaging.changePageSize(size); }
QCoro::Task<void> BankingController::loadNextBalancesPage() { return _balancesPaging.next(); }

QCoro::Task<void> BankingController::loadBalancesPage(bool append, int limit, int page)
{
    if (_isClosed)
        co_return;
    auto load = _balancesState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    AgentBankingApiService* api = _api;
    const BalanceFilters filters = balanceQuery();
    const ListPaging::Texts texts{"Error loading balances: ", "Failed to load transactions.",
                                  "Failed to load transactions: "};
    std::function<void()> notify = [this] { Q_EMIT balancesChanged(); };
    std::function<QCoro::Task<FetchedPage<BankTransactionRecord>>()> fetch =
        [api, page, limit, filters]() -> QCoro::Task<FetchedPage<BankTransactionRecord>> {
            const BankBalancesResponse r = co_await api->getAllBalances(page, limit, filters);
            PageTotals totals;
            if (r.pagination) {
                if (r.pagination->totalItems)
                    totals.total = int(*r.pagination->totalItems);
                if (r.pagination->totalPages)
                    totals.totalPages = int(*r.pagination->totalPages);
            }
            FetchedPage<BankTransactionRecord> result;
            result.rows = r.balances;
            result.totals = totals;
            co_return result;
        };
    QPointer<QObject> self(this);
    std::function<bool()> closed = [this] { return _isClosed; };
    co_await _balancesPaging.apply<BankTransactionRecord>(self, closed, texts, load, &_balances, notify, fetch);
}

QCoro::Task<void> BankingController::updateBalanceFilters(QVariantMap filters)
{
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        _balanceFilters.insert(it.key(), it.value());
    Q_EMIT balanceFiltersChanged();
    return loadBalances(true);
}

QCoro::Task<void> BankingController::clearBalanceFilters()
{
    _balanceFilters = bankingClearedFilters();
    Q_EMIT balanceFiltersChanged();
    return loadBalances(true);
}

bool BankingController::hasBalanceFilters() const
{
    for (const QVariant& v : _balanceFilters)
        if (v.isValid() && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return true;
    return false;
}

BalanceFilters BankingController::balanceQuery() const
{
    BalanceFilters f;
    f.bankId = bankingFilterId(_balanceFilters.value(QStringLiteral("bank_id")));
    f.accountId = bankingFilterId(_balanceFilters.value(QStringLiteral("account_id")));
    f.transactionType = bankingFilterText(_balanceFilters.value(QStringLiteral("transaction_type")));
    f.startDate = bankingFilterText(_balanceFilters.value(QStringLiteral("start_date")));
    f.endDate = bankingFilterText(_balanceFilters.value(QStringLiteral("end_date")));
    f.referenceType = bankingFilterText(_balanceFilters.value(QStringLiteral("reference_type")));
    return f;
}

QList<QPair<QString, QString>> BankingController::appliedFilterSummary() const
{
    QList<QPair<QString, QString>> out;
    const BalanceFilters f = balanceQuery();
    auto named = [this](const char* key) { return bankingFilterText(_balanceFilters.value(QLatin1String(key))); };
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

// ---- reconciliations ---------------------------------------------------

QCoro::Task<void> BankingController::loadReconciliations() { return _reconciliationsPaging.first(); }
void BankingController::goToReconciliationsPage(int page) { _reconciliationsPaging.goTo(page); }
void BankingController::changeReconciliationsPageSize(int size) { _reconciliationsPaging.changePageSize(size); }
QCoro::Task<void> BankingController::loadNextReconciliationsPage() { return _reconciliationsPaging.next(); }
QCoro::Task<void> BankingController::retryReconciliations() { return _reconciliationsPaging.retry(); }

QCoro::Task<void> BankingController::loadReconciliationsPage(bool append, int limit, int page)
{
    if (_isClosed)
        co_return;
    auto load =
        _reconciliationsState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    AgentBankingApiService* api = _api;
    const ListPaging::Texts texts{"Error loading reconciliations: ", {}, {}, false};
    std::function<void()> notify = [this] { Q_EMIT reconciliationsChanged(); };
    std::function<QCoro::Task<FetchedPage<ReconciliationRecord>>()> fetch =
        [api, page, limit]() -> QCoro::Task<FetchedPage<ReconciliationRecord>> {
            const ReconciliationsResponse r = co_await api->getReconciliations(page, limit);
            PageTotals totals;
            if (r.pagination) {
                if (r.pagination->totalItems)
                    totals.total = int(*r.pagination->totalItems);
                if (r.pagination->totalPages)
                    totals.totalPages = int(*r.pagination->totalPages);
            }
            FetchedPage<ReconciliationRecord> result;
            result.rows = r.reconciliations;
            result.totals = totals;
            co_return result;
        };
    QPointer<QObject> self(this);
    std::function<bool()> closed = [this] { return _isClosed; };
    co_await _reconciliationsPaging.apply<ReconciliationRecord>(self, closed, texts, load, &_reconciliations, notify, fetch);
}

// ---- overview ----------------------------------------------------------

QCoro::Task<void> BankingController::loadCompanyOverview()
{
    if (_isClosed)
        co_return;
    QPointer<BankingController> self(this);
    const quint64 request = ++_overviewRequest;
    std::optional<CompanyBalanceOverview> result;
    std::exception_ptr failure;
    try {
        result = co_await _api->getCompanyBalanceOverview();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->_isClosed || request != _overviewRequest)
        co_return;
    if (failure)
        logLine(QStringLiteral("Error loading company overview: ") + describeFailure(failure));
    _companyOverview = result;
    Q_EMIT companyOverviewChanged();
}

// ---- changes -----------------------------------------------------------

QCoro::Task<bool> BankingController::runChange(Change change, std::function<QCoro::Task<void>()> request,
                                               std::function<void()> reloads)
{
    ChangeOperation op(this, kBankingTag);
    op.guard = ChangeGuard::key(&_running, change.key, [this] { Q_EMIT changeRunningChanged(); });
    op.loadingText = change.loadingText;
    op.failureFallback = kUnexpected;
    op.successText = change.successText;
    // The press may come again as soon as the server answered; the outcome
    // is told even after the controller went with its route.
    op.releaseAfterRequest = true;
    op.reportWhenOwnerGone = true;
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
QCoro::Task<void> bankingMissingId() { throw AppException(kUnexpected); co_return; }
} // namespace

QCoro::Task<bool> BankingController::createBank(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating bank...", "Bank created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBank(body); },
                     [this] { fireAndForget(loadBanks(), kBankingTag); });
}

QCoro::Task<bool> BankingController::updateBank(std::optional<qint64> id, QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Updating bank...", "Bank updated successfully"},
                     [api, id, body]() -> QCoro::Task<void> {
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
    const bool deactivate = bank.active();
    const std::optional<qint64> id = bank.id;
    const QString key = id ? QStringLiteral("bank-%1").arg(*id) : QString();
    return runChange({key, deactivate ? "Deactivating bank..." : "Reactivating bank...",
                      deactivate ? "Bank deactivated successfully" : "Bank reactivated successfully"},
                     [api, id, deactivate]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else if (deactivate)
                             co_await api->deactivateBank(*id);
                         else
                             co_await api->reactivateBank(*id);
                     },
                     [this] { fireAndForget(loadBanks(), kBankingTag); });
}

QCoro::Task<bool> BankingController::createBankAccount(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating bank account...", "Bank account created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBankAccount(body); },
                     [this] {
                         fireAndForget(loadBankAccounts(), kBankingTag);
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
    const bool deactivate = account.active();
    const std::optional<qint64> id = account.id;
    const QString key = id ? QStringLiteral("account-%1").arg(*id) : QString();
    return runChange({key, deactivate ? "Deactivating account..." : "Reactivating account...",
                      deactivate ? "Account deactivated successfully" : "Account reactivated successfully"},
                     [api, id, deactivate]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else if (deactivate)
                             co_await api->deactivateBankAccount(*id);
                         else
                             co_await api->reactivateBankAccount(*id);
                     },
                     [this] { fireAndForget(loadBankAccounts(), kBankingTag); });
}

QCoro::Task<bool> BankingController::createBalanceAdjustment(QJsonObject body)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Creating balance adjustment...", "Balance adjustment created successfully"},
                     [api, body]() -> QCoro::Task<void> { co_await api->createBalanceAdjustment(body); },
                     [this] {
                         fireAndForget(loadBalances(true), kBankingTag);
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
                                                            std::optional<double> adjustmentAmount,
                                                            std::optional<QString> adjustmentDescription)
{
    AgentBankingApiService* api = _api;
    return runChange({{}, "Completing reconciliation...", "Reconciliation completed successfully"},
                     [api, id, adjustmentAmount, adjustmentDescription]() -> QCoro::Task<void> {
                         if (!id)
                             co_await bankingMissingId();
                         else
                             co_await api->completeReconciliation(*id, adjustmentAmount, adjustmentDescription);
                     },
                     [this] {
                         fireAndForget(loadReconciliations(), kBankingTag);
                         fireAndForget(loadBalances(true), kBankingTag);
                         fireAndForget(loadCompanyOverview(), kBankingTag);
                     });
}

// ---- export ------------------------------------------------------------

QCoro::Task<bool> BankingController::exportTransactions(QString format)
{
    const std::optional<ExportFormat> chosen = bankingFormat(format);
    if (!chosen)
        co_return false;
    ExportSpec spec;
    spec.path = AgentBankingApiService::basePath() + QStringLiteral("/balances");
    spec.fileStem = QStringLiteral("Bank_Transactions_");
    spec.successText = QStringLiteral("Export downloaded successfully.");
    spec.errorPrefix = QStringLiteral("Failed to export transactions: ");
    spec.statusErrorPrefix = QStringLiteral("Failed to download balances: ");
    spec.logText = QStringLiteral("Error exporting transactions: ");
    AgentBankingApiService* api = _api;
    const BalanceFilters filters = balanceQuery();
    const QString value = chosen->value;
    ExportFlow::Fetch fetch = [api, value, filters]() { return api->downloadBalances(value, filters); };
    const ExportFormat picked = *chosen;
    co_return co_await _export->runFetched(spec, picked, fetch);
}

// ---- sign-out ----------------------------------------------------------

void BankingController::clear()
{
    for (PagedListState* s : {_banksState, _bankAccountsState, _balancesState, _reconciliationsState})
        s->reset();
    _banks.clear();
    _bankAccounts.clear();
    _balances.clear();
    _reconciliations.clear();
    _companyOverview.reset();
    ++_overviewRequest;
    _selectedBankFilter.reset();
    _includeInactiveAccounts = false;
    _balanceFilters = bankingClearedFilters();
    for (ListPaging* p : {&_banksPaging, &_accountsPaging, &_balancesPaging, &_reconciliationsPaging})
        p->reset();
    Q_EMIT banksChanged();
    Q_EMIT bankAccountsChanged();
    Q_EMIT balancesChanged();
    Q_EMIT reconciliationsChanged();
    Q_EMIT companyOverviewChanged();
    Q_EMIT selectedBankFilterChanged();
    Q_EMIT includeInactiveAccountsChanged(false);
    Q_EMIT balanceFiltersChanged();
}
