// The chat controller's live side: the real-time channel's chat events and
// the user's own typing and presence questions on the same connection.

#include "chat/controllers/chat_controller.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "realtime/services/socket_service.h"

namespace {

const QString kRealtimeTag = QStringLiteral("ChatController");

// Writes a missing id as "null", so a log line shows that none was set.
QString chatTraceId(std::optional<qint64> id) { return id ? QString::number(*id) : QStringLiteral("null"); }

// Asks the root router first and the navigation controller only when there is no router. With
// neither the route is empty, which matches no hub prefix in isCommunicationsViewActive().
QString chatRouteNow()
{
    if (auto* router = RouterDelegate::root())
        return router->currentLocation();
    if (auto* nav = Registry::instance().tryFind<NavigationController>())
        return nav->activeRoute();
    return {};
}

// Only ids, types and states: never a message's text.
QString chatPayloadSummary(const QJsonObject& payload)
{
    QStringList parts;
    // Both spellings are listed because payloads are summarised as they arrived, before any
    // normalising. Absent and null keys are left out, so a group message may read "chatType=group
    // groupId=5 messageId=90".
    for (const char* key : {"chatType", "chat_type", "groupId", "group_id", "messageId", "id", "senderType",
                            "sender_type", "senderId", "sender_id", "userType", "userId", "status", "isTyping"}) {
        const QJsonValue v = payload.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            continue;
        parts << QLatin1String(key) + QLatin1Char('=') + ChatRows::textOf(v);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Looks the controller up only when the registry says it has been made; otherwise the result is
// null and the caller has to check it.
ChatController* ChatController::registered()
{
    auto& registry = Registry::instance();
    return registry.isMade<ChatController>() ? registry.tryFind<ChatController>() : nullptr;
}

// Like the other dispatchers below, drops the event when no controller has been made yet. Nothing
// is stored for later delivery.
void ChatController::dispatchRealtimeChatMessage(const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onChatMessage(payload);
}

void ChatController::dispatchRealtimeTypingStatus(const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onTypingStatus(payload);
}

void ChatController::dispatchRealtimeUserPresence(const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onUserPresence(payload);
}

void ChatController::dispatchRealtimeReadReceipt(const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onReadReceipt(payload);
}

void ChatController::dispatchRealtimeGroupAdded(const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onGroupAdded(payload);
}

void ChatController::dispatchRealtimeGroupMembershipChanged(const QString& eventName, const QJsonObject& payload)
{
    if (ChatController* c = registered())
        c->onGroupMembershipChanged(eventName, payload);
}

// Routes an event by its name to the matching dispatcher; a name that matches no branch is
// ignored. Membership events are matched by the prefix "group_mem", so the full name is passed on
// for onGroupMembershipChanged() to tell a revocation from other changes.
void ChatController::dispatchRealtimeEvent(const QString& event, const QJsonObject& payload)
{
    if (event == QLatin1String("new_chat_message"))
        dispatchRealtimeChatMessage(payload);
    else if (event == QLatin1String("typing_status"))
        dispatchRealtimeTypingStatus(payload);
    else if (event == QLatin1String("user_presence"))
        dispatchRealtimeUserPresence(payload);
    else if (event == QLatin1String("chat_read_receipt"))
        dispatchRealtimeReadReceipt(payload);
    else if (event == QLatin1String("group_added"))
        dispatchRealtimeGroupAdded(payload);
    else if (event.startsWith(QLatin1String("group_mem")))
        dispatchRealtimeGroupMembershipChanged(event, payload);
}

// Logs one line with the stage, the event, the current route and the open conversation at the
// moment of the call. Handlers that change the active fields therefore log different values before
// and after the change.
void ChatController::trace(const QString& stage, const QString& event, const QJsonObject& payload,
                           const QString& detail) const
{
    QString line = QStringLiteral("[ChatRealtime][") + stage + QStringLiteral("] event=") + event
                   + QStringLiteral(" route=") + chatRouteNow() + QStringLiteral(" activeChatType=") + _activeChatType
                   + QStringLiteral(" activeGroupId=") + chatTraceId(_activeGroupId) + QStringLiteral(" activePartner=")
                   + _activePartnerType + QLatin1Char('_') + chatTraceId(_activePartnerId);
    if (!detail.isEmpty())
        line += QStringLiteral(" detail=") + detail;
    line += QStringLiteral(" payload=") + chatPayloadSummary(payload);
    logLine(line);
}

// Expects a normalised row with snake_case keys, as onChatMessage() passes it. A direct message is
// matched by its sender alone: with tenant 7 open, only rows sent by tenant 7 belong, and the
// recipient is not looked at.
bool ChatController::belongsToOpenConversation(const QJsonObject& message) const
{
    const QString chatType = message.value(QStringLiteral("chat_type")).toString();
    // A conversation left by the back arrow keeps its partner but no type: nothing belongs to it.
    if (chatType.isEmpty() || chatType != _activeChatType)
        return false;
    // The check for a set _activeGroupId comes first because two empty optionals compare equal:
    // without it, a row lacking a group id would match when no group is active. The partner id
    // below is guarded in the same way.
    if (chatType == QLatin1String("group"))
        return _activeGroupId && ChatRows::intOf(message.value(QStringLiteral("group_id"))) == _activeGroupId;
    if (chatType == QLatin1String("direct"))
        return _activePartnerId && !_activePartnerType.isEmpty()
            && message.value(QStringLiteral("sender_type")).toString() == _activePartnerType
            && ChatRows::intOf(message.value(QStringLiteral("sender_id"))) == _activePartnerId;
    return false;
}

// An open conversation counts as active whatever the route says; the route prefixes matter only
// when no conversation type is set.
bool ChatController::isCommunicationsViewActive() const
{
    if (!_activeChatType.isEmpty())
        return true;
    const QString route = chatRouteNow();
    for (const char* hub : {"/agent/communications", "/tenant/communications", "/landlord/communications"})
        if (route.startsWith(QLatin1String(hub)))
            return true;
    return false;
}

// Returns false when there is no connected socket, and otherwise what emitEvent() reports. A
// caller that needs the event delivered must act on that result, since it is not tried again here.
bool ChatController::emitOnSocket(const QString& event, const QJsonObject& payload)
{
    auto& registry = Registry::instance();
    // Nothing is queued while the connection is down, and asking never opens one.
    if (!registry.isMade<SocketService>())
        return false;
    SocketService* socket = registry.tryFind<SocketService>();
    if (!socket || !socket->isConnected() || !socket->socket())
        return false;
    return socket->emitEvent(event, payload);
}

// Tells the other side that the user types or has stopped. Repeated "typing" calls are thinned out
// by typingWindow, while the single-shot timer sends the stop by itself once typingStop passes
// without another call. Without an active conversation type it does nothing, since the payload
// could not name a recipient.
void ChatController::emitTypingStatus(bool isTyping)
{
    if (_activeChatType.isEmpty())
        return;
    const ChatTimings& timings = ChatTimings::current();
    // The timer is made on first use and owned by the controller, so its callback cannot outlive
    // `this`.
    if (!_typingTimer) {
        _typingTimer = new QTimer(this);
        _typingTimer->setSingleShot(true);
        connect(_typingTimer, &QTimer::timeout, this, [this] { emitTypingStatus(false); });
    }
    if (isTyping) {
        const auto now = std::chrono::steady_clock::now();
        // Inside the window only the stop timer is pushed back. With a window of 2 s, for example,
        // calls at 0, 0.5 and 1.5 s send one event, yet the stop is counted from the call at 1.5
        // s. The steady clock keeps this right when the system time is changed.
        if (_lastTypingEmit && now - *_lastTypingEmit < timings.typingWindow) {
            _typingTimer->start(timings.typingStop);
            return;
        }
        _lastTypingEmit = now;
    } else {
        // Cancels a pending stop, so an explicit stop is not followed by a second one from the
        // timer.
        _typingTimer->stop();
    }
    // The payload carries the group and the partner fields together; an id that is not set is sent
    // as null, so the keys are present in every event.
    const QJsonObject payload{
        {QStringLiteral("chatType"), _activeChatType},
        {QStringLiteral("groupId"), _activeGroupId ? QJsonValue(*_activeGroupId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("recipientType"), _activePartnerType},
        {QStringLiteral("recipientId"), _activePartnerId ? QJsonValue(*_activePartnerId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("isTyping"), isTyping}};
    emitOnSocket(QStringLiteral("typing"), payload);
    if (isTyping)
        _typingTimer->start(timings.typingStop);
}

// Has to run while the active fields still name the conversation being left: emitTypingStatus()
// reads them for the payload and sends nothing once the type is empty.
void ChatController::stopOwnTyping()
{
    // The conversation left hears that the user stopped; the next one starts afresh.
    if (_typingTimer && _typingTimer->isActive())
        emitTypingStatus(false);
    // Cleared even when no stop was sent, or the window of the old conversation would swallow the
    // first typing event in the next one.
    _lastTypingEmit.reset();
}

// --- incoming events -------------------------------------------------------------

void ChatController::onChatMessage(const QJsonObject& payload)
{
    const QString event = QStringLiteral("new_chat_message");
    trace(QStringLiteral("received"), event, payload);
    // From here on `row` is used for decisions and for the history, while the raw payload is kept
    // for the traces.
    const QJsonObject row = ChatRows::_normaliseRealtimeChatPayload(payload);
    const QString chatType = row.value(QStringLiteral("chat_type")).toString();
    if (belongsToOpenConversation(row)) {
        const std::optional<qint64> id = ChatRows::intOf(row.value(QStringLiteral("id")));
        // The same message may already be in the history, so it is looked up by id before it is
        // inserted. A row without a readable id can't be recognised and is treated as new.
        const bool known = id && _history->indexWhere([&id](const QJsonObject& r) {
            return ChatRows::intOf(r.value(QStringLiteral("id"))) == id;
        }) >= 0;
        if (known) {
            trace(QStringLiteral("ui-skip"), event, payload, QStringLiteral("message already in currentChatHistory"));
        } else {
            // The row goes in before the read marking is started, and the marking runs on its own
            // without this handler waiting for it.
            _history->insertFront(row);
            fireAndForget(_markActiveChatAsRead(), kRealtimeTag);
            trace(QStringLiteral("ui-update"), event, payload,
                  QStringLiteral("inserted into currentChatHistory and marked active chat as read"));
        }
    } else {
        trace(QStringLiteral("ui-skip"), event, payload,
              QStringLiteral("message belongs to another chat; sidebar/group list will refresh only"));
    }
    // The list is refreshed whether or not the message was shown, also for a duplicate. Any type
    // other than "group" refreshes the direct chat list.
    if (chatType == QLatin1String("group")) {
        fireAndForget(fetchGroupListSilent(), kRealtimeTag);
        trace(QStringLiteral("refresh"), event, payload, QStringLiteral("triggered fetchGroupListSilent"));
    } else {
        fireAndForget(fetchChatListSilent(), kRealtimeTag);
        trace(QStringLiteral("refresh"), event, payload, QStringLiteral("triggered fetchChatListSilent"));
    }
}

// Keeps the list of typists per conversation and the text made from it. A group is keyed
// "group_5"; a direct conversation is keyed by the typist, as in "tenant_7", which is also the
// partner. Each typist has a timer of their own, so a lost stop event clears itself after
// typistExpiry.
void ChatController::onTypingStatus(const QJsonObject& payload)
{
    const QString event = QStringLiteral("typing_status");
    trace(QStringLiteral("received"), event, payload);
    const QString typist = ChatRows::textOf(payload.value(QStringLiteral("userType"))) + QLatin1Char('_')
                           + ChatRows::textOf(payload.value(QStringLiteral("userId")));
    const QJsonValue groupId = payload.value(QStringLiteral("groupId"));
    const bool group = payload.value(QStringLiteral("chatType")).toString() == QLatin1String("group")
                       && !groupId.isUndefined() && !groupId.isNull();
    const QString conversation = group ? QStringLiteral("group_") + ChatRows::textOf(groupId) : typist;
    // Only the boolean true counts as typing; a missing flag, a string or a number removes the
    // typist. This comes before the map access below, which would create an empty entry.
    if (payload.value(QStringLiteral("isTyping")) != QJsonValue(true)) {
        removeTypist(conversation, typist);
        return;
    }
    const QJsonValue given = payload.value(QStringLiteral("userName"));
    // The name as sent, even an empty one; "Someone" only when none came.
    const QString name = given.isString() ? given.toString() : QStringLiteral("Someone");
    QList<Typist>& typists = _typingUsers[conversation];
    auto it = std::find_if(typists.begin(), typists.end(), [&typist](const Typist& t) { return t.key == typist; });
    if (it == typists.end()) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // The keys are captured by value because the timer fires long after this call and its
        // local strings are gone.
        connect(timer, &QTimer::timeout, this, [this, conversation, typist] { removeTypist(conversation, typist); });
        typists.append({typist, name, timer});
        // The iterator is taken anew, since append() may have moved the list's storage.
        it = typists.end() - 1;
    } else {
        it->name = name;
    }
    // Starting a running timer restarts it, so each repeated event extends the typist's time
    // instead of adding a second timer.
    if (it->timer)
        it->timer->start(ChatTimings::current().typistExpiry);
    rebuildTypingText(conversation);
    trace(QStringLiteral("ui-update"), event, payload, QStringLiteral("updated typingStatus[") + conversation + ']');
}

// Serves both the stop event and the expiry timer, and does nothing for a conversation without
// typists. An unknown typist leaves the list as it is, and the text then comes out unchanged.
void ChatController::removeTypist(const QString& conversation, const QString& typist)
{
    auto found = _typingUsers.find(conversation);
    if (found == _typingUsers.end())
        return;
    QList<Typist>& typists = found.value();
    for (qsizetype i = 0; i < typists.size(); ++i)
        if (typists[i].key == typist) {
            if (QTimer* timer = typists[i].timer) {
                timer->stop();
                // This may run inside the timer's own timeout, whose callback also holds the
                // strings passed in as `conversation` and `typist`. Deleting the timer at once
                // would free them while they are still read below.
                timer->deleteLater();
            }
            typists.removeAt(i);
            break;
        }
    // `typists` refers into the map, so it must not be used after this erase. Dropping the empty
    // entry keeps the map to conversations where someone types.
    if (typists.isEmpty())
        _typingUsers.erase(found);
    rebuildTypingText(conversation);
}

// Derives the text from the typists and signals only when it differs from the stored one. In
// "group_5", Ann alone gives "Ann is typing...", Ann and Bob give "Ann and Bob are typing...", and
// three or more give the general text. A direct conversation leaves out the name.
void ChatController::rebuildTypingText(const QString& conversation)
{
    const QList<Typist> typists = _typingUsers.value(conversation);
    QString text;
    if (typists.size() == 1)
        text = conversation.startsWith(QLatin1String("group_")) ? typists[0].name + QStringLiteral(" is typing...")
                                                                 : QStringLiteral("typing...");
    else if (typists.size() == 2)
        text = typists[0].name + QStringLiteral(" and ") + typists[1].name + QStringLiteral(" are typing...");
    else if (typists.size() > 2)
        text = QStringLiteral("Several people are typing...");
    const QJsonValue before = _typingStatus.value(conversation);
    // No text means the key is removed, not stored empty, so a key in _typingStatus means that
    // someone types there.
    if (text.isEmpty()) {
        if (before.isUndefined())
            return;
        _typingStatus.remove(conversation);
    } else {
        if (before == QJsonValue(text))
            return;
        _typingStatus.insert(conversation, text);
    }
    Q_EMIT typingStatusChanged();
}

// Stores the presence under a key such as "tenant_7", brings the matching direct row of the chat
// list up to date and, for a person who is online, may show a notice. Type and id are compared as
// text, so it does not matter whether an id came as a number or a string.
void ChatController::onUserPresence(const QJsonObject& payload)
{
    const QString event = QStringLiteral("user_presence");
    trace(QStringLiteral("received"), event, payload);
    const QString userType = ChatRows::textOf(payload.value(QStringLiteral("userType")));
    const QString userId = ChatRows::textOf(payload.value(QStringLiteral("userId")));
    const QString key = userType + QLatin1Char('_') + userId;
    const QJsonValue status = payload.value(QStringLiteral("status"));
    QJsonValue lastSeen = payload.value(QStringLiteral("lastSeen"));
    if (lastSeen.isUndefined())
        lastSeen = QJsonValue(QJsonValue::Null);
    setUserPresence(key, {{QStringLiteral("status"), status.isUndefined() ? QJsonValue(QJsonValue::Null) : status},
                          {QStringLiteral("lastSeen"), lastSeen}});
    // Any status other than the string "online", a missing one included, counts as offline.
    const bool online = status.toString() == QLatin1String("online");
    auto partnerRow = [&](const QJsonObject& row) {
        return row.value(QStringLiteral("chat_type")).toString() == QLatin1String("direct")
            && ChatRows::textOf(row.value(QStringLiteral("partner_type"))) == userType
            && ChatRows::textOf(row.value(QStringLiteral("partner_id"))) == userId;
    };
    _chatList->updateRows([&](QJsonObject& row) {
        if (!partnerRow(row))
            return false;
        row.insert(QStringLiteral("is_online"), online);
        // An event without a last-seen time leaves the time the row already has, so presenceText()
        // can still fall back on it.
        if (!lastSeen.isNull())
            row.insert(QStringLiteral("last_seen"), lastSeen);
        return true;
    });
    trace(QStringLiteral("ui-update"), event, payload, QStringLiteral("updated userPresence[") + key + ']');
    if (!online)
        return;
    if (!isCommunicationsViewActive()) {
        trace(QStringLiteral("ui-skip"), event, payload,
              QStringLiteral("online toast suppressed because communications route is not active"));
        return;
    }
    QString name;
    // The row's resolved name comes first; the open conversation's name serves a partner who has
    // no row in the list. Without either there is no notice, because it would name nobody.
    if (const qsizetype at = _chatList->indexWhere(partnerRow); at >= 0)
        name = ChatRows::_resolveChatName(_chatList->at(at));
    if (name.isEmpty() && _activeChatType == QLatin1String("direct") && _activePartnerType == userType
        && chatTraceId(_activePartnerId) == userId)
        name = _activeChatName;
    if (name.isEmpty())
        return;
    trace(QStringLiteral("toast"), event, payload, QStringLiteral("showing online snackbar for ") + name);
    if (UiBridge* ui = UiBridge::current())
        ui->showSnackBar(name + QStringLiteral(" is now online"), UiBridge::SnackKind::Success,
                         ChatTimings::current().presenceNotice, true);
}

// Adds the reader to the `read_by` of the loaded messages when the receipt concerns the open
// conversation. The chat lists are refreshed in either case.
void ChatController::onReadReceipt(const QJsonObject& payload)
{
    const QString event = QStringLiteral("chat_read_receipt");
    trace(QStringLiteral("received"), event, payload);
    const QString chatType = payload.value(QStringLiteral("chatType")).toString();
    const QString reader = ChatRows::textOf(payload.value(QStringLiteral("readBy")));
    bool concerns = false;
    if (chatType == QLatin1String("group")) {
        concerns = _activeChatType == chatType && _activeGroupId
                   && ChatRows::intOf(payload.value(QStringLiteral("groupId"))) == _activeGroupId;
    } else if (chatType == QLatin1String("direct") && !reader.isEmpty()) {
        // User types hold "_" themselves (agent_staff_7): the id follows the last one.
        const qsizetype cut = reader.lastIndexOf(QLatin1Char('_'));
        // "agent_staff_7" is cut at index 11 into "agent_staff" and "7". Requiring a cut above 0
        // rejects a reader without "_" and one with nothing before it.
        concerns = cut > 0 && _activeChatType == chatType && _activePartnerId
                   && reader.left(cut) == _activePartnerType
                   && ChatRows::intOf(QJsonValue(reader.mid(cut + 1))) == _activePartnerId;
    }
    const std::optional<qint64> upTo = ChatRows::intOf(payload.value(QStringLiteral("messageId")));
    if (concerns && upTo && !reader.isEmpty()) {
        const QJsonValue readAt = payload.value(QStringLiteral("readAt"));
        _history->updateRows([&](QJsonObject& row) {
            const auto id = ChatRows::intOf(row.value(QStringLiteral("id")));
            // A receipt covers every loaded message up to its id: with messageId 40, rows 38 and
            // 40 are marked and 41 is not. Rows without an id are skipped.
            if (!id || *id > *upTo)
                return false;
            QJsonObject readBy = ChatRows::readByOf(row.value(QStringLiteral("read_by")));
            // The first reading time stays.
            if (readBy.contains(reader))
                return false;
            // A receipt without a time is stored as null. The key still exists then, so a later
            // receipt does not replace the entry.
            readBy.insert(reader, readAt.isUndefined() ? QJsonValue(QJsonValue::Null) : readAt);
            row.insert(QStringLiteral("read_by"), readBy);
            return true;
        });
        trace(QStringLiteral("ui-update"), event, payload, QStringLiteral("updated read_by for visible messages"));
    }
    reloadListSilently(chatType);
    trace(QStringLiteral("refresh"), event, payload, QStringLiteral("triggered silent list refresh"));
}

void ChatController::onGroupAdded(const QJsonObject& payload)
{
    const QString event = QStringLiteral("group_added");
    trace(QStringLiteral("received"), event, payload);
    fireAndForget(fetchGroupListSilent(), kRealtimeTag);
    trace(QStringLiteral("refresh"), event, payload, QStringLiteral("triggered fetchGroupListSilent"));
}

void ChatController::onGroupMembershipChanged(const QString& eventName, const QJsonObject& payload)
{
    trace(QStringLiteral("received"), eventName, payload);
    const std::optional<qint64> groupId = ChatRows::intOf(payload.value(QStringLiteral("groupId")));
    // The `groupId` check keeps a payload without an id from equalling an unset _activeGroupId.
    const bool openGroup = groupId && _activeChatType == QLatin1String("group") && _activeGroupId == groupId;
    if (eventName == QLatin1String("group_membership_revoked") && openGroup) {
        // Called before the fields are emptied, while they still name the group being left.
        conversationChanged();
        // With the type empty, belongsToOpenConversation() accepts no more messages, so the
        // history cleared below is not filled again by a live one.
        setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
        setActiveGroupId(std::nullopt);
        setText(_activeChatName, QString(), &ChatController::activeChatNameChanged);
        _history->clear();
        setText(_groupMembersText, QString(), &ChatController::groupMembersTextChanged);
        _members->clear();
        trace(QStringLiteral("ui-update"), eventName, payload,
              QStringLiteral("revoked from active group; cleared active group UI state"));
    } else if (groupId && _activeGroupId == groupId) {
        fireAndForget(fetchGroupMembersText(*groupId), kRealtimeTag);
        trace(QStringLiteral("refresh"), eventName, payload,
              QStringLiteral("active group membership changed; triggered fetchGroupMembersText"));
    }
    // Runs for each membership event, also when another group or no group is open, since the list
    // itself may have changed.
    fireAndForget(fetchGroupListSilent(), kRealtimeTag);
}
