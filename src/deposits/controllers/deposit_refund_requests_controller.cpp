#include "deposits/controllers/deposit_refund_requests_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/async.h"

namespace {
const QString kRefundListTag = QStringLiteral("refund-requests");
}

DepositRefundRequestsController::DepositRefundRequestsController()
{
    DepositsLedgerApiService* api = &Registry::instance().find<DepositsLedgerApiService>();
    RefundRequestList::Fetch fetch = [api](RefundRequestQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
        if (q.status)
            query.append({QStringLiteral("status"), *q.status});
        if (!q.search.isEmpty())
            query.append({QStringLiteral("search"), q.search});
        ApiResponse<QJsonValue> answer;
        try {
            answer = co_await api->getRefundRequests(query);
        } catch (const ApiEnvelopeError& e) {
            const QString message = e.message().value_or(QString());
            throw AppException(message.isEmpty() ? QStringLiteral("Failed to fetch refund requests") : message);
        }
        // Counts left out are worked out at the size asked for.
        const envelope::Page read = depositPage(answer, limit);
        co_return FetchedPage<QJsonObject>{read.items, PageTotals::of(read)};
    };
    RefundRequestList::Options options;
    options.tag = kRefundListTag;
    options.pageSize = kPageSize;
    options.texts.logText = QStringLiteral("Loading refund requests failed: ");
    options.texts.fallback = QStringLiteral("An unexpected error occurred.");
    options.texts.prefix = QStringLiteral("An error occurred while fetching refund requests: ");
    options.texts.keepRows = true;
    _list = new RefundRequestList(options, fetch, this);
    connect(_list, &PagedListBase::rowsChanged, this, &DepositRefundRequestsController::refundRequestsChanged);
    connect(_list->state(), &PagedListState::changed, this, &DepositRefundRequestsController::pagingChanged);
    connect(_list, &PagedListBase::queryChanged, this, &DepositRefundRequestsController::filtersChanged);
}

DepositRefundRequestsController::~DepositRefundRequestsController() = default;

void DepositRefundRequestsController::onInit() { fireAndForget(_list->refresh(), kRefundListTag); }

bool DepositRefundRequestsController::isLoading() const { return _list->state()->isLoading(); }
int DepositRefundRequestsController::currentPage() const { return _list->state()->page(); }
int DepositRefundRequestsController::totalPages() const { return _list->state()->totalPages(); }
int DepositRefundRequestsController::totalRecords() const { return _list->state()->total(); }
int DepositRefundRequestsController::pageSize() const { return _list->state()->pageSize(); }

const QList<ChoiceOption>& DepositRefundRequestsController::statusOptions()
{
    static const QList<ChoiceOption> options{{QStringLiteral("pending"), QStringLiteral("Pending")},
                                             {QStringLiteral("approved"), QStringLiteral("Approved")},
                                             {QStringLiteral("rejected"), QStringLiteral("Rejected")},
                                             {QStringLiteral("paid"), QStringLiteral("Paid")}};
    return options;
}

QCoro::Task<void> DepositRefundRequestsController::fetchRefundRequests() { return _list->refresh(); }

QCoro::Task<void> DepositRefundRequestsController::loadMoreRefundRequests() { return _list->loadMore(); }

void DepositRefundRequestsController::goToPage(int page) { _list->goToPage(page); }

void DepositRefundRequestsController::changePageSize(int size) { _list->changePageSize(size); }

void DepositRefundRequestsController::setSearchQuery(QString text) { _list->storeSearch(std::move(text)); }

QCoro::Task<void> DepositRefundRequestsController::selectStatus(std::optional<QString> status)
{
    RefundRequestQuery q = _list->query();
    q.status = std::move(status);
    return _list->applyFilters(q);
}

QCoro::Task<void> DepositRefundRequestsController::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> DepositRefundRequestsController::clearFilters() { return _list->clearQuery(); }

QCoro::Task<void> DepositRefundRequestsController::reenter()
{
    if (!_list->state()->hasRequested())
        return _list->refresh();
    return _list->reload();
}

void DepositRefundRequestsController::clear() { _list->reset(); }
