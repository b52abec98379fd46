#pragma once

#include "banking/api/agent_banking_api_service.h"
#include "banking/models/banking_records.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The accounts list: of one bank, or of all (with or without the inactive ones).
struct BankAccountQuery {
    QString search{};
    std::optional<qint64> bank{};
    bool includeInactive = false;
    bool operator==(const BankAccountQuery&) const = default;
};
// The ledger's filters, only those holding a value (ids, names shown, type, dates, reference).
struct BalanceQuery {
    QString search{};
    QVariantMap filters{};
    bool operator==(const BalanceQuery&) const = default;
};
using BankList = PagedList<Bank, SearchOnlyQuery>;
using BankAccountList = PagedList<BankAccount, BankAccountQuery>;
using BalanceList = PagedList<BankTransactionRecord, BalanceQuery>;
using ReconciliationList = PagedList<ReconciliationRecord, SearchOnlyQuery>;

// The agency's banking: four paged lists (banks, accounts, the transaction
// ledger, reconciliations), the ledger's filters, the balance overview, the
// changes and the ledger export. Loads never raise: they report through the
// list's state and the error dialog. Changes answer true or false and leave
// the dialog that asked to close itself. Once its route closed it, no list
// loads and no answer lands.
class BankingController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    // Takes the registered service, registering one of its own when there is none.
    BankingController();
    ~BankingController() override;

    // The overview is loaded once the controller is made.
    void onInit() override;
    void onClose() override;
    bool isClosed() const { return _isClosed; }

    AgentBankingApiService& api() { return *_api; }

    BankList* bankList() const { return _banks; }
    BankAccountList* accountList() const { return _accounts; }
    BalanceList* balanceList() const { return _balances; }
    ReconciliationList* reconciliationList() const { return _reconciliations; }
    const QList<Bank>& banks() const { return _banks->rows(); }
    const QList<BankAccount>& bankAccounts() const { return _accounts->rows(); }
    const QList<BankTransactionRecord>& balances() const { return _balances->rows(); }
    const QList<ReconciliationRecord>& reconciliations() const { return _reconciliations->rows(); }
    const std::optional<CompanyBalanceOverview>& companyOverview() const { return _companyOverview; }
    ExportFlow* exportFlow() const { return _export; }

    // Page 1 of each list (awaitable: other pages await the banks before they offer them).
    QCoro::Task<void> loadBanks() { return _banks->refresh(); }
    QCoro::Task<void> loadBankAccounts() { return _accounts->refresh(); }
    QCoro::Task<void> loadBalances() { return _balances->refresh(); }
    QCoro::Task<void> loadReconciliations() { return _reconciliations->refresh(); }
    // The reconciliations section's refresh: page 1 at the size shown, in place of the rows.
    QCoro::Task<void> refreshReconciliationsPage() { return _reconciliations->showPage(1); }

    std::optional<qint64> selectedBankFilter() const { return _accounts->query().bank; }
    QCoro::Task<void> setBankFilter(std::optional<qint64> bankId);
    bool includeInactiveAccounts() const { return _accounts->query().includeInactive; }
    // Writes the choice and reloads page 1.
    void setIncludeInactiveAccounts(bool include);

    // The ledger's eight filters, null where none is set.
    QVariantMap balanceFilters() const;
    // Merges the entries over the current filters, then loads page 1.
    QCoro::Task<void> updateBalanceFilters(QVariantMap filters);
    // All eight filters null, then page 1.
    QCoro::Task<void> clearBalanceFilters() { return _balances->clearFilters(); }
    bool hasBalanceFilters() const { return _balances->hasFilters(); }
    // The filters as the ledger request sends them.
    BalanceFilters balanceQuery() const;
    static BalanceFilters bankingFilters(const QVariantMap& held);
    // Label and value of each applied filter, in the export dialog's order.
    QList<QPair<QString, QString>> appliedFilterSummary() const;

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
    QCoro::Task<bool> completeReconciliation(std::optional<qint64> id, std::optional<Money> adjustmentAmount,
                                             std::optional<QString> adjustmentDescription);
    // A request of this key ("bank-delete-4") runs now.
    bool isChangeRunning(const QString& key) const { return _running.contains(key); }

    // "excel", "pdf" or "csv": every row the filters match, saved where the
    // user chooses. True when the file was written.
    QCoro::Task<bool> exportTransactions(QString format);

    // Sign-out: back to the state of a new controller.
    void clear();

Q_SIGNALS:
    void companyOverviewChanged();
    void changeRunningChanged();

private:
    struct Change {
        QString key;          // guards a second press; empty: none
        QString loadingText;
        QString successText;
    };
    QCoro::Task<bool> runChange(Change change, std::function<QCoro::Task<void>()> request,
                                std::function<void()> reloads);
    // Deactivates an active record, reactivates an inactive one (its key "<noun>-<id>"), then reloads `reload`.
    using ToggleCall = std::function<QCoro::Task<void>(qint64 id, bool deactivate)>;
    QCoro::Task<bool> toggle(QString noun, std::optional<qint64> id, bool deactivate, ToggleCall call,
                             PagedListBase* reload);

    AgentBankingApiService* _api;
    bool _isClosed = false;
    BankList* _banks;
    BankAccountList* _accounts;
    BalanceList* _balances;
    ReconciliationList* _reconciliations;
    std::optional<CompanyBalanceOverview> _companyOverview;
    quint64 _overviewRequest = 0;
    QSet<QString> _running;
    ExportFlow* _export;
};
