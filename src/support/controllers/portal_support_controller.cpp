/*
 * Runs a portal user's support desk: the paged list of tickets, the creation of a ticket, the open
 * ticket and the pushes for it. What differs between portals comes in through the Portal value:
 * tag, routes, sender type and the API requests. List calls change the query held by the
 * PagedList, which calls back into the fetch built in the constructor; that fetch turns the query
 * into parameters and the answer into rows with totals. Ticket calls go to the OpenSupportTicket,
 * whose signal is passed on. Tasks that wait on the back end hold a QPointer or use only their own
 * locals afterwards, since the controller can go in the meantime.
 */
#include "support/controllers/portal_support_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/support_thread.h"

#include <QJsonArray>
#include <cmath>

namespace {
// A pagination count: absent or null is none, a number is truncated, anything else fails the answer.
std::optional<qint64> portalSupportCount(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // A text or a boolean throws too. The exception leaves through the list's fetch, so the page
    // load fails instead of showing made-up totals.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw AppException(QStringLiteral("Unexpected type for a page count in the server's answer."));
    return static_cast<qint64>(v.toDouble());
}

// Page and limit are always sent, a filter or search only when it has text. Page 2 at five rows
// with the status "pending" gives page=2, limit=5 and status=pending.
QueryParams portalSupportQuery(const PortalSupportQuery& q, int page, int limit)
{
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (q.status && !q.status->isEmpty())
        query.append({QStringLiteral("status"), *q.status});
    if (q.priority && !q.priority->isEmpty())
        query.append({QStringLiteral("priority"), *q.priority});
    if (q.category && !q.category->isEmpty())
        query.append({QStringLiteral("category"), *q.category});
    if (!q.search.isEmpty())
        query.append({QStringLiteral("search"), q.search});
    return query;
}

PortalSupportList::Options portalSupportListOptions(const QString& tag)
{
    PortalSupportList::Options o = PortalSupportList::Options::reportingRegister(tag + QStringLiteral("Controller"),
                                                                                QStringLiteral("support tickets"));
    o.pageSize = PortalSupportController::defaultPageSize;
    o.clearSearchKeepsPage = false;
    o.searchLimit = PortalSupportController::defaultPageSize;
    // A refresh keeps the search and filters and goes back to five rows.
    o.refreshStartsOver = [](const PortalSupportQuery& q) { return q; };
    o.texts.logText = QStringLiteral("[") + tag + QStringLiteral("] Loading support tickets failed: ");
    o.texts.recordShownText = true;
    // The search may have its own set of texts; when it does, it gets the same log text and also
    // records what it shows.
    if (o.searchTexts) {
        o.searchTexts->logText = o.texts.logText;
        o.searchTexts->recordShownText = true;
    }
    // Appended pages add only ids not held (compared as JSON values); rows without an id always join.
    o.appendRows = [](QList<QJsonObject>& held, const QList<QJsonObject>& arrived) {
        // The rows are the JSON objects themselves, so the reader hands back its argument. The
        // written return type keeps it a reference; without it each call would copy the object.
        SupportThread::appendUnseen(held, arrived, [](const QJsonObject& r) -> const QJsonObject& { return r; });
    };
    return o;
}
} // namespace

// Reads three shapes of answer: a plain list, no content at all, or an object with the rows and a
// "pagination" part. The defaults of five rows and the requested page stand wherever the answer
// gives no figure.
FetchedPage<QJsonObject> portalSupportPage(const ApiResponse<QJsonObject>& r, int requestedPage)
{
    QList<QJsonObject> rows;
    qint64 total = 0, size = 5, page = requestedPage;
    // A plain list leaves the total at 0 here, and the check further down replaces it with the
    // number of rows.
    if (r.items) {
        rows = *r.items;
    } else if (!r.data) {
        // No rows came, so the figures are taken from the answer's outer fields.
        total = r.total.value_or(0);
        size = r.limit.value_or(5);
        page = r.page.value_or(requestedPage);
    } else {
        const QJsonObject data = *r.data;
        rows = SupportThread::listRows(data, QStringLiteral("support ticket"));
        const QJsonObject pagination = data.value(QStringLiteral("pagination")).toObject();
        // The total comes from "pagination", else from the outer field, else from the number of
        // rows. Limit and page follow the same order but end in 5 and the requested page.
        total = portalSupportCount(pagination.value(QStringLiteral("total"))).value_or(r.total.value_or(rows.size()));
        size = portalSupportCount(pagination.value(QStringLiteral("limit"))).value_or(r.limit.value_or(5));
        page = portalSupportCount(pagination.value(QStringLiteral("page"))).value_or(r.page.value_or(requestedPage));
    }
    // A total of 0 beside real rows is not believed.
    if (total == 0 && !rows.isEmpty())
        total = rows.size();
    // Rounds up: 11 tickets at five a page give (11 + 4) / 5 = 3 pages, 10 give 2 and 0 give 0. A
    // size below 1 counts as one page, which also avoids dividing by zero.
    const qint64 pages = size < 1 ? 1 : (total + size - 1) / size;
    FetchedPage<QJsonObject> out;
    out.rows = rows;
    PageTotals totals;
    totals.page = PageTotals::count(page);
    totals.total = PageTotals::count(total);
    totals.totalPages = PageTotals::count(pages);
    out.totals = totals;
    return out;
}

PortalSupportController::PortalSupportController(Portal portal) : _portal(std::move(portal))
{
    // The list keeps the fetch and may call it at any later time, so the fetch holds a guarded
    // pointer and not a bare this.
    QPointer<PortalSupportController> self(this);
    PortalSupportList::Fetch fetch = [self](PortalSupportQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        if (!self)
            throw AppException(QStringLiteral("Request aborted"));
        // A local of the coroutine, so it lives through the wait. After the wait only locals and
        // parameters are used, and the controller may be gone by then.
        const QueryParams query = portalSupportQuery(q, page, limit);
        const ApiResponse<QJsonObject> answer = co_await self->_portal.requests.tickets(query);
        // Refused without a list: its message (else the list's own text) is shown and recorded.
        if (answer.success != true && !answer.items && !answer.data)
            throw ListRefused(answer.message.value_or(QString()));
        co_return portalSupportPage(answer, page);
    };
    _list = new PortalSupportList(portalSupportListOptions(_portal.tag), fetch, this);
    _list->acceptPageSizes({5, 10, 20, 50});
    connect(_list, &PagedListBase::rowsChanged, this, &PortalSupportController::supportTicketsChanged);
    connect(_list, &PagedListBase::queryChanged, this, &PortalSupportController::filtersChanged);
    // The controller is the parent of both the list and the ticket, so they are destroyed with it.
    // The ticket gets its own copy of the portal's texts and its request.
    auto* ticket = new OpenSupportTicket(
        {.tag = _portal.tag, .logPrefix = QStringLiteral("[") + _portal.tag + QStringLiteral("] "), .noun = QStringLiteral("ticket"),
         .routePrefix = _portal.routePrefix, .senderType = _portal.senderType, .markLocalRows = true,
         .emptyThreadWithoutList = _portal.emptyThreadWithoutList,
         .failurePrefix = QStringLiteral("An error occurred while fetching support ticket details: "),
         .refusedFallback = QStringLiteral("Failed to fetch support ticket details")},
        _portal.requests.ticket, this);
    connect(ticket, &OpenSupportTicket::selectedChanged, this, &PortalSupportController::selectedTicketChanged);
    follow(ticket);
}

PortalSupportController::~PortalSupportController() = default;

void PortalSupportController::onInit()
{
    // Starting on a ticket's own route sends no list request; the list loads when one of the list
    // calls below asks for it.
    if (!openTicket()->isDetailRoute())
        fireAndForget(_list->refresh(), _portal.tag);
}

const QList<PortalSupportController::Option>& PortalSupportController::statusOptions()
{
    // Built once on the first call, so the reference handed out stays good for the rest of the
    // run.
    static const QList<Option> options{{QStringLiteral("pending"), QStringLiteral("Pending")},
                                       {QStringLiteral("in_review"), QStringLiteral("In Review")},
                                       {QStringLiteral("resolved"), QStringLiteral("Resolved")},
                                       {QStringLiteral("rejected"), QStringLiteral("Rejected")}};
    return options;
}

const QList<PortalSupportController::Option>& PortalSupportController::priorityOptions()
{
    static const QList<Option> options{{QStringLiteral("low"), QStringLiteral("Low")},
                                       {QStringLiteral("medium"), QStringLiteral("Medium")},
                                       {QStringLiteral("high"), QStringLiteral("High")},
                                       {QStringLiteral("urgent"), QStringLiteral("Urgent")}};
    return options;
}

const QList<PortalSupportController::Option>& PortalSupportController::categoryOptions()
{
    static const QList<Option> options{{QStringLiteral("dispute"), QStringLiteral("Dispute")},
                                       {QStringLiteral("relocation"), QStringLiteral("Relocation")},
                                       {QStringLiteral("other"), QStringLiteral("Other")}};
    return options;
}

// The global function is called with its leading colons because the member logLine would otherwise
// hide it, and a static method cannot call that member.
void PortalSupportController::logTagged(const QString& tag, const QString& text)
{
    ::logLine(QStringLiteral("[") + tag + QStringLiteral("] ") + text);
}

void PortalSupportController::logLine(const QString& text) const { logTagged(_portal.tag, text); }

// --- the list ---

std::optional<QString> PortalSupportController::listError() const
{
    // The list state keeps an empty text for no error; callers get an empty optional instead.
    const QString e = _list->state()->error();
    return e.isEmpty() ? std::nullopt : std::optional<QString>(e);
}

// The member pointer names the field of the query to write, so the three setters share one helper.
void PortalSupportController::setSelectedStatus(std::optional<QString> status) { storeFilter(_list, &PortalSupportQuery::status, std::move(status)); }

void PortalSupportController::setSelectedPriority(std::optional<QString> priority) { storeFilter(_list, &PortalSupportQuery::priority, std::move(priority)); }

void PortalSupportController::setSelectedCategory(std::optional<QString> category) { storeFilter(_list, &PortalSupportQuery::category, std::move(category)); }

QCoro::Task<void> PortalSupportController::fetchSupportTickets()
{
    // A load already running is left to finish; this call then sends nothing.
    if (_list->state()->isBusy())
        co_return;
    co_await _list->showPage(1);
}

// Repeating the text in force does nothing once the list has asked for a page or is loading. On a
// list that has done neither, even the same empty text goes on and loads it.
QCoro::Task<void> PortalSupportController::searchSupportTickets(QString text)
{
    // The immediate and the delayed call of one edit send one request.
    if (text == _list->query().search && (_list->state()->hasRequested() || _list->state()->isBusy()))
        co_return;
    if (text.isEmpty()) {
        // Stored before the refresh, because the refresh sends the query in force and would
        // otherwise repeat the old search.
        _list->storeSearch(QString());
        co_await refreshSupportTickets();
        co_return;
    }
    co_await _list->search(std::move(text));
}

QCoro::Task<void> PortalSupportController::refreshSupportTickets() { return _list->refresh(); }

QCoro::Task<void> PortalSupportController::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> PortalSupportController::clearFilters()
{
    // A new query has no status, priority or category; only the search text is carried over into
    // it.
    PortalSupportQuery q;
    q.search = _list->query().search;
    _list->storeQuery(q);
    return refreshSupportTickets();
}

void PortalSupportController::goToPage(int page) { _list->goToPage(page); }

void PortalSupportController::changePageSize(int size) { _list->changePageSize(size); }

QCoro::Task<void> PortalSupportController::loadNextPage() { return _list->loadMore(); }

// Gives true only when the back end accepted the ticket. A failure and a refusal each show a
// dialog and give false, except that an aborted request shows nothing.
QCoro::Task<bool> PortalSupportController::createSupportTicket(QJsonObject body)
{
    QPointer<PortalSupportController> self(this);
    // Copied before the wait, since the dialogs below need it even when the controller is gone.
    const QString tag = _portal.tag;
    std::exception_ptr failure;
    ApiResponse<QJsonObject> answer;
    try {
        answer = co_await _portal.requests.create(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("An error occurred while creating support ticket: ") +
                                                            ErrorUtils::getErrorMessage(failure),
                                                        QStringLiteral("Error")),
                          tag);
        co_return false;
    }
    if (answer.success != true) {
        fireAndForget(DialogBridge::showErrorDialog(ChangeOperation::messageOr(answer.message, QStringLiteral("Failed to create support ticket")),
                                                    QStringLiteral("Error")),
                      tag);
        co_return false;
    }
    // The list is reloaded before the caller gets its true. If the controller has gone, the reload
    // is skipped and the result is still true, because the ticket was created.
    if (self)
        co_await self->refreshSupportTickets();
    co_return true;
}

void PortalSupportController::navigateToSupportTicketDetails(const QString& id)
{
    // Without a root router the call does nothing.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(_portal.detailPath(id));
}

// --- the open ticket ---

const std::optional<QJsonObject>& PortalSupportController::selectedTicket() const { return openTicket()->selected(); }

QCoro::Task<void> PortalSupportController::fetchSupportTicketDetails(QString id)
{
    return fetchSupportTicketDetailsWithMode(std::move(id), true);
}

QCoro::Task<void> PortalSupportController::fetchSupportTicketDetailsWithMode(QString id, bool showLoading)
{
    return openTicket()->fetch(std::move(id), showLoading);
}

// --- the thread ---

QCoro::Task<bool> PortalSupportController::replyToTicket(QString id, QString message)
{
    // "attachments" is sent as an explicit null, not left out.
    const QJsonObject body{{QStringLiteral("message"), message}, {QStringLiteral("attachments"), QJsonValue::Null}};
    try {
        const ApiResponse<QJsonObject> answer = co_await _portal.requests.reply(id, body);
        co_return answer.success == true;
    } catch (...) {
        // A thrown failure looks the same to the caller as a refusal, and no dialog is shown here.
        co_return false;
    }
}

// --- real-time ---

void PortalSupportController::registerIn(QPointer<PortalSupportController>& slot, PortalSupportController* c)
{
    // The slot is passed in because each portal class has its own. A controller already in it is
    // simply replaced.
    slot = c;
    c->logLine(QStringLiteral("Active detail controller registered"));
}

void PortalSupportController::unregisterFrom(QPointer<PortalSupportController>& slot, PortalSupportController* c)
{
    // A controller that no longer holds the slot must not empty it for the one that does; it also
    // logs nothing.
    if (slot != c)
        return;
    slot = nullptr;
    c->logLine(QStringLiteral("Active detail controller unregistered"));
}

// The pushed message itself is not merged; the thread changes when the silent reload answers.
// Three quick pushes for ticket 12 start three reloads, and only the newest answer is written.
void PortalSupportController::onRealtimeSupportMessage(const QJsonObject& payload)
{
    const OpenSupportTicket::Push push = openTicket()->routePush(payload);
    if (push.kind != OpenSupportTicket::Push::Kind::Ignored)
        fireAndForget(fetchSupportTicketDetailsWithMode(push.id, false), _portal.tag);
}

void PortalSupportController::clear()
{
    _list->reset();
    openTicket()->clear();
    // Gives up the active slot as well, so later pushes do not reach this controller as that of an
    // open page.
    unregisterActiveDetailController();
}
