/*
 * Feeds pushed chat events (messages, typing, presence, read receipts, membership) to the static
 * entry points of ChatController and checks what the registered controller does with them. A test
 * opens a conversation, lets the requests of that step settle, clears the server's record,
 * dispatches an event, and then looks at the controller's state and at the requests that followed.
 * State is often read directly after the dispatch, since it has to change before any answer
 * arrives, while reloads are counted only after settling. The router's current route matters too,
 * as it helps decide whether a notice is shown.
 */
#include "chat_fixture.h"

#include "foundation/config/durations.h"
#include "foundation/http/http_helper.h"
#include "foundation/router/router_delegate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

using namespace chattest;
using namespace std::chrono_literals;

namespace {

// Adds to the chat fixture a root router, a short typing expiry, and a way to wait until the
// network is quiet.
class ChatRealtimeTest : public ChatFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the lines below use the server it prepares.
        ChatFixture::SetUp();
        // Starts from the current values and changes only the typing expiry, so all other
        // durations stay as they were.
        Durations values = Durations::current();
        values.of<ChatTimings>().typistExpiry = 150ms;
        durations.emplace(Durations::overrideForTesting(values));
        RouterDelegate::setRoot(&router);
        server.on("POST", C + "/read", okData(QJsonObject()));
    }
    void TearDown() override
    {
        // The router is a member of this fixture, so the global root pointer is cleared before the
        // fixture, and the router with it, is destroyed.
        RouterDelegate::setRoot(nullptr);
        durations.reset();
    }
    // Runs until the chat is open; the defaults give the tenant "Grace", whom most message events
    // here name as sender.
    void openDirect(qint64 partner, const QString& type = "tenant", const QString& name = "Grace")
    {
        runTask(chat->openChat(name, "direct", {.partnerId = partner, .partnerType = type}));
    }
    void openGroup(qint64 group) { runTask(chat->openChat("Maintenance Team", "group", {.groupId = group})); }
    // Every request the event started has arrived.
    void settle()
    {
        // Requests chained on an answer start only once it has landed: wait
        // for quiet, let the answers run on, and wait again.
        const auto idle = [] {
            // Replies are children of the network manager that made them, so a search among its
            // children finds the requests still running, whoever started them.
            for (QNetworkReply* reply : HttpHelper::network().findChildren<QNetworkReply*>())
                if (reply->isRunning())
                    return false;
            return true;
        };
        for (int round = 0; round < 2; ++round) {
            spinUntil(idle, 10000);
            // A few turns let the handlers of finished replies run, including work they post for a
            // later turn, before quiet is tested again.
            for (int turn = 0; turn < 3; ++turn) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        }
        spinUntil(idle, 10000);
    }

    // Starts on a route outside the communications views, which the presence test needs for its
    // first, silent event.
    RouterDelegate router{QStringLiteral("/agent/dashboard")};
    // Held as an optional so that the override can start in SetUp, once its values are built, and
    // end in TearDown.
    std::optional<Durations::TestOverride> durations;
};


} // namespace

// A pushed message goes into the open history only when it belongs there:
// the open chat type, then the group or the partner as sender.
TEST_F(ChatRealtimeTest, ANewMessageJoinsOnlyItsOwnConversation)
{
    struct Case {
        const char* name;
        const char* open; // "direct", "group", "back"
        const char* payload;
        bool inserted;
        const char* reloaded; // the list reloaded
        std::optional<bool> marksRead{}; // none: as inserted
    };
    // The order of the cases matters. The chat is reopened only when `open` changes, so the
    // history carries over from case to case: the third case is a duplicate only because the first
    // has already inserted id 31. The cases also mix snake_case with camelCase and numbers with
    // text, because both forms of payload have to be understood.
    const QList<Case> cases{
        {"from the open partner", "direct", R"({"id":31,"chat_type":"direct","sender_id":5,"sender_type":"tenant"})", true, "list"},
        {"camelCase, ids as text", "direct", R"({"messageId":"32","chatType":"direct","senderId":"5","senderType":"tenant",
            "messageText":"Habari"})", true, "list"},
        {"the same id again", "direct", R"({"id":31,"chat_type":"direct","sender_id":5,"sender_type":"tenant"})", false, "list"},
        {"another partner", "direct", R"({"id":33,"chat_type":"direct","sender_id":6,"sender_type":"tenant"})", false, "list"},
        {"the same id of another type", "direct", R"({"id":34,"chat_type":"direct","sender_id":5,"sender_type":"landlord"})", false,
         "list"},
        {"my own message from another window", "direct", R"({"id":35,"chat_type":"direct","sender_id":12,
            "sender_type":"agent_staff","recipient_id":5,"recipient_type":"tenant"})", false, "list"},
        {"a group message while a direct chat is open", "direct", R"({"id":36,"chat_type":"group","group_id":9,"sender_id":5,
            "sender_type":"tenant"})", false, "groups/list"},
        {"no chat type", "direct", R"({"id":37,"sender_id":5,"sender_type":"tenant"})", false, "list"},
        {"after the back arrow", "back", R"({"id":38,"chat_type":"direct","sender_id":5,"sender_type":"tenant"})", false, "list"},
        {"the open group", "group", R"({"id":39,"chat_type":"group","groupId":"9","sender_id":5,
            "sender_type":"tenant"})", true, "groups/list"},
        {"the open group, sent by me elsewhere", "group", R"({"id":41,"chat_type":"group","group_id":9,"sender_id":12,
            "sender_type":"agent_staff"})", true, "groups/list", false},
        {"another group", "group", R"({"id":40,"chat_type":"group","group_id":10,"sender_id":5,"sender_type":"tenant"})", false,
         "groups/list"},
    };
    QString opened;
    for (const Case& c : cases) {
        // Opens a conversation only when the case needs a different one from the case before.
        // "back" first opens the direct chat and then leaves it, so the partner is the right one
        // but the conversation is no longer in view.
        if (opened != c.open) {
            if (QLatin1String(c.open) == "group") {
                openGroup(9);
            } else {
                openDirect(5);
                if (QLatin1String(c.open) == "back")
                    chat->backToConversationList();
            }
            opened = c.open;
        }
        // Requests from opening the chat have to finish before the record is cleared, or they
        // would be counted as the event's own.
        settle();
        server.clear();
        const qsizetype before = chat->currentChatHistory()->size();
        ChatController::dispatchRealtimeChatMessage(obj(c.payload));
        // Compared right after the dispatch, with no wait: the row has to be inserted before any
        // request is answered.
        EXPECT_EQ(chat->currentChatHistory()->size(), before + (c.inserted ? 1 : 0)) << c.name;
        settle();
        // Exactly one reload, of the list that matches the event's chat type, whether or not the
        // message was inserted. A payload without a chat type reloads the direct list.
        EXPECT_EQ(count("GET", C + "/" + c.reloaded), 1) << c.name;
        // Reading is marked only for an inserted message, with one exception: the user's own group
        // message from elsewhere joins the history but leaves nothing to mark as read.
        EXPECT_EQ(count("POST", C + "/read") > 0, c.marksRead.value_or(c.inserted)) << c.name << ": read marking";
    }
}

// Typists per conversation, each for 1500 ms (shortened here) after their last signal.
TEST_F(ChatRealtimeTest, OthersTyping)
{
    QSignalSpy changes(chat, &ChatController::typingStatusChanged);
    ChatController::dispatchRealtimeTypingStatus(obj(R"({"userId":5,"userType":"tenant","userName":"Grace","chatType":"direct","isTyping":true})"));
    // A direct conversation is keyed by the partner's type and id, a group by "group_" and its id.
    // With a single possible typist the direct text needs no name.
    EXPECT_EQ(chat->typingStatus().value("tenant_5").toString(), "typing...");
    const QJsonObject group9 = obj(R"({"chatType":"group","groupId":9,"isTyping":true})");
    // Sends one typing signal for group 9. A null name leaves the key out entirely, which is
    // different from sending an empty one.
    auto typist = [&](int id, const char* name) {
        QJsonObject p = group9;
        p.insert("userId", id);
        p.insert("userType", "landlord");
        if (name)
            p.insert("userName", name);
        ChatController::dispatchRealtimeTypingStatus(p);
    };
    typist(1, nullptr);
    EXPECT_EQ(chat->typingStatus().value("group_9").toString(), "Someone is typing...");
    typist(2, "Peter");
    EXPECT_EQ(chat->typingStatus().value("group_9").toString(), "Someone and Peter are typing...");
    // Up to two typists are named, in the order they began; from the third on the text no longer
    // names anyone.
    typist(3, "Lucy");
    EXPECT_EQ(chat->typingStatus().value("group_9").toString(), "Several people are typing...");
    // The stop signal has no name, so the typist is found by type and id. The two who remain are
    // named again.
    ChatController::dispatchRealtimeTypingStatus(obj(R"({"userId":1,"userType":"landlord","chatType":"group","groupId":9,"isTyping":false})"));
    EXPECT_EQ(chat->typingStatus().value("group_9").toString(), "Peter and Lucy are typing...");
    // Signals within the window keep a typist; silence ends it.
    for (int i = 0; i < 4; ++i) {
        // Four rounds of 60 ms last 240 ms, longer than the 150 ms expiry. Peter signals in each
        // round and stays, while Lucy, silent for the whole time, drops out.
        spinFor(60);
        typist(2, "Peter");
    }
    EXPECT_EQ(chat->typingStatus().value("group_9").toString(), "Peter is typing...");
    // With no more signals the last entry has to go by itself and leave the map empty, not holding
    // blank texts.
    ASSERT_TRUE(spinUntil([&] { return chat->typingStatus().isEmpty(); }, 3000));
    // A lower bound only, since the number of changes depends on how the timers fall.
    EXPECT_GT(changes.count(), 5);
    // Only a missing name (or one that is no text) reads "Someone"; an empty one stays empty.
    ChatController::dispatchRealtimeTypingStatus(obj(R"({"userId":4,"userType":"tenant","userName":"","chatType":"group","groupId":10,"isTyping":true})"));
    EXPECT_EQ(chat->typingStatus().value("group_10").toString(), " is typing...");
    ChatController::dispatchRealtimeTypingStatus(obj(R"({"userId":6,"userType":"tenant","userName":null,"chatType":"group","groupId":11,"isTyping":true})"));
    EXPECT_EQ(chat->typingStatus().value("group_11").toString(), "Someone is typing...");
}

// Presence updates the rows of that person and the map; the notice shows
// only on a communications view, named from the row or the open chat.
TEST_F(ChatRealtimeTest, PresenceAndTheOnlineNotice)
{
    // The rows go through the same normalising step as a fetched list, which works out the partner
    // with the help of the user's own identity.
    chat->chatList()->setRows(ChatRows::_normaliseChatList(
        {obj(R"({"sender_id":5,"sender_type":"tenant","partner_name":"Grace Achieng"})"),
         obj(R"({"sender_id":6,"sender_type":"tenant","partner_name":"Wanjiku"})")},
        ChatController::me()));
    // The id arrives as text here and still has to match the row whose sender_id is the number 5.
    ChatController::dispatchRealtimeUserPresence(obj(R"({"userId":"5","userType":"tenant","status":"online","lastSeen":null})"));
    EXPECT_TRUE(chat->chatList()->at(0).value("is_online").toBool());
    EXPECT_FALSE(chat->chatList()->at(1).value("is_online").toBool());
    // The map keeps just the status and the last seen time, under the same type and id key as the
    // typing texts.
    EXPECT_EQ(chat->userPresence().value("tenant_5").toObject(), obj(R"({"status":"online","lastSeen":null})"));
    EXPECT_TRUE(ui.snacks.isEmpty()) << "not on a communications view";

    router.toNamed(QStringLiteral("/agent/communications/chats"));
    ChatController::dispatchRealtimeUserPresence(obj(R"({"userId":5,"userType":"tenant","status":"online"})"));
    // The count is asserted first because the lines below read the first notice.
    ASSERT_EQ(ui.snacks.size(), 1);
    EXPECT_EQ(ui.snacks.first().text, "Grace Achieng is now online");
    EXPECT_EQ(ui.snacks.first().kind, UiBridge::SnackKind::Success);
    EXPECT_EQ(ui.snacks.first().duration, 3000ms);
    EXPECT_TRUE(ui.snacks.first().leadingDot);
    ChatController::dispatchRealtimeUserPresence(
        obj(R"({"userId":5,"userType":"tenant","status":"offline","lastSeen":"2026-03-01T10:00:00Z"})"));
    // Going offline updates the row and its last seen time but raises no notice, so the count
    // stays at 1.
    EXPECT_FALSE(chat->chatList()->at(0).value("is_online").toBool());
    EXPECT_EQ(chat->chatList()->at(0).value("last_seen").toString(), "2026-03-01T10:00:00Z");
    EXPECT_EQ(ui.snacks.size(), 1);
    // Person 77 is in no row and no chat is open, so there is no name to show and the notice is
    // dropped, even on a communications view.
    ChatController::dispatchRealtimeUserPresence(obj(R"({"userId":77,"userType":"landlord","status":"online"})"));
    EXPECT_EQ(ui.snacks.size(), 1) << "nobody to name";

    // Off the hubs, an open conversation names the partner whose row is not listed.
    router.toNamed(QStringLiteral("/agent/dashboard"));
    openDirect(77, "landlord", "Peter Kamau");
    ChatController::dispatchRealtimeUserPresence(obj(R"({"userId":"77","userType":"landlord","status":"online"})"));
    ASSERT_EQ(ui.snacks.size(), 2);
    EXPECT_EQ(ui.snacks.last().text, "Peter Kamau is now online");
}

// A receipt stamps the loaded messages up to its id, never over an earlier time.
TEST_F(ChatRealtimeTest, ReadReceipts)
{
    // Four kinds of row, newest first: one above the receipt's id, one whose read_by is JSON in a
    // string, one already stamped by this reader, and a local one whose id is no number. A receipt
    // for 10 has to reach the rows 10 and 9 only.
    const QJsonArray rows{message(12, 12, "agent_staff"), message(10, 12, "agent_staff", {{"read_by", R"({"x_1":"t"})"}}),
                          message(9, 12, "agent_staff", {{"read_by", QJsonObject{{"agent_staff_7", "first"}}}}),
                          message("local_5", 12, "agent_staff")};
    server.on("GET", C + "/history", okData(page(rows, false)));
    openDirect(7, "agent_staff", "Brian");
    settle();
    server.clear();
    ChatController::dispatchRealtimeReadReceipt(
        obj(R"({"messageId":10,"readBy":"agent_staff_7","readAt":"2026-03-02T09:00:00Z","chatType":"direct"})"));
    EXPECT_TRUE(historyRow(0).value("read_by").toObject().isEmpty()) << "above the mark";
    // The stored text is parsed and the new stamp is added beside the earlier reader, who must not
    // be lost.
    EXPECT_EQ(historyRow(1).value("read_by").toObject(), obj(R"({"x_1":"t","agent_staff_7":"2026-03-02T09:00:00Z"})"));
    // Row 9 is within the receipt's reach, but this reader's first time stands.
    EXPECT_EQ(historyRow(2).value("read_by").toObject().value("agent_staff_7").toString(), "first");
    EXPECT_TRUE(historyRow(3).value("read_by").toObject().isEmpty());
    settle();
    EXPECT_EQ(count("GET", C + "/list"), 1);

    // Another reader, or one split wrongly, stamps nothing.
    for (const char* reader : {"agent_staff_8", "staff_7", "agent_7", "7"}) {
        // The type agent_staff itself holds an underscore, so only the last one separates type
        // from id. The receipt names id 12, the newest row, so a wrong match would show on row 0.
        QJsonObject p = obj(R"({"messageId":12,"readAt":"x","chatType":"direct"})");
        p.insert("readBy", reader);
        ChatController::dispatchRealtimeReadReceipt(p);
        EXPECT_TRUE(historyRow(0).value("read_by").toObject().isEmpty()) << reader;
    }

    server.on("GET", C + "/history", okData(page(rows, false)));
    openGroup(9);
    settle();
    server.clear();
    // The id and reader would fit the open history, so the group id 8 is all that keeps this
    // receipt from being applied.
    ChatController::dispatchRealtimeReadReceipt(obj(R"({"messageId":12,"readBy":"tenant_5","readAt":"t5","chatType":"group","groupId":8})"));
    EXPECT_TRUE(historyRow(0).value("read_by").toObject().isEmpty()) << "another group";
    ChatController::dispatchRealtimeReadReceipt(obj(R"({"messageId":12,"readBy":"tenant_5","readAt":"t5","chatType":"group","groupId":"9"})"));
    EXPECT_EQ(historyRow(0).value("read_by").toObject().value("tenant_5").toString(), "t5");
    settle();
    // Two receipts give two reloads: the one for the other group changes no message, yet still
    // refreshes the list.
    EXPECT_EQ(count("GET", C + "/groups/list"), 2);
}

// Membership events: the open group closes when the user is taken out of
// it; otherwise its members reload; the group list always does.
TEST_F(ChatRealtimeTest, MembershipChanges)
{
    // One message and one member are loaded so that the checks after the removal have something
    // that must disappear.
    server.on("GET", C + "/history", okData(page(QJsonArray{message(1, 3, "tenant")}, false)));
    server.on("GET", C + "/groups/9/members", okData(QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "Lucy"}}}}}));
    openGroup(9);
    settle();
    server.clear();
    ChatController::dispatchRealtimeGroupMembershipChanged("group_member_added", obj(R"({"groupId":"9"})"));
    // Adding a member reloads the open group's members as well as the group list, once each.
    settle();
    EXPECT_EQ(count("GET", C + "/groups/9/members"), 1);
    EXPECT_EQ(count("GET", C + "/groups/list"), 1);
    server.clear();
    // Losing group 10 must not disturb the open group 9: it stays active and its members are not
    // fetched again.
    ChatController::dispatchRealtimeGroupMembershipChanged("group_membership_revoked", obj(R"({"groupId":10})"));
    settle();
    EXPECT_EQ(chat->activeChatType(), "group");
    EXPECT_EQ(count("GET", C + "/groups/list"), 1);
    EXPECT_EQ(count("GET", C + "/groups/9/members"), 0);
    ChatController::dispatchRealtimeGroupMembershipChanged("group_membership_revoked", obj(R"({"groupId":9})"));
    // All of this is read before settling, so the conversation has to be closed at once and not
    // after the list reload.
    EXPECT_EQ(chat->activeChatType(), "");
    EXPECT_FALSE(chat->activeGroupId().has_value());
    EXPECT_EQ(chat->activeChatName(), "");
    EXPECT_TRUE(chat->currentChatHistory()->isEmpty());
    EXPECT_TRUE(chat->groupMembers()->isEmpty());
    EXPECT_EQ(chat->groupMembersText(), "");
    settle();
    server.clear();
    // Being added to a group needs only the list; the count starts from zero because the requests
    // of the removal were settled and cleared.
    ChatController::dispatchRealtimeGroupAdded(obj(R"({"groupId":11})"));
    settle();
    EXPECT_EQ(count("GET", C + "/groups/list"), 1);
}

// One trace line a step; ids, types and states only, never the text.
TEST_F(ChatRealtimeTest, TraceLines)
{
    openDirect(5);
    // Capturing starts after the chat is open, so the lines checked come from the event alone.
    LogCapture log;
    // The message text carries a recognisable code, which the last check looks for in the whole
    // log.
    ChatController::dispatchRealtimeChatMessage(
        obj(R"({"messageId":41,"chatType":"direct","senderId":5,"senderType":"tenant","messageText":"M-Pesa SJK4H7Q2LM"})"));
    // All three steps share this head, which describes the state at the time of the event: the
    // route, the open chat type, no group, and the partner as type and id.
    const QString head = "event=new_chat_message route=/agent/dashboard activeChatType=direct activeGroupId=null activePartner=tenant_5";
    EXPECT_TRUE(log.contains("[ChatRealtime][received] " + head + " payload=chatType=direct messageId=41 senderType=tenant senderId=5"))
        << log.lines().join('\n').toStdString();
    // Ends at "payload=" so that this check covers the step and its detail without repeating the
    // payload fields tested above.
    EXPECT_TRUE(log.contains("[ChatRealtime][ui-update] " + head
                             + " detail=inserted into currentChatHistory and marked active chat as read payload="));
    EXPECT_TRUE(log.contains("[ChatRealtime][refresh] " + head + " detail=triggered fetchChatListSilent"));
    EXPECT_FALSE(log.contains("SJK4H7Q2LM"));
}

// Without a registered controller the entry points do nothing.
TEST_F(ChatRealtimeTest, NoControllerNothingHappens)
{
    Registry::instance().remove<ChatController>(true);
    // Gives the event loop a moment after the controller is taken out, before the events are sent.
    spinFor(20);
    ChatController::dispatchRealtimeChatMessage(obj(R"({"id":1,"chat_type":"direct"})"));
    ChatController::dispatchRealtimeTypingStatus(obj(R"({"isTyping":true})"));
    ChatController::dispatchRealtimeUserPresence(obj(R"({"status":"online"})"));
    ChatController::dispatchRealtimeReadReceipt(obj(R"({"chatType":"group"})"));
    // Empty payloads are sent as well, so the entry points must cope without either a controller
    // or any field.
    ChatController::dispatchRealtimeGroupAdded({});
    ChatController::dispatchRealtimeGroupMembershipChanged("group_member_added", {});
    // A request started by mistake would need time to arrive, so the count is taken only after a
    // short wait.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);
}
