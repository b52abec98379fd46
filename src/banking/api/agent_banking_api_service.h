#pragma once

#include "banking/models/banking_records.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

// The six filters of the bank transaction ledger; none is "any".
struct BalanceFilters {
    std::optional<qint64> bankId;
    std::optional<qint64> accountId;
    std::optional<QString> transactionType;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> referenceType;

    // In the order the ledger sends them; unset filters are left out, empty
    // texts are sent as they are.
    QueryParams query() const;
};

// The agent's banking requests under "/api/agent/banking".
class AgentBankingApiService {
public:
    explicit AgentBankingApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString basePath();

    QCoro::Task<CompanyBalanceOverview> getCompanyBalanceOverview();

    QCoro::Task<QList<Bank>> getAllBanks(int page, int limit);
    QCoro::Task<Bank> createBank(QJsonObject body);
    QCoro::Task<Bank> updateBank(qint64 id, QJsonObject body);
    // A 2xx answer without a body (204) is a success too.
    QCoro::Task<void> deleteBank(qint64 id);
    QCoro::Task<Bank> deactivateBank(qint64 id);
    QCoro::Task<Bank> reactivateBank(qint64 id);

    QCoro::Task<QList<BankAccount>> getAllBankAccounts(int limit, bool includeInactive = false, int page = 1);
    QCoro::Task<QList<BankAccount>> getBankAccountsByBankId(qint64 bankId, int limit, int page = 1);
    QCoro::Task<BankAccount> createBankAccount(QJsonObject body);
    QCoro::Task<BankAccount> updateBankAccount(qint64 id, QJsonObject body);
    QCoro::Task<void> deactivateBankAccount(qint64 id);
    QCoro::Task<void> reactivateBankAccount(qint64 id);

    QCoro::Task<BankBalancesResponse> getAllBalances(int page, int limit, BalanceFilters filters);
    QCoro::Task<BankTransactionRecord> createBalanceAdjustment(QJsonObject body);
    // Every row the filters match as a file (no paging), with the answer's
    // headers; a status outside 2xx fails with "Failed to download balances: <status>".
    QCoro::Task<HttpResponse> downloadBalances(QString format, BalanceFilters filters);

    QCoro::Task<ReconciliationsResponse> getReconciliations(int page, int limit);
    QCoro::Task<ReconciliationRecord> createReconciliation(QJsonObject body);
    // No body at all when neither the amount nor the description is given.
    QCoro::Task<ReconciliationRecord> completeReconciliation(qint64 id, std::optional<Money> adjustmentAmount,
                                                             std::optional<QString> adjustmentDescription);

    // The bank and account pick-lists of the payment and payout forms, read by
    // LookupsApiService over this service's connection.
    QCoro::Task<QList<QJsonObject>> getBanksForDropdown();
    QCoro::Task<QList<QJsonObject>> getBankAccountsForDropdownByBankId(qint64 bankId);

private:
    HttpHelper _http;
};
