/*
 * Follows server events from the socket to the places they must reach: the notification inbox, the
 * toast, the open ticket page and the chat controller. The fixture joins a test Socket.IO server,
 * an HTTP server with canned answers and a recording user interface, and the router runs between
 * them on a real SocketService. Tests that push events start the server first, then call start(),
 * then add the heartbeat_ack listener that push() depends on. The rules for toast texts, keys and
 * click targets are static functions and are checked without a connection.
 */
#include "fake_session.h"
#include "socketio_test_server.h"

#include "chat/api/chat_api_service.h"
#include "chat/controllers/chat_controller.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/realtime_timings.h"
#include "realtime/services/realtime_event_router.h"
#include "realtime/services/socket_service.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using fixture::obj;
using namespace std::chrono_literals;

namespace {


// A support reply for ticket 42 as a notification of the inbox.
QJsonObject supportNotification()
{
    // The inbox takes this as one unread row. Tests vary dispatchDetailId: another number makes it
    // a different toast, and a string makes it unreadable for the inbox.
    return obj(R"({"dispatchDetailId":501,"dispatchId":1001,"eventType":"support_ticket_reply",
                   "notification":{"title":"New reply on ticket #42","body":"We have turned it on."},
                   "data":{"ticketId":42,"senderName":"Brian Otieno","senderType":"agent_staff","message":"We have turned it on."},
                   "createdAt":"2026-03-01T10:00:00.000Z","isRead":false})");
}

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Durations values = Durations::current();
        // A minute between heartbeats keeps the service's own beat out of these short tests, where
        // heartbeat_ack serves as the marker.
        values.of<SocketTimings>().heartbeatInterval = 60000ms;
        durations.emplace(Durations::overrideForTesting(values));
        session = &FakeSession::install();
        // The user type picks the dispatch registered for "tenant" below and the portal that a
        // toast's click opens.
        session->userType = QStringLiteral("tenant");
        RouterDelegate::setRoot(&router);
        // Controllers load their lists when they start. This answer has an empty list under both
        // "items" and "data", so one reply fits either way of reading it.
        backend.setFallback([](const RecordedRequest&) {
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"items":[],"data":[]}})"));
        });
        auto& r = Registry::instance();
        r.put(new NotificationApiService(HttpHelper(backend.baseUrl())));
        r.lazyPut<NotificationController>();
        r.lazyPutPermanent<SocketService>();
        // The handler captures the fixture but is kept outside it, so TearDown has to take it out
        // again before the fixture dies.
        RealtimeEventRouter::setSupportDispatch("tenant", [this](const QJsonObject& p) { dispatched << p; });
    }
    void TearDown() override
    {
        for (const char* type : {"tenant", "landlord", "agent_staff"})
            RealtimeEventRouter::setSupportDispatch(type, {});
        // The router is a member of the fixture, so the root pointer must be cleared before the
        // member is destroyed.
        RouterDelegate::setRoot(nullptr);
        durations.reset();
    }
    // The router over a connected socket.
    RealtimeEventRouter& start()
    {
        // Reads the address of the test server, which must already be running.
        SocketService::setServerUrlForTesting(server.url());
        // The event router is made before the connection opens, so it is in place for the first
        // event the server sends.
        auto* events = Registry::instance().putPermanent(new RealtimeEventRouter());
        runTask(Registry::instance().find<SocketService>().connect(QStringLiteral("good-token")));
        return *events;
    }
    // The inbox, made as the first event would make it, once its first load is in.
    NotificationController& inbox()
    {
        auto& c = Registry::instance().find<NotificationController>();
        // A load still under way could change the unread count that tests take as their starting
        // point.
        spinUntil([&] { return !c.inbox()->state()->isBusy(); });
        return c;
    }
    // Sends the event and waits until the marker event after it has been routed too.
    void push(const QString& event, const QJsonValue& payload)
    {
        // Events of one connection arrive in the order they were sent, so once the marker is
        // counted this event has been handed out as well.
        server.emitEvent(event, payload);
        const int before = heartbeats;
        server.emitEvent(QStringLiteral("heartbeat_ack"), QJsonObject{{"marker", before}});
        // The count rises through the heartbeat_ack listener that a test adds after start();
        // without it this wait runs out. A failed assertion here leaves push() but not the calling
        // test, which goes on to its own checks.
        ASSERT_TRUE(spinUntil([&] { return heartbeats > before; }));
    }

    SocketIoTestServer server;
    FixtureHttpServer backend;
    RecordingUiBridge ui;
    FakeSession* session = nullptr;
    // The start page is the page of ticket 42, the ticket in supportNotification(), so a dispatch
    // is expected until a test navigates away.
    RouterDelegate router{QStringLiteral("/tenant/support/42")};
    // The payloads handed to the "tenant" dispatch, in order of arrival.
    QList<QJsonObject> dispatched;
    int heartbeats = 0;
    std::optional<Durations::TestOverride> durations;
};

} // namespace

// A support reply as a notification while the tenant is on that ticket's
// page: the inbox row, one toast, one dispatch; twice within 8 s one toast,
// two inbox rows and two dispatches.
TEST_F(RouterTest, ASupportReplyNotificationFillsTheInboxToastsOnceAndReachesTheTicket)
{
    START_SOCKETIO_SERVER(server);
    start();
    Registry::instance().find<SocketService>().addEventListener("heartbeat_ack", [this](const QJsonValue&) { ++heartbeats; });
    const int unread = inbox().unreadCount();
    push("notification:new", supportNotification());
    EXPECT_EQ(inbox().unreadCount(), unread + 1);
    ASSERT_EQ(ui.notices.size(), 1);
    EXPECT_EQ(ui.notices.first().title, "New support reply from Brian Otieno");
    EXPECT_EQ(ui.notices.first().message, "agent_staff: We have turned it on.");
    EXPECT_EQ(ui.notices.first().icon, "messages");
    EXPECT_EQ(ui.notices.first().gradient.size(), 2);
    ASSERT_EQ(dispatched.size(), 1);
    EXPECT_EQ(dispatched.first().value("data").toObject().value("ticketId").toInt(), 42);

    // The same payload gives the same toast key, from ticket 42 and dispatchDetailId 501. The key
    // holds back the toast alone; the inbox and the dispatch do not look for repeats.
    push("notification:new", supportNotification());
    EXPECT_EQ(ui.notices.size(), 1) << "the same reply toasts once";
    EXPECT_EQ(inbox().unreadCount(), unread + 2);
    EXPECT_EQ(dispatched.size(), 2);

    // Elsewhere: the toast, no dispatch; its click opens the ticket.
    router.toNamed("/tenant/dashboard");
    QJsonObject other = supportNotification();
    // A new id makes a new key. With 501 the toast would be held back as a repeat and there would
    // be no click to test.
    other.insert("dispatchDetailId", 502);
    push("notification:new", other);
    ASSERT_EQ(ui.notices.size(), 2);
    EXPECT_EQ(dispatched.size(), 2);
    ui.notices.last().onTap();
    EXPECT_EQ(router.currentLocation(), "/tenant/support/42");
}

// The three steps of "notification:new" stand alone; payloads without a
// ticket, with a ticket that is no whole positive number, or of another
// shape are handled as the rules say; a support message event toasts too.
TEST_F(RouterTest, PayloadsThatAreNotQuiteRight)
{
    START_SOCKETIO_SERVER(server);
    auto& events = start();
    Registry::instance().find<SocketService>().addEventListener("heartbeat_ack", [this](const QJsonValue&) { ++heartbeats; });

    // The inbox cannot read it; the toast and the dispatch still happen.
    QJsonObject unreadable = supportNotification();
    // The id as text instead of a number is what the inbox refuses.
    unreadable.insert("dispatchDetailId", "501");
    const int unread = inbox().unreadCount();
    push("notification:new", unreadable);
    EXPECT_EQ(inbox().unreadCount(), unread);
    EXPECT_EQ(ui.notices.size(), 1);
    EXPECT_EQ(dispatched.size(), 1);

    push("support_ticket_message:new", obj(R"({"message":{"id":9,"sender_name":"Zandrell","sender_type":"support","message":"Hi"}})"));
    EXPECT_EQ(ui.notices.size(), 1) << "no ticket id: nothing";
    EXPECT_EQ(dispatched.size(), 1);

    // The page is chosen to match the odd ticket id below, so a missing dispatch comes from the
    // check of the id and not from being on another page.
    router.toNamed("/tenant/support/42/../x");
    push("support_ticket_message:new", obj(R"({"ticketId":"42/../x","message":{"id":10,"sender_name":"Zandrell","message":"Hi"}})"));
    ASSERT_EQ(ui.notices.size(), 2);
    EXPECT_EQ(dispatched.size(), 1) << "no dispatch for a ticket id that is no number";
    ui.notices.last().onTap();
    EXPECT_EQ(router.currentLocation(), "/notifications");

    // Payloads that are no object cause no toast. As push() also waits for its marker, this shows
    // that later events still get through.
    push("support_ticket_message:new", QJsonValue("not an object"));
    push("new_chat_message", QJsonValue(42));
    EXPECT_EQ(ui.notices.size(), 2);

    // Sign-out forgets the toasted keys.
    EXPECT_FALSE(events.shownToastKeys().isEmpty());
    events.clearShownToasts();
    EXPECT_TRUE(events.shownToastKeys().isEmpty());
}

// The ticket route per user type, and "/notifications" for anyone else.
TEST_F(RouterTest, TheClickLeadsToTheTicketOfTheUsersPortal)
{
    const QList<QPair<std::optional<QString>, QString>> cases{
        {QStringLiteral("tenant"), "/tenant/support/42"},
        {QStringLiteral("landlord"), "/landlord/support/42"},
        {QStringLiteral("agent_staff"), "/agent/tenant-support/42"},
        {QStringLiteral("guest"), "/notifications"},
        {std::nullopt, "/notifications"},
    };
    for (const auto& [type, route] : cases) {
        EXPECT_EQ(RealtimeEventRouter::toastTarget(type, "42"), route);
        EXPECT_EQ(RealtimeEventRouter::toastTarget(type, "/42"), route) << "one leading slash goes";
    }
    // The id must be digits and above zero. Nothing is trimmed, so " 42" with its leading space is
    // refused too.
    for (const char* bad : {"0", "-3", "4.5", "42/../x", "", " 42"})
        EXPECT_EQ(RealtimeEventRouter::toastTarget(QStringLiteral("tenant"), bad), "/notifications") << bad;
}

// The toast's texts, key and the rule for when there is one.
TEST_F(RouterTest, ToastTexts)
{
    // Longer than the 120 characters a toast body may have, so it is cut to 117 plus three dots.
    const QString long130(130, QLatin1Char('a'));
    struct Case {
        QJsonObject payload;
        // Without a value, the row expects no toast at all.
        std::optional<QString> title;
        QString body{};
        QString key{};
    };
    // The key joins the ticket id with what identifies the reply: a message id (7_3),
    // dispatchDetailId (7_12), createdAt (8_t) or the uncut message text. Names are trimmed, and a
    // blank one counts as absent. Titles stop at 56 characters: "New support reply from " is 23,
    // and with 60 more it is cut to 53 plus dots. The last three rows lack a reply event or a
    // ticket id.
    const QList<Case> cases{
        {obj(R"({"ticketId":7,"message":{"id":3,"sender_name":"  Brian ","sender_type":" agent_staff ","message":"Done"}})"),
         "New support reply from Brian", "agent_staff: Done", "7_3"},
        {obj(R"({"ticketId":7,"eventType":"support_ticket_reply","data":{"senderName":"   "},"dispatchDetailId":12})"),
         "New support ticket reply", "Support ticket #7 has a new reply.", "7_12"},
        {obj(R"({"requestId":"8","eventType":"support_ticket_reply","notification":{"body":"From the body"},"createdAt":"t"})"),
         "New support ticket reply", "From the body", "8_t"},
        {QJsonObject{{"data", QJsonObject{{"id", 9}, {"message", long130}}}, {"eventType", "support_ticket_reply"}},
         "New support ticket reply", long130.left(117) + "...", "9_" + long130},
        {QJsonObject{{"ticketId", 9}, {"message", QJsonObject{{"sender_type", "agent_staff"}, {"message", long130}, {"id", 1}}}},
         "New support ticket reply", ("agent_staff: " + long130).left(117) + "...", "9_1"},
        {QJsonObject{{"ticketId", 9}, {"message", QJsonObject{{"sender_name", QString(60, 'b')}, {"message", "x"}, {"id", 1}}}},
         ("New support reply from " + QString(60, 'b')).left(53) + "...", "x", "9_1"},
        {obj(R"({"ticketId":7,"eventType":"other"})"), std::nullopt},
        {obj(R"({"eventType":"support_ticket_reply","data":{"message":"x"}})"), std::nullopt},
        {obj(R"({"ticketId":"","message":{"id":1}})"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto toast = RealtimeEventRouter::supportToastFor(c.payload, 1234);
        const std::string at = QJsonDocument(c.payload).toJson(QJsonDocument::Compact).toStdString();
        ASSERT_EQ(toast.has_value(), c.title.has_value()) << at;
        if (!toast)
            continue;
        EXPECT_EQ(toast->title, *c.title) << at;
        EXPECT_LE(toast->title.size(), 56);
        EXPECT_EQ(toast->body, c.body) << at;
        EXPECT_LE(toast->body.size(), 120);
        EXPECT_EQ(toast->key, c.key) << at;
    }
    // With nothing in the payload to identify the reply, the number passed as second argument
    // completes the key.
    EXPECT_EQ(RealtimeEventRouter::supportToastFor(obj(R"({"ticketId":7,"eventType":"support_ticket_reply"})"), 1234)->key, "7_1234");
}

// The chat events go to the chat controller's entry points.
TEST_F(RouterTest, ChatEventsReachTheChatController)
{
    START_SOCKETIO_SERVER(server);
    // The chat service and controller are registered before start(), so the first chat event finds
    // them.
    Registry::instance().put(new ChatApiService(HttpHelper(backend.baseUrl())));
    ChatController* chat = Registry::instance().putPermanent(new ChatController());
    start();
    Registry::instance().find<SocketService>().addEventListener("heartbeat_ack", [this](const QJsonValue&) { ++heartbeats; });
    EXPECT_EQ(RealtimeEventRouter::events().first(), "heartbeat_ack");
    // Adding or removing a routed event changes this count, so the list and this test are changed
    // together.
    EXPECT_EQ(RealtimeEventRouter::events().size(), 11);

    push("typing_status", obj(R"({"userId":5,"userType":"tenant","chatType":"direct","isTyping":true})"));
    // Typing and presence are stored under user type and id joined by an underscore, here
    // "tenant_5".
    EXPECT_EQ(chat->typingStatus().value("tenant_5").toString(), "typing...");
    push("user_presence", obj(R"({"userId":5,"userType":"tenant","status":"offline","lastSeen":null})"));
    EXPECT_EQ(chat->userPresence().value("tenant_5").toObject().value("status").toString(), "offline");
    // Requests made while starting up are dropped, so that the count below holds what the six
    // events caused.
    backend.clear();
    for (const char* event : {"new_chat_message", "chat_read_receipt", "group_added", "group_member_added",
                              "group_member_removed", "group_membership_revoked"})
        push(event, obj(R"({"chatType":"group","chat_type":"group","groupId":3,"messageId":1})"));
    // Waits for one request per event, then checks that each recorded request went to the group
    // list.
    ASSERT_TRUE(spinUntil([&] { return backend.requestCount() >= 6; }));
    for (const RecordedRequest& r : backend.requests())
        EXPECT_EQ(r.path, QLatin1String(ChatApiService::kPrefix) + "/groups/list") << "each event reloads the groups";
}
