/*
 * Keeps two server-paged deposit lists, one with a status filter and a search, the other with held
 * and unpaid totals, and submits refund requests. Both lists share the helpers that build the page
 * query and work out the totals. Pager moves go through a helper that ignores them while the list
 * is loading, whereas the fetch methods choose between a refresh and showing a page. A successful
 * refund request ends by reloading the second list.
 */
#include "tenant_portal/controllers/tenant_deposits_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

const QString kDepositsTag = QStringLiteral("TenantDeposits");

// The figures of a deposits page: its page, its total and the page count of
// that total at the answer's own limit.
PageTotals tenantDepositTotalsOf(const DepositResponse& answer)
{
    PageTotals totals;
    totals.page = PageTotals::count(answer.page);
    totals.total = PageTotals::count(answer.total);
    totals.totalPages = TenantDepositsController::pageCount(answer.total, answer.limit);
    return totals;
}

// The size is always kPageSize, which is why both fetch lambdas leave their limit parameter
// unnamed.
QueryParams tenantDepositPageQuery(int page)
{
    return {{QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("limit"), QString::number(TenantDepositsController::kPageSize)}};
}

// The page the pager names; an answer that named page 0 counts as page 1.
int depositsShownPage(const PagedListBase* list) { return std::max(1, list->state()->page()); }

// The pager's moves do nothing while a load of their list runs.
template <class List>
QCoro::Task<void> openPageUnlessBusy(List* list, int page)
{
    if (!list->state()->isBusy())
        co_await list->openPage(page);
}

} // namespace

TenantDepositsController::TenantDepositsController() : _api(&TenantApiService::registered())
{
    // A local copy lets the fetch lambdas capture the service pointer without capturing the
    // controller.
    TenantApiService* api = _api;
    TenantDepositList::Fetch transactions = [api](TenantDepositQuery q, int page,
                                                  int) -> QCoro::Task<FetchedPage<Deposit>> {
        QueryParams query = tenantDepositPageQuery(page);
        // An absent or empty status is left out of the request altogether, as is an empty search
        // below.
        if (q.status && !q.status->isEmpty())
            query.append({QStringLiteral("status"), *q.status});
        if (!q.search.isEmpty())
            query.append({QStringLiteral("search"), q.search});
        const DepositResponse answer = co_await api->getDeposits(query);
        FetchedPage<Deposit> out;
        out.rows = answer.items;
        out.totals = tenantDepositTotalsOf(answer);
        co_return out;
    };
    TenantDepositList::Options o = TenantDepositList::Options::reportingRegister(kDepositsTag, QStringLiteral("deposits"));
    o.pageSize = kPageSize;
    // Searching for "" loads page 1 again, as a refresh does.
    o.clearSearchKeepsPage = false;
    o.joinsSameLoad = true;
    // The narrow cards append the next page: a row already shown is not shown twice.
    o.appendRows = [](QList<Deposit>& held, const QList<Deposit>& page) {
        // Collected from the held rows before anything is added: with 1 and 2 held, a page of 2
        // and 3 adds only 3. Rows without an id cannot be compared and are always added.
        QSet<qint64> ids;
        for (const Deposit& d : held)
            if (d.id)
                ids.insert(*d.id);
        for (const Deposit& d : page)
            if (!d.id || !ids.contains(*d.id))
                held.append(d);
    };
    _transactions = new TenantDepositList(std::move(o), transactions, this);
    // Rows, query and paging state all report through the one signal, so a single load can raise
    // it more than once.
    connect(_transactions, &PagedListBase::rowsChanged, this, &TenantDepositsController::depositsChanged);
    connect(_transactions, &PagedListBase::queryChanged, this, &TenantDepositsController::depositsChanged);
    connect(_transactions->state(), &PagedListState::changed, this, &TenantDepositsController::depositsChanged);

    const QPointer<TenantDepositsController> self(this);
    // The query parameter is unnamed because this request carries only the page and its size.
    MyDepositList::Fetch mine = [api, self](SearchOnlyQuery, int page, int) -> QCoro::Task<FetchedPage<Deposit>> {
        const QueryParams query = tenantDepositPageQuery(page);
        const DepositResponse answer = co_await api->getMyDepositSummary(query);
        FetchedPage<Deposit> out;
        out.rows = answer.items;
        out.totals = tenantDepositTotalsOf(answer);
        // The totals come with their page: taken only when the page itself is.
        const Money held = answer.totalHeld.value_or(Money());
        // A total the answer leaves out counts as Money(), so an applied page replaces an older
        // figure instead of leaving it beside new rows.
        const Money unpaid = answer.totalUnpaid.value_or(Money());
        // Both totals are copied in, since the answer does not outlive the coroutine, and the
        // controller is checked because it may be gone when the list calls this.
        out.applied = [self, held, unpaid] {
            if (self)
                self->setTotals(held, unpaid);
        };
        co_return out;
    };
    MyDepositList::Options m;
    m.pageSize = kPageSize;
    m.tag = kDepositsTag;
    m.texts.logText = QStringLiteral("Loading the tenant's deposits failed: ");
    m.texts.prefix = QStringLiteral("An error occurred while fetching deposits: ");
    m.texts.fallback = QStringLiteral("An unexpected error occurred.");
    m.texts.keepRows = true;
    m.joinsSameLoad = true;
    _myDeposits = new MyDepositList(std::move(m), mine, this);
}

TenantDepositsController::~TenantDepositsController() = default;

TenantDepositsController& TenantDepositsController::registered()
{
    Registry& r = Registry::instance();
    if (auto* found = r.tryFind<TenantDepositsController>())
        return *found;
    return *r.put(new TenantDepositsController());
}

// Starts only the first list; the tenant's own deposits wait until something asks for them.
void TenantDepositsController::onInit() { fireAndForget(fetchDeposits(), kDepositsTag); }

// Built on the first call and shared afterwards; the reference stays valid for the rest of the
// program.
const QList<TenantDepositsController::StatusOption>& TenantDepositsController::statusOptions()
{
    static const QList<StatusOption> options{
        {QStringLiteral("pending"), QStringLiteral("Pending")},
        {QStringLiteral("paid"), QStringLiteral("Paid")},
        {QStringLiteral("partial_refund"), QStringLiteral("Partial Refund")},
        {QStringLiteral("fully_refunded"), QStringLiteral("Fully Refunded")},
        {QStringLiteral("deducted"), QStringLiteral("Deducted")},
        {QStringLiteral("archived"), QStringLiteral("Archived")},
    };
    return options;
}

// Rounds up: 41 deposits at 20 a page give (41 + 19) / 20 = 3 pages, and 40 give 2. The limit is
// checked first, which also avoids a division by zero, so a limit of 0 gives 1 page even when the
// total is 0. A valid limit with no deposits gives 0 pages, and a count too large for int is
// capped.
int TenantDepositsController::pageCount(qint64 total, qint64 limit)
{
    if (limit < 1)
        return 1;
    if (total <= 0)
        return 0;
    return int(std::min<qint64>((total + limit - 1) / limit, std::numeric_limits<int>::max()));
}

void TenantDepositsController::setTotals(Money held, Money unpaid)
{
    // The two totals change as a pair: both are stored before the one signal, so a listener never
    // sees a new figure beside an old one.
    if (held == _totalHeld && unpaid == _totalUnpaid)
        return;
    _totalHeld = held;
    _totalUnpaid = unpaid;
    Q_EMIT totalsChanged();
}

// A forced fetch of page 1 or below is a refresh, while a forced fetch of page 3 shows page 3 even
// if a load is running. An unforced fetch of page 0 on an idle list shows page 1.
QCoro::Task<void> TenantDepositsController::fetchDeposits(bool forceFetch, int page)
{
    // A fetch that is not forced leaves a running load alone (the page's first
    // fetch beside the start-up load, or after the pager asked for another page).
    if (!forceFetch && _transactions->state()->isBusy())
        co_return;
    if (forceFetch && page <= 1) {
        co_await _transactions->refresh();
        co_return;
    }
    co_await _transactions->showPage(std::max(1, page));
}

QCoro::Task<void> TenantDepositsController::searchDeposits(QString text) { co_await _transactions->search(std::move(text)); }

QCoro::Task<void> TenantDepositsController::goToPage(int page) { co_await openPageUnlessBusy(_transactions, page); }

QCoro::Task<void> TenantDepositsController::loadNextPage()
{
    // When the state still says page 0, the shown page counts as 1, so this asks for page 2.
    co_await openPageUnlessBusy(_transactions, depositsShownPage(_transactions) + 1);
}

QCoro::Task<void> TenantDepositsController::loadPreviousPage()
{
    co_await openPageUnlessBusy(_transactions, depositsShownPage(_transactions) - 1);
}

QCoro::Task<void> TenantDepositsController::loadMoreDeposits() { co_await _transactions->loadMore(); }

QCoro::Task<void> TenantDepositsController::applyFilters(std::optional<QString> status)
{
    TenantDepositQuery q;
    // An empty status is stored as no status, so both ways of choosing "no filter" give the same
    // query.
    q.status = status && !status->isEmpty() ? status : std::nullopt;
    co_await _transactions->applyFilters(q);
}

QCoro::Task<void> TenantDepositsController::clearFilters() { co_await _transactions->clearFilters(); }

// Append is tested before the busy check and leaves the page number and forceFetch unused: the
// list itself decides which page comes next. An append for page 1 goes on as an ordinary fetch.
QCoro::Task<void> TenantDepositsController::fetchMyDeposits(bool append, bool forceFetch, int page)
{
    if (append && page > 1) {
        co_await _myDeposits->loadMore();
        co_return;
    }
    if (!forceFetch && _myDeposits->state()->isBusy())
        co_return;
    if (forceFetch && page <= 1) {
        co_await _myDeposits->refresh();
        co_return;
    }
    co_await _myDeposits->showPage(std::max(1, page));
}

QCoro::Task<void> TenantDepositsController::goToMyDepositsPage(int page) { co_await openPageUnlessBusy(_myDeposits, page); }

QCoro::Task<void> TenantDepositsController::loadNextMyDepositsPage()
{
    co_await openPageUnlessBusy(_myDeposits, depositsShownPage(_myDeposits) + 1);
}

QCoro::Task<void> TenantDepositsController::loadPreviousMyDepositsPage()
{
    co_await openPageUnlessBusy(_myDeposits, depositsShownPage(_myDeposits) - 1);
}

QCoro::Task<void> TenantDepositsController::loadMoreMyDeposits() { co_await _myDeposits->loadMore(); }

// Describes the whole change in a ChangeOperation, then runs it and returns its result. Steps
// added with then() keep the order they are added in. An empty closeAsker is skipped, because
// calling an empty std::function throws.
QCoro::Task<bool> TenantDepositsController::submitRefundRequest(qint64 leaseId, QString reason, Money requestedAmount,
                                                               std::function<void()> closeAsker)
{
    ChangeOperation op(this, kDepositsTag);
    // The guard works on the member flag itself, and its callback sends whatever value the flag
    // has at that moment.
    op.guard = ChangeGuard::flag(&_isSubmittingRefund, [this] { Q_EMIT isSubmittingRefundChanged(_isSubmittingRefund); });
    TenantApiService* api = _api;
    // Built before the operation runs and captured by value, so the request does not depend on
    // this method's parameters.
    const QJsonObject body{{QStringLiteral("lease_id"), leaseId},
                           {QStringLiteral("requested_amount"), requestedAmount.toJson()},
                           {QStringLiteral("reason"), reason}};
    op.request = [api, body]() -> QCoro::Task<ChangeReply> {
        const ApiResponse<QJsonObject> answer = co_await api->requestDepositRefund(body);
        ChangeReply reply = ChangeReply::of(answer);
        // The title is replaced only on a refusal; an accepted reply passes through as it came.
        if (!reply.accepted)
            reply.title = QStringLiteral("Request Failed");
        co_return reply;
    };
    op.failurePrefix = QStringLiteral("Could not submit request: ");
    op.refusedText = QStringLiteral("An unknown error occurred.");
    op.successText = QStringLiteral("Your vacation and deposit refund request has been successfully submitted.");
    op.successTitle = QStringLiteral("Request Submitted");
    op.successFromServer = false;
    // The dialog the request came from goes first, then the success dialog, then the reload.
    if (closeAsker)
        op.then(closeAsker);
    op.thenSuccess(false);
    // The reload is started without being awaited, so the caller gets the result without waiting
    // for the fresh rows.
    op.then([this] { fireAndForget(refreshMyDeposits(), kDepositsTag); });
    co_return co_await op.run();
}

void TenantDepositsController::clear()
{
    _transactions->reset();
    _myDeposits->reset();
    // The totals are kept outside the lists, so they need their own reset; listeners hear of it
    // only if a figure really changes.
    setTotals(Money(), Money());
}
