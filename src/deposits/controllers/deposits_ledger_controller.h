#pragma once

#include "foundation/http/envelope.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerApiService;
class ExportFlow;
template <class T>
struct ApiResponse;

// The ledger's filters: the free text (sent as typed), the tenant (its id,
// with the name the page shows for it), the lease and the two days.
struct LedgerQuery {
    QString search;
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> leaseId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    bool operator==(const LedgerQuery&) const = default;
};
using LedgerList = PagedList<QJsonObject, LedgerQuery>;
// The refund requests re-read after a review or a payout; they go out with the
// ledger's tenant, lease and search.
using RefundRequestList = PagedList<QJsonObject, SearchOnlyQuery>;

// How the desk's lists read a page: a row that is no object is an empty
// row, the rows' place and the counts must be of their kinds, and counts
// left out are worked out with `limit` as the page size.
envelope::PageRules depositPageRules(qint64 limit);
// A list answer's rows and counts under those rules.
envelope::Page depositPage(const ApiResponse<QJsonValue>& answer, qint64 limit);
// A desk list's failure texts: "Loading <logNoun> failed: " logged, "An
// error occurred while fetching <noun>: " before the failure, rows kept.
ListPaging::Texts depositListTexts(const QString& logNoun, const QString& noun);
// A desk list's answer; one the server refused raises its message, else
// "Failed to fetch <noun>".
QCoro::Task<ApiResponse<QJsonValue>> depositListAnswer(QCoro::Task<ApiResponse<QJsonValue>> request, QString noun);

// The agent's held-deposit ledger: one page of rows with its five filters and
// the ledger's file; the refund request and deposit transaction that the
// details pages show, the review of a refund request and its payout (the
// vacate dialog's). Rows and records are kept as the back end sends them.
class DepositsLedgerController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QString selectedTenantId READ selectedTenantIdText NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedTenantName READ selectedTenantNameText NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedLeaseId READ selectedLeaseIdText NOTIFY filtersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
    Q_PROPERTY(QDate startDate READ startDateValue NOTIFY filtersChanged)
    Q_PROPERTY(QDate endDate READ endDateValue NOTIFY filtersChanged)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY filtersChanged)
    Q_PROPERTY(QJsonObject transactionDetails READ transactionDetailsObject NOTIFY transactionDetailsChanged)
    Q_PROPERTY(bool isLoadingTransactionDetails READ isLoadingTransactionDetails NOTIFY transactionDetailsChanged)
    Q_PROPERTY(QJsonObject refundRequestDetails READ refundRequestDetailsObject NOTIFY refundRequestDetailsChanged)
    Q_PROPERTY(bool isLoadingRefundRequestDetails READ isLoadingRefundRequestDetails NOTIFY refundRequestDetailsChanged)
    Q_PROPERTY(bool isReviewing READ isReviewing NOTIFY busyChanged)
    Q_PROPERTY(bool isMarkingPaid READ isMarkingPaid NOTIFY isMarkingPaidChanged)
public:
    static constexpr int kPageSize = 5;
    // The export asks for every matching row at once.
    static constexpr const char* kExportLimit = "100000";

    DepositsLedgerController();
    ~DepositsLedgerController() override;

    // The registered controller; registered (with its service) when absent.
    static DepositsLedgerController& registered();

    // Starts loading ledger page 1 (not awaited).
    void onInit() override;

    LedgerList* ledger() const { return _ledger; }
    ExportFlow* exportFlow() const { return _export; }

    const LedgerQuery& filters() const { return _ledger->query(); }
    const std::optional<QString>& selectedTenantId() const { return filters().tenantId; }
    const std::optional<QString>& selectedTenantName() const { return filters().tenantName; }
    const std::optional<QString>& selectedLeaseId() const { return filters().leaseId; }
    const QString& searchQuery() const { return filters().search; }
    const std::optional<QDate>& startDate() const { return filters().startDate; }
    const std::optional<QDate>& endDate() const { return filters().endDate; }
    // A tenant, lease or day is chosen, or a search text (even of blanks) is recorded.
    bool hasActiveFilters() const;

    // One ledger page: page 1 at `limit` when `resetPagination` (a new size
    // loads page 1 at once), else `page`; `appendData` adds the next page
    // (the cards). Asked while a load runs, it is loaded once after it.
    QCoro::Task<void> fetchDeposits(int page = 1, int limit = kPageSize, bool resetPagination = true, bool appendData = false);
    // The ledger page opens: page 1 at five rows with the filters kept (a
    // load of just that, the start-up one, is joined).
    QCoro::Task<void> openLedger();
    // Page 1 with the filters in force.
    QCoro::Task<void> applyFilters();
    // Records the text as typed and loads page 1 when it differs from the one in force.
    QCoro::Task<void> search(QString text);
    // Every filter and the search back to none, with one load of page 1.
    QCoro::Task<void> clearFilters();
    // Filter values kept for the next load (applyFilters loads them).
    void setTenantFilter(std::optional<QString> id, std::optional<QString> name);
    void setLeaseFilter(std::optional<QString> id);
    void setStartDate(std::optional<QDate> day);
    void setEndDate(std::optional<QDate> day);

    // The ledger file in `format` ("excel", "pdf", "csv") for every row the
    // filters in force match; the answer as it came.
    QCoro::Task<HttpResponse> downloadDepositsLedger(QString format);
    // The query of that request.
    QueryParams exportQuery(const QString& format) const;
    // The query of a ledger page.
    static QueryParams ledgerQuery(const LedgerQuery& filters, int page, int limit);

    // This controller's own first page of refund requests (five, with the
    // ledger's tenant, lease and search); dropped while one runs.
    QCoro::Task<void> fetchRefundRequests();
    RefundRequestList* refundList() const { return _refunds; }

    // One refund request (integer ids; another id is never held back, older
    // answers are dropped). The record is the route's only while
    // refundRequestState()->matches(id).
    QCoro::Task<void> fetchRefundRequestDetails(QString refundRequestId);
    const std::optional<QJsonObject>& refundRequestDetails() const { return _refundRequestDetails; }
    DetailState* refundRequestState() const { return _refundState; }
    bool isLoadingRefundRequestDetails() const;
    // The record of `id`, when it is the one held and shown.
    std::optional<QJsonObject> refundRequestFor(const QString& id) const;

    QCoro::Task<void> fetchTransactionDetails(QString transactionId);
    const std::optional<QJsonObject>& transactionDetails() const { return _transactionDetails; }
    DetailState* transactionState() const { return _transactionState; }
    bool isLoadingTransactionDetails() const;
    // The transaction of `id`, when it is the one held and shown.
    std::optional<QJsonObject> transactionFor(const QString& id) const;

    // Approves (with the amount's text) or rejects a refund request; true
    // when the back end accepted, after the refund requests and the request
    // were read again. A failure shows its own dialog; a second call while
    // one runs answers false and sends nothing.
    QCoro::Task<bool> reviewRefundRequest(QString refundRequestId, QString status, QString decisionNotes,
                                          std::optional<QString> approvedAmount = std::nullopt);
    bool isReviewing() const { return _isReviewing; }
    // The review body in its key order.
    static QJsonObject reviewBody(const QString& status, const QString& decisionNotes, const std::optional<QString>& approvedAmount);

    // Pays a refund out; true when the back end accepted, after the refund
    // requests and the request (the id, else the body's "refund_request_id")
    // were read again. A refusal or a failure shows its own error dialog. A
    // second call while one runs answers false and sends nothing.
    QCoro::Task<bool> markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body);
    bool isMarkingPaid() const { return _isMarkingPaid; }

    // Sign-out: no rows, filters, records or refund requests.
    void clear();

    // The record a refund request answer carries (a list's first object, an
    // object's "data" record or first record, else the data itself).
    static QJsonObject refundRecordOf(const QJsonValue& data);

Q_SIGNALS:
    void filtersChanged();
    void transactionDetailsChanged();
    void refundRequestDetailsChanged();
    void busyChanged();
    void isMarkingPaidChanged(bool busy);

private:
    QString selectedTenantIdText() const { return selectedTenantId().value_or(QString()); }
    QString selectedTenantNameText() const { return selectedTenantName().value_or(QString()); }
    QString selectedLeaseIdText() const { return selectedLeaseId().value_or(QString()); }
    QDate startDateValue() const { return startDate().value_or(QDate()); }
    QDate endDateValue() const { return endDate().value_or(QDate()); }
    QJsonObject transactionDetailsObject() const { return _transactionDetails.value_or(QJsonObject()); }
    QJsonObject refundRequestDetailsObject() const { return _refundRequestDetails.value_or(QJsonObject()); }
    void storeFilters(LedgerQuery q);

    DepositsLedgerApiService* _api;
    LedgerList* _ledger;
    ExportFlow* _export;
    RefundRequestList* _refunds;
    DetailState* _refundState;
    DetailState* _transactionState;
    std::optional<QJsonObject> _refundRequestDetails;
    std::optional<QJsonObject> _transactionDetails;
    bool _isReviewing = false;
    bool _isMarkingPaid = false;
};
