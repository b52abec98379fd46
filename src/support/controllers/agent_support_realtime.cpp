#include "support/controllers/agent_support_controller.h"

#include "foundation/async.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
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
const QString kAgentSupportRoutePrefix = QStringLiteral("/agent/tenant-support/");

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
    if (agentSupportActiveSlot() == this)
        agentSupportActiveSlot() = nullptr;
    logLine(kAgentSupportRealtimeLog + QStringLiteral("Active detail controller unregistered"));
}

void AgentSupportController::dispatchRealtimeSupportMessage(const QJsonObject& payload)
{
    AgentSupportController* target = agentSupportActiveSlot().data();
    if (!target) {
        Registry& registry = Registry::instance();
        if (!registry.isMade<AgentSupportController>()) {
            logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime ignored: no initialized detail controller"));
            return;
        }
        target = &registry.find<AgentSupportController>();
    }
    target->onRealtimeSupportMessage(payload);
}

void AgentSupportController::onRealtimeSupportMessage(const QJsonObject& payload)
{
    QJsonValue raw = payload.value(QStringLiteral("ticketId"));
    if (raw.isUndefined() && payload.value(QStringLiteral("data")).isObject())
        raw = payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("ticketId"));
    // The ticket and the payload's keys only: messages and names stay out of the log.
    logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime payload received: ticketId=") + SupportThread::idText(raw).value_or(QStringLiteral("null")) +
            QStringLiteral(" keys=") + payload.keys().join(QLatin1Char(',')));
    const std::optional<qint64> incoming = SupportThread::wholeId(raw);
    if (!incoming) {
        logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime ignored: missing ticket id"));
        return;
    }
    const QString id = QString::number(*incoming);
    const std::optional<qint64> selected = _selected ? SupportThread::wholeId(_selected->value(QStringLiteral("id"))) : std::nullopt;
    const QString shown = shownTicketId();
    if (selected == incoming && (shown.isEmpty() || shown == id)) {
        logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime refreshing request details silently: ") + id);
        mergeRealtimeMessage(payload);
        Q_EMIT selectedRequestChanged();
        Q_EMIT ticketMessagesChanged();
    } else if (_selected || !isCurrentDetailRouteFor(id)) {
        logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime ignored: selectedId=") +
                (selected ? QString::number(*selected) : QStringLiteral("null")) + QStringLiteral(" incomingTicketId=") + id);
        return;
    } else {
        logLine(kAgentSupportRealtimeLog + QStringLiteral("Realtime no selected request yet; refreshing current route silently: ") + id);
        mergeRealtimeMessage(payload);
        Q_EMIT ticketMessagesChanged();
    }
    refreshSupportRequestDetailsSilently(id);
}

void AgentSupportController::mergeRealtimeMessage(const QJsonObject& payload)
{
    const QJsonValue value = payload.value(QStringLiteral("message"));
    if (!value.isObject())
        return;
    const QJsonObject message = value.toObject();
    const std::optional<QString> key = SupportThread::idText(message.value(QStringLiteral("id")));
    const auto holds = [&key](const QList<QJsonObject>& rows) {
        if (!key)
            return false;
        for (const QJsonObject& r : rows)
            if (SupportThread::idText(r.value(QStringLiteral("id"))) == key)
                return true;
        return false;
    };
    if (holds(_messages))
        return;
    _messages.append(message);
    if (!_selected)
        return;
    QJsonObject ticket = *_selected;
    const QJsonValue createdAt = message.value(QStringLiteral("created_at"));
    const bool hasTime = !createdAt.isUndefined() && !createdAt.isNull();
    QList<QJsonObject> list = SupportThread::extractMessages(ticket);
    if (!holds(list)) {
        list.append(message);
        QJsonArray array;
        for (const QJsonObject& m : list)
            array.append(m);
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
    _selected = ticket;
}

void AgentSupportController::refreshSupportRequestDetailsSilently(const QString& id)
{
    if (_pendingSilent.contains(id))
        return;
    _pendingSilent.insert(id);
    fireAndForget(silentRefresh(id), kAgentSupportRealtimeTag);
}

QCoro::Task<void> AgentSupportController::silentRefresh(QString id)
{
    QPointer<AgentSupportController> self(this);
    try {
        co_await fetchSupportRequestDetailsWithMode(id, false);
    } catch (...) {
    }
    if (self)
        _pendingSilent.remove(id);
}

bool AgentSupportController::isSupportDetailRoute()
{
    RouterDelegate* router = RouterDelegate::root();
    if (!router)
        return false;
    const QString location = router->currentLocation();
    return location.startsWith(kAgentSupportRoutePrefix) && location.size() > kAgentSupportRoutePrefix.size();
}

bool AgentSupportController::isCurrentDetailRouteFor(const QString& id)
{
    RouterDelegate* router = RouterDelegate::root();
    return router && router->currentLocation() == Routes::agentTenantSupportTicketDetailPath(id);
}

