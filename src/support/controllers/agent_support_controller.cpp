/*
 * Drives the agent's support desk: a paged and filtered queue, one open ticket, replies, and the
 * staff who can be assigned. A queue load turns the list's query into request parameters, calls
 * the API and reduces the answer to rows and counts, whichever shape it has. The open ticket is
 * fetched by an object of its own, and changes in both are passed on as this controller's signals.
 * The constructor wires all this before onInit starts the first load. Staff loads carry a ticket,
 * so an overtaken answer leaves the list alone.
 */
#include "support/controllers/agent_support_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "lookups/api/lookups_api_service.h"
#include "support/api/agent_support_api_service.h"
#include "support/controllers/open_support_ticket.h"
#include "support/controllers/support_thread.h"

#include <QJsonArray>
#include <QStringList>
#include <cmath>

namespace {
const QString kAgentSupportTag = QStringLiteral("AgentSupportController");
const QString kAgentSupportLog = QStringLiteral("[AgentSupport] ");

// A JSON number truncated to an integer, or none.
std::optional<qint64> agentSupportNumber(const QJsonValue& v)
{
    // A number sent as text, such as "5", counts as none. The finite test keeps infinity and NaN
    // away from the cast, which is undefined for them.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}

SupportQueueList::Options agentSupportQueueOptions()
{
    SupportQueueList::Options o;
    o.pageSize = AgentSupportController::defaultPageSize;
    o.tag = kAgentSupportTag;
    // A refresh keeps the search and filters and goes back to five rows.
    o.refreshStartsOver = [](const SupportQueueQuery& q) { return q; };
    o.texts.logText = kAgentSupportLog + QStringLiteral("Loading support requests failed: ");
    o.texts.prefix = QStringLiteral("An error occurred while fetching support requests: ");
    o.texts.fallback = QStringLiteral("An unexpected error occurred.");
    // A failed load leaves the rows shown.
    o.texts.keepRows = true;
    // Appended pages add only ids not held (compared as JSON values); rows without an id always join.
    o.appendRows = [](QList<SupportTicketRow>& held, const QList<SupportTicketRow>& arrived) {
        SupportThread::appendUnseen(held, arrived, [](const SupportTicketRow& r) -> const QJsonObject& { return r.json; });
    };
    return o;
}

QueryParams agentSupportQuery(const SupportQueueQuery& q, int page, int limit)
{
    // Page and limit are sent each time, while an absent or empty filter is left out: page 2 of 5
    // rows with only the status "pending" gives page=2, limit=5, status=pending.
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (!q.search.isEmpty())
        query.append({QStringLiteral("search"), q.search});
    if (q.status && !q.status->isEmpty())
        query.append({QStringLiteral("status"), *q.status});
    if (q.requestType && !q.requestType->isEmpty())
        query.append({QStringLiteral("request_type"), *q.requestType});
    if (q.userType && !q.userType->isEmpty())
        query.append({QStringLiteral("user_type"), *q.userType});
    return query;
}

// The queue's page of one answer: its rows and its counts. `items` first,
// then `data` (rows in data.data or data.items, counts in data.pagination,
// else the envelope's), else no rows. A total of 0 with rows is their number;
// the page count of an empty list is 0.
FetchedPage<SupportTicketRow> agentSupportParsedPage(const ApiResponse<QJsonObject>& r, int requestedPage)
{
    QList<QJsonObject> rows;
    std::optional<qint64> total, limit, page;
    // A present but empty `items` still takes this branch, so `data` is not looked at then.
    if (r.items) {
        rows = *r.items;
        total = r.total;
        limit = r.limit;
        page = r.page;
    } else if (r.data) {
        const QJsonObject data = *r.data;
        rows = SupportThread::listRows(data, QStringLiteral("support request"));
        // A missing "pagination", or one that is no object, becomes an empty object here, and the
        // picks below then find nothing in it.
        const QJsonObject pagination = data.value(QStringLiteral("pagination")).toObject();
        // Each count falls back on its own: with a total but no page in "pagination", the total
        // comes from there and the page from the envelope.
        const auto pick = [&pagination](const char* key, const std::optional<qint64>& outer) {
            const std::optional<qint64> inner = agentSupportNumber(pagination.value(QLatin1String(key)));
            return inner ? inner : outer;
        };
        total = pick("total", r.total);
        limit = pick("limit", r.limit);
        page = pick("page", r.page);
    } else {
        total = r.total.value_or(0);
        limit = r.limit;
        page = r.page;
    }
    const qint64 count = rows.size();
    // With no total given, the rows in hand are counted: 3 rows make a total of 3.
    qint64 all = total.value_or(count);
    if (all == 0 && count > 0)
        all = count;
    const qint64 size = limit.value_or(5);
    // Rounds up: 11 rows at 5 a page give (11 + 4) / 5 = 3 pages. A limit of 0 or less cannot be
    // divided by and gives one page.
    const qint64 pages = size > 0 ? (all + size - 1) / size : 1;
    FetchedPage<SupportTicketRow> out;
    for (const QJsonObject& o : rows)
        out.rows.append(SupportTicketRow::of(o));
    PageTotals totals;
    // An answer that does not name its page is taken to be the page that was asked for.
    totals.page = PageTotals::count(page.value_or(requestedPage));
    totals.total = PageTotals::count(all);
    totals.totalPages = PageTotals::count(pages);
    out.totals = totals;
    return out;
}
} // namespace

AgentSupportController::AgentSupportController() : _api(&Registry::instance().find<AgentSupportApiService>())
{
    // The lambdas below capture this local pointer, so their requests do not go through the
    // controller. The service must be in the registry before the controller is made.
    AgentSupportApiService* api = _api;
    auto* ticket = new OpenSupportTicket(
        {.tag = kAgentSupportTag, .logPrefix = kAgentSupportLog, .noun = QStringLiteral("request"),
         .routePrefix = QStringLiteral("/agent/tenant-support/"), .senderType = QStringLiteral("agent"),
         .failurePrefix = QStringLiteral("An error occurred while fetching support request details: "),
         .refusedFallback = QStringLiteral("Failed to fetch support request details")},
        [api](QString id) { return api->getSupportRequestById(std::move(id)); }, this);
    connect(ticket, &OpenSupportTicket::selectedChanged, this, &AgentSupportController::selectedRequestChanged);
    // A load can outlast the controller. The guarded pointer turns null when the controller is
    // destroyed, which the code after the await can test.
    QPointer<AgentSupportController> self(this);
    SupportQueueList::Fetch fetch = [api, self](SupportQueueQuery q, int page, int limit)
        -> QCoro::Task<FetchedPage<SupportTicketRow>> {
        const QueryParams query = agentSupportQuery(q, page, limit);
        const ApiResponse<QJsonObject> answer = co_await api->getSupportRequests(query);
        // A refusal that still carries `items` or `data` is read as a page below; only one with
        // neither ends here.
        if (answer.success != true && !answer.items && !answer.data) {
            // Refused without a list: the queue empties, nothing is shown, the counts stay.
            FetchedPage<SupportTicketRow> empty;
            if (self) {
                // _queue is assigned after this lambda is built, so it has to be read through self
                // at this point; a copy captured earlier would not hold the list.
                const PagedListState* s = self->_queue->state();
                empty.totals = PageTotals{s->page(), s->total(), s->totalPages()};
            }
            co_return empty;
        }
        co_return agentSupportParsedPage(answer, page);
    };
    _queue = new SupportQueueList(agentSupportQueueOptions(), fetch, this);
    _queue->acceptPageSizes({5, 10, 20, 50});
    connect(_queue, &PagedListBase::rowsChanged, this, &AgentSupportController::supportRequestsChanged);
    follow(ticket);
    connect(_queue, &PagedListBase::queryChanged, this, &AgentSupportController::filtersChanged);
}

AgentSupportController::~AgentSupportController() = default;

void AgentSupportController::onInit()
{
    // When opened on a ticket's own route the controller leaves the queue unloaded. A later
    // refresh fills it, such as the one that follows a successful change.
    if (!openTicket()->isDetailRoute())
        fireAndForget(_queue->refresh(), kAgentSupportTag);
}

const QList<SupportOption>& AgentSupportController::statusOptions()
{
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid after the controller is gone. The two lists below work the same way.
    static const QList<SupportOption> options{{QStringLiteral("pending"), QStringLiteral("Pending")},
                                              {QStringLiteral("in_review"), QStringLiteral("In Review")},
                                              {QStringLiteral("resolved"), QStringLiteral("Resolved")},
                                              {QStringLiteral("rejected"), QStringLiteral("Rejected")}};
    return options;
}

const QList<SupportOption>& AgentSupportController::requestTypeOptions()
{
    static const QList<SupportOption> options{{QStringLiteral("dispute"), QStringLiteral("Dispute")},
                                              {QStringLiteral("relocation"), QStringLiteral("Relocation")},
                                              {QStringLiteral("other"), QStringLiteral("Other")}};
    return options;
}

const QList<SupportOption>& AgentSupportController::userTypeOptions()
{
    static const QList<SupportOption> options{{QStringLiteral("tenant"), QStringLiteral("Tenant")},
                                              {QStringLiteral("landlord"), QStringLiteral("Landlord")}};
    return options;
}

// --- the queue ---

QList<QJsonObject> AgentSupportController::supportRequests() const
{
    // Builds a new list in queue order at each call, so a caller that loops over it should keep
    // the result.
    QList<QJsonObject> out;
    out.reserve(_queue->rows().size());
    for (const SupportTicketRow& r : _queue->rows())
        out.append(r.json);
    return out;
}

// The three setters differ only in the query field they name. A value that is absent or empty
// drops out when agentSupportQuery builds the request.
void AgentSupportController::setSelectedStatus(std::optional<QString> status) { storeFilter(_queue, &SupportQueueQuery::status, std::move(status)); }

void AgentSupportController::setSelectedRequestType(std::optional<QString> type) { storeFilter(_queue, &SupportQueueQuery::requestType, std::move(type)); }

void AgentSupportController::setSelectedUserType(std::optional<QString> type) { storeFilter(_queue, &SupportQueueQuery::userType, std::move(type)); }

QCoro::Task<void> AgentSupportController::searchSupportRequests(QString text) { return _queue->search(std::move(text)); }

// Hands the list its own current query, the one the setters above address, so set the filters
// first and then apply them.
QCoro::Task<void> AgentSupportController::applyFilters() { return _queue->applyFilters(_queue->query()); }

QCoro::Task<void> AgentSupportController::clearFilters() { return _queue->clearQuery(); }

QCoro::Task<void> AgentSupportController::loadNextPage() { return _queue->loadMore(); }

QCoro::Task<void> AgentSupportController::refreshSupportRequests() { return _queue->refresh(); }

void AgentSupportController::goToPage(int page) { _queue->goToPage(page); }

void AgentSupportController::changePageSize(int size) { _queue->changePageSize(size); }

void AgentSupportController::navigateToSupportRequestDetails(const QString& id)
{
    // Without a root router the call does nothing.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::agentTenantSupportTicketDetailPath(id));
}

// --- the open ticket ---

const std::optional<QJsonObject>& AgentSupportController::selectedRequest() const { return openTicket()->selected(); }

std::optional<SupportTicket> AgentSupportController::selectedRequestModel() const
{
    // Parsed from the raw JSON at each call. Empty when no ticket is open, and also when
    // tryFromJson yields nothing, so an empty model does not prove that no ticket is selected.
    return selectedRequest() ? SupportTicket::tryFromJson(*selectedRequest()) : std::nullopt;
}

QCoro::Task<void> AgentSupportController::fetchSupportRequestDetails(QString id)
{
    // The changes to a ticket reload it through this form, with the loading state on; use the form
    // with the flag for a reload without it.
    return fetchSupportRequestDetailsWithMode(std::move(id), true);
}

QCoro::Task<void> AgentSupportController::fetchSupportRequestDetailsWithMode(QString id, bool showLoading)
{
    return openTicket()->fetch(std::move(id), showLoading);
}

// --- the thread ---

QCoro::Task<bool> AgentSupportController::replyToTicket(QString id, QString message)
{
    const QJsonObject body{{QStringLiteral("message"), message}, {QStringLiteral("attachments"), QJsonValue::Null}};
    // Nothing after the await reads a member, so the outcome of a reply does not depend on the
    // controller still being there.
    AgentSupportApiService* api = _api;
    // A refusal and an exception both end as false, and only the exception is logged. No dialog is
    // shown and no reload is started here, so both are up to the caller.
    try {
        const ApiResponse<QJsonObject> answer = co_await api->replyToSupportRequest(id, body);
        co_return answer.success == true;
    } catch (...) {
        logLine(kAgentSupportLog + QStringLiteral("Reply failed: ") + describeFailure(std::current_exception()));
        co_return false;
    }
}

// --- staff ---

QCoro::Task<void> AgentSupportController::fetchAssignableStaff(std::optional<QString> search)
{
    // Stored before the run because loadStaffOnce takes the search from the member, not from an
    // argument.
    _staffSearch = std::move(search);
    LatestRequest::Load load = [this](LatestRequest::Ticket t) { return loadStaffOnce(t); };
    co_await _staffRequests.run(load);
}

QCoro::Task<void> AgentSupportController::loadStaffOnce(LatestRequest::Ticket ticket)
{
    QPointer<AgentSupportController> self(this);
    _loadingStaff = true;
    Q_EMIT assignableStaffChanged();
    // Copied so that a newer fetch can replace _staffSearch while this request is still waiting.
    const std::optional<QString> search = _staffSearch;
    std::exception_ptr failure;
    ApiResponse<QJsonArray> answer;
    try {
        answer = co_await LookupsApiService::registered().staff(search);
    } catch (...) {
        // The failure is kept for later so that the test below comes first; an overtaken load then
        // shows no error.
        failure = std::current_exception();
    }
    // self tells whether the controller still exists and must be tested before any member is
    // touched; the ticket tells whether this load is still the current one. An overtaken load
    // leaves the loading flag alone, as it now belongs to the newer run or was reset by clear().
    if (!self || !ticket.isCurrent())
        co_return;
    // The old staff go before the outcome is looked at, so a failed load leaves an empty list,
    // whereas the queue keeps its rows.
    _staff.clear();
    if (failure) {
        // An aborted request gets no dialog, but the list is still emptied and the loading state
        // ended. The dialog is not awaited, so loading ends while it may still be open.
        if (!isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("An error occurred while fetching staff list: ") +
                                                            ErrorUtils::getErrorMessage(failure),
                                                        QStringLiteral("Error")),
                          kAgentSupportTag);
    } else if (answer.success == true && answer.data) {
        // An element that is no object is skipped and costs only itself, while in a queue answer
        // it fails the whole answer.
        for (const QJsonValue& v : *answer.data)
            if (v.isObject())
                _staff.append(StaffListItem::fromJson(v.toObject()));
    }
    _loadingStaff = false;
    Q_EMIT assignableStaffChanged();
}

void AgentSupportController::clear()
{
    _queue->reset();
    openTicket()->clear();
    // Makes a running staff load stale, so its answer cannot refill the list emptied below. That
    // load then returns before it resets the loading flag, which is why the flag is reset here.
    _staffRequests.invalidate();
    _staff.clear();
    _staffSearch.reset();
    _loadingStaff = false;
    Q_EMIT assignableStaffChanged();
    _pendingSilent.clear();
    // Unregisters only itself, so a different controller that has become the active one keeps its
    // place.
    if (activeDetailController() == this)
        unregisterActiveDetailController();
}
