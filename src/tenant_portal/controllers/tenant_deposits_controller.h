#pragma once

#include "deposits/models/deposit.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class TenantApiService;

// The deposit transactions' query: the search as typed and the status filter.
struct TenantDepositQuery {
    QString search;
    std::optional<QString> status{};
    bool operator==(const TenantDepositQuery&) const = default;
};
using TenantDepositList = PagedList<Deposit, TenantDepositQuery>;
using MyDepositList = PagedList<Deposit, SearchOnlyQuery>;

// The tenant's deposits area: the deposit transactions (searched and
// filtered by status), the tenant's own deposit records with the held and
// unpaid totals, and the combined vacate-and-refund request. Both lists are
// server-paged at five rows; a search, filter or page asked for during a load
// loads once after it, and one equal to the running load joins it. Only the
// newest answer lands; a failed load keeps the rows and reports "An error
// occurred while fetching deposits: " (a search's "...while searching
// deposits: ") with the user text. Made by the binding's factory; its start
// loads the first transaction page.
class TenantDepositsController : public QObject, public Lifecycle {
    Q_OBJECT
    // The rows and paging of both lists are read from the lists themselves.
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY depositsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY depositsChanged)
    Q_PROPERTY(bool isSubmittingRefund READ isSubmittingRefund NOTIFY isSubmittingRefundChanged)
public:
    static constexpr int kPageSize = 5;
    struct StatusOption {
        QString value;
        QString label;
    };

    TenantDepositsController();
    ~TenantDepositsController() override;

    // The registered controller; one is made and registered when none is.
    static TenantDepositsController& registered();

    // Start-up: the first transaction page, not awaited.
    void onInit() override;

    TenantDepositList* transactions() const { return _transactions; }
    MyDepositList* myDepositList() const { return _myDeposits; }

    // The six status choices in their order.
    static const QList<StatusOption>& statusOptions();
    // Pages of `total` rows at `limit` a page: none for no rows, one when the limit is below 1.
    static int pageCount(qint64 total, qint64 limit);

    // The transactions of the last load that was not a search.
    QList<Deposit> deposits() const { return _transactions->listedRows(); }
    bool isSearching() const { return !_transactions->searchText().isEmpty(); }
    QString searchQuery() const { return _transactions->searchText(); }
    std::optional<QString> selectedStatus() const { return _transactions->query().status; }

    Money totalHeld() const { return _totalHeld; }
    Money totalUnpaid() const { return _totalUnpaid; }
    bool isSubmittingRefund() const { return _isSubmittingRefund; }

    // Transactions. Page `page` with the search and filter in force; nothing
    // while a load runs unless forced: a new load (its answer is the one that lands).
    QCoro::Task<void> fetchDeposits(bool forceFetch = false, int page = 1);
    QCoro::Task<void> refreshDeposits(bool forceFetch = false) { return fetchDeposits(forceFetch, 1); }
    // The text as typed; page 1 of what matches (the shown rows only), or page 1 for "".
    QCoro::Task<void> searchDeposits(QString text);
    // A page within 1 ... totalPages (the wide pager: the rows are replaced).
    QCoro::Task<void> goToPage(int page);
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> loadPreviousPage();
    // The narrow cards: the next page appended (rows already shown skipped).
    QCoro::Task<void> loadMoreDeposits();
    // The status filter (none: all) and page 1; the search stays.
    QCoro::Task<void> applyFilters(std::optional<QString> status);
    // No status filter and page 1; the search stays and is still sent.
    QCoro::Task<void> clearFilters();

    // My deposits. Page `page`; with append and a page above 1 the next page
    // is added to the rows held; nothing while a load runs unless forced.
    QCoro::Task<void> fetchMyDeposits(bool append = false, bool forceFetch = false, int page = 1);
    QCoro::Task<void> refreshMyDeposits() { return fetchMyDeposits(false, true, 1); }
    QCoro::Task<void> goToMyDepositsPage(int page);
    QCoro::Task<void> loadNextMyDepositsPage();
    QCoro::Task<void> loadPreviousMyDepositsPage();
    QCoro::Task<void> loadMoreMyDeposits();

    // The combined vacate-and-refund request: {lease_id, requested_amount,
    // reason}. Nothing while one runs (answers false). Success: `closeAsker`
    // (the dialog it came from) closes, "Request Submitted" shows and the
    // my-deposits list reloads from page 1; a refusal (a 2xx answer whose
    // success is false) shows "Request Failed" with the server's message; a
    // failure (an error status too) shows "Error" with "Could not submit request: ".
    QCoro::Task<bool> submitRefundRequest(qint64 leaseId, QString reason, Money requestedAmount,
                                          std::function<void()> closeAsker = {});

    // Sign-out: no rows, paging, totals, search or filter; answers in flight dropped.
    void clear();

Q_SIGNALS:
    // The transactions' rows, paging, search or filter changed.
    void depositsChanged();
    void totalsChanged();
    void isSubmittingRefundChanged(bool submitting);

private:
    void setTotals(Money held, Money unpaid);

    TenantApiService* _api;
    TenantDepositList* _transactions = nullptr;
    MyDepositList* _myDeposits = nullptr;
    Money _totalHeld;
    Money _totalUnpaid;
    bool _isSubmittingRefund = false;
};
