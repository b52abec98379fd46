/*
 * Shows a support message pushed over the real-time channel at once and then reloads its ticket
 * without a visible load. A push enters through the static dispatch, which prefers the controller
 * in the active slot, a page having registered itself there. OpenSupportTicket::routePush then
 * sorts it: an ignored push ends there, the others are merged into the state held by the open
 * ticket and followed by a silent refresh. The set of pending ids keeps that refresh to one at a
 * time per ticket.
 */
#include "support/controllers/agent_support_controller.h"

#include "foundation/async.h"
#include "foundation/log.h"
#include "support/controllers/open_support_ticket.h"
#include "support/controllers/support_thread.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>

// The real-time half of the controller: the class-wide slot of the open
// ticket page, the dispatch, the merge of a pushed message and the silent
// refresh that follows it.
namespace {
const QString kAgentSupportRealtimeTag = QStringLiteral("AgentSupportController");
const QString kAgentSupportRealtimeLog = QStringLiteral("[AgentSupport] ");

// A QPointer, so the slot reads as null by itself once the registered controller is destroyed.
QPointer<AgentSupportController>& agentSupportActiveSlot()
{
    static QPointer<AgentSupportController> slot;
    return slot;
}
} // namespace

// --- real-time ---

AgentSupportController* AgentSupportController::activeDetailController() { return agentSupportActiveSlot().data(); }

void AgentSupportController::registerActiveDetailController()
{
    agentSupportActiveSlot() = this;
    logLine(kAgentSupportRealtimeLog + QStringLiteral("Active detail controller registered"));
}

void AgentSupportController::unregisterActiveDetailController()
{
    // Only the holder empties the slot. If a new page registers before the old one unregisters,
    // the late call leaves the new page's controller in place.
    if (agentSupportActiveSlot() == this)
        agentSupportActiveSlot() = nullptr;
    logLine(kAgentSupportRealtimeLog + QStringLiteral("Active detail controller unregistered"));
}

void AgentSupportController::dispatchRealtimeSupportMessage(const QJsonObject& payload)
{
    dispatchSupportPush<AgentSupportController>(agentSupportActiveSlot().data(), kAgentSupportRealtimeLog, payload);
}

void AgentSupportController::onRealtimeSupportMessage(const QJsonObject& payload)
{
    const OpenSupportTicket::Push push = openTicket()->routePush(payload);
    switch (push.kind) {
    case OpenSupportTicket::Push::Kind::Ignored:
        return;
    case OpenSupportTicket::Push::Kind::Shown:
        mergeRealtimeMessage(payload);
        // Through the open ticket, so its page draws the merge too.
        Q_EMIT openTicket()->selectedChanged();
        Q_EMIT openTicket()->messagesChanged();
        break;
    case OpenSupportTicket::Push::Kind::RouteOnly:
        // This kind comes only while no ticket is selected, so the merge stops after the thread
        // and selectedChanged has nothing to tell.
        mergeRealtimeMessage(payload);
        Q_EMIT openTicket()->messagesChanged();
        break;
    }
    refreshSupportRequestDetailsSilently(push.id);
}

// A payload without a message object changes nothing here, but the caller still starts the
// refresh, which then brings the message.
void AgentSupportController::mergeRealtimeMessage(const QJsonObject& payload)
{
    const QJsonValue value = payload.value(QStringLiteral("message"));
    if (!value.isObject())
        return;
    const QJsonObject message = value.toObject();
    const std::optional<QString> key = SupportThread::idText(message.value(QStringLiteral("id")));
    const auto holds = [&key](const QList<QJsonObject>& rows) {
        // A message without an id never counts as held, so it is appended.
        if (!key)
            return false;
        for (const QJsonObject& r : rows)
            if (SupportThread::idText(r.value(QStringLiteral("id"))) == key)
                return true;
        return false;
    };
    QList<QJsonObject>& messages = openTicket()->messagesInPlace();
    if (holds(messages))
        return;
    messages.append(message);
    std::optional<QJsonObject>& selected = openTicket()->selectedInPlace();
    if (!selected)
        return;
    // The ticket is changed as a copy and written back once at the end.
    QJsonObject ticket = *selected;
    const QJsonValue createdAt = message.value(QStringLiteral("created_at"));
    const bool hasTime = !createdAt.isUndefined() && !createdAt.isNull();
    QList<QJsonObject> list = SupportThread::extractMessages(ticket);
    if (!holds(list)) {
        list.append(message);
        QJsonArray array;
        for (const QJsonObject& m : list)
            array.append(m);
        // The ticket can carry the list twice, on its own and inside "metadata"; both get the same
        // array so they do not disagree.
        ticket.insert(QStringLiteral("messages"), array);
        if (ticket.value(QStringLiteral("metadata")).isObject()) {
            QJsonObject metadata = ticket.value(QStringLiteral("metadata")).toObject();
            metadata.insert(QStringLiteral("messages"), array);
            if (hasTime)
                metadata.insert(QStringLiteral("last_replied_at"), createdAt);
            ticket.insert(QStringLiteral("metadata"), metadata);
        }
    }
    if (hasTime)
        ticket.insert(QStringLiteral("last_replied_at"), createdAt);
    selected = ticket;
}

void AgentSupportController::refreshSupportRequestDetailsSilently(const QString& id)
{
    if (_pendingSilent.contains(id))
        return;
    // Marked before the task starts: the task can run to its end without waiting, and its removal
    // would otherwise come before the insert and leave the id pending.
    _pendingSilent.insert(id);
    fireAndForget(silentRefresh(id), kAgentSupportRealtimeTag);
}

QCoro::Task<void> AgentSupportController::silentRefresh(QString id)
{
    // The controller can be destroyed during the wait. Failures are swallowed so that the id is
    // taken out of the set either way; otherwise later pushes for this ticket would start no
    // refresh.
    QPointer<AgentSupportController> self(this);
    try {
        co_await fetchSupportRequestDetailsWithMode(id, false);
    } catch (...) {
    }
    if (self)
        _pendingSilent.remove(id);
}
