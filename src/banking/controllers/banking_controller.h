#pragma once

#include "banking/api/agent_banking_api_service.h"
#include "banking/models/banking_records.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/list_paging.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The agency's banking: four paged lists (banks, accounts, the transaction
// ledger, reconciliations), the ledger's filters, the balance overview, the
// changes and the ledger export. Loads never raise: they report through the
// list's PagedListState and the error dialog. Changes answer true or false
// and leave the dialog that asked to close itself.
class BankingController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool includeInactiveAccounts READ includeInactiveAccounts WRITE setIncludeInactiveAccounts NOTIFY
                   includeInactiveAccountsChanged)
    Q_PROPERTY(QVariantMap balanceFilters READ balanceFilters NOTIFY balanceFiltersChanged)
public:
    // Takes the registered service, registering one of its own when there is none.
    BankingController();
    ~BankingController() override;

    // The overview is loaded once the controller is made.
    void onInit() override;
    void onClose() override;
    bool isClosed() const { return _isClosed; }

    AgentBankingApiService& api() { return *_api; }

    const QList<Bank>& banks() const { return _banks; }
    const QList<BankAccount>& bankAccounts() const { return _bankAccounts; }
    const QList<BankTransactionRecord>& balances() const { return _balances; }
    const QList<ReconciliationRecord>& reconciliations() const { return _reconciliations; }
    const std::optional<CompanyBalanceOverview>& companyOverview() const { return _companyOverview; }

    PagedListState* banksState() const { return _banksState; }
    PagedListState* bankAccountsState() const { return _bankAccountsState; }
    PagedListState* balancesState() const { return _balancesState; }
    PagedListState* reconciliationsState() const { return _reconciliationsState; }
    ExportFlow* exportFlow() const { return _export; }

    // Banks. loadBanks stays awaitable: other pages await it before they offer `banks`.
    QCoro::Task<void> loadBanks();
    QCoro::Task<void> refreshBanksPage() { return loadBanks(); }
    void goToBanksPage(int page);
    void changeBanksPageSize(int size);
    QCoro::Task<void> loadBanksPage(bool append, int limit, int page);
    QCoro::Task<void> loadNextBanksPage();
    // "Try Again": the failed next page again, else page 1.
    QCoro::Task<void> retryBanks();

    // Accounts, of one bank or of all (with or without the inactive ones).
    QCoro::Task<void> loadBankAccounts();
    QCoro::Task<void> refreshBankAccountsPage() { return loadBankAccounts(); }
    void goToBankAccountsPage(int page);
    void changeBankAccountsPageSize(int size);
    QCoro::Task<void> loadBankAccountsPage(bool append, int limit, int page);
    QCoro::Task<void> loadNextBankAccountsPage();
    QCoro::Task<void> retryBankAccounts();
    std::optional<qint64> selectedBankFilter() const { return _selectedBankFilter; }
    QCoro::Task<void> setBankFilter(std::optional<qint64> bankId);
    bool includeInactiveAccounts() const { return _includeInactiveAccounts; }
    // Writes the choice and reloads page 1.
    void setIncludeInactiveAccounts(bool include);

    // Transactions. `resetPage` loads page 1; without it the last failed
    // load is repeated (the same next page after a failed load-more).
    QCoro::Task<void> loadBalances(bool resetPage = false);
    QCoro::Task<void> refreshBalancesPage() { return loadBalances(true); }
    void goToBalancesPage(int page);
    void changeBalancesPageSize(int size);
    QCoro::Task<void> loadBalancesPage(bool append, int limit, int page);
    QCoro::Task<void> loadNextBalancesPage();
    QVariantMap balanceFilters() const { return _balanceFilters; }
    // Merges the entries over the current filters, then loads page 1.
    QCoro::Task<void> updateBalanceFilters(QVariantMap filters);
    // All eight filters null, then page 1.
    QCoro::Task<void> clearBalanceFilters();
    // Any filter holds a value (not null, not empty text).
    bool hasBalanceFilters() const;
    // The filters as the ledger request sends them.
    BalanceFilters balanceQuery() const;
    // Label and value of each applied filter, in the export dialog's order.
    QList<QPair<QString, QString>> appliedFilterSummary() const;

    // Reconciliations.
    QCoro::Task<void> loadReconciliations();
    QCoro::Task<void> refreshReconciliationsPage() { return loadReconciliations(); }
    void goToReconciliationsPage(int page);
    void changeReconciliationsPageSize(int size);
    QCoro::Task<void> loadReconciliationsPage(bool append, int limit, int page);
    QCoro::Task<void> loadNextReconciliationsPage();
    QCoro::Task<void> retryReconciliations();

    QCoro::Task<void> loadCompanyOverview();

    // Changes: true on success (the reloads are started at once), false on
    // failure (its text shown, nothing reloaded).
    QCoro::Task<bool> createBank(QJsonObject body);
    QCoro::Task<bool> updateBank(std::optional<qint64> id, QJsonObject body);
    // A second press while the bank's own request runs answers false at once.
    QCoro::Task<bool> deleteBank(std::optional<qint64> id);
    QCoro::Task<bool> toggleBankStatus(Bank bank);
    QCoro::Task<bool> createBankAccount(QJsonObject body);
    QCoro::Task<bool> updateBankAccount(std::optional<qint64> id, QJsonObject body);
    QCoro::Task<bool> toggleAccountStatus(BankAccount account);
    QCoro::Task<bool> createBalanceAdjustment(QJsonObject body);
    QCoro::Task<bool> createReconciliation(QJsonObject body);
    QCoro::Task<bool> completeReconciliation(std::optional<qint64> id, std::optional<double> adjustmentAmount,
                                             std::optional<QString> adjustmentDescription);
    // A request of this key ("bank-delete-4") runs now.
    bool isChangeRunning(const QString& key) const { return _running.contains(key); }

    // "excel", "pdf" or "csv": every row the filters match, saved where the
    // user chooses. True when the file was written.
    QCoro::Task<bool> exportTransactions(QString format);

    // Sign-out: back to the state of a new controller.
    void clear();

Q_SIGNALS:
    void banksChanged();
    void bankAccountsChanged();
    void balancesChanged();
    void reconciliationsChanged();
    void companyOverviewChanged();
    void includeInactiveAccountsChanged(bool);
    void selectedBankFilterChanged();
    void balanceFiltersChanged();
    void changeRunningChanged();

private:
    struct Change {
        QString key;          // guards a second press; empty: none
        QString loadingText;
        QString successText;
    };
    QCoro::Task<bool> runChange(Change change, std::function<QCoro::Task<void>()> request,
                                std::function<void()> reloads);

    AgentBankingApiService* _api;
    bool _isClosed = false;

    QList<Bank> _banks;
    QList<BankAccount> _bankAccounts;
    QList<BankTransactionRecord> _balances;
    QList<ReconciliationRecord> _reconciliations;
    std::optional<CompanyBalanceOverview> _companyOverview;
    quint64 _overviewRequest = 0;

    PagedListState* _banksState;
    PagedListState* _bankAccountsState;
    PagedListState* _balancesState;
    PagedListState* _reconciliationsState;
    ListPaging _banksPaging, _accountsPaging, _balancesPaging, _reconciliationsPaging;

    std::optional<qint64> _selectedBankFilter;
    bool _includeInactiveAccounts = false;
    QVariantMap _balanceFilters;
    QSet<QString> _running;
    ExportFlow* _export;
};
