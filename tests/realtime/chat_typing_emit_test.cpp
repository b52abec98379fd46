/*
 * Checks which typing and presence events the chat controller puts on the socket, using a local
 * Socket.IO server for the events and an HTTP server for the chat data. The fixture sets the
 * timings, registers a fake session, the chat service and the controller, and leaves the socket
 * service to be created on first use. The test then connects, opens a chat and reads back what the
 * server received.
 */
#include "fake_session.h"
#include "socketio_test_server.h"

#include "chat/api/chat_api_service.h"
#include "chat/controllers/chat_controller.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "realtime/services/socket_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ChatTypingEmitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Durations values = Durations::current();
        // With a window of 60 seconds a second true cannot fall due during the test, while the
        // stop delay of 100 ms brings the automatic false quickly.
        values.of<ChatTimings>().typingWindow = 60000ms;
        values.of<ChatTimings>().typingStop = 100ms;
        values.of<SocketTimings>().heartbeatInterval = 60000ms;
        durations.emplace(Durations::overrideForTesting(values));
        FakeSession::install();
        // Any request gets the same empty page, which is enough for opening a chat to finish.
        backend.setFallback([](const RecordedRequest&) {
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],"hasMore":false}})"));
        });
        Registry::instance().put(new ChatApiService(HttpHelper(backend.baseUrl())));
        chat = Registry::instance().putPermanent(new ChatController());
        Registry::instance().lazyPutPermanent<SocketService>();
    }
    void TearDown() override { durations.reset(); }

    // The "typing" events the server received, as their isTyping flags.
    QList<bool> typing() const
    {
        QList<bool> out;
        for (const QJsonObject& m : server.messagesOfType("event"))
            if (m.value("event").toString() == QLatin1String("typing"))
                out << m.value("args").toArray().first().toObject().value("isTyping").toBool();
        return out;
    }
    // Returns the whole payload of the newest typing event, or an empty object if there was none.
    QJsonObject lastTyping() const
    {
        QJsonObject last;
        for (const QJsonObject& m : server.messagesOfType("event"))
            if (m.value("event").toString() == QLatin1String("typing"))
                last = m.value("args").toArray().first().toObject();
        return last;
    }

    SocketIoTestServer server;
    FixtureHttpServer backend;
    ChatController* chat = nullptr;
    std::optional<Durations::TestOverride> durations;
};

} // namespace

// One "typing" true per window, false a moment after the last true,
// "check_presence" on opening a direct chat, nothing while disconnected.
TEST_F(ChatTypingEmitTest, TheUsersOwnTypingSignal)
{
    START_SOCKETIO_SERVER(server);
    // Must be set before connect(), so that the socket goes to the local server.
    SocketService::setServerUrlForTesting(server.url());
    auto& socket = Registry::instance().find<SocketService>();
    runTask(socket.connect(QStringLiteral("good-token")));

    chat->emitTypingStatus(true);
    spinFor(50);
    EXPECT_TRUE(typing().isEmpty()) << "no conversation open: nothing";

    runTask(chat->openChat("Grace", "direct", {.partnerId = 5, .partnerType = "tenant"}));
    ASSERT_TRUE(server.waitFor("event", [](const QJsonObject& m) { return m.value("event").toString() == "check_presence"; }));
    for (const QJsonObject& m : server.messagesOfType("event")) {
        if (m.value("event").toString() == "check_presence") {
            EXPECT_EQ(m.value("args").toArray().first().toObject(), (QJsonObject{{"userType", "tenant"}, {"userId", 5}}));
        }
    }

    // Three calls in a row give two events: the first true goes out, the other two fall within its
    // window, and one false follows after the pause.
    chat->emitTypingStatus(true);
    chat->emitTypingStatus(true);
    chat->emitTypingStatus(true);
    ASSERT_TRUE(spinUntil([&] { return typing().size() == 2; }));
    EXPECT_EQ(typing(), (QList<bool>{true, false}));
    EXPECT_EQ(lastTyping(), (QJsonObject{{"chatType", "direct"}, {"groupId", QJsonValue()}, {"recipientType", "tenant"},
                                         {"recipientId", 5}, {"isTyping", false}}));
    // A true within the window only brings another false after it.
    chat->emitTypingStatus(true);
    ASSERT_TRUE(spinUntil([&] { return typing().size() == 3; }));
    EXPECT_EQ(typing(), (QList<bool>{true, false, false}));
    // Once the window has passed (here: at once), a true goes out again; a false goes out as asked.
    Durations shorter = Durations::current();
    shorter.of<ChatTimings>().typingWindow = 0ms;
    // Lies on top of the fixture's override and ends with the test body, before TearDown() removes
    // the outer one.
    const auto noWindow = Durations::overrideForTesting(shorter);
    chat->emitTypingStatus(true);
    chat->emitTypingStatus(false);
    ASSERT_TRUE(spinUntil([&] { return typing().size() == 5; }));
    EXPECT_EQ(typing(), (QList<bool>{true, false, false, true, false}));

    runTask(socket.disconnect());
    const qsizetype sent = typing().size();
    chat->emitTypingStatus(true);
    chat->emitTypingStatus(false);
    // 200 ms is twice the stop delay, so a delayed false would have reached the server by now.
    spinFor(200);
    EXPECT_EQ(typing().size(), sent) << "nothing while disconnected";
}
