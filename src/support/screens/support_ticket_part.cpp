/*
 * Runs one ticket page's loading and conversation over an OpenSupportTicket that may hold a
 * different ticket from the page's. load() fetches the route's ticket and settles the page's
 * DetailState, and shown() hands the ticket out only while the two agree. A reply goes from
 * sendReply() into a local row and then through deliver(), which marks that row sent or failed;
 * retry() sends a failed row through deliver() again. The coroutines can outlast the page, so they
 * hold guarded pointers and copies across each wait.
 */
#include "support/screens/support_ticket_part.h"
#include "foundation/signal_wait.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/list/detail_state.h"
#include "support/controllers/open_support_ticket.h"
#include "support/controllers/support_thread.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QTimer>

// Takes items from the front until none is left. A layout does not own the widgets it arranges, so
// they are deleted one by one before their items. It goes one level deep, which fits the rows
// add() builds. Being static, it leaves the remembered texts alone: forget() drops those.
void SupportInfoRows::empty(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
}

void SupportInfoRows::add(QVBoxLayout* rows, const QString& label, const QString& value, Look look)
{
    auto* line = new QBoxLayout(look.sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    line->setSpacing(look.sideBySide ? 8 : 2);
    PlainLabel* name = PlainLabel::make(label, look.labelSize, 600, Material::grey600);
    if (look.sideBySide)
        name->setFixedWidth(140);
    PlainLabel* text = PlainLabel::make(value, look.valueSize, 400, ThemeController::current().textPrimary);
    text->setWordWrap(true);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    rows->addLayout(line);
    // Keyed by label, so a second row with the same label is drawn too, but text() then answers
    // with the later value only.
    _texts.insert(label, value);
}

std::optional<QString> SupportInfoRows::text(const QString& label) const
{
    return _texts.contains(label) ? std::optional<QString>(_texts.value(label)) : std::nullopt;
}

// Builds the three controls without a parent, for the page to place, and wires each request to its
// coroutine. `state` and `page` must not be null, as they are used at once; `ticket` may be.
SupportTicketPart::SupportTicketPart(Options options, QString id, OpenSupportTicket* ticket, Reply reply, DetailState* state,
                                     DetailPageScaffold* page, QWidget* parent)
    : QObject(parent), _options(std::move(options)), _id(std::move(id)), _ticket(ticket), _reply(std::move(reply)), _state(state),
      _page(page)
{
    _noMessages = PlainLabel::make(QStringLiteral("No messages yet"), 14, 500, Material::grey600, QStringLiteral("supportNoMessages"));
    _thread = new SupportThreadView(nullptr, _options.perspective);
    // fitsContent wins over threadHeight. With fitsContent off and a height of 0, the thread's
    // height is left to its layout.
    if (_options.fitsContent)
        _thread->setFitsContent(true);
    else if (_options.threadHeight > 0)
        _thread->setFixedHeight(_options.threadHeight);
    _composer = new SupportComposer(nullptr, _options.composerLines);

    connect(_state, &DetailState::changed, this, &SupportTicketPart::changed);
    connect(_page, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(load(), _options.tag); });
    connect(_composer, &SupportComposer::sendRequested, this, [this](const QString& t) { fireAndForget(sendReply(t), _options.tag); });
    connect(_thread, &SupportThreadView::retryRequested, this, [this](const QJsonObject& m) { fireAndForget(retry(m), _options.tag); });
    if (_ticket) {
        connect(_ticket, &OpenSupportTicket::selectedChanged, this, &SupportTicketPart::changed);
        // The order matters: the page redraws on the first signal, so the scroll to the end that
        // follows the second one meets the new bubbles.
        connect(_ticket, &OpenSupportTicket::messagesChanged, this, [this] {
            Q_EMIT changed();
            Q_EMIT threadChanged();
        });
    }
}

void SupportTicketPart::startAfterFirstFrame()
{
    // A zero timer fires once control is back in the event loop. With `this` as its context, it is
    // dropped if the part is destroyed first.
    QTimer::singleShot(0, this, [this] { _page->start(); });
}

std::optional<QJsonObject> SupportTicketPart::shown() const
{
    // The id check stops another ticket from showing here: with "9" as the route's id and ticket 7
    // selected, the answer is none.
    if (!_ticket || !_state->isShowing() || !_ticket->selected() || _options.idOf(*_ticket->selected()) != _id)
        return std::nullopt;
    return _ticket->selected();
}

// Reads _ticket without a check, so call it only while the ticket object is alive; a value from
// shown() proves that.
void SupportTicketPart::showThread(bool composerShows)
{
    const QList<QJsonObject>& messages = _ticket->messages();
    _noMessages->setVisible(messages.isEmpty());
    _thread->setVisible(!messages.isEmpty());
    _thread->setMessages(messages);
    _composer->setVisible(composerShows);
}

// begin() hands out a token for this load, or none when there is nothing to load, and the same
// token goes back with the outcome. The page or the ticket object may go during a wait, so both
// are tested again before members are touched.
QCoro::Task<void> SupportTicketPart::load()
{
    QPointer<OpenSupportTicket> ticket = _ticket;
    QPointer<SupportTicketPart> self(this);
    std::optional<DetailState::Load> loading = _state->begin();
    // An empty id or one that is no whole number sends nothing.
    if (!loading || !ticket)
        co_return;
    const DetailState::Load current = *loading;
    co_await ticket->fetch(_id, true);
    // A load of this ticket that was already running ends first.
    while (self && ticket && ticket->isLoading()) {
        // The signal only says that the loading state changed, so the loop reads it again each
        // time, along with both guards.
        auto wait = nextSignal(ticket.data(), &OpenSupportTicket::loadingChanged);
        co_await wait;
    }
    if (!self || !ticket)
        co_return;
    // The selected ticket decides, not a result of the fetch: if it is missing or has another id,
    // the page shows "not found".
    const std::optional<QJsonObject>& t = ticket->selected();
    if (t && _options.idOf(*t) == _id)
        _state->show(current, _id);
    else
        _state->showNotFound(current);
    Q_EMIT changed();
}

// Checks the text, then the ticket, then the length, and only then adds a local row and delivers
// it. Each refusal returns before anything is sent.
QCoro::Task<void> SupportTicketPart::sendReply(QString typed)
{
    const std::optional<QString> text = SupportThread::replyText(typed);
    // The hint for an empty reply appears only while the ticket is shown; otherwise the next check
    // ends the call silently.
    if (!text && _ticket && shown()) {
        if (UiBridge* bridge = UiBridge::current())
            bridge->showSnackBar(QStringLiteral("Type a reply before sending."), UiBridge::SnackKind::Warning, std::nullopt, true);
        co_return;
    }
    if (!text || !_ticket || !shown())
        co_return;
    if (_options.refuseLongReplies) {
        if (const std::optional<QString> tooLong = SupportThread::lengthError(*text)) {
            fireAndForget(DialogBridge::showErrorDialog(*tooLong, QStringLiteral("Error")), _options.tag);
            co_return;
        }
    }
    // Cleared only after the last refusal, so a reply that is too long stays in the composer to be
    // shortened.
    _composer->field()->clear();
    const QString clientId = _ticket->addLocalReply(*text);
    co_await deliver(clientId, *text, true);
}

QCoro::Task<void> SupportTicketPart::retry(QJsonObject message)
{
    const QString text = message.value(QStringLiteral("message")).toString().trimmed();
    const QString clientId = message.value(QStringLiteral("client_id")).toString();
    // Marking comes last because it changes the row: a message without text or client id is left
    // as it was. A false answer, for a row that is no longer there, ends the retry before anything
    // is sent.
    if (text.isEmpty() || clientId.isEmpty() || !_ticket || !_ticket->markLocalReply(clientId, QStringLiteral("sending")))
        co_return;
    co_await deliver(clientId, text, false);
}

// Shared by the first send and the retry. After the wait `this` may be gone, so the code below it
// uses only locals; `self` merely tells whether the page is still there.
QCoro::Task<void> SupportTicketPart::deliver(QString clientId, QString text, bool firstTry)
{
    QPointer<SupportTicketPart> self(this);
    QPointer<OpenSupportTicket> ticket = _ticket;
    // The copy holds what it sends through while the page may go.
    const Reply reply = _reply;
    const QString id = _id;
    const QString tag = _options.tag;
    const bool stopWhenRowGone = _options.stopWhenRowGone;
    const bool reportsAfterLeaving = _options.reportsAfterLeaving;
    const bool sent = co_await reply(id, text);
    // The row is found again by its client id (a refresh meanwhile kept it) and
    // marked even after the page has gone; a dialog while it is open, or after
    // it where the page says so.
    if (!ticket)
        co_return;
    // The row is marked first in either case, as the left side of && runs first. stopWhenRowGone
    // counts only when no row was found; without it, a missing row still leads to the reload or
    // the dialog.
    if (!ticket->markLocalReply(clientId, sent ? QStringLiteral("sent") : QStringLiteral("failed")) && stopWhenRowGone)
        co_return;
    if (sent) {
        fireAndForget(ticket->fetch(id, false), tag);
    } else if (firstTry && (self || reportsAfterLeaving)) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Message not sent. Tap retry on the message."), QStringLiteral("Send failed")),
                      tag);
    }
}
