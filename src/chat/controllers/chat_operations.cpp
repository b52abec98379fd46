// The group, contact and message operations of ChatController: each is one
// ChangeOperation (the request, its dialogs, the state brought in line on
// success); the screens ask the user first.

#include "chat/api/chat_api_service.h"
#include "chat/controllers/chat_controller.h"
#include "chat/controllers/chat_controller_hold.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"

#include <QDateTime>
#include <memory>

namespace {

// Passed to the ChangeOperation objects and to fireAndForget alike, so both carry the same tag.
const QString kOpsTag = QStringLiteral("ChatController");

using OpsCall = std::function<QCoro::Task<ChatApiService::Response>()>;

// The request of an operation: the envelope's success and message; a raise
// is logged first when the operation names a log line.
ChangeOperation::Request opsRequest(OpsCall call, QString logPrefix = {})
{
    // The captures live in the closure and not in the coroutine frame, so the Request object must
    // stay alive until the task it returned has finished.
    return [call = std::move(call), logPrefix]() -> QCoro::Task<ChangeReply> {
        std::exception_ptr failure;
        ChangeReply reply;
        try {
            const ChatApiService::Response answer = co_await call();
            reply = ChangeReply::of(answer);
        } catch (...) {
            // Kept here and rethrown after the handler, so a raise reaches the operation as an
            // exception, while an answer the server refused goes back as an ordinary ChangeReply.
            failure = std::current_exception();
        }
        if (failure) {
            if (!logPrefix.isEmpty())
                logLine(logPrefix + describeFailure(failure));
            std::rethrow_exception(failure);
        }
        co_return reply;
    };
}

// The key names one change on one target: what "removeMember" with parts 7, user, 12 gives
// "removeMember:7/user/12". Operations that build the same text share one entry in
// _changesRunning.
QString opsKey(const QString& what, const QStringList& parts) { return what + QLatin1Char(':') + parts.join(QLatin1Char('/')); }

// Local time with milliseconds and no zone or offset in the text, so whoever reads it back must
// take it as local time.
QString opsLocalNowIso() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

} // namespace

// Type and id must both match. Once the id is cleared with std::nullopt it equals no number, not
// even 0, so a closed conversation does not pass for an open one.
bool ChatController::isOpenPartner(const QString& partnerType, qint64 partnerId) const
{
    return _activePartnerType == partnerType && _activePartnerId == partnerId;
}

bool ChatController::isOpenGroup(qint64 groupId) const { return _activeGroupId == groupId; }

// The request puts the new id into a shared slot, one follow-up reloads the group list, and the
// last opens the chat from that slot. The parameters are taken by value because the coroutine
// still needs them after the caller's own variables may be gone.
QCoro::Task<void> ChatController::createGroup(QString groupName, QJsonArray members)
{
    // Lives in the coroutine frame, so the count is given back on return and on a raise alike. Two
    // overlapping creations take _sending through 1, 2, 1, 0, and isSendingChanged is emitted once
    // with true and once with false.
    Hold busy(this, &ChatController::_sending, &ChatController::isSendingChanged);
    // A copy taken before the first suspension. The follow-ups test it, so an answer that arrives
    // after the session has changed leaves the new session's state alone.
    const LatestRequest::Ticket session = _sessionTicket;
    // The request and the follow-up are separate closures, so the id travels through a shared
    // slot. It stays empty when the answer carries no usable id.
    auto created = std::make_shared<std::optional<qint64>>();
    ChatApiService* api = _api;

    ChangeOperation op(this, kOpsTag);
    // Keyed by the name exactly as given: "Team" and "team" are two different creations here.
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("create"), {groupName}));
    // An answer without success or without data created nothing: it raises,
    // so the new-group dialog keeps its input.
    op.request = [api, groupName, members, created]() -> QCoro::Task<ChangeReply> {
        std::exception_ptr failure;
        try {
            const ChatApiService::Response answer = co_await api->createGroup(groupName, members);
            // Thrown inside the try on purpose: a refused answer then takes the same path as a
            // failed call, and is logged and rethrown below.
            if (!ChatApiService::isUsable(answer))
                throw AppException(ChangeOperation::messageOr(answer.message, QStringLiteral("Failed to create group.")));
            // Data that is not an object still counts as a created group; only its id remains
            // unknown.
            if (answer.data->isObject())
                *created = ChatRows::intOf(answer.data->toObject().value(QStringLiteral("groupId")));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            logLine(QStringLiteral("Error creating group: ") + describeFailure(failure));
            std::rethrow_exception(failure);
        }
        // Refused answers have thrown by now, so reaching this line means success. The server's
        // message is not passed on.
        co_return ChangeReply{};
    };
    op.failureFallback = QStringLiteral("Failed to create group.");
    op.raiseAfterFailure = true;
    op.thenAwait([this, session]() -> QCoro::Task<void> {
        if (session.isCurrent())
            co_await fetchGroupList();
    });
    // A group without an integer id cannot be opened: the reloaded list shows it.
    op.then([this, session, created, groupName] {
        // The session is tested again because the awaited reload is another point where it can
        // change. has_value() must come before the double dereference, which would be undefined on
        // an empty slot. Opening the chat is not awaited.
        if (session.isCurrent() && created->has_value())
            fireAndForget(openChat(groupName, QStringLiteral("group"), {.groupId = **created}), kOpsTag);
    });
    co_await op.run();
}

QCoro::Task<void> ChatController::deleteGroup(qint64 groupId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("deleteGroup"), {QString::number(groupId)}));
    op.request = opsRequest([api, groupId] { return api->deleteGroup(QString::number(groupId)); });
    op.refusedText = QStringLiteral("Failed to delete group");
    op.failureFallback = QStringLiteral("Failed to delete group");
    op.successText = QStringLiteral("Group deletion queued successfully.");
    op.successClosesItself = true;
    op.then([this, session, groupId] {
        // The user may have moved on while the request ran. If group 7 is deleted while group 9 is
        // open, the conversation and history of 9 stay as they are and only the list is reloaded.
        if (!session.isCurrent() || !isOpenGroup(groupId))
            return;
        // The group is gone: nothing asked for it lands any more (its name stays).
        conversationChanged();
        setActiveGroupId(std::nullopt);
        setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
        _history->clear();
    });
    // Kept apart from the step above, whose early return also covers a group that is not open: the
    // list must lose the group in that case too.
    op.thenAwait([this, session]() -> QCoro::Task<void> {
        if (session.isCurrent())
            co_await fetchGroupListSilent();
    });
    op.thenSuccess(false);
    co_await op.run();
}

// isSelf is the caller's word and is not compared with userId. It decides whether the conversation
// closes or the member list is fetched again.
QCoro::Task<void> ChatController::removeGroupMember(qint64 groupId, QString userType, qint64 userId, bool isSelf)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    // All three parts are needed, so removing two different members of one group gives two
    // separate keys.
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("removeMember"),
                                                         {QString::number(groupId), userType, QString::number(userId)}));
    const QueryParams params{{QStringLiteral("groupId"), groupId},
                             {QStringLiteral("userType"), userType},
                             {QStringLiteral("userId"), userId}};
    op.request = opsRequest([api, params] { return api->removeGroupMember(params); });
    op.refusedText = QStringLiteral("Failed to remove member");
    op.failureFallback = QStringLiteral("Failed to remove member");
    op.successText = QStringLiteral("Member removed successfully.");
    op.successFromServer = false;
    op.successClosesItself = true;
    op.thenSuccess(false);
    op.then([this, session, groupId, isSelf] {
        if (!session.isCurrent())
            return;
        if (isSelf) {
            // Left the group: the conversation closes (its history and name stay until the next one opens).
            conversationChanged();
            setActiveGroupId(std::nullopt);
            setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
            fireAndForget(fetchChatList(), kOpsTag);
        } else {
            fireAndForget(fetchGroupMembersText(groupId), kOpsTag);
        }
        // Runs for both cases. None of these fetches is awaited, so the operation can finish
        // before the lists have arrived.
        fireAndForget(fetchGroupListSilent(), kOpsTag);
    });
    co_await op.run();
}

// The body names the member but not the wanted role, so sending it twice would switch the role
// twice. The new state is not worked out here: the member list is fetched again after success.
QCoro::Task<void> ChatController::toggleGroupAdmin(qint64 groupId, QString userType, qint64 userId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("toggleAdmin"),
                                                         {QString::number(groupId), userType, QString::number(userId)}));
    const QJsonObject body{{QStringLiteral("groupId"), groupId},
                           {QStringLiteral("userType"), userType},
                           {QStringLiteral("userId"), userId}};
    op.request = opsRequest([api, body] { return api->toggleGroupAdmin(body); });
    op.refusedText = QStringLiteral("Failed to toggle admin");
    op.failureFallback = QStringLiteral("Failed to toggle admin");
    op.successText = QStringLiteral("Admin status updated successfully.");
    op.successFromServer = false;
    op.successClosesItself = true;
    op.thenSuccess(false);
    op.then([this, session, groupId] {
        if (session.isCurrent())
            fireAndForget(fetchGroupMembersText(groupId), kOpsTag);
    });
    co_await op.run();
}

QCoro::Task<void> ChatController::blockDirectUser(QString partnerType, qint64 partnerId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("block"), {partnerType, QString::number(partnerId)}));
    // Only blocking and unblocking pass a log prefix; the other users of opsRequest rethrow a
    // failure without a log line from it.
    op.request = opsRequest([api, partnerType, partnerId] { return api->blockDirectUser(partnerType, partnerId); },
                            QStringLiteral("Error blocking user: "));
    op.refusedText = QStringLiteral("Failed to block user");
    op.failureFallback = QStringLiteral("Failed to block user.");
    op.successText = QStringLiteral("User blocked successfully.");
    op.successFromServer = false;
    op.then([this, session, partnerType, partnerId] {
        // Filled in locally, without another request: blockedByThem is set to false unasked, and
        // blockedAt comes from this machine's clock. Skipped when another partner has been opened
        // meanwhile.
        if (session.isCurrent() && isOpenPartner(partnerType, partnerId))
            setBlockInfo(QJsonObject{{QStringLiteral("isBlocked"), true},
                                     {QStringLiteral("blockedByMe"), true},
                                     {QStringLiteral("blockedByThem"), false},
                                     {QStringLiteral("blockedAt"), opsLocalNowIso()}});
    });
    op.thenSuccess(false);
    co_await op.run();
}

QCoro::Task<void> ChatController::unblockDirectUser(QString partnerType, qint64 partnerId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("unblock"), {partnerType, QString::number(partnerId)}));
    op.request = opsRequest([api, partnerType, partnerId] { return api->unblockDirectUser(partnerType, partnerId); },
                            QStringLiteral("Error unblocking user: "));
    op.refusedText = QStringLiteral("Failed to unblock user");
    op.failureFallback = QStringLiteral("Failed to unblock user.");
    op.successText = QStringLiteral("User unblocked successfully.");
    op.successFromServer = false;
    // The next history load brings the back end's block state (a block of theirs too).
    op.then([this, session, partnerType, partnerId] {
        // Null rather than an object full of false values: whether the other side has a block is
        // not known at this point.
        if (session.isCurrent() && isOpenPartner(partnerType, partnerId))
            setBlockInfo(QJsonValue(QJsonValue::Null));
    });
    op.thenSuccess(false);
    co_await op.run();
}

// No session ticket is taken, because success changes no controller state that would need the
// check.
QCoro::Task<void> ChatController::reportDirectUser(QString partnerType, qint64 partnerId, QString reason)
{
    ChatApiService* api = _api;
    ChangeOperation op(this, kOpsTag);
    // The reason is not part of the key, so two reports on the same partner share it even when
    // their reasons differ.
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("report"), {partnerType, QString::number(partnerId)}));
    op.request =
        opsRequest([api, partnerType, partnerId, reason] { return api->reportDirectUser(partnerType, partnerId, reason); });
    op.refusedText = QStringLiteral("Failed to report user");
    op.failureFallback = QStringLiteral("Failed to report user");
    op.successText = QStringLiteral("User reported successfully.");
    op.successClosesItself = true;
    op.thenSuccess(false);
    co_await op.run();
}

QCoro::Task<void> ChatController::clearDirectChat(QString partnerType, qint64 partnerId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("clear"), {partnerType, QString::number(partnerId)}));
    op.request = opsRequest([api, partnerType, partnerId] { return api->clearDirectChat(partnerType, partnerId); });
    op.refusedText = QStringLiteral("Failed to clear chat");
    op.failureFallback = QStringLiteral("Failed to clear chat");
    op.successText = QStringLiteral("Chat clearing queued successfully.");
    op.successClosesItself = true;
    op.then([this, session, partnerType, partnerId] {
        if (!session.isCurrent() || !isOpenPartner(partnerType, partnerId))
            return;
        // The conversation is emptied and closed (its name stays).
        conversationChanged();
        // Type and id are cleared together, as isOpenPartner compares both.
        setText(_activePartnerType, QString(), &ChatController::activePartnerTypeChanged);
        setActivePartnerId(std::nullopt);
        setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
        _history->clear();
    });
    // Reloads the chat list even when the cleared conversation is not the open one.
    op.thenAwait([this, session]() -> QCoro::Task<void> {
        if (session.isCurrent())
            co_await fetchChatList();
    });
    op.thenSuccess(false);
    co_await op.run();
}

QCoro::Task<void> ChatController::editMessage(qint64 messageId, QString newText)
{
    // The trimmed text is used for the check, the request and the local row, so screen and server
    // agree: "  hi " becomes "hi" in all three. Blank input returns before any request or dialog.
    const QString text = newText.trimmed();
    if (text.isEmpty())
        co_return;
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    // The same "message" prefix as in deleteMessage, so an edit and a delete of message 42 share
    // the key "message:42".
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("message"), {QString::number(messageId)}));
    const QJsonObject body{{QStringLiteral("newText"), text}};
    op.request = opsRequest([api, messageId, body] { return api->editMessage(QString::number(messageId), body); });
    op.refusedText = QStringLiteral("Failed to edit message");
    op.failureFallback = QStringLiteral("Failed to edit message.");
    op.successText = QStringLiteral("Message updated successfully.");
    op.successFromServer = false;
    op.successClosesItself = true;
    op.raiseAfterFailure = true;
    op.then([this, session, messageId, text] {
        if (!session.isCurrent())
            return;
        // The row may be missing, for example when another conversation has been opened meanwhile.
        // Then only the list reload below takes place.
        const qsizetype at = _history->indexWhere(
            [messageId](const QJsonObject& row) { return ChatRows::intOf(row.value(QStringLiteral("id"))) == messageId; });
        if (at >= 0) {
            // The change is made on a copy, which reaches the history only through replace().
            QJsonObject row = _history->at(at);
            row.insert(QStringLiteral("message"), text);
            // The text is stored under both names, so a reader of either sees the edit. insert()
            // adds the name if the row lacked it.
            row.insert(QStringLiteral("message_text"), text);
            _history->replace(at, row);
        }
        reloadListSilently(_activeChatType);
    });
    op.thenSuccess(false);
    co_await op.run();
}

QCoro::Task<void> ChatController::deleteMessage(qint64 messageId)
{
    ChatApiService* api = _api;
    const LatestRequest::Ticket session = _sessionTicket;
    ChangeOperation op(this, kOpsTag);
    op.guard = ChangeGuard::key(&_changesRunning, opsKey(QStringLiteral("message"), {QString::number(messageId)}));
    op.request = opsRequest([api, messageId] { return api->deleteMessage(QString::number(messageId)); });
    op.refusedText = QStringLiteral("Failed to delete message");
    op.failureFallback = QStringLiteral("Failed to delete message.");
    op.successText = QStringLiteral("Message deleted successfully.");
    op.successFromServer = false;
    op.successClosesItself = true;
    op.raiseAfterFailure = true;
    op.then([this, session, messageId] {
        if (!session.isCurrent())
            return;
        // Walks backwards because removeAt shifts the later rows down: going forward, with matches
        // at 1 and 2, removing 1 would move the second match to 1 and the loop would step past it.
        // Duplicates all go, and an empty history starts at -1 and ends at once.
        for (qsizetype i = _history->size() - 1; i >= 0; --i)
            if (ChatRows::intOf(_history->at(i).value(QStringLiteral("id"))) == messageId)
                _history->removeAt(i);
        reloadListSilently(_activeChatType);
    });
    op.thenSuccess(false);
    co_await op.run();
}

// A plain read without ChangeOperation, so it shows no dialog and takes no guard. A failure, a
// refused answer and a message without receipts all give an empty list, which the caller cannot
// tell apart.
QCoro::Task<QList<QJsonObject>> ChatController::getMessageReadReceipts(qint64 messageId)
{
    QList<QJsonObject> rows;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response answer = co_await api->getMessageReadReceipts(QString::number(messageId));
        // Entries that are not objects are skipped rather than failing the whole list.
        if (answer.success == true && answer.data && answer.data->isArray())
            for (const QJsonValue& v : answer.data->toArray())
                if (v.isObject())
                    rows.append(v.toObject());
    } catch (...) {
        logLine(QStringLiteral("Error fetching message read receipts: ") + describeFailure(std::current_exception()));
        // Drops rows gathered before a raise, so the caller gets the full result or none of it.
        rows.clear();
    }
    co_return rows;
}
