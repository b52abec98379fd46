#include "support/controllers/portal_support_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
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
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw AppException(QStringLiteral("Unexpected type for a page count in the server's answer."));
    return static_cast<qint64>(v.toDouble());
}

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

std::optional<QString> portalSupportNoneIfEmpty(std::optional<QString> v) { return v && !v->isEmpty() ? v : std::nullopt; }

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
    if (o.searchTexts) {
        o.searchTexts->logText = o.texts.logText;
        o.searchTexts->recordShownText = true;
    }
    // Appended pages add only ids not held (compared as JSON values); rows without an id always join.
    o.appendRows = [](QList<QJsonObject>& held, const QList<QJsonObject>& arrived) {
        SupportThread::appendUnseen(held, arrived, [](const QJsonObject& r) -> const QJsonObject& { return r; });
    };
    return o;
}
} // namespace

FetchedPage<QJsonObject> portalSupportPage(const ApiResponse<QJsonObject>& r, int requestedPage)
{
    QList<QJsonObject> rows;
    qint64 total = 0, size = 5, page = requestedPage;
    if (r.items) {
        rows = *r.items;
    } else if (!r.data) {
        total = r.total.value_or(0);
        size = r.limit.value_or(5);
        page = r.page.value_or(requestedPage);
    } else {
        const QJsonObject data = *r.data;
        QJsonArray list;
        if (data.value(QStringLiteral("data")).isArray())
            list = data.value(QStringLiteral("data")).toArray();
        else if (data.value(QStringLiteral("items")).isArray())
            list = data.value(QStringLiteral("items")).toArray();
        for (const QJsonValue& v : list) {
            if (!v.isObject())
                throw AppException(QStringLiteral("Unexpected type for a support ticket in the server's answer."));
            rows.append(v.toObject());
        }
        const QJsonObject pagination = data.value(QStringLiteral("pagination")).toObject();
        total = portalSupportCount(pagination.value(QStringLiteral("total"))).value_or(r.total.value_or(rows.size()));
        size = portalSupportCount(pagination.value(QStringLiteral("limit"))).value_or(r.limit.value_or(5));
        page = portalSupportCount(pagination.value(QStringLiteral("page"))).value_or(r.page.value_or(requestedPage));
    }
    if (total == 0 && !rows.isEmpty())
        total = rows.size();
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
    QPointer<PortalSupportController> self(this);
    PortalSupportList::Fetch fetch = [self](PortalSupportQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        if (!self)
            throw AppException(QStringLiteral("Request aborted"));
        const QueryParams query = portalSupportQuery(q, page, limit);
        const ApiResponse<QJsonObject> answer = co_await self->requestTickets(query);
        // Refused without a list: its message (else the list's own text) is shown and recorded.
        if (answer.success != true && !answer.items && !answer.data)
            throw ListRefused(answer.message.value_or(QString()));
        co_return portalSupportPage(answer, page);
    };
    _list = new PortalSupportList(portalSupportListOptions(_portal.tag), fetch, this);
    _list->acceptPageSizes({5, 10, 20, 50});
    connect(_list, &PagedListBase::rowsChanged, this, &PortalSupportController::supportTicketsChanged);
    connect(_list->state(), &PagedListState::changed, this, &PortalSupportController::pagingChanged);
    connect(_list, &PagedListBase::queryChanged, this, &PortalSupportController::filtersChanged);
}

PortalSupportController::~PortalSupportController() = default;

void PortalSupportController::onInit()
{
    if (!isSupportDetailRoute())
        fireAndForget(_list->refresh(), _portal.tag);
}

const QList<PortalSupportController::Option>& PortalSupportController::statusOptions()
{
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

void PortalSupportController::logTagged(const QString& tag, const QString& text)
{
    ::logLine(QStringLiteral("[") + tag + QStringLiteral("] ") + text);
}

void PortalSupportController::logLine(const QString& text) const { logTagged(_portal.tag, text); }

// --- the list ---

bool PortalSupportController::isLoading() const { return _list->state()->isLoading() || _list->state()->isLoadingMore(); }
int PortalSupportController::currentPage() const { return _list->state()->page(); }
int PortalSupportController::totalPages() const { return _list->state()->totalPages(); }
int PortalSupportController::totalItems() const { return _list->state()->total(); }
int PortalSupportController::pageSize() const { return _list->state()->pageSize(); }

std::optional<QString> PortalSupportController::listError() const
{
    const QString e = _list->state()->error();
    return e.isEmpty() ? std::nullopt : std::optional<QString>(e);
}

void PortalSupportController::setSelectedStatus(std::optional<QString> status)
{
    PortalSupportQuery q = _list->query();
    q.status = portalSupportNoneIfEmpty(std::move(status));
    _list->storeFilters(q);
}

void PortalSupportController::setSelectedPriority(std::optional<QString> priority)
{
    PortalSupportQuery q = _list->query();
    q.priority = portalSupportNoneIfEmpty(std::move(priority));
    _list->storeFilters(q);
}

void PortalSupportController::setSelectedCategory(std::optional<QString> category)
{
    PortalSupportQuery q = _list->query();
    q.category = portalSupportNoneIfEmpty(std::move(category));
    _list->storeFilters(q);
}

QCoro::Task<void> PortalSupportController::fetchSupportTickets()
{
    if (isLoading())
        co_return;
    co_await _list->showPage(1);
}

QCoro::Task<void> PortalSupportController::searchSupportTickets(QString text)
{
    // The immediate and the delayed call of one edit send one request.
    if (text == _list->query().search && (_list->state()->hasRequested() || isLoading()))
        co_return;
    if (text.isEmpty()) {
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
    PortalSupportQuery q;
    q.search = _list->query().search;
    _list->storeQuery(q);
    return refreshSupportTickets();
}

void PortalSupportController::goToPage(int page) { _list->goToPage(page); }

void PortalSupportController::changePageSize(int size) { _list->changePageSize(size); }

QCoro::Task<void> PortalSupportController::loadNextPage() { return _list->loadMore(); }

QCoro::Task<bool> PortalSupportController::createSupportTicket(QJsonObject body)
{
    QPointer<PortalSupportController> self(this);
    const QString tag = _portal.tag;
    std::exception_ptr failure;
    ApiResponse<QJsonObject> answer;
    try {
        answer = co_await requestCreate(body);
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
    if (self)
        co_await self->refreshSupportTickets();
    co_return true;
}

// --- the open ticket ---

void PortalSupportController::setLoadingDetails(bool loading)
{
    if (_loadingDetails == loading)
        return;
    _loadingDetails = loading;
    Q_EMIT isLoadingDetailsChanged();
}

void PortalSupportController::setSelected(std::optional<QJsonObject> ticket)
{
    _selected = std::move(ticket);
    Q_EMIT selectedTicketChanged();
}

void PortalSupportController::replaceThread(const QList<QJsonObject>& arrived)
{
    _messages = SupportThread::replaced(_messages, arrived);
    Q_EMIT ticketMessagesChanged();
}

LatestRequest& PortalSupportController::requestsFor(const QString& id)
{
    std::unique_ptr<LatestRequest>& slot = _ticketRequests[id];
    if (!slot)
        slot = std::make_unique<LatestRequest>();
    return *slot;
}

QString PortalSupportController::shownTicketId() const
{
    if (!_openId.isEmpty())
        return _openId;
    RouterDelegate* router = RouterDelegate::root();
    if (router && isSupportDetailRoute())
        return router->currentLocation().mid(_portal.routePrefix.size());
    return {};
}

bool PortalSupportController::isSupportDetailRoute() const
{
    RouterDelegate* router = RouterDelegate::root();
    if (!router)
        return false;
    const QString location = router->currentLocation();
    return location.startsWith(_portal.routePrefix) && location.size() > _portal.routePrefix.size();
}

bool PortalSupportController::isCurrentDetailRouteFor(const QString& id) const
{
    RouterDelegate* router = RouterDelegate::root();
    return router && router->currentLocation() == _portal.routePrefix + id;
}

QCoro::Task<void> PortalSupportController::fetchSupportTicketDetails(QString id)
{
    return fetchSupportTicketDetailsWithMode(std::move(id), true);
}

QCoro::Task<void> PortalSupportController::fetchSupportTicketDetailsWithMode(QString id, bool showLoading)
{
    if (showLoading) {
        if (_loadingDetails && _visibleId == id)
            co_return;
        _openId = id;
        _visibleId = id;
        setSelected(std::nullopt);
        _messages.clear();
        Q_EMIT ticketMessagesChanged();
    }
    // An id that is no whole number sends nothing.
    if (!ApiPath::isIntegerId(id))
        co_return;
    if (showLoading)
        setLoadingDetails(true);
    QPointer<PortalSupportController> self(this);
    const LatestRequest::Ticket ticket = requestsFor(id).begin();
    const QString tag = _portal.tag;
    std::exception_ptr failure;
    ApiResponse<QJsonObject> answer;
    try {
        answer = co_await requestTicket(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (showLoading && _visibleId == id)
        setLoadingDetails(false);
    // Only the newest answer for the ticket on show lands.
    if (!ticket.isCurrent() || id != shownTicketId())
        co_return;
    if (failure) {
        if (showLoading && !isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("An error occurred while fetching support ticket details: ") +
                                                            ErrorUtils::getErrorMessage(failure),
                                                        QStringLiteral("Error")),
                          tag);
        co_return;
    }
    if (answer.success == true && answer.data) {
        const QJsonObject data = *answer.data;
        setSelected(data);
        bool present = false;
        const QList<QJsonObject> messages = SupportThread::extractMessages(data, &present);
        if (present || _portal.emptyThreadWithoutList)
            replaceThread(messages);
        co_return;
    }
    if (showLoading)
        fireAndForget(DialogBridge::showErrorDialog(ChangeOperation::messageOr(answer.message, QStringLiteral("Failed to fetch support ticket details")),
                                                    QStringLiteral("Error")),
                      tag);
}

void PortalSupportController::closeTicket(const QString& id)
{
    if (_openId == id)
        _openId.clear();
}

// --- the thread ---

QString PortalSupportController::addLocalReply(const QString& text)
{
    const QString clientId = SupportThread::newClientId();
    QJsonObject row = SupportThread::localRow(clientId, text, _portal.senderType);
    row.insert(QStringLiteral("is_local"), true);
    _messages.append(row);
    Q_EMIT ticketMessagesChanged();
    return clientId;
}

bool PortalSupportController::markLocalReply(const QString& clientId, const QString& status)
{
    if (!SupportThread::markDelivery(_messages, clientId, status))
        return false;
    Q_EMIT ticketMessagesChanged();
    return true;
}

QCoro::Task<bool> PortalSupportController::replyToTicket(QString id, QString message)
{
    const QJsonObject body{{QStringLiteral("message"), message}, {QStringLiteral("attachments"), QJsonValue::Null}};
    try {
        const ApiResponse<QJsonObject> answer = co_await requestReply(id, body);
        co_return answer.success == true;
    } catch (...) {
        co_return false;
    }
}

// --- real-time ---

void PortalSupportController::registerIn(QPointer<PortalSupportController>& slot, PortalSupportController* c)
{
    slot = c;
    c->logLine(QStringLiteral("Active detail controller registered"));
}

void PortalSupportController::unregisterFrom(QPointer<PortalSupportController>& slot, PortalSupportController* c)
{
    if (slot != c)
        return;
    slot = nullptr;
    c->logLine(QStringLiteral("Active detail controller unregistered"));
}

void PortalSupportController::onRealtimeSupportMessage(const QJsonObject& payload)
{
    QJsonValue raw = payload.value(QStringLiteral("ticketId"));
    if (raw.isUndefined() && payload.value(QStringLiteral("data")).isObject())
        raw = payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("ticketId"));
    // The ticket and the payload's keys only: messages and names stay out of the log.
    logLine(QStringLiteral("Realtime payload received: ticketId=") + SupportThread::idText(raw).value_or(QStringLiteral("null")) +
            QStringLiteral(" keys=") + payload.keys().join(QLatin1Char(',')));
    const std::optional<qint64> incoming = SupportThread::wholeId(raw);
    if (!incoming) {
        logLine(QStringLiteral("Realtime ignored: missing ticket id"));
        return;
    }
    const QString id = QString::number(*incoming);
    const std::optional<qint64> selected = _selected ? SupportThread::wholeId(_selected->value(QStringLiteral("id"))) : std::nullopt;
    const QString shown = shownTicketId();
    if (selected == incoming && (shown.isEmpty() || shown == id)) {
        logLine(QStringLiteral("Realtime refreshing ticket details silently: ") + id);
    } else if (_selected || !isCurrentDetailRouteFor(id)) {
        logLine(QStringLiteral("Realtime ignored: selectedId=") + (selected ? QString::number(*selected) : QStringLiteral("null")) +
                QStringLiteral(" incomingTicketId=") + id);
        return;
    } else {
        logLine(QStringLiteral("Realtime no selected ticket yet; refreshing current route silently: ") + id);
    }
    fireAndForget(fetchSupportTicketDetailsWithMode(id, false), _portal.tag);
}

void PortalSupportController::clear()
{
    _list->reset();
    _ticketRequests.clear();
    _openId.clear();
    _visibleId.clear();
    setLoadingDetails(false);
    setSelected(std::nullopt);
    _messages.clear();
    Q_EMIT ticketMessagesChanged();
    unregisterActiveDetailController();
}
