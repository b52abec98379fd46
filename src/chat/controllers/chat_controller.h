#pragma once

#include "chat/chat_timings.h"
#include "chat/models/chat_rows.h"
#include "foundation/list/json_rows_model.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/load_more_pages.h"
#include "foundation/registry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatApiService;

// The one holder of chat state for the whole run: the conversation and group
// lists, the open conversation with its history, members, media and contact
// details, presence, typing and block state. Every chat screen observes its
// properties and calls its operations; the real-time channel feeds it
// through the static dispatch entry points. Registered once, last of the
// binding, and permanent; signing out empties it (clear()).
//
// Rows are the back end's JSON objects (ChatRows): the lists are JsonRowsModels
// (newest message at index 0 of the history; older pages appended). Every
// operation but the attachment hooks completes when its work is done; none
// raises. First-page loads of the lists, history and members show the error
// dialog; silent reloads, further pages, media, contact details, read
// marking and the real-time handlers only log.
//
// Answers land only for what they were asked for: history, members, media,
// contact details and read stamps only while the conversation they were
// asked for is still open; a further page only while no first page of its
// list began after it; nothing for a user who has signed out.
class ChatController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingChats READ isLoadingChats NOTIFY isLoadingChatsChanged)
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory NOTIFY isLoadingHistoryChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(JsonRowsModel* chatList READ chatList CONSTANT)
    Q_PROPERTY(JsonRowsModel* currentChatHistory READ currentChatHistory CONSTANT)
    Q_PROPERTY(JsonRowsModel* groupList READ groupList CONSTANT)
    Q_PROPERTY(bool isLoadingGroups READ isLoadingGroups NOTIFY isLoadingGroupsChanged)
    Q_PROPERTY(int chatPage READ chatPage NOTIFY chatPageChanged)
    Q_PROPERTY(bool hasMoreChats READ hasMoreChats NOTIFY hasMoreChatsChanged)
    Q_PROPERTY(bool isLoadingMoreChats READ isLoadingMoreChats NOTIFY isLoadingMoreChatsChanged)
    Q_PROPERTY(int groupPage READ groupPage NOTIFY groupPageChanged)
    Q_PROPERTY(bool hasMoreGroups READ hasMoreGroups NOTIFY hasMoreGroupsChanged)
    Q_PROPERTY(bool isLoadingMoreGroups READ isLoadingMoreGroups NOTIFY isLoadingMoreGroupsChanged)
    Q_PROPERTY(int historyPage READ historyPage NOTIFY historyPageChanged)
    Q_PROPERTY(bool hasMoreHistory READ hasMoreHistory NOTIFY hasMoreHistoryChanged)
    Q_PROPERTY(bool isLoadingMoreHistory READ isLoadingMoreHistory NOTIFY isLoadingMoreHistoryChanged)
    Q_PROPERTY(int membersPage READ membersPage NOTIFY membersPageChanged)
    Q_PROPERTY(bool hasMoreMembers READ hasMoreMembers NOTIFY hasMoreMembersChanged)
    Q_PROPERTY(bool isLoadingMoreMembers READ isLoadingMoreMembers NOTIFY isLoadingMoreMembersChanged)
    Q_PROPERTY(int totalMembers READ totalMembers NOTIFY totalMembersChanged)
    Q_PROPERTY(QString activeChatType READ activeChatType NOTIFY activeChatTypeChanged)
    Q_PROPERTY(QVariant activeGroupId READ activeGroupIdValue NOTIFY activeGroupIdChanged)
    Q_PROPERTY(QString activePartnerType READ activePartnerType NOTIFY activePartnerTypeChanged)
    Q_PROPERTY(QVariant activePartnerId READ activePartnerIdValue NOTIFY activePartnerIdChanged)
    Q_PROPERTY(QString activeChatName READ activeChatName NOTIFY activeChatNameChanged)
    Q_PROPERTY(bool showDetails READ showDetails WRITE setShowDetails NOTIFY showDetailsChanged)
    Q_PROPERTY(bool showAllMembers READ showAllMembers WRITE setShowAllMembers NOTIFY showAllMembersChanged)
    Q_PROPERTY(bool showAllMedia READ showAllMedia WRITE setShowAllMedia NOTIFY showAllMediaChanged)
    Q_PROPERTY(JsonRowsModel* chatMedia READ chatMedia CONSTANT)
    Q_PROPERTY(int mediaTotal READ mediaTotal NOTIFY mediaTotalChanged)
    Q_PROPERTY(bool isLoadingMedia READ isLoadingMedia NOTIFY isLoadingMediaChanged)
    Q_PROPERTY(bool isLoadingMoreMedia READ isLoadingMoreMedia NOTIFY isLoadingMoreMediaChanged)
    Q_PROPERTY(int mediaPage READ mediaPage NOTIFY mediaPageChanged)
    Q_PROPERTY(bool hasMoreMedia READ hasMoreMedia NOTIFY hasMoreMediaChanged)
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY activeTabChanged)
    Q_PROPERTY(QString groupMembersText READ groupMembersText NOTIFY groupMembersTextChanged)
    Q_PROPERTY(JsonRowsModel* groupMembers READ groupMembers CONSTANT)
    Q_PROPERTY(QJsonObject userPresence READ userPresence NOTIFY userPresenceChanged)
    Q_PROPERTY(QJsonObject typingStatus READ typingStatus NOTIFY typingStatusChanged)
    Q_PROPERTY(QJsonArray contactProperties READ contactProperties NOTIFY contactPropertiesChanged)
    Q_PROPERTY(QJsonArray contactUnits READ contactUnits NOTIFY contactUnitsChanged)
    Q_PROPERTY(bool isLoadingContact READ isLoadingContact NOTIFY isLoadingContactChanged)
    Q_PROPERTY(QJsonValue blockInfo READ blockInfo NOTIFY blockInfoChanged)
    Q_PROPERTY(bool isCurrentUserGroupAdmin READ isCurrentUserGroupAdmin NOTIFY isCurrentUserGroupAdminChanged)
public:
    using Timings = ChatTimings;

    // Makes its own ChatApiService (on its own HttpHelper) and registers it,
    // unless one is registered already (a test's), which it then uses.
    explicit ChatController(QObject* parent = nullptr);
    ~ChatController() override;

    ChatApiService& api() const { return *_api; }

    // --- state -------------------------------------------------------------
    bool isLoadingChats() const { return _loadingChats > 0; }
    bool isLoadingHistory() const { return _loadingHistory > 0; }
    // A send, an attachment or a group creation runs (a count: one ending
    // never clears it while another runs).
    bool isSending() const { return _sending > 0; }
    JsonRowsModel* chatList() const { return _chatList; }
    JsonRowsModel* currentChatHistory() const { return _history; }
    JsonRowsModel* groupList() const { return _groupList; }
    bool isLoadingGroups() const { return _loadingGroups > 0; }
    int chatPage() const { return _chatPaging.page(); }
    bool hasMoreChats() const { return _chatPaging.hasMore(); }
    bool isLoadingMoreChats() const { return _loadingMoreChats > 0; }
    int groupPage() const { return _groupPaging.page(); }
    bool hasMoreGroups() const { return _groupPaging.hasMore(); }
    bool isLoadingMoreGroups() const { return _loadingMoreGroups > 0; }
    int historyPage() const { return _historyPaging.page(); }
    bool hasMoreHistory() const { return _historyPaging.hasMore(); }
    bool isLoadingMoreHistory() const { return _loadingMoreHistory > 0; }
    int membersPage() const { return _memberPaging.page(); }
    bool hasMoreMembers() const { return _memberPaging.hasMore(); }
    bool isLoadingMoreMembers() const { return _loadingMoreMembers > 0; }
    int totalMembers() const { return _totalMembers; }
    // Empty (none open), "direct" or "group".
    QString activeChatType() const { return _activeChatType; }
    std::optional<qint64> activeGroupId() const { return _activeGroupId; }
    QVariant activeGroupIdValue() const;
    QString activePartnerType() const { return _activePartnerType; }
    std::optional<qint64> activePartnerId() const { return _activePartnerId; }
    QVariant activePartnerIdValue() const;
    QString activeChatName() const { return _activeChatName; }
    bool showDetails() const { return _showDetails; }
    void setShowDetails(bool value);
    bool showAllMembers() const { return _showAllMembers; }
    void setShowAllMembers(bool value);
    bool showAllMedia() const { return _showAllMedia; }
    void setShowAllMedia(bool value);
    JsonRowsModel* chatMedia() const { return _media; }
    int mediaTotal() const { return _mediaTotal; }
    bool isLoadingMedia() const { return _loadingMedia > 0; }
    bool isLoadingMoreMedia() const { return _loadingMoreMedia > 0; }
    int mediaPage() const { return _mediaPaging.page(); }
    bool hasMoreMedia() const { return _mediaPaging.hasMore(); }
    // "people" or "groups".
    QString activeTab() const { return _activeTab; }
    QString groupMembersText() const { return _groupMembersText; }
    JsonRowsModel* groupMembers() const { return _members; }
    // User key -> {status, lastSeen} from presence events, or {status, timestamp} from a history load.
    QJsonObject userPresence() const { return _userPresence; }
    // Conversation key -> "typing...", "<name> is typing...", ...; none while nobody types.
    QJsonObject typingStatus() const { return _typingStatus; }
    QJsonArray contactProperties() const { return _contactProperties; }
    QJsonArray contactUnits() const { return _contactUnits; }
    bool isLoadingContact() const { return _loadingContact > 0; }
    // {isBlocked, blockedByMe, blockedByThem, blockedAt} of the open direct chat, or null.
    QJsonValue blockInfo() const { return _blockInfo; }
    // The signed-in user is an admin or the creator of the open group (per the loaded members).
    bool isCurrentUserGroupAdmin() const;

    // --- lists ---------------------------------------------------------------
    // Page 1 with the busy flag and the error dialog.
    QCoro::Task<void> fetchChatList();
    QCoro::Task<void> fetchGroupList();
    // Page 1 without busy flag or dialog (after events and changes); rows of later pages go.
    QCoro::Task<void> fetchChatListSilent();
    QCoro::Task<void> fetchGroupListSilent();
    // The next page, appended; an empty page keeps the page number.
    QCoro::Task<void> loadMoreChats();
    QCoro::Task<void> loadMoreGroups();
    // "people" or "groups": the other tab closes the open conversation and resets both list pages.
    void switchTab(const QString& tab);

    // --- the open conversation ----------------------------------------------
    struct OpenChatOptions {
        std::optional<qint64> groupId{};
        std::optional<qint64> partnerId{};
        QString partnerType{};
    };
    // Opens a conversation ("direct" or "group"): the name from chatList when
    // none is given, "check_presence" while connected, then the history, then
    // the members (group) or the contact details (direct).
    QCoro::Task<void> openChat(QString name, QString chatType, OpenChatOptions options);
    // Leaves the open conversation (its history, media and panel flags go;
    // members, contact lists and blockInfo stay).
    void clearActiveChat();
    // The narrow header's back arrow: empties activeChatType and nothing else,
    // so the hub shows the list again. Nothing belongs to the conversation
    // left this way and nothing is marked read in it any more.
    void backToConversationList();
    QCoro::Task<void> fetchChatHistory();
    QCoro::Task<void> loadMoreHistory();
    // Marks the others' unread messages of the open conversation read up to
    // the highest id among them; only while a conversation is open.
    QCoro::Task<void> _markActiveChatAsRead();
    QCoro::Task<void> fetchGroupMembersText(qint64 groupId);
    QCoro::Task<void> loadMoreMembers(qint64 groupId);
    struct MediaOptions {
        int limit = 15;
        bool loadMore = false;
    };
    // A first page (replacing) or the next page (appending, at the first
    // page's size). A next page asked at a larger size than the first page's
    // (the gallery after the info panel's 5) loads a first page at that size.
    QCoro::Task<void> fetchChatMedia(MediaOptions options);
    QCoro::Task<void> fetchContactDetails(QString partnerType, qint64 partnerId);

    // --- sending ---------------------------------------------------------------
    // A text to the open conversation: a pending row at once, then confirmed
    // ("sent", the back end's id) or "failed" with its dialog.
    QCoro::Task<void> sendMessage(QString text);
    // Sends a failed row (with `client_id` and `message`) again.
    QCoro::Task<void> retryMessage(QJsonObject row);
    // Picks one file, previews it with a caption, uploads it and sends it.
    QCoro::Task<void> pickAndSendAttachment();

    // The file picker and the preview dialog the UI installs (tests hand in
    // files and answers through them). None installed: nothing is picked.
    struct PickedFile {
        QString name;
        QString path;
    };
    using AttachmentPicker = std::function<QCoro::Task<std::optional<PickedFile>>()>;
    struct PreviewRequest {
        QString fileName;
        qint64 size = 0;
        QString path;
        bool isImage = false;
    };
    // The caption (trimmed, maybe empty), or none when cancelled.
    using AttachmentPreview = std::function<QCoro::Task<std::optional<QString>>(PreviewRequest)>;
    static void setAttachmentPicker(AttachmentPicker picker);
    static void setAttachmentPreview(AttachmentPreview preview);

    // The attachment kind and MIME type of a file name, by its extension.
    struct AttachmentKind {
        QString kind; // "image", "video", "audio", "document"
        QString mimeType;
        bool isImage() const { return kind == QLatin1String("image"); }
    };
    static AttachmentKind attachmentKindOf(const QString& fileName);

    // --- groups, contacts and single messages -------------------------------------
    // Each tells its outcome in the shared success or error dialog (the
    // confirmations are the screens'); local state changes only on success.
    // A second call for the same target while one runs does nothing.

    // members: [{user_type, user_id}, ...]. Counts in isSending; reloads the
    // group list, then opens the new group (none without an integer id).
    // Raises, after its error dialog, when the group was not created.
    QCoro::Task<void> createGroup(QString groupName, QJsonArray members);
    QCoro::Task<void> deleteGroup(qint64 groupId);
    // isSelf: the signed-in user leaves (the group closes on success).
    QCoro::Task<void> removeGroupMember(qint64 groupId, QString userType, qint64 userId, bool isSelf);
    QCoro::Task<void> toggleGroupAdmin(qint64 groupId, QString userType, qint64 userId);
    QCoro::Task<void> blockDirectUser(QString partnerType, qint64 partnerId);
    QCoro::Task<void> unblockDirectUser(QString partnerType, qint64 partnerId);
    QCoro::Task<void> reportDirectUser(QString partnerType, qint64 partnerId, QString reason);
    QCoro::Task<void> clearDirectChat(QString partnerType, qint64 partnerId);
    // Nothing for a blank text. Raises, after its error dialog, when the request failed.
    QCoro::Task<void> editMessage(qint64 messageId, QString newText);
    // Raises, after its error dialog, when the request failed.
    QCoro::Task<void> deleteMessage(qint64 messageId);
    // The receipt rows ({name, userType, readAt}); empty on any failure.
    QCoro::Task<QList<QJsonObject>> getMessageReadReceipts(qint64 messageId);

    // --- live events -------------------------------------------------------------
    // The user's own typing in the open conversation: "typing" true at most
    // once per window, false a moment after the last true; nothing while disconnected.
    void emitTypingStatus(bool isTyping);

    // The real-time routing's entry points; each does nothing without a
    // registered ChatController.
    static void dispatchRealtimeChatMessage(const QJsonObject& payload);
    static void dispatchRealtimeTypingStatus(const QJsonObject& payload);
    static void dispatchRealtimeUserPresence(const QJsonObject& payload);
    static void dispatchRealtimeReadReceipt(const QJsonObject& payload);
    static void dispatchRealtimeGroupAdded(const QJsonObject& payload);
    static void dispatchRealtimeGroupMembershipChanged(const QString& eventName, const QJsonObject& payload);
    // Any chat event by its name, to the entry point above; the router's chat dispatch.
    static void dispatchRealtimeEvent(const QString& event, const QJsonObject& payload);

    // A message row belongs to the open conversation: its chat_type is the
    // open one's and it names the open group, or its sender is the open partner.
    bool belongsToOpenConversation(const QJsonObject& message) const;
    // A conversation is open, or the route is one of the communication hubs.
    bool isCommunicationsViewActive() const;

    // Sign-out: every list, the open conversation, presence, typing (timers
    // stopped), members, media, contact details and blockInfo emptied, pages
    // and flags reset; answers still on their way for the user who left are dropped.
    void clear();

    // For the screens and tests: the signed-in user as rows are judged against.
    static ChatRows::Me me();

Q_SIGNALS:
    void isLoadingChatsChanged(bool);
    void isLoadingHistoryChanged(bool);
    void isSendingChanged(bool);
    void isLoadingGroupsChanged(bool);
    void chatPageChanged(int);
    void hasMoreChatsChanged(bool);
    void isLoadingMoreChatsChanged(bool);
    void groupPageChanged(int);
    void hasMoreGroupsChanged(bool);
    void isLoadingMoreGroupsChanged(bool);
    void historyPageChanged(int);
    void hasMoreHistoryChanged(bool);
    void isLoadingMoreHistoryChanged(bool);
    void membersPageChanged(int);
    void hasMoreMembersChanged(bool);
    void isLoadingMoreMembersChanged(bool);
    void totalMembersChanged(int);
    void activeChatTypeChanged(const QString&);
    void activeGroupIdChanged();
    void activePartnerTypeChanged(const QString&);
    void activePartnerIdChanged();
    void activeChatNameChanged(const QString&);
    void showDetailsChanged(bool);
    void showAllMembersChanged(bool);
    void showAllMediaChanged(bool);
    void mediaTotalChanged(int);
    void isLoadingMediaChanged(bool);
    void isLoadingMoreMediaChanged(bool);
    void mediaPageChanged(int);
    void hasMoreMediaChanged(bool);
    void activeTabChanged(const QString&);
    void groupMembersTextChanged(const QString&);
    void userPresenceChanged();
    void typingStatusChanged();
    void contactPropertiesChanged();
    void contactUnitsChanged();
    void isLoadingContactChanged(bool);
    void blockInfoChanged();
    void isCurrentUserGroupAdminChanged();

private:
    class Hold;
    struct Typist {
        QString key;
        QString name;
        QPointer<QTimer> timer;
    };

    // Setters that notify on change.
    void setFlag(bool& field, bool value, void (ChatController::*signal)(bool));
    void setNumber(int& field, int value, void (ChatController::*signal)(int));
    void setText(QString& field, const QString& value, void (ChatController::*signal)(const QString&));
    void setActiveGroupId(std::optional<qint64> id);
    void setActivePartnerId(std::optional<qint64> id);
    void setBlockInfo(QJsonValue value);
    void setUserPresence(const QString& key, const QJsonObject& value);
    void setContact(QJsonArray properties, QJsonArray units);
    void setMediaTotal(int total);

    // The open conversation changed: answers asked for the old one are dropped.
    void conversationChanged();
    // Empties the media list and its paging (a conversation opened or left).
    void resetMedia();
    // Which list a message of this chat type changes, reloaded silently.
    void reloadListSilently(const QString& chatType);
    void markRow(const QString& clientId, const QString& status);
    qsizetype historyIndexOfClient(const QString& clientId) const;
    QJsonObject sendBody(const QString& text) const;
    // The conversation list and the group list load alike (ListSide holds what differs).
    enum class ListKind { Chats, Groups };
    struct ListSide;
    QCoro::Task<void> loadFirst(ListKind kind, bool silent);
    QCoro::Task<void> loadMoreOf(ListKind kind);
    bool emitOnSocket(const QString& event, const QJsonObject& payload);
    // A "typing" true still in force goes out as false to the open conversation.
    void stopOwnTyping();
    // The open direct partner is (type, id) / the open group is `groupId`.
    bool isOpenPartner(const QString& partnerType, qint64 partnerId) const;
    bool isOpenGroup(qint64 groupId) const;

    // Live events, on the registered controller.
    void onChatMessage(const QJsonObject& payload);
    void onTypingStatus(const QJsonObject& payload);
    void onUserPresence(const QJsonObject& payload);
    void onReadReceipt(const QJsonObject& payload);
    void onGroupAdded(const QJsonObject& payload);
    void onGroupMembershipChanged(const QString& eventName, const QJsonObject& payload);
    void removeTypist(const QString& conversation, const QString& typist);
    void rebuildTypingText(const QString& conversation);
    void trace(const QString& stage, const QString& event, const QJsonObject& payload, const QString& detail = {}) const;
    static ChatController* registered();

    ChatApiService* _api = nullptr;
    JsonRowsModel* _chatList;
    JsonRowsModel* _history;
    JsonRowsModel* _groupList;
    JsonRowsModel* _members;
    JsonRowsModel* _media;

    // Busy counts (a flag is on while its count is above 0).
    int _loadingChats = 0;
    int _loadingHistory = 0;
    int _sending = 0;
    int _loadingGroups = 0;
    int _loadingMoreChats = 0;
    int _loadingMoreGroups = 0;
    int _loadingMoreHistory = 0;
    int _loadingMoreMembers = 0;
    int _loadingMedia = 0;
    int _loadingMoreMedia = 0;
    int _loadingContact = 0;

    int _totalMembers = 0;
    QString _activeChatType;
    std::optional<qint64> _activeGroupId;
    QString _activePartnerType;
    std::optional<qint64> _activePartnerId;
    QString _activeChatName;
    bool _showDetails = false;
    bool _showAllMembers = false;
    bool _showAllMedia = false;
    int _mediaTotal = 0;
    int _mediaLimit = 15;
    QString _activeTab = QStringLiteral("people");
    QString _groupMembersText;
    QJsonObject _userPresence;
    QJsonObject _typingStatus;
    QJsonArray _contactProperties;
    QJsonArray _contactUnits;
    QJsonValue _blockInfo = QJsonValue(QJsonValue::Null);

    // The user's own typing signal.
    QPointer<QTimer> _typingTimer;
    std::optional<std::chrono::steady_clock::time_point> _lastTypingEmit;
    // Typists of others by conversation key, in the order they began.
    QHash<QString, QList<Typist>> _typingUsers;

    // Keys of the group, contact and message changes that run now.
    QSet<QString> _changesRunning;
    // Stale-answer guards: the session (renewed at sign-out) and the open
    // conversation; each list's pages guard their own further pages.
    LatestRequest _session;
    LatestRequest::Ticket _sessionTicket;
    LatestRequest _conversation;
    LatestRequest::Ticket _conversationTicket;
    LoadMorePages _chatPaging;
    LoadMorePages _groupPaging;
    LoadMorePages _historyPaging;
    LoadMorePages _memberPaging;
    LoadMorePages _mediaPaging;
    LatestRequest _contactLoads;
    // Counts the holds of busy flags belong to; sign-out moves on, so a hold
    // of the user who left never touches the flags again.
    quint64 _holdEpoch = 0;
};
