/*
 * Runs the chat of the signed-in user: keeps chats, groups, messages, members and media in row
 * models, fills them page by page through ChatApiService, and sends texts and attachments. The
 * work is done by coroutines that note their tickets and the ids they need before an await, and
 * afterwards check that the controller still lives and the tickets are current before they touch
 * its state. openChat sets the conversation and loads its history, which in turn marks messages as
 * read; a text send puts in a provisional row, finds it again by client id and then reloads the
 * list silently. clear() ends a session by making the old tickets stale first and emptying the
 * state second.
 */
#include "chat/controllers/chat_controller.h"
#include "chat/controllers/chat_controller_hold.h"

#include "chat/api/chat_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_helper.h"
#include "foundation/log.h"
#include "foundation/session_ports.h"
#include "realtime/services/realtime_event_router.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kChatTag = QStringLiteral("ChatController");

// One picker for the whole process, not one per controller. As a function-local static it is built
// on first use, so start-up order does not matter. While it is empty, pickAndSendAttachment ends
// without sending.
ChatController::AttachmentPicker& chatPickerSlot()
{
    static ChatController::AttachmentPicker picker;
    return picker;
}

// Kept like the picker. With no preview installed the caption stays unset, which
// pickAndSendAttachment treats the same way as a cancelled preview.
ChatController::AttachmentPreview& chatPreviewSlot()
{
    static ChatController::AttachmentPreview preview;
    return preview;
}

// Local time without an offset, such as a time part of 14:03:07.250, so the text alone does not
// tell the zone. It stamps pending rows and presence made on this machine.
QString chatLocalNowIso() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// The quotes in the pattern keep the Z as plain text. The read stamps use this form, so they do
// not mix with the local times above.
QString chatUtcNowIso() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")); }

// For bodies that name the key even without an id: the value is then an explicit null. sendBody
// does it the other way and leaves the key out.
QJsonValue chatIdOrNull(std::optional<qint64> id) { return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null); }

// For log lines only; bodies use chatIdOrNull.
QString chatIdText(std::optional<qint64> id) { return id ? QString::number(*id) : QStringLiteral("null"); }

QString chatFlagText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Shows a failure without holding the operation until the dialog closes.
void showChatFailure(std::exception_ptr failure, const QString& fallback, const QString& title = QStringLiteral("Error"))
{
    fireAndForget(ErrorUtils::showError(failure, fallback, title), kChatTag);
}

// For an answer that arrived but was refused: there is no exception to describe, only a text. As
// above, the dialog is not awaited, so the caller can finish and let go of its busy flag.
void showChatErrorText(const QString& text, const QString& title)
{
    fireAndForget(DialogBridge::showErrorDialog(text, title), kChatTag);
}

// A message's id as an integer, from a number or an integer text ("local_…" gives none).
std::optional<qint64> chatMessageIdOf(const QJsonObject& row) { return ChatRows::intOf(row.value(QStringLiteral("id"))); }

// Sent by someone else and not yet read by the user of `key`.
bool chatUnreadBy(const QJsonObject& row, const ChatRows::Me& user, const QString& key)
{
    // Only the presence of the key counts, not the stamp stored under it.
    return !ChatRows::isMine(row, user) && !ChatRows::readByOf(row.value(QStringLiteral("read_by"))).contains(key);
}

// Ties a paging's page and has-more changes to two signals of the controller. The lambdas keep the
// bare pointer, which is sound because each paging is a member of that same controller and cannot
// outlive it.
LoadMorePages::Signals pagingSignals(ChatController* chat, void (ChatController::*page)(int),
                                     void (ChatController::*more)(bool))
{
    return {[chat, page](int n) { Q_EMIT(chat->*page)(n); }, [chat, more](bool m) { Q_EMIT(chat->*more)(m); }};
}

} // namespace

// The models are children of the controller, so Qt deletes them with it. A coroutine that resumes
// later must therefore check its QPointer before it reaches for a model or a paging.
ChatController::ChatController(QObject* parent)
    : QObject(parent),
      _chatList(new JsonRowsModel(this)),
      _history(new JsonRowsModel(this)),
      _groupList(new JsonRowsModel(this)),
      _members(new JsonRowsModel(this)),
      _media(new JsonRowsModel(this)),
      _chatPaging(pagingSignals(this, &ChatController::chatPageChanged, &ChatController::hasMoreChatsChanged)),
      _groupPaging(pagingSignals(this, &ChatController::groupPageChanged, &ChatController::hasMoreGroupsChanged)),
      _historyPaging(pagingSignals(this, &ChatController::historyPageChanged, &ChatController::hasMoreHistoryChanged)),
      _memberPaging(pagingSignals(this, &ChatController::membersPageChanged, &ChatController::hasMoreMembersChanged)),
      _mediaPaging(pagingSignals(this, &ChatController::mediaPageChanged, &ChatController::hasMoreMediaChanged), false)
{
    auto& registry = Registry::instance();
    // A service already in the registry wins; only when there is none does the controller put in
    // its own, built on the default base URL.
    _api = registry.tryFind<ChatApiService>();
    if (!_api)
        _api = registry.put(new ChatApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    // First tickets, so that an operation started before any openChat() or clear() already has
    // something current to compare with.
    _sessionTicket = _session.begin();
    _conversationTicket = _conversation.begin();
    // The admin answer is worked out from the member rows, the chat type and the group id, so a
    // change in the first two is passed on here. setActiveGroupId emits the signal itself for the
    // third.
    connect(_members, &JsonRowsModel::rowsChanged, this, &ChatController::isCurrentUserGroupAdminChanged);
    connect(this, &ChatController::activeChatTypeChanged, this, &ChatController::isCurrentUserGroupAdminChanged);
    // The router sits beneath chat: it learns of the chat events' handler here.
    RealtimeEventRouter::setChatDispatch(&ChatController::dispatchRealtimeEvent);
}

ChatController::~ChatController() = default;

void ChatController::setAttachmentPicker(AttachmentPicker picker) { chatPickerSlot() = std::move(picker); }
void ChatController::setAttachmentPreview(AttachmentPreview preview) { chatPreviewSlot() = std::move(preview); }

// Asked afresh on each call instead of being cached, so a change of user is seen at once. Without
// a UserTypeProvider the fields keep their defaults, and callers that need an identity test both
// id and type before using them.
ChatRows::Me ChatController::me()
{
    ChatRows::Me me;
    if (auto* user = Registry::instance().tryFind<UserTypeProvider>()) {
        me.id = user->currentUserId();
        me.type = user->currentUserType();
    }
    return me;
}

// --- setters -------------------------------------------------------------------

void ChatController::setFlag(bool& field, bool value, void (ChatController::*signal)(bool))
{
    // An unchanged value emits nothing, so a view that writes back what it was just told does not
    // start a loop.
    if (field == value)
        return;
    // Written before the signal goes out, so a slot that reads the property sees the new value.
    field = value;
    Q_EMIT(this->*signal)(value);
}

void ChatController::setNumber(int& field, int value, void (ChatController::*signal)(int))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

void ChatController::setText(QString& field, const QString& value, void (ChatController::*signal)(const QString&))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

void ChatController::setActiveGroupId(std::optional<qint64> id)
{
    if (_activeGroupId == id)
        return;
    _activeGroupId = id;
    Q_EMIT activeGroupIdChanged();
    // The admin answer depends on which group is open, so it has to be read again even when the
    // member rows have not changed yet.
    Q_EMIT isCurrentUserGroupAdminChanged();
}

void ChatController::setActivePartnerId(std::optional<qint64> id)
{
    if (_activePartnerId == id)
        return;
    _activePartnerId = id;
    Q_EMIT activePartnerIdChanged();
}

void ChatController::setBlockInfo(QJsonValue value)
{
    // JSON values compare by content, so loading the same block information again emits nothing.
    if (_blockInfo == value)
        return;
    _blockInfo = std::move(value);
    Q_EMIT blockInfoChanged();
}

// Replaces whatever was known about this user and emits even for an equal value, unlike the
// setters above. The key is the one ChatRows::userKey makes from type and id.
void ChatController::setUserPresence(const QString& key, const QJsonObject& value)
{
    _userPresence.insert(key, value);
    Q_EMIT userPresenceChanged();
}

// Each half is compared and signalled on its own. The properties signal goes out before the units
// are stored, so a slot on it still reads the previous units.
void ChatController::setContact(QJsonArray properties, QJsonArray units)
{
    if (_contactProperties != properties) {
        _contactProperties = std::move(properties);
        Q_EMIT contactPropertiesChanged();
    }
    if (_contactUnits != units) {
        _contactUnits = std::move(units);
        Q_EMIT contactUnitsChanged();
    }
}

void ChatController::setMediaTotal(int total) { setNumber(_mediaTotal, total, &ChatController::mediaTotalChanged); }

// No open group gives an invalid QVariant, which a reader can tell apart from an id of 0.
QVariant ChatController::activeGroupIdValue() const { return _activeGroupId ? QVariant(*_activeGroupId) : QVariant(); }
QVariant ChatController::activePartnerIdValue() const
{
    return _activePartnerId ? QVariant(*_activePartnerId) : QVariant();
}

void ChatController::setShowDetails(bool value) { setFlag(_showDetails, value, &ChatController::showDetailsChanged); }
void ChatController::setShowAllMembers(bool value)
{
    setFlag(_showAllMembers, value, &ChatController::showAllMembersChanged);
}
void ChatController::setShowAllMedia(bool value) { setFlag(_showAllMedia, value, &ChatController::showAllMediaChanged); }

// Worked out on each call from the member rows loaded so far. A user whose row sits on a later
// page counts as no admin until loadMoreMembers has appended that page. Outside a group, or
// without a known user, the answer is false.
bool ChatController::isCurrentUserGroupAdmin() const
{
    const ChatRows::Me user = me();
    if (_activeChatType != QLatin1String("group") || !_activeGroupId || !user.id || !user.type)
        return false;
    // Type and id must both match, because a user is identified by the pair and not by the number
    // alone.
    const qsizetype at = _members->indexWhere([&user](const QJsonObject& m) {
        return m.value(QStringLiteral("user_type")).toString() == *user.type
            && ChatRows::intOf(m.value(QStringLiteral("user_id"))) == user.id;
    });
    if (at < 0)
        return false;
    const QJsonObject member = _members->at(at);
    // The flag may come as true or as the number 1. The text "1", the number 2 and a missing key
    // all count as not set.
    auto set = [&member](const char* key) {
        const QJsonValue v = member.value(QLatin1String(key));
        return v == QJsonValue(true) || (v.isDouble() && v.toDouble() == 1);
    };
    return set("is_admin") || set("is_creator");
}

// Starts a new conversation, so requests still under way hold an older ticket and drop their
// answers. Callers do this before changing the active fields, so a load started from one of those
// change signals already carries the new ticket.
void ChatController::conversationChanged() { _conversationTicket = _conversation.begin(); }

void ChatController::resetMedia()
{
    // Comes before the clearing: an answer still on its way then finds its ticket stale and cannot
    // fill the emptied rows again.
    _mediaPaging.invalidate();
    _media->clear();
    setMediaTotal(0);
    _mediaPaging.restart(false);
    // Forgets the page size of the conversation left; fetchChatMedia measures requests for further
    // pages against this value.
    _mediaLimit = 15;
    setShowAllMedia(false);
}

// Starts the reload without waiting for it, so the caller's busy flag does not depend on the list.
// Any type but "group" reloads the chats, including the empty type left after the conversation was
// closed during a send.
void ChatController::reloadListSilently(const QString& chatType)
{
    if (chatType == QLatin1String("group"))
        fireAndForget(fetchGroupListSilent(), kChatTag);
    else
        fireAndForget(fetchChatListSilent(), kChatTag);
}

// --- lists -----------------------------------------------------------------------

struct ChatController::ListSide {
    // Pointers to members instead of values: one description serves any controller instance, and
    // loadFirst and loadMoreOf need no copy for each list.
    LoadMorePages ChatController::*paging;
    JsonRowsModel* ChatController::*rows;
    // The busy fields are counts, not flags, because loads can overlap; the list is busy while its
    // count is above 0.
    int ChatController::*loading;
    void (ChatController::*loadingChanged)(bool);
    int ChatController::*loadingMore;
    void (ChatController::*loadingMoreChanged)(bool);
    // Picks the endpoint and also decides the row treatment: group rows are stored as they came,
    // chat rows go through _normaliseChatList first.
    bool groups;
    const char* fetchNoun; // "Error fetching <noun>: "
    const char* moreNoun;  // "Error loading more <noun>: "

    static const ListSide& of(ListKind kind)
    {
        static const ListSide chats{&ChatController::_chatPaging,       &ChatController::_chatList,
                                    &ChatController::_loadingChats,     &ChatController::isLoadingChatsChanged,
                                    &ChatController::_loadingMoreChats, &ChatController::isLoadingMoreChatsChanged,
                                    false,                              "chat list",
                                    "chats"};
        static const ListSide groups{&ChatController::_groupPaging,       &ChatController::_groupList,
                                     &ChatController::_loadingGroups,     &ChatController::isLoadingGroupsChanged,
                                     &ChatController::_loadingMoreGroups, &ChatController::isLoadingMoreGroupsChanged,
                                     true,                                "groups",
                                     "groups"};
        return kind == ListKind::Groups ? groups : chats;
    }
};

QCoro::Task<void> ChatController::fetchChatList() { return loadFirst(ListKind::Chats, false); }
QCoro::Task<void> ChatController::fetchChatListSilent() { return loadFirst(ListKind::Chats, true); }
QCoro::Task<void> ChatController::fetchGroupList() { return loadFirst(ListKind::Groups, false); }
QCoro::Task<void> ChatController::fetchGroupListSilent() { return loadFirst(ListKind::Groups, true); }
QCoro::Task<void> ChatController::loadMoreChats() { return loadMoreOf(ListKind::Chats); }
QCoro::Task<void> ChatController::loadMoreGroups() { return loadMoreOf(ListKind::Groups); }

// Loads page one of either list. A normal run restarts the paging, raises the busy flag and may
// open a dialog on failure. A silent run leaves the shown state alone until a usable answer lands
// and only logs a failure.
QCoro::Task<void> ChatController::loadFirst(ListKind kind, bool silent)
{
    const ListSide& side = ListSide::of(kind);
    QPointer<ChatController> self(this);
    LoadMorePages& paging = this->*side.paging;
    // Optional because a silent run shows no busy state. It belongs to the coroutine, so every
    // exit, early or by exception, releases it.
    std::optional<Hold> busy;
    if (!silent) {
        paging.restart();
        busy.emplace(this, side.loading, side.loadingChanged);
    }
    // Copied before the await. clear() replaces the member, so only the copy can tell whether the
    // user who asked is still the one signed in.
    const LatestRequest::Ticket session = _sessionTicket;
    const LatestRequest::Ticket ticket = paging.beginFirst();
    std::exception_ptr failure;
    try {
        ChatApiService* api = _api;
        QCoro::Task<ChatApiService::Response> call = side.groups ? api->getGroupList(1) : api->getChatList(1);
        const ChatApiService::Response reply = co_await std::move(call);
        // The controller is checked first because `paging` refers to one of its members and is
        // gone with it. The other two drop an answer overtaken by a newer first load or by a
        // sign-out.
        if (!self || !ticket.isCurrent() || !session.isCurrent())
            co_return;
        const ChatApiService::ListPage page = ChatApiService::readList(reply);
        JsonRowsModel* rows = this->*side.rows;
        if (page.usable) {
            // The paging moves on before the rows change, so a slot that reacts to the new rows
            // already reads the matching has-more state.
            paging.firstLanded(page.hasMore);
            rows->setRows(side.groups ? page.rows : ChatRows::_normaliseChatList(page.rows, me()));
        } else if (side.groups && !silent) {
            // An answer the list cannot use empties the groups (not the chats).
            rows->clear();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const QString noun = QLatin1String(side.fetchNoun);
    if (silent) {
        logLine(QStringLiteral("Error silently fetching ") + noun + QStringLiteral(": ") + describeFailure(failure));
        co_return;
    }
    logLine(QStringLiteral("Error fetching ") + noun + QStringLiteral(": ") + describeFailure(failure));
    // The failure is logged in any case, but the dialog is only for a load that still matters.
    // After a sign-out, or once a newer first load has begun, it would report something the user
    // no longer waits for.
    if (ticket.isCurrent() && session.isCurrent())
        showChatFailure(failure, QStringLiteral("Failed to fetch ") + noun + QLatin1Char('.'));
}

QCoro::Task<void> ChatController::loadMoreOf(ListKind kind)
{
    const ListSide& side = ListSide::of(kind);
    LoadMorePages& paging = this->*side.paging;
    // A view may ask several times while it is scrolled to the end. The count turns away repeats,
    // which would otherwise fetch the same page twice and append its rows twice.
    if (this->*side.loadingMore > 0 || !paging.hasMore())
        co_return;
    QPointer<ChatController> self(this);
    Hold busy(this, side.loadingMore, side.loadingMoreChanged);
    // Gives the page number together with a ticket. The page counts as loaded only through
    // nextLanded, so after a failure the same page is asked for again.
    const LoadMorePages::Next next = paging.next();
    try {
        ChatApiService* api = _api;
        QCoro::Task<ChatApiService::Response> call =
            side.groups ? api->getGroupList(next.page) : api->getChatList(next.page);
        const ChatApiService::Response reply = co_await std::move(call);
        // No session ticket is needed here: clear() invalidates the paging, and that makes this
        // ticket stale too.
        if (!self || !next.isCurrent())
            co_return;
        const ChatApiService::ListPage answer = ChatApiService::readList(reply);
        if (answer.usable) {
            // An answer without rows is still reported to the paging, with false as the last
            // argument, but leaves the model untouched.
            paging.nextLanded(next, answer.hasMore, !answer.rows.isEmpty());
            if (!answer.rows.isEmpty())
                (this->*side.rows)->append(side.groups ? answer.rows : ChatRows::_normaliseChatList(answer.rows, me()));
        }
    } catch (...) {
        // Log only: the rows already shown stay usable, so a failed further page does not
        // interrupt the user.
        logLine(QStringLiteral("Error loading more ") + QLatin1String(side.moreNoun) + QStringLiteral(": ")
                + describeFailure(std::current_exception()));
    }
}

// Picking the tab already shown keeps the open conversation. A real change closes it and restarts
// both list pagings, but asks for no rows; loading the list is left to the caller.
void ChatController::switchTab(const QString& tab)
{
    if (_activeTab == tab)
        return;
    setText(_activeTab, tab, &ChatController::activeTabChanged);
    clearActiveChat();
    _chatPaging.restart();
    _groupPaging.restart();
}

// --- the open conversation -------------------------------------------------------

void ChatController::clearActiveChat()
{
    // Runs first, while the active fields still name the conversation being left.
    stopOwnTyping();
    conversationChanged();
    setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
    setActiveGroupId(std::nullopt);
    setText(_activePartnerType, QString(), &ChatController::activePartnerTypeChanged);
    setActivePartnerId(std::nullopt);
    setText(_activeChatName, QString(), &ChatController::activeChatNameChanged);
    // Safe from late refills because the ticket was renewed above: a history answer for the old
    // conversation is dropped when it lands.
    _history->clear();
    setShowDetails(false);
    setShowAllMembers(false);
    // The media belong to the conversation left.
    resetMedia();
}

void ChatController::backToConversationList()
{
    // Only the chat type is emptied after this. The ids, name, rows and conversation ticket stay,
    // so a history answer under way still lands, but without a type _markActiveChatAsRead then
    // posts nothing.
    stopOwnTyping();
    setText(_activeChatType, QString(), &ChatController::activeChatTypeChanged);
}

// Sets every field of the conversation and empties the old rows before the first await, so nothing
// of the previous conversation is shown while the history loads. The arguments are taken by value
// because the coroutine goes on after the caller's own copies may be gone.
QCoro::Task<void> ChatController::openChat(QString name, QString chatType, OpenChatOptions options)
{
    QPointer<ChatController> self(this);
    const bool group = chatType == QLatin1String("group");
    // Set directly and not through switchTab, which would close the conversation and restart the
    // list pagings.
    setText(_activeTab, group ? QStringLiteral("groups") : QStringLiteral("people"), &ChatController::activeTabChanged);
    stopOwnTyping();
    conversationChanged();
    // Taken after conversationChanged, so it is this call's own ticket. Opening another
    // conversation during the history load makes it stale and ends this call at the check further
    // down.
    const LatestRequest::Ticket conversation = _conversationTicket;
    setText(_activeChatType, chatType, &ChatController::activeChatTypeChanged);
    setActiveGroupId(options.groupId);
    setText(_activePartnerType, options.partnerType, &ChatController::activePartnerTypeChanged);
    setActivePartnerId(options.partnerId);
    setText(_groupMembersText, QString(), &ChatController::groupMembersTextChanged);

    QString shownName = name;
    // Without a name from the caller, the loaded chat list is searched, for groups as well. When
    // no row matches, the name stays empty.
    if (shownName.isEmpty()) {
        const qsizetype at = _chatList->indexWhere([&](const QJsonObject& row) {
            // The id must be present before it is compared: two empty optionals are equal, so
            // without this test a missing group id would match the first row that has no group_id.
            if (group)
                return options.groupId && ChatRows::intOf(row.value(QStringLiteral("group_id"))) == options.groupId;
            return row.value(QStringLiteral("partner_type")).toString() == options.partnerType && options.partnerId
                && ChatRows::intOf(row.value(QStringLiteral("partner_id"))) == options.partnerId;
        });
        if (at >= 0)
            shownName = ChatRows::_resolveChatName(_chatList->at(at));
    }
    setText(_activeChatName, shownName, &ChatController::activeChatNameChanged);

    setShowDetails(false);
    setShowAllMembers(false);
    _history->clear();
    _historyPaging.restart();
    // Media and contact details of another conversation never show under this one.
    resetMedia();
    setContact({}, {});

    // A direct chat with only half of its partner known gets neither the presence question nor the
    // contact details, as both need type and id.
    const bool direct = !group && !options.partnerType.isEmpty() && options.partnerId;
    if (direct) {
        const QJsonObject presence{{QStringLiteral("userType"), options.partnerType},
                                   {QStringLiteral("userId"), *options.partnerId}};
        // Only asks; nothing here waits for a reply. The history answer may bring the partner's
        // presence as well.
        emitOnSocket(QStringLiteral("check_presence"), presence);
    }

    // A failed history load is handled inside fetchChatHistory and does not raise, so the members
    // or contact details are still loaded after it.
    co_await fetchChatHistory();
    if (!self || !conversation.isCurrent())
        co_return;
    if (group && options.groupId)
        co_await fetchGroupMembersText(*options.groupId);
    else if (direct)
        co_await fetchContactDetails(options.partnerType, *options.partnerId);
}

// Loads the newest page of the open conversation. The same answer also brings the partner's
// presence and the block information, and the read mark is sent once the rows are in place.
QCoro::Task<void> ChatController::fetchChatHistory()
{
    QPointer<ChatController> self(this);
    Hold busy(this, &ChatController::_loadingHistory, &ChatController::isLoadingHistoryChanged);
    logLine(QStringLiteral("fetchChatHistory: start page=1 limit=20 activeChatType=") + _activeChatType
            + QStringLiteral(" groupId=") + chatIdText(_activeGroupId) + QStringLiteral(" partnerType=") + _activePartnerType
            + QStringLiteral(" partnerId=") + chatIdText(_activePartnerId));
    // Tickets and ids are copied before the await, as the members may name another conversation by
    // the time the answer is back.
    const LatestRequest::Ticket conversation = _conversationTicket;
    const LatestRequest::Ticket ticket = _historyPaging.beginFirst();
    const QString chatType = _activeChatType;
    const std::optional<qint64> groupId = _activeGroupId;
    const std::optional<qint64> partnerId = _activePartnerId;
    const QString partnerType = _activePartnerType;
    std::exception_ptr failure;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->getChatHistory(chatType, groupId, 1, partnerId, partnerType);
        if (!self || !conversation.isCurrent() || !ticket.isCurrent())
            co_return;
        const ChatApiService::ListPage page = ChatApiService::readList(reply);
        if (page.usable) {
            if (reply.meta && reply.meta->contains(QStringLiteral("partner_is_online")) && !partnerType.isEmpty()
                && partnerId) {
                // Only a real true means online. Null or the number 1 counts as offline, while a
                // missing key skips this block and leaves the known presence as it is.
                const bool online = reply.meta->value(QStringLiteral("partner_is_online")) == QJsonValue(true);
                setUserPresence(ChatRows::userKey(partnerType, *partnerId),
                                {{QStringLiteral("status"), online ? QStringLiteral("online") : QStringLiteral("offline")},
                                 {QStringLiteral("timestamp"), chatLocalNowIso()}});
            }
            // A usable page implies that `data` was sent, so it can be read here. When it is a
            // bare array there is no place for block information and the value stays undefined.
            const QJsonValue block = reply.data->isObject()
                                         ? reply.data->toObject().value(QStringLiteral("blockInfo"))
                                         : QJsonValue(QJsonValue::Undefined);
            // Anything but an object is stored as null, so the block state of the previous
            // conversation does not linger on this one.
            setBlockInfo(block.isObject() ? block : QJsonValue(QJsonValue::Null));
            logLine(QStringLiteral("fetchChatHistory: loaded rows=") + QString::number(page.rows.size())
                    + QStringLiteral(" hasMore=") + chatFlagText(page.hasMore) + QStringLiteral(" blocked=")
                    + chatFlagText(block.toObject().value(QStringLiteral("isBlocked")) == QJsonValue(true)));
            _historyPaging.firstLanded(page.hasMore);
            // Has to come before the read mark below, which looks through these rows for unread
            // messages as soon as it starts. The mark is not awaited, so the loading flag does not
            // wait for it.
            _history->setRows(ChatRows::_normaliseHistory(page.rows));
            fireAndForget(_markActiveChatAsRead(), kChatTag);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    logLine(QStringLiteral("Error fetching chat history: ") + describeFailure(failure));
    // No dialog about a conversation the user has already left or has loaded again since.
    if (conversation.isCurrent() && ticket.isCurrent())
        showChatFailure(failure, QStringLiteral("Failed to fetch chat history."));
}

QCoro::Task<void> ChatController::loadMoreHistory()
{
    logLine(QStringLiteral("loadMoreHistory: entry currentPage=") + QString::number(_historyPaging.page())
            + QStringLiteral(" isLoadingMore=") + chatFlagText(isLoadingMoreHistory()) + QStringLiteral(" hasMore=")
            + chatFlagText(_historyPaging.hasMore()));
    // Checked before the busy flag is raised, so a refused call emits no change signals.
    if (isLoadingMoreHistory() || !_historyPaging.hasMore()) {
        logLine(QStringLiteral("loadMoreHistory: aborting due to flags"));
        co_return;
    }
    QPointer<ChatController> self(this);
    Hold busy(this, &ChatController::_loadingMoreHistory, &ChatController::isLoadingMoreHistoryChanged);
    const LatestRequest::Ticket conversation = _conversationTicket;
    const LoadMorePages::Next next = _historyPaging.next();
    const QString chatType = _activeChatType;
    const std::optional<qint64> groupId = _activeGroupId;
    const std::optional<qint64> partnerId = _activePartnerId;
    const QString partnerType = _activePartnerType;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply =
            co_await api->getChatHistory(chatType, groupId, next.page, partnerId, partnerType);
        // The conversation may have changed, or its first page may have been loaded again; in both
        // cases these rows no longer continue the ones shown.
        if (!self || !conversation.isCurrent() || !next.isCurrent())
            co_return;
        const ChatApiService::ListPage answer = ChatApiService::readList(reply);
        if (answer.usable) {
            // The history runs newest first, so the rows of this older page belong at the end of
            // the model.
            _historyPaging.nextLanded(next, answer.hasMore, !answer.rows.isEmpty());
            if (!answer.rows.isEmpty())
                _history->append(ChatRows::_normaliseHistory(answer.rows));
            logLine(QStringLiteral("loadMoreHistory: loaded page=") + QString::number(next.page) + QStringLiteral(" rows=")
                    + QString::number(answer.rows.size()) + QStringLiteral(" hasMore=") + chatFlagText(answer.hasMore));
        }
    } catch (...) {
        logLine(QStringLiteral("Error loading more history: ") + describeFailure(std::current_exception()));
    }
}

// Posts the highest unread message id of the open conversation and, once that went through, stamps
// the local rows up to it. It does nothing without an open conversation or a known user, or when
// no message is unread.
QCoro::Task<void> ChatController::_markActiveChatAsRead()
{
    if (_activeChatType.isEmpty())
        co_return;
    const ChatRows::Me user = me();
    if (!user.id || !user.type)
        co_return;
    const QString myKey = ChatRows::userKey(*user.type, *user.id);
    // The largest id among unread messages of others. With 41 and 44 unread from the partner and
    // 45 sent by the user, the mark is 44. Rows still carrying a local id have no integer and are
    // passed over.
    std::optional<qint64> mark;
    for (const QJsonObject& row : _history->rows())
        if (chatUnreadBy(row, user, myKey))
            if (const auto id = chatMessageIdOf(row); id && (!mark || *id > *mark))
                mark = id;
    if (!mark)
        co_return;
    QPointer<ChatController> self(this);
    const LatestRequest::Ticket conversation = _conversationTicket;
    const QJsonObject body{{QStringLiteral("chatType"), _activeChatType},
                           {QStringLiteral("groupId"), chatIdOrNull(_activeGroupId)},
                           {QStringLiteral("partnerType"), _activePartnerType.isEmpty()
                                                               ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(_activePartnerType)},
                           {QStringLiteral("partnerId"), chatIdOrNull(_activePartnerId)},
                           {QStringLiteral("messageId"), *mark}};
    try {
        ChatApiService* api = _api;
        co_await api->markAsRead(body);
    } catch (...) {
        // Leaving here keeps the rows unstamped, so the next call finds them unread and posts the
        // mark again.
        logLine(QStringLiteral("Error marking as read: ") + describeFailure(std::current_exception()));
        co_return;
    }
    // Stamps only on the conversation the mark was posted for.
    if (!self || !conversation.isCurrent())
        co_return;
    const QString stamp = chatUtcNowIso();
    const qint64 upTo = *mark;
    // The rows may have changed during the await, so each is judged again. With a mark of 44, a
    // message 46 that arrived meanwhile stays unread, because the mark sent did not cover it. True
    // is returned only for a row that was changed.
    _history->updateRows([&](QJsonObject& row) {
        const auto id = chatMessageIdOf(row);
        if (!id || *id > upTo || !chatUnreadBy(row, user, myKey))
            return false;
        // readByOf gives an object of its own, so the stamp reaches the row only when the object
        // is inserted again below.
        QJsonObject readBy = ChatRows::readByOf(row.value(QStringLiteral("read_by")));
        readBy.insert(myKey, stamp);
        row.insert(QStringLiteral("read_by"), readBy);
        return true;
    });
}

// Loads the first page of members and builds from it the member count, the rows and the line of
// names. The later pages come through loadMoreMembers.
QCoro::Task<void> ChatController::fetchGroupMembersText(qint64 groupId)
{
    QPointer<ChatController> self(this);
    _memberPaging.restart();
    const LatestRequest::Ticket conversation = _conversationTicket;
    const LatestRequest::Ticket ticket = _memberPaging.beginFirst();
    std::exception_ptr failure;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->getGroupMembers(QString::number(groupId), 1);
        if (!self || !conversation.isCurrent() || !ticket.isCurrent())
            co_return;
        const ChatApiService::ListPage page = ChatApiService::readList(reply);
        if (page.usable) {
            const QJsonValue total =
                reply.data->isObject() ? reply.data->toObject().value(QStringLiteral("total")) : QJsonValue();
            // Prefers the `total` inside `data`. Without an integer there, the rows of this page
            // are counted: 20 rows and no total give 20.
            setNumber(_totalMembers, int(ChatRows::intOf(total).value_or(page.rows.size())),
                      &ChatController::totalMembersChanged);
            _memberPaging.firstLanded(page.hasMore);
            _members->setRows(page.rows);
            QStringList names;
            // Members without a name are skipped, so the joined text has no empty places. It
            // covers the first page only; loadMoreMembers does not extend it.
            for (const QJsonObject& m : page.rows)
                if (const QString n = ChatRows::textOf(m.value(QStringLiteral("name"))); !n.isEmpty())
                    names << n;
            setText(_groupMembersText, names.join(QStringLiteral(", ")), &ChatController::groupMembersTextChanged);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    logLine(QStringLiteral("Error fetching group members: ") + describeFailure(failure));
    if (conversation.isCurrent() && ticket.isCurrent())
        showChatFailure(failure, QStringLiteral("Failed to fetch group members."));
}

// The group is the caller's choice, while the conversation ticket drops the answer once another
// conversation is open. Appending the rows also announces a possible change of the admin answer,
// since the user's own row may be among them.
QCoro::Task<void> ChatController::loadMoreMembers(qint64 groupId)
{
    if (isLoadingMoreMembers() || !_memberPaging.hasMore())
        co_return;
    QPointer<ChatController> self(this);
    Hold busy(this, &ChatController::_loadingMoreMembers, &ChatController::isLoadingMoreMembersChanged);
    const LatestRequest::Ticket conversation = _conversationTicket;
    const LoadMorePages::Next next = _memberPaging.next();
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->getGroupMembers(QString::number(groupId), next.page);
        if (!self || !conversation.isCurrent() || !next.isCurrent())
            co_return;
        const ChatApiService::ListPage answer = ChatApiService::readList(reply);
        if (answer.usable) {
            _memberPaging.nextLanded(next, answer.hasMore, !answer.rows.isEmpty());
            if (!answer.rows.isEmpty())
                _members->append(answer.rows);
        }
    } catch (...) {
        logLine(QStringLiteral("Error loading more members: ") + describeFailure(std::current_exception()));
    }
}

// Loads the first page of media or the next one, both through the same request and the same
// checks. A first load empties the rows at once, so when it fails the list stays empty.
QCoro::Task<void> ChatController::fetchChatMedia(MediaOptions options)
{
    if (_activeChatType.isEmpty())
        co_return;
    QPointer<ChatController> self(this);
    // Further pages line up only with a first page of their own size.
    bool loadMore = options.loadMore;
    int limit = options.limit;
    // After a first page of 15, a request for more with a limit of 30 would fetch rows 31 to 60
    // and skip 16 to 30, so it becomes a new first page of 30. A smaller limit, such as 10, is
    // raised to 15, and page 2 is then rows 16 to 30.
    if (loadMore && limit > _mediaLimit)
        loadMore = false;
    else if (loadMore)
        limit = _mediaLimit;

    // Declared outside the branches because each holds a different flag, and that flag must stay
    // up until the coroutine ends.
    std::optional<Hold> busy;
    LoadMorePages::Next next;
    if (!loadMore) {
        busy.emplace(this, &ChatController::_loadingMedia, &ChatController::isLoadingMediaChanged);
        _mediaPaging.restart(false);
        // Page 1 with the ticket of a first load, in the same form as a further page, so the code
        // after the branches need not tell them apart.
        next = {1, _mediaPaging.beginFirst()};
        _mediaLimit = limit;
        _media->clear();
        setMediaTotal(0);
    } else {
        // Leaves before any flag is raised or page taken when there is nothing more or a further
        // page is already on its way.
        if (!_mediaPaging.hasMore() || isLoadingMoreMedia())
            co_return;
        busy.emplace(this, &ChatController::_loadingMoreMedia, &ChatController::isLoadingMoreMediaChanged);
        next = _mediaPaging.next();
    }
    const LatestRequest::Ticket conversation = _conversationTicket;
    const QString chatType = _activeChatType;
    const std::optional<qint64> groupId = _activeGroupId;
    const std::optional<qint64> partnerId = _activePartnerId;
    const QString partnerType = _activePartnerType;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply =
            co_await api->getChatMedia(chatType, groupId, limit, next.page, partnerId, partnerType);
        if (!self || !conversation.isCurrent() || !next.isCurrent())
            co_return;
        // Read directly and not through readList: the media rows come as a bare array, and whether
        // more remain follows from the total. A missing `success` does not equal true and changes
        // nothing.
        if (reply.success == true) {
            QList<QJsonObject> rows;
            if (reply.data && reply.data->isArray())
                for (const QJsonValue& v : reply.data->toArray())
                    if (v.isObject())
                        rows.append(v.toObject());
            rows = ChatRows::_normaliseHistory(rows);
            if (loadMore)
                _media->append(rows);
            else
                _media->setRows(rows);
            // Must precede nextLanded, which compares against it: 15 rows of 40 leave more to
            // load, 40 of 40 do not. Without a total it becomes 0, so no further page is offered.
            setMediaTotal(int(reply.total.value_or(0)));
            // A failed or refused further page is asked again next time.
            _mediaPaging.nextLanded(next, _media->size() < _mediaTotal);
        }
    } catch (...) {
        logLine(QStringLiteral("Error fetching chat media: ") + describeFailure(std::current_exception()));
    }
}

// Fills the properties and units shown for a direct partner. A failure is only logged and leaves
// both empty.
QCoro::Task<void> ChatController::fetchContactDetails(QString partnerType, qint64 partnerId)
{
    QPointer<ChatController> self(this);
    Hold busy(this, &ChatController::_loadingContact, &ChatController::isLoadingContactChanged);
    setContact({}, {});
    const LatestRequest::Ticket conversation = _conversationTicket;
    // A ticket of its own, because two loads for the same conversation share the conversation
    // ticket and only this one tells the later from the earlier.
    const LatestRequest::Ticket ticket = _contactLoads.begin();
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->getContactDetails(partnerType, QString::number(partnerId));
        if (!self || !conversation.isCurrent() || !ticket.isCurrent())
            co_return;
        if (reply.success == true && reply.data && reply.data->isObject()) {
            const QJsonObject data = reply.data->toObject();
            // Starts from the current values, so a key missing from the answer leaves its list
            // alone. A key that is present but holds no array empties it.
            QJsonArray properties = _contactProperties;
            QJsonArray units = _contactUnits;
            if (data.contains(QStringLiteral("properties")))
                properties = data.value(QStringLiteral("properties")).toArray();
            if (data.contains(QStringLiteral("units")))
                units = data.value(QStringLiteral("units")).toArray();
            setContact(properties, units);
        }
    } catch (...) {
        logLine(QStringLiteral("Error fetching contact details: ") + describeFailure(std::current_exception()));
    }
}

// --- sending -------------------------------------------------------------------

ChatController::AttachmentKind ChatController::attachmentKindOf(const QString& fileName)
{
    // Goes by the name alone; the file is not opened. The lower-cased text after the last dot
    // decides: "Scan.Final.PDF" gives "pdf". A name without a dot is taken whole, so a file called
    // just "png" counts as an image.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("gif"), QStringLiteral("webp")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"),
                                    QStringLiteral("mkv")};
    static const QStringList sounds{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"),
                                    QStringLiteral("m4a")};
    if (images.contains(ext))
        return {QStringLiteral("image"), QStringLiteral("image/") + ext};
    if (ext == QLatin1String("pdf"))
        return {QStringLiteral("document"), QStringLiteral("application/pdf")};
    if (videos.contains(ext))
        return {QStringLiteral("video"), QStringLiteral("video/") + ext};
    if (sounds.contains(ext))
        return {QStringLiteral("audio"), QStringLiteral("audio/") + ext};
    // An unknown extension is not refused: the file goes out as a document of plain bytes.
    return {QStringLiteral("document"), QStringLiteral("application/octet-stream")};
}

// Gives a negative index when no row matches. Rows without a client_id read as empty text, so an
// empty argument would match the first of them; callers have to pass a real id.
qsizetype ChatController::historyIndexOfClient(const QString& clientId) const
{
    return _history->indexWhere(
        [&clientId](const QJsonObject& row) { return row.value(QStringLiteral("client_id")).toString() == clientId; });
}

// Sets the delivery status of a sent row. Nothing happens when the row is gone, for instance after
// the history was replaced, so callers need not check first.
void ChatController::markRow(const QString& clientId, const QString& status)
{
    const qsizetype at = historyIndexOfClient(clientId);
    if (at < 0)
        return;
    // The model hands out a copy; the change counts only once replace() puts it back.
    QJsonObject row = _history->at(at);
    row.insert(QStringLiteral("delivery_status"), status);
    _history->replace(at, row);
}

// Addresses the text to the conversation open at this moment, so it has to be built before the
// first await of a send. Absent ids and an empty partner type are left out of the body, not sent
// as null.
QJsonObject ChatController::sendBody(const QString& text) const
{
    QJsonObject body{{QStringLiteral("chatType"), _activeChatType}, {QStringLiteral("messageText"), text}};
    if (_activeGroupId)
        body.insert(QStringLiteral("groupId"), *_activeGroupId);
    if (!_activePartnerType.isEmpty())
        body.insert(QStringLiteral("recipientType"), _activePartnerType);
    if (_activePartnerId)
        body.insert(QStringLiteral("recipientId"), *_activePartnerId);
    return body;
}

QCoro::Task<void> ChatController::sendMessage(QString text)
{
    // Trimmed only to recognise blank input; the text itself is sent as it was typed.
    if (text.trimmed().isEmpty())
        co_return;
    QPointer<ChatController> self(this);
    const ChatRows::Me user = me();
    // The prefix keeps this from being an integer, so until the server's id replaces it the row
    // cannot serve as a read mark or be taken for a pushed message.
    const QString clientId = QStringLiteral("local_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    const QJsonObject pending{{QStringLiteral("id"), clientId},
                              {QStringLiteral("client_id"), clientId},
                              {QStringLiteral("message"), text},
                              {QStringLiteral("sender_id"), chatIdOrNull(user.id)},
                              {QStringLiteral("sender_type"), user.type ? QJsonValue(*user.type) : QJsonValue()},
                              {QStringLiteral("sender_name"), QStringLiteral("You")},
                              {QStringLiteral("created_at"), chatLocalNowIso()},
                              {QStringLiteral("is_local"), true},
                              {QStringLiteral("delivery_status"), QStringLiteral("sending")}};
    // Goes to the front because the history runs newest first, and before the request so that the
    // message shows at once as "sending".
    _history->insertFront(pending);
    Hold busy(this, &ChatController::_sending, &ChatController::isSendingChanged);
    const QJsonObject body = sendBody(text);
    const LatestRequest::Ticket session = _sessionTicket;
    const LatestRequest::Ticket conversation = _conversationTicket;
    std::exception_ptr failure;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->sendMessage(body);
        if (!self || !session.isCurrent())
            co_return;
        // Looked up only now, since rows may have been added, removed or replaced while the
        // request was out.
        const qsizetype at = historyIndexOfClient(clientId);
        if (!ChatApiService::isUsable(reply)) {
            markRow(clientId, QStringLiteral("failed"));
            // Three cases: no message in the answer gives this text, a blank one gives the hint to
            // retry, and any other is shown in the server's words.
            QString shown = QStringLiteral("Failed to send message");
            if (reply.message)
                shown = reply.message->trimmed().isEmpty()
                            ? QStringLiteral("Message could not be delivered. Tap retry on the message.")
                            : *reply.message;
            showChatErrorText(shown, QStringLiteral("Send Failed"));
            co_return;
        }
        if (at < 0) {
            // The history was loaded again meanwhile: load it once more for the confirmed row.
            if (conversation.isCurrent())
                co_await fetchChatHistory();
            if (!self)
                co_return;
        } else {
            QJsonObject row = _history->at(at);
            // When the answer has no integer messageId, the row keeps its local id but still turns
            // to "sent".
            const std::optional<qint64> confirmed =
                reply.data->isObject() ? ChatRows::intOf(reply.data->toObject().value(QStringLiteral("messageId")))
                                       : std::nullopt;
            if (confirmed)
                row.insert(QStringLiteral("id"), *confirmed);
            row.insert(QStringLiteral("delivery_status"), QStringLiteral("sent"));
            // Replaced before the sweep below, which runs from the end so that a removal does not
            // shift the indexes still to be visited. If this row is at 0 with the confirmed id 57
            // and a pushed copy with 57 is at 1, the copy goes and this one stays.
            _history->replace(at, row);
            // A pushed copy of the same message leaves one row.
            if (confirmed)
                for (qsizetype i = _history->size() - 1; i >= 0; --i)
                    if (i != at && chatMessageIdOf(_history->at(i)) == confirmed
                        && _history->at(i).value(QStringLiteral("client_id")).toString() != clientId)
                        _history->removeAt(i);
        }
        // Goes by the conversation open now, which may differ from the one the message was sent
        // to.
        reloadListSilently(_activeChatType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !session.isCurrent())
        co_return;
    // When another conversation has been opened since, the row is no longer there and this does
    // nothing, but the user still hears of the failure below.
    markRow(clientId, QStringLiteral("failed"));
    showChatFailure(failure, QStringLiteral("Message could not be delivered. Tap retry on the message."),
                QStringLiteral("Network Error"));
}

// Sends a failed text again under its old client id, so the existing row changes state and no
// second one appears. Unlike a first send, it does not raise the sending flag.
QCoro::Task<void> ChatController::retryMessage(QJsonObject row)
{
    const QString clientId = ChatRows::textOf(row.value(QStringLiteral("client_id")));
    const QString text = ChatRows::textOf(row.value(QStringLiteral("message"))).trimmed();
    // The row must still be in the shown history. This ties the retry to the open conversation,
    // from which sendBody takes the recipient.
    if (clientId.isEmpty() || text.isEmpty() || historyIndexOfClient(clientId) < 0)
        co_return;
    QPointer<ChatController> self(this);
    markRow(clientId, QStringLiteral("sending"));
    const QJsonObject body = sendBody(text);
    const LatestRequest::Ticket session = _sessionTicket;
    std::exception_ptr failure;
    try {
        ChatApiService* api = _api;
        const ChatApiService::Response reply = co_await api->sendMessage(body);
        if (!self || !session.isCurrent())
            co_return;
        // Stricter than sendMessage: `data` must be an object here, where a first send accepts any
        // value that was sent.
        if (reply.success == true && reply.data && reply.data->isObject()) {
            const qsizetype at = historyIndexOfClient(clientId);
            if (at >= 0) {
                QJsonObject confirmed = _history->at(at);
                if (const auto id = ChatRows::intOf(reply.data->toObject().value(QStringLiteral("messageId"))))
                    confirmed.insert(QStringLiteral("id"), *id);
                confirmed.insert(QStringLiteral("delivery_status"), QStringLiteral("sent"));
                _history->replace(at, confirmed);
            }
            reloadListSilently(_activeChatType);
        } else {
            // A refusal only puts the row back to "failed", without a dialog; only a raised
            // failure opens one.
            markRow(clientId, QStringLiteral("failed"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !session.isCurrent())
        co_return;
    markRow(clientId, QStringLiteral("failed"));
    showChatFailure(failure, QStringLiteral("Failed to send message."));
}

// Goes in a fixed order: pick, preview, ask for an upload address, store the bytes, then post the
// message that names the stored object. A raise in any of these steps ends in the handler at the
// bottom, which logs it and shows a dialog.
QCoro::Task<void> ChatController::pickAndSendAttachment()
{
    QPointer<ChatController> self(this);
    const LatestRequest::Ticket session = _sessionTicket;
    std::exception_ptr failure;
    try {
        std::optional<PickedFile> picked;
        if (chatPickerSlot())
            picked = co_await chatPickerSlot()();
        // No file means that the user cancelled or no picker is installed; both end quietly.
        if (!self || !picked || !session.isCurrent())
            co_return;
        const AttachmentKind kind = attachmentKindOf(picked->name);
        const qint64 size = QFileInfo(picked->path).size();
        // Unset and empty differ: unset means the preview was not confirmed and nothing is sent,
        // while an empty caption is a confirmation without text and becomes "Sent an attachment".
        std::optional<QString> caption;
        if (chatPreviewSlot()) {
            const PreviewRequest request{picked->name, size, picked->path, kind.isImage()};
            caption = co_await chatPreviewSlot()(request);
        }
        if (!self || !caption || !session.isCurrent())
            co_return;

        // The message goes to the conversation open when the preview was confirmed.
        const LatestRequest::Ticket conversation = _conversationTicket;
        const QString chatType = _activeChatType;
        // Fixed before the upload, which may take long: switching conversations meanwhile does not
        // redirect the attachment.
        QJsonObject body{{QStringLiteral("chatType"), chatType},
                         {QStringLiteral("groupId"), chatIdOrNull(_activeGroupId)},
                         {QStringLiteral("recipientType"), _activePartnerType.isEmpty()
                                                               ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(_activePartnerType)},
                         {QStringLiteral("recipientId"), chatIdOrNull(_activePartnerId)},
                         {QStringLiteral("messageText"), caption->isEmpty() ? QStringLiteral("Sent an attachment")
                                                                            : *caption}};
        // Raised only from here, so the chat does not look busy while the picker or the preview is
        // open.
        Hold busy(this, &ChatController::_sending, &ChatController::isSendingChanged);
        ChatApiService* api = _api;
        const QJsonObject upload = co_await api->generateUploadUrl(picked->name, size, kind.mimeType);
        if (!self || !session.isCurrent())
            co_return;
        const QString presignedUrl = upload.value(QStringLiteral("presignedUrl")).toString();
        const QString s3Key = upload.value(QStringLiteral("s3Key")).toString();
        co_await api->uploadToS3(kind.mimeType, picked->path, presignedUrl);
        if (!self || !session.isCurrent())
            co_return;
        // The message carries the storage key under `url`, not the pre-signed address, which
        // served only for the upload.
        body.insert(QStringLiteral("attachments"),
                    QJsonArray{QJsonObject{{QStringLiteral("url"), s3Key}, {QStringLiteral("type"), kind.kind}}});

        std::optional<ChatApiService::Response> reply;
        // The failure is kept and dealt with after the handler, because C++ allows no co_await
        // inside a catch block and the clean-up has to await a request.
        std::exception_ptr sendFailure;
        try {
            reply = co_await api->sendMessage(body);
        } catch (...) {
            sendFailure = std::current_exception();
        }
        if (!self || !session.isCurrent())
            co_return;
        // The order matters: after a raised send `reply` is empty, and the first test keeps it
        // from being read.
        if (sendFailure || !ChatApiService::isUsable(*reply)) {
            // The stored object is of no use without its message.
            if (!s3Key.isEmpty()) {
                // Has a try of its own so that a failed clean-up is only logged and does not
                // replace the send failure the user should see.
                try {
                    co_await api->deleteFailedUploadFile(s3Key);
                } catch (...) {
                    logLine(QStringLiteral("Error picking/sending attachment: ")
                            + describeFailure(std::current_exception()));
                }
                if (!self)
                    co_return;
            }
            // Handed to the outer handler, which logs it and shows the dialog.
            if (sendFailure)
                std::rethrow_exception(sendFailure);
            QString shown = QStringLiteral("Failed to upload attachment.");
            if (reply->message)
                shown = reply->message->trimmed().isEmpty() ? QStringLiteral("An unexpected error occurred.")
                                                            : *reply->message;
            showChatErrorText(shown, QStringLiteral("Error"));
            co_return;
        }
        // An attachment gets no provisional row, so the message appears only through this reload.
        // It is skipped when another conversation is open by now.
        if (conversation.isCurrent())
            co_await fetchChatHistory();
        if (!self || !session.isCurrent())
            co_return;
        // Uses the type copied earlier, so the list reloaded is that of the conversation the
        // attachment went to. Unlike after a text, this is the visible reload with its loading
        // flag.
        if (chatType == QLatin1String("group"))
            co_await fetchGroupList();
        else
            co_await fetchChatList();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !session.isCurrent())
        co_return;
    logLine(QStringLiteral("Error picking/sending attachment: ") + describeFailure(failure));
    showChatFailure(failure, QStringLiteral("Failed to upload attachment."));
}

// --- sign-out ------------------------------------------------------------------

void ChatController::clear()
{
    // Answers and holds of the user who left land nowhere.
    ++_holdEpoch;
    _changesRunning.clear();
    // Renewed before anything is emptied, together with the tickets below, so an answer that
    // arrives later cannot fill the state again for the next user.
    _sessionTicket = _session.begin();
    for (LoadMorePages* pages : {&_chatPaging, &_groupPaging, &_historyPaging, &_memberPaging, &_mediaPaging})
        pages->invalidate();
    for (LatestRequest* r : {&_conversation, &_contactLoads})
        r->invalidate();
    // A fresh ticket right after the invalidation, so that work begun from now on has a current
    // one.
    _conversationTicket = _conversation.begin();

    // Pairs a busy count with its signal so that one loop can reset them all. A new busy count
    // needs an entry below, or a sign-out during its request does not reset it.
    struct Count {
        int ChatController::*count;
        void (ChatController::*signal)(bool);
    };
    for (const Count& c : {Count{&ChatController::_loadingChats, &ChatController::isLoadingChatsChanged},
                           Count{&ChatController::_loadingHistory, &ChatController::isLoadingHistoryChanged},
                           Count{&ChatController::_sending, &ChatController::isSendingChanged},
                           Count{&ChatController::_loadingGroups, &ChatController::isLoadingGroupsChanged},
                           Count{&ChatController::_loadingMoreChats, &ChatController::isLoadingMoreChatsChanged},
                           Count{&ChatController::_loadingMoreGroups, &ChatController::isLoadingMoreGroupsChanged},
                           Count{&ChatController::_loadingMoreHistory, &ChatController::isLoadingMoreHistoryChanged},
                           Count{&ChatController::_loadingMoreMembers, &ChatController::isLoadingMoreMembersChanged},
                           Count{&ChatController::_loadingMedia, &ChatController::isLoadingMediaChanged},
                           Count{&ChatController::_loadingMoreMedia, &ChatController::isLoadingMoreMediaChanged},
                           Count{&ChatController::_loadingContact, &ChatController::isLoadingContactChanged}}) {
        // A count can stand at 2 or more when loads overlap. It goes to 0 in one step with a
        // single false, and flags that were not up emit nothing.
        if (this->*c.count > 0) {
            this->*c.count = 0;
            Q_EMIT(this->*c.signal)(false);
        }
    }

    clearActiveChat();
    setText(_activeTab, QStringLiteral("people"), &ChatController::activeTabChanged);
    _chatList->clear();
    _groupList->clear();
    _members->clear();
    setText(_groupMembersText, QString(), &ChatController::groupMembersTextChanged);
    // The media paging is not in this list because clearActiveChat has already restarted it
    // through resetMedia.
    for (LoadMorePages* pages : {&_chatPaging, &_groupPaging, &_historyPaging, &_memberPaging})
        pages->restart();
    setNumber(_totalMembers, 0, &ChatController::totalMembersChanged);
    setContact({}, {});
    setBlockInfo(QJsonValue(QJsonValue::Null));
    if (!_userPresence.isEmpty()) {
        _userPresence = {};
        Q_EMIT userPresenceChanged();
    }
    // Stopped so that no expiry fires for an entry about to be dropped, and deleted later in case
    // a timer's own slot is still running. std::as_const keeps the loop from detaching the shared
    // Qt container.
    for (const QList<Typist>& typists : std::as_const(_typingUsers))
        for (const Typist& t : typists)
            if (t.timer) {
                t.timer->stop();
                t.timer->deleteLater();
            }
    _typingUsers.clear();
    if (!_typingStatus.isEmpty()) {
        _typingStatus = {};
        Q_EMIT typingStatusChanged();
    }
    // Only stopped, not deleted: unlike the typists' timers, this one stays with the controller
    // for the next user.
    if (_typingTimer)
        _typingTimer->stop();
    // The next user's first typing signal must not be measured against the last one of the user
    // who left.
    _lastTypingEmit.reset();
}
