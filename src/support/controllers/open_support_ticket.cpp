/*
 * Loads the ticket of a details page, holds its record and thread, and decides which answers and
 * pushed messages may touch them. A fetch takes a mark from the LatestRequest of its id, waits for
 * the answer, and writes only if that mark is still current and the id is still the one on show.
 * Replies being sent live in the same thread as local rows, found again by their client id. Pushed
 * messages are only sorted here; the controllers act on the result, some of them changing the
 * state in place and emitting the signals themselves.
 */
#include "support/controllers/open_support_ticket.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/support_thread.h"

#include <QPointer>
#include <QStringList>

OpenSupportTicket::OpenSupportTicket(Options options, Request request, QObject* parent)
    : QObject(parent), _options(std::move(options)), _request(std::move(request))
{
}

void OpenSupportTicket::log(const QString& text) const { logLine(_options.logPrefix + text); }

void OpenSupportTicket::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT loadingChanged();
}

void OpenSupportTicket::setSelected(std::optional<QJsonObject> ticket)
{
    _selected = std::move(ticket);
    Q_EMIT selectedChanged();
}

void OpenSupportTicket::replaceThread(const QList<QJsonObject>& arrived)
{
    _messages = SupportThread::replaced(_messages, arrived);
    Q_EMIT messagesChanged();
}

// Made on first use, one per ticket id. A load of ticket 8 therefore does not outdate one of
// ticket 7; it is the check against shownId in fetch that drops the answer for 7.
LatestRequest& OpenSupportTicket::requestsFor(const QString& id)
{
    std::unique_ptr<LatestRequest>& slot = _requests[id];
    if (!slot)
        slot = std::make_unique<LatestRequest>();
    return *slot;
}

QString OpenSupportTicket::shownId() const
{
    if (!_openId.isEmpty())
        return _openId;
    RouterDelegate* router = RouterDelegate::root();
    // With the prefix "/agent/tenant-support/" and the location "/agent/tenant-support/12" this
    // gives "12".
    if (router && isDetailRoute())
        return router->currentLocation().mid(_options.routePrefix.size());
    return {};
}

bool OpenSupportTicket::isDetailRoute() const
{
    RouterDelegate* router = RouterDelegate::root();
    if (!router)
        return false;
    const QString location = router->currentLocation();
    // The prefix with nothing after it is not a ticket's page.
    return location.startsWith(_options.routePrefix) && location.size() > _options.routePrefix.size();
}

bool OpenSupportTicket::isDetailRouteFor(const QString& id) const
{
    RouterDelegate* router = RouterDelegate::root();
    return router && router->currentLocation() == _options.routePrefix + id;
}

QCoro::Task<void> OpenSupportTicket::fetch(QString id, bool showLoading)
{
    if (showLoading) {
        // The same ticket asked for again while it loads: one request.
        if (_loading && _visibleId == id)
            co_return;
        // Set before the wait, so an answer still on its way for the ticket opened before no
        // longer matches shownId.
        _openId = id;
        _visibleId = id;
        setSelected(std::nullopt);
        // Local rows go too; markLocalReply then returns false for them.
        _messages.clear();
        Q_EMIT messagesChanged();
    }
    // An id that is no whole number sends nothing.
    if (!ApiPath::isIntegerId(id))
        co_return;
    if (showLoading)
        setLoading(true);
    QPointer<OpenSupportTicket> self(this);
    // Outdates every earlier request for this id, visible or silent.
    const LatestRequest::Ticket ticket = requestsFor(id).begin();
    const Options options = _options;
    std::exception_ptr failure;
    ApiResponse<QJsonObject> answer;
    try {
        answer = co_await _request(id);
    } catch (...) {
        // Kept rather than handled here, so a failed load passes the same checks below as an
        // answered one.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Done before the check for the newest answer: a visible load overtaken by a silent one for
    // the same ticket must still end its mark. If ticket 8 was opened while 7 was loading,
    // _visibleId is "8" and the answer for 7 leaves the mark on.
    if (showLoading && _visibleId == id)
        setLoading(false);
    // Only the newest answer for the ticket on show lands.
    if (!ticket.isCurrent() || id != shownId())
        co_return;
    if (failure) {
        if (showLoading && !isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(options.failurePrefix + ErrorUtils::getErrorMessage(failure), QStringLiteral("Error")),
                          options.tag);
        co_return;
    }
    if (answer.success == true && answer.data) {
        const QJsonObject data = *answer.data;
        setSelected(data);
        // Tells an answer without a message list from one whose list is empty; the empty list
        // always replaces the thread, the missing one only if the options say so.
        bool present = false;
        const QList<QJsonObject> messages = SupportThread::extractMessages(data, &present);
        if (present || options.emptyThreadWithoutList)
            replaceThread(messages);
        co_return;
    }
    if (showLoading)
        fireAndForget(DialogBridge::showErrorDialog(ChangeOperation::messageOr(answer.message, options.refusedFallback), QStringLiteral("Error")),
                      options.tag);
}

void OpenSupportTicket::close(const QString& id)
{
    // Another id changes nothing, so a page that closes late does not close the ticket opened
    // after it.
    if (_openId == id)
        _openId.clear();
}

QString OpenSupportTicket::addLocalReply(const QString& text)
{
    const QString clientId = SupportThread::newClientId();
    QJsonObject row = SupportThread::localRow(clientId, text, _options.senderType);
    if (_options.markLocalRows)
        row.insert(QStringLiteral("is_local"), true);
    _messages.append(row);
    Q_EMIT messagesChanged();
    // The caller keeps this id to mark the row once the outcome of the sending is known.
    return clientId;
}

bool OpenSupportTicket::markLocalReply(const QString& clientId, const QString& status)
{
    if (!SupportThread::markDelivery(_messages, clientId, status))
        return false;
    Q_EMIT messagesChanged();
    return true;
}

OpenSupportTicket::Push OpenSupportTicket::routePush(const QJsonObject& payload) const
{
    // The id is looked for at the top level first and inside "data" only when the key is absent
    // there.
    QJsonValue raw = payload.value(QStringLiteral("ticketId"));
    if (raw.isUndefined() && payload.value(QStringLiteral("data")).isObject())
        raw = payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("ticketId"));
    // The ticket and the payload's keys only: messages and names stay out of the log.
    log(QStringLiteral("Realtime payload received: ticketId=") + SupportThread::idText(raw).value_or(QStringLiteral("null")) +
        QStringLiteral(" keys=") + payload.keys().join(QLatin1Char(',')));
    const std::optional<qint64> incoming = SupportThread::wholeId(raw);
    if (!incoming) {
        log(QStringLiteral("Realtime ignored: missing ticket id"));
        return {};
    }
    const QString id = QString::number(*incoming);
    const std::optional<qint64> selected = _selected ? SupportThread::wholeId(_selected->value(QStringLiteral("id"))) : std::nullopt;
    const QString shown = shownId();
    // With ticket 12 selected and shown, a push for 12 is Shown and one for 15 is Ignored. With
    // nothing selected and the route on ticket 12, a push for 12 is RouteOnly.
    if (selected == incoming && (shown.isEmpty() || shown == id)) {
        log(QStringLiteral("Realtime refreshing ") + _options.noun + QStringLiteral(" details silently: ") + id);
        return {Push::Kind::Shown, id};
    }
    if (_selected || !isDetailRouteFor(id)) {
        log(QStringLiteral("Realtime ignored: selectedId=") + (selected ? QString::number(*selected) : QStringLiteral("null")) +
            QStringLiteral(" incomingTicketId=") + id);
        return {Push::Kind::Ignored, id};
    }
    log(QStringLiteral("Realtime no selected ") + _options.noun + QStringLiteral(" yet; refreshing current route silently: ") + id);
    return {Push::Kind::RouteOnly, id};
}

void OpenSupportTicket::clear()
{
    _requests.clear();
    _openId.clear();
    // Emptied so that a load still under way does not touch the loading mark when it ends.
    _visibleId.clear();
    setLoading(false);
    setSelected(std::nullopt);
    _messages.clear();
    Q_EMIT messagesChanged();
}
