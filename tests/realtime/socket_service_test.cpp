/*
 * Runs SocketService against a real Socket.IO server process and checks its whole life:
 * connecting, the move from polling to WebSocket, token refresh, back-off, heartbeat, application
 * lifecycle and shutdown. A test starts the server, gets the service from the registry, drives it
 * with runTask and then compares three views: the service's own state, its log lines and what the
 * server reports. Server reports arrive later than local state changes, so tests wait for them
 * instead of reading them at once. Short timings set by the fixture keep retries and heartbeats
 * quick. The last two tests check static rules and need no server.
 */
#include "fake_session.h"
#include "socketio_test_server.h"

#include "foundation/app_exception.h"
#include "foundation/app_lifecycle.h"
#include "foundation/registry.h"
#include "realtime/services/socket_service.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

class SocketServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The back-off is counted in units: the delays 2, 4, 8, 16 and 32 are multiplied by
        // backoffUnit. At 20 ms the first retry waits 40 ms and the five together 1240 ms, where
        // real seconds would take 62 s.
        SocketService::Timings t;
        t.heartbeatInterval = 250ms;
        t.connectTimeout = 4000ms;
        t.clientConnectTimeout = 4000ms;
        t.disconnectGrace = 20ms;
        t.backoffUnit = 20ms;
        t.clientReconnectionDelay = 100ms;
        t.clientReconnectionDelayMax = 400ms;
        useTimings(t);
    }

    // Shorter socket durations until the test ends.
    void useTimings(const SocketService::Timings& t)
    {
        // Starts from the durations in force, so that nothing but the socket timings changes.
        Durations values = Durations::current();
        values.of<SocketTimings>() = t;
        // The old override is released before the new one is made. With emplace alone the argument
        // is evaluated first, and the old override would end after the new one had begun.
        durations.reset();
        durations.emplace(Durations::overrideForTesting(values));
    }

    SocketService& service()
    {
        auto& r = Registry::instance();
        // Registers a way to make the service; find() below returns the instance, which belongs to
        // the registry. The reference is good until the registry is reset or the service removed.
        r.lazyPut<SocketService>();
        // The address is set before the service is fetched and needs a running server, so
        // START_SOCKETIO_SERVER comes first in a test.
        SocketService::setServerUrlForTesting(server.url());
        return r.find<SocketService>();
    }

    // Turns a failed task into its text so that tests can compare it. An empty string means
    // success, and an exception of another type passes through and fails the test.
    QString failureOf(QCoro::Task<void>&& task)
    {
        try {
            runTask(std::move(task));
        } catch (const AppException& e) {
            return e.text();
        }
        return {};
    }

    SocketIoTestServer server;
    std::optional<Durations::TestOverride> durations;
};

}

TEST_F(SocketServiceTest, ConnectsWithTheTokenAndUpgradesFromPollingToWebSocket)
{
    START_SOCKETIO_SERVER(server);
    FakeSession::install();
    LogCapture log;
    // The service is quiet until asked: fetching it opens no connection.
    auto& s = service();
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));

    runTask(s.connect(QStringLiteral("good-token")));
    EXPECT_TRUE(s.isConnected());
    EXPECT_TRUE(s.isSocketConnected());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("connected"));

    ASSERT_TRUE(server.waitFor(QStringLiteral("connection")));
    // The server's view of the connection: the token it was given, and polling as the transport
    // the connection began on.
    const QJsonObject seen = server.messagesOfType(QStringLiteral("connection")).first();
    EXPECT_EQ(seen.value(QStringLiteral("token")).toString(), QStringLiteral("good-token"));
    EXPECT_EQ(seen.value(QStringLiteral("transport")).toString(), QStringLiteral("polling"));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] onConnect socketId=") + seen.value(QStringLiteral("id")).toString()));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] connect() called route=")));
    EXPECT_TRUE(log.contains(QStringLiteral(" socketUrl=") + server.url() + QStringLiteral(" socketPath=/socket.io")));
    // The token must not reach the log, not even in the line that describes the connection
    // attempt.
    EXPECT_FALSE(log.contains(QStringLiteral("good-token")));

    ASSERT_TRUE(server.waitFor(QStringLiteral("upgrade")));
    EXPECT_EQ(server.messagesOfType(QStringLiteral("upgrade")).first().value(QStringLiteral("transport")).toString(),
              QStringLiteral("websocket"));
    // The server reports the upgrade from its own side; the client's transport may change a moment
    // later, so this waits for it separately.
    ASSERT_TRUE(spinUntil([&] { return s.socket()->transportName() == QLatin1String("websocket"); }));
    EXPECT_TRUE(s.isConnected());
}

TEST_F(SocketServiceTest, ServerEventsReachListenersAndEmitsReachTheServer)
{
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    QList<QJsonValue> notifications;
    // Listeners may be added before there is a connection. They belong to the service and not to
    // one socket.
    s.addEventListener(QStringLiteral("notification:new"), [&](const QJsonValue& p) { notifications.append(p); });
    int otherCalls = 0;
    const int other = s.addEventListener(QStringLiteral("user_presence"), [&](const QJsonValue&) { ++otherCalls; });
    // Removed before connecting. Its counter is checked near the end, when the user_presence event
    // has had several round trips in which to arrive.
    s.removeEventListener(other);
    runTask(s.connect(QStringLiteral("good-token")));

    // The dash and the accented letter show that text outside ASCII arrives unchanged.
    const QJsonObject payload{{QStringLiteral("dispatchDetailId"), 17},
                              {QStringLiteral("notification"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Rent paid")},
                                                                           {QStringLiteral("body"), QStringLiteral("KES 25,000 — Wanjikũ")}}}};
    server.emitEvent(QStringLiteral("notification:new"), payload);
    server.emitEvent(QStringLiteral("user_presence"), QJsonObject{});
    ASSERT_TRUE(spinUntil([&] { return notifications.size() == 1; }));
    EXPECT_EQ(notifications.first().toObject(), payload);

    // Both before and after the transport swap.
    EXPECT_TRUE(s.emitEvent(QStringLiteral("check_presence"),
                            {{QStringLiteral("userType"), QStringLiteral("tenant")}, {QStringLiteral("userId"), 4}}));
    ASSERT_TRUE(server.waitFor(QStringLiteral("upgrade")));
    ASSERT_TRUE(spinUntil([&] { return s.socket()->transportName() == QLatin1String("websocket"); }));
    EXPECT_TRUE(s.emitEvent(QStringLiteral("typing"), {{QStringLiteral("isTyping"), true}}));
    ASSERT_TRUE(server.waitFor(QStringLiteral("event"), [](const QJsonObject& m) {
        return m.value(QStringLiteral("event")).toString() == QLatin1String("typing");
    }));
    // Both events must have arrived once and in the order sent, although the transport changed
    // between them. Heartbeats are filtered out because their 250 ms timer may put them anywhere
    // in the list.
    const auto events = server.messagesOfType(QStringLiteral("event"));
    QStringList names;
    for (const auto& e : events)
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("heartbeat"))
            names.append(e.value(QStringLiteral("event")).toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("check_presence"), QStringLiteral("typing")}));
    EXPECT_EQ(events.first().value(QStringLiteral("args")).toArray().first().toObject().value(QStringLiteral("userId")).toInt(), 4);
    EXPECT_EQ(otherCalls, 0);

    // The heartbeat goes out with a local time stamp without a zone.
    ASSERT_TRUE(server.waitFor(QStringLiteral("event"), [](const QJsonObject& m) {
        return m.value(QStringLiteral("event")).toString() == QLatin1String("heartbeat");
    }));
    for (const auto& e : server.messagesOfType(QStringLiteral("event")))
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("heartbeat")) {
            const QString stamp = e.value(QStringLiteral("args")).toArray().first().toObject().value(QStringLiteral("timestamp")).toString();
            // The pattern is anchored at both ends, so 2026-03-01T10:00:00.000 matches while the
            // same stamp with a Z or an offset does not.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(stamp).hasMatch())
                << stamp.toStdString();
            // One stamp is enough, so the loop ends at the first heartbeat.
            break;
        }

    // Nothing is queued while disconnected.
    runTask(s.disconnect());
    // An event sent now is refused with false, so the caller knows that it was not sent.
    EXPECT_FALSE(s.emitEvent(QStringLiteral("typing"), {}));
}

TEST_F(SocketServiceTest, RejectedTokenIsAnAuthErrorAndStartsOneRefreshThatReconnects)
{
    START_SOCKETIO_SERVER(server);
    auto& session = FakeSession::install();
    LogCapture log;
    auto& s = service();
    // Plays the part of the session: a refresh brings a new token and reconnects the socket with
    // it.
    session.onRefresh = [&]() -> QCoro::Task<void> { co_await s.reconnectWithNewToken(QStringLiteral("fresh-token")); };

    // The caller's connect() still fails, even though a refresh starts because of it and later
    // succeeds.
    const QString failure = failureOf(s.connect(QStringLiteral("bad-token")));
    EXPECT_EQ(failure, QStringLiteral("Failed to initialize socket connection: Socket connect error: code=AUTH_TOKEN_INVALID "
                                      "status=401 details=Invalid token"));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] onConnectError code=AUTH_TOKEN_INVALID status=401 "
                                            "details=Invalid token authError=true")));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] Socket connection error: Invalid token")));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] Attempting token refresh due to socket auth failure: Invalid token")));

    ASSERT_TRUE(server.waitFor(QStringLiteral("connection")));
    // The first connection the server accepted already has the new token; the rejected one did not
    // get that far.
    EXPECT_EQ(server.messagesOfType(QStringLiteral("connection")).first().value(QStringLiteral("token")).toString(),
              QStringLiteral("fresh-token"));
    ASSERT_TRUE(spinUntil([&] { return s.connectionStatus() == QLatin1String("connected"); }));
    // The refresh ends once its reconnection has resumed it, a moment after "connected".
    EXPECT_TRUE(spinUntil([&] { return !s.isRefreshingToken(); }));
    EXPECT_EQ(session.refreshCalls, 1);
    // A rejected token takes the refresh path. Retrying with the same token would be rejected
    // again, so no back-off may be scheduled.
    EXPECT_FALSE(log.contains(QStringLiteral("Scheduling reconnection")));
}

TEST_F(SocketServiceTest, RejectedTokenWithoutASessionOrWithAFailingRefreshEndsInError)
{
    START_SOCKETIO_SERVER(server);
    {
        // First half: no session is installed, so there is nothing to refresh with and the attempt
        // ends in "error" without a token.
        LogCapture log;
        auto& s = service();
        EXPECT_FALSE(failureOf(s.connect(QStringLiteral("bad-token"))).isEmpty());
        ASSERT_TRUE(spinUntil([&] { return !s.isRefreshingToken(); }));
        EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));
        EXPECT_FALSE(s.holdsToken());
        // Ends the first service, and with it the reference s of this block. The second half then
        // starts with a new one.
        Registry::instance().reset();
    }
    auto& session = FakeSession::install();
    // The co_return after the throw is not reached but makes the lambda a coroutine. Without it
    // the exception would leave the call itself instead of being kept in the task until it is
    // awaited.
    session.onRefresh = []() -> QCoro::Task<void> {
        throw AppException(QStringLiteral("Session expired. Please login again."));
        co_return;
    };
    LogCapture log;
    auto& s = service();
    EXPECT_FALSE(failureOf(s.connect(QStringLiteral("bad-token"))).isEmpty());
    // The refresh runs apart from the failed connect(), so its outcome is awaited through the log.
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("[SocketService] Token refresh for socket failed: Session expired. Please login again.")); }));
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));
    EXPECT_EQ(session.refreshCalls, 1);
}

TEST_F(SocketServiceTest, TransientConnectErrorKeepsTheTokenForItsRetriesAndBacksOffUpToFiveTimes)
{
    START_SOCKETIO_SERVER(server);
    LogCapture log;
    auto& s = service();
    // A busy server says nothing against the token. The failure is reported to the caller, but the
    // token is kept and a retry is scheduled.
    const QString failure = failureOf(s.connect(QStringLiteral("busy-token")));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Failed to initialize socket connection: Socket connect error: code=SERVER_BUSY status=503")))
        << failure.toStdString();
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));
    // The retry it scheduled still has a token to connect with.
    EXPECT_TRUE(s.holdsToken());
    EXPECT_TRUE(s.hasPendingReconnect());

    // Six handshakes are the first attempt and its five retries. The server's count is part of the
    // condition because its report can lag behind the service's own counter.
    ASSERT_TRUE(spinUntil([&] { return s.reconnectAttempts() == 5 && !s.hasPendingReconnect() && server.countOf(QStringLiteral("handshake")) >= 6; }, 10000));
    // A sixth retry would write its scheduling line as soon as the fifth had failed, so a short
    // wait is enough to catch it.
    spinFor(100);
    // The log names the delay in seconds whatever the unit is: "in 2s" is a wait of 40 ms here.
    const QStringList expected = {
        QStringLiteral("[SocketService] Scheduling reconnection attempt 1/5 in 2s"),
        QStringLiteral("[SocketService] Scheduling reconnection attempt 2/5 in 4s"),
        QStringLiteral("[SocketService] Scheduling reconnection attempt 3/5 in 8s"),
        QStringLiteral("[SocketService] Scheduling reconnection attempt 4/5 in 16s"),
        QStringLiteral("[SocketService] Scheduling reconnection attempt 5/5 in 32s"),
    };
    QStringList scheduled;
    for (const auto& line : log.lines())
        if (line.contains(QLatin1String("Scheduling reconnection")))
            scheduled.append(line);
    EXPECT_EQ(scheduled, expected);
    EXPECT_EQ(log.count(QStringLiteral("[SocketService] Attempting reconnection...")), 5);
    EXPECT_EQ(server.countOf(QStringLiteral("handshake")), 6);
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));

    // An explicit disconnect resets the count and forgets the token.
    runTask(s.disconnect());
    EXPECT_EQ(s.reconnectAttempts(), 0);
    EXPECT_FALSE(s.holdsToken());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
}

TEST_F(SocketServiceTest, ServerClosingTheConnectionSchedulesTheBackOffAndComesBack)
{
    START_SOCKETIO_SERVER(server);
    LogCapture log;
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    ASSERT_TRUE(server.waitFor(QStringLiteral("connection")));

    // The server ends the connection by its own decision, which the client sees as "io server
    // disconnect". The service must then come back by its own back-off.
    server.command({{QStringLiteral("cmd"), QStringLiteral("disconnectAll")}});
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("[SocketService] onDisconnect reason=io server disconnect")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] Scheduling reconnection attempt 1/5 in 2s")));
    // The predicate ignores the message and looks at the count, because the first connection's
    // report is already there and would satisfy a plain wait.
    ASSERT_TRUE(server.waitFor(QStringLiteral("connection"), [&](const QJsonObject&) { return server.countOf(QStringLiteral("connection")) >= 2; }));
    ASSERT_TRUE(spinUntil([&] { return s.isConnected(); }));
    // A successful connection sets the counter back, so a later loss starts again at attempt 1 and
    // has all five tries.
    EXPECT_EQ(s.reconnectAttempts(), 0);
    EXPECT_EQ(server.messagesOfType(QStringLiteral("connection")).last().value(QStringLiteral("token")).toString(),
              QStringLiteral("good-token"));

    // A dropped transport (not a server decision) is retried too.
    server.command({{QStringLiteral("cmd"), QStringLiteral("dropAll")}});
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("[SocketService] onDisconnect reason=transport close")); }));
    // The third connection: the first one, the return after disconnectAll and the return after
    // dropAll.
    ASSERT_TRUE(spinUntil([&] { return server.countOf(QStringLiteral("connection")) >= 3 && s.isConnected(); }));
}

TEST_F(SocketServiceTest, SurvivesAServerRestart)
{
    SocketService::Timings t = SocketService::timings();
    // The five attempts then span about 15 s: room for a slow machine to start the new server.
    t.backoffUnit = 250ms;
    useTimings(t);
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    // Taken before the stop, since the service keeps its address and the new server has to listen
    // on the same port.
    const int port = server.port();
    server.stop();
    ASSERT_TRUE(spinUntil([&] { return !s.isConnected(); }));
    spinFor(150);

    SocketIoTestServer again;
    SocketIoTestServer::Config config;
    config.port = port;
    START_SOCKETIO_SERVER(again, config);
    // The wait is longer than the whole back-off of about 15 s, so a slow start does not fail the
    // test by itself.
    ASSERT_TRUE(again.waitFor(QStringLiteral("connection"), {}, 30000));
    ASSERT_TRUE(spinUntil([&] { return s.isConnected() && s.connectionStatus() == QLatin1String("connected"); }));
    // Nobody called connect() again: the service kept the token and used it for the retry.
    EXPECT_EQ(again.messagesOfType(QStringLiteral("connection")).first().value(QStringLiteral("token")).toString(),
              QStringLiteral("good-token"));
}

TEST_F(SocketServiceTest, AServerThatStopsPingingIsDetected)
{
    SocketIoTestServer::Config config;
    // Short enough to keep the test quick, long enough that a loaded machine's
    // stalls do not pass for a silent server.
    config.pingIntervalMs = 1000;
    config.pingTimeoutMs = 1000;
    START_SOCKETIO_SERVER(server, config);
    LogCapture log;
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    // Pings are answered: the connection outlives several intervals.
    spinFor(3000);
    EXPECT_TRUE(s.isConnected());
    EXPECT_FALSE(log.contains(QStringLiteral("ping timeout")));

    // The server goes silent without closing the connection, so the missing ping is the sign the
    // client has to go by.
    server.command({{QStringLiteral("cmd"), QStringLiteral("freeze")}});
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("[SocketService] onDisconnect reason=ping timeout")); }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] Scheduling reconnection attempt 1/5 in 2s")));
    // The loss is handled like the others: a new connection is made after the back-off.
    ASSERT_TRUE(spinUntil([&] { return server.countOf(QStringLiteral("connection")) >= 2 && s.isConnected(); }));
}

TEST_F(SocketServiceTest, SocketAuthErrorWithAnExpiredTokenStartsOneRefresh)
{
    START_SOCKETIO_SERVER(server);
    auto& session = FakeSession::install();
    // The refresh lasts 300 ms, so that the second of two events sent together arrives while the
    // first one's refresh is still running.
    session.onRefresh = []() -> QCoro::Task<void> { co_await QCoro::sleepFor(300ms); };
    LogCapture log;
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));

    // A payload sent by the server and the log line expected for it.
    struct Case {
        QJsonValue payload;
        QString logged; // empty: nothing logged for it
    };
    // Payloads that must not start a refresh. An invalid token is logged but is not an expired
    // one. A number as code ends in the error handler's line, an empty object gets the default
    // text and AUTH_UNKNOWN, and a plain string is not an object at all.
    const QList<Case> quiet = {
        {QJsonObject{{QStringLiteral("code"), QStringLiteral("AUTH_TOKEN_INVALID")}, {QStringLiteral("message"), QStringLiteral("Bad signature")}},
         QStringLiteral("[SocketService] Socket auth error: Bad signature (code: AUTH_TOKEN_INVALID, status: 401)")},
        {QJsonObject{{QStringLiteral("code"), 5}, {QStringLiteral("error"), QStringLiteral("Token expired")}},
         QStringLiteral("[SocketService] Error handling server error event: ")},
        {QJsonObject{}, QStringLiteral("[SocketService] Socket auth error: Socket authentication error (code: AUTH_UNKNOWN, status: 401)")},
        {QJsonValue(QStringLiteral("expired")), {}},
    };
    for (const auto& c : quiet)
        server.emitEvent(QStringLiteral("socket_auth_error"), c.payload);
    server.emitEvent(QStringLiteral("notification:new"), QJsonObject{}); // a marker after them
    // The server reports one "done" per command: four payloads and the marker make five.
    ASSERT_TRUE(server.waitFor(QStringLiteral("done"), [&](const QJsonObject&) { return server.countOf(QStringLiteral("done")) >= 5; }));
    spinFor(300);
    for (const auto& c : quiet)
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << c.logged.toStdString();
        }
    // The text payload is dropped without a line.
    EXPECT_EQ(log.count(QStringLiteral("[SocketService] Socket auth error: ")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[SocketService] Error handling server error event: ")), 1);
    EXPECT_EQ(session.refreshCalls, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Token expired, disconnecting")));

    const QJsonObject expired{{QStringLiteral("code"), QStringLiteral("AUTH_TOKEN_EXPIRED")},
                              {QStringLiteral("error"), QStringLiteral("Access token expired")},
                              {QStringLiteral("status"), 401}};
    server.emitEvent(QStringLiteral("socket_auth_error"), expired);
    // Sent twice on purpose. Both events are logged as expired, but the second finds a refresh
    // running and must not start another.
    server.emitEvent(QStringLiteral("socket_auth_error"), expired);
    ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("Token expired, disconnecting")) == 2; }));
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] Socket auth error: Access token expired (code: AUTH_TOKEN_EXPIRED, status: 401)")));
    ASSERT_TRUE(spinUntil([&] { return !s.isRefreshingToken(); }));
    EXPECT_EQ(session.refreshCalls, 1);
    // The attempt is logged once as well, so the second event stopped before it and not inside the
    // session.
    EXPECT_EQ(log.count(QStringLiteral("Attempting token refresh due to socket auth failure: Access token expired")), 1);
    // The connection itself is left as it was.
    EXPECT_TRUE(s.isConnected());

    // A refresh already running elsewhere is not waited for nor doubled.
    session.refreshing = true;
    server.emitEvent(QStringLiteral("socket_auth_error"),
                     QJsonObject{{QStringLiteral("code"), QStringLiteral("AUTH_TOKEN_REVOKED")}, {QStringLiteral("message"), QStringLiteral("Token revoked")}});
    ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("Attempting token refresh")) == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !s.isRefreshingToken(); }));
    EXPECT_EQ(session.refreshCalls, 1);
}

TEST_F(SocketServiceTest, ExplicitDisconnectClosesCleanlyAndNeverReconnects)
{
    START_SOCKETIO_SERVER(server);
    LogCapture log;
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    // Both reports are awaited before closing, so that the server has a settled connection whose
    // end it can report.
    ASSERT_TRUE(server.waitFor(QStringLiteral("connection")));
    // On the settled transport: a disconnect while polling swaps to the web
    // socket can still lose its goodbye (the server then reads "transport error").
    ASSERT_TRUE(server.waitFor(QStringLiteral("upgrade")));
    runTask(s.disconnect());
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
    EXPECT_EQ(s.socket(), nullptr);
    EXPECT_FALSE(s.holdsToken());
    const QStringList order = {QStringLiteral("[SocketService] Disconnecting socket"),
                               QStringLiteral("[SocketService] onDisconnect reason=io client disconnect"),
                               QStringLiteral("[SocketService] Socket disconnect() called"),
                               QStringLiteral("[SocketService] Socket disposed"),
                               QStringLiteral("[SocketService] Socket disconnected and cleaned up")};
    const QStringList lines = log.lines();
    // A moving start position checks the order: each expected line has to come after the one
    // before it, with other lines allowed in between.
    qsizetype at = 0;
    for (const auto& expected : order) {
        // Compares whole lines, so a change of a log text has to be made here too.
        const auto found = lines.indexOf(expected, at);
        ASSERT_GE(found, 0) << expected.toStdString();
        at = found + 1;
    }
    ASSERT_TRUE(server.waitFor(QStringLiteral("disconnect")));
    // The reason shows that the server received a proper goodbye and did not just lose the
    // transport.
    EXPECT_EQ(server.messagesOfType(QStringLiteral("disconnect")).first().value(QStringLiteral("reason")).toString(),
              QStringLiteral("client namespace disconnect"));
    // Longer than the first retry's 40 ms and the client's own delay of 100 ms, so a reconnection
    // wrongly left behind would show by now.
    spinFor(200);
    EXPECT_FALSE(log.contains(QStringLiteral("Scheduling reconnection")));
    EXPECT_EQ(server.countOf(QStringLiteral("connection")), 1);

    // A second disconnect with nothing to close.
    runTask(s.disconnect());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
}

TEST_F(SocketServiceTest, ResumingDuringADisconnectOpensNoSecondSocket)
{
    SocketService::Timings t = SocketService::timings();
    t.disconnectGrace = 400ms; // the resume lands inside this wait
    useTimings(t);
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    ASSERT_TRUE(server.waitFor(QStringLiteral("connection")));

    // The task is started but not awaited: it runs up to its grace wait and stays there while the
    // test goes on.
    auto closing = s.disconnect();
    ASSERT_FALSE(s.isConnected()); // the close reports itself at once
    // "resumed" normally reconnects when a token is held. During a close it must not, or a new
    // socket would outlive the disconnect the user asked for.
    AppLifecycle::instance().notify(AppLifecycleState::resumed);
    runTask(std::move(closing));

    // The finished close has to leave nothing that could reconnect: no socket, no token, no
    // pending retry.
    EXPECT_EQ(s.socket(), nullptr);
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
    EXPECT_FALSE(s.holdsToken());
    EXPECT_FALSE(s.hasPendingReconnect());
    ASSERT_TRUE(server.waitFor(QStringLiteral("disconnect")));
    // A second socket would handshake within a few turns of the loop; give it ample time.
    AppLifecycle::instance().notify(AppLifecycleState::resumed);
    spinFor(600);
    // One of each on the server's side proves that no second socket was opened, not even for a
    // moment.
    EXPECT_EQ(server.countOf(QStringLiteral("handshake")), 1);
    EXPECT_EQ(server.countOf(QStringLiteral("connection")), 1);
    EXPECT_EQ(server.countOf(QStringLiteral("disconnect")), 1);
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
}

TEST_F(SocketServiceTest, AConnectAskedForDuringADisconnectStands)
{
    SocketService::Timings t = SocketService::timings();
    t.disconnectGrace = 300ms;
    useTimings(t);
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    runTask(s.connect(QStringLiteral("first-token")));
    // Left unfinished on purpose, so that the next connect() begins inside the 300 ms grace wait.
    auto closing = s.disconnect();
    // A new sign-in while the old connection is still being closed.
    runTask(s.connect(QStringLiteral("second-token")));
    // The old close finishes after the new sign-in. What it still has to clean up concerns the
    // first connection and must not touch the new socket, status or token.
    runTask(std::move(closing));
    EXPECT_TRUE(s.isConnected());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("connected"));
    EXPECT_TRUE(s.holdsToken());
    // Waits for the server's report of the second connection, which may come after the client is
    // already connected.
    ASSERT_TRUE(spinUntil([&] { return server.countOf(QStringLiteral("connection")) == 2; }));
    EXPECT_EQ(server.messagesOfType(QStringLiteral("connection")).last().value(QStringLiteral("token")).toString(),
              QStringLiteral("second-token"));
    runTask(s.disconnect());
    EXPECT_EQ(s.socket(), nullptr);
}

TEST_F(SocketServiceTest, ConnectGuards)
{
    START_SOCKETIO_SERVER(server);
    LogCapture log;
    auto& s = service();
    // A missing token is refused before a socket is made, so this text has no "Failed to
    // initialize" in front, unlike a failed attempt.
    EXPECT_EQ(failureOf(s.connect(QString())), QStringLiteral("Cannot connect to socket: Authentication token is required."));
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot connect to socket: Authentication token is required.")));

    // A second call while an attempt runs returns at once and changes nothing.
    auto first = s.connect(QStringLiteral("good-token"));
    runTask(s.connect(QStringLiteral("other-token")));
    // The ignored call has already returned, while the first attempt is still open and decides the
    // outcome.
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("connecting"));
    runTask(std::move(first));
    EXPECT_TRUE(s.isConnected());

    // The same token while connected: nothing to do.
    runTask(s.connect(QStringLiteral("good-token")));
    // Gives a wrongly opened second connection time to show in the handshake count.
    spinFor(100);
    EXPECT_EQ(server.countOf(QStringLiteral("handshake")), 1);

    // Another token: the old connection goes first.
    runTask(s.connect(QStringLiteral("second-token")));
    EXPECT_TRUE(s.isConnected());
    ASSERT_TRUE(server.waitFor(QStringLiteral("disconnect")));
    // The server reports over a pipe: its line may come after our own side has connected.
    spinUntil([&] { return server.messagesOfType(QStringLiteral("connection")).size() >= 2; }, 5000);
    const auto connections = server.messagesOfType(QStringLiteral("connection"));
    ASSERT_EQ(connections.size(), 2);
    EXPECT_EQ(connections.last().value(QStringLiteral("token")).toString(), QStringLiteral("second-token"));
    // Closing the old connection to change tokens is the service's own doing and must not count as
    // a lost connection.
    EXPECT_FALSE(log.contains(QStringLiteral("Scheduling reconnection")));
}

TEST_F(SocketServiceTest, DisconnectDuringAnAttemptEndsItQuietly)
{
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    // The handshake needs the event loop, so the attempt is still open when the disconnect comes.
    auto attempt = s.connect(QStringLiteral("good-token"));
    // The disconnect has to wake the waiting attempt. Otherwise the task below would sit out its 4
    // s limit and then fail.
    runTask(s.disconnect());
    runTask(std::move(attempt)); // does not wait for the time limit, does not fail
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));
    EXPECT_FALSE(s.holdsToken());
}

TEST_F(SocketServiceTest, AConnectThatTimesOutForgetsTheToken)
{
    // A listening port that never answers the handshake.
    SocketService::Timings t = SocketService::timings();
    // The service gives up after 300 ms, long before the client's 10 s, so the expected text is
    // that of the service's own limit.
    t.connectTimeout = 300ms;
    t.clientConnectTimeout = 10s; // the service's own limit decides
    useTimings(t);
    // The system completes TCP connections to a listening port even though nobody reads them, so
    // the client connects and then waits for an answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The service() helper is not used here because it would point the service at the fixture's
    // server, which this test does not start.
    auto& r = Registry::instance();
    r.lazyPut<SocketService>();
    SocketService::setServerUrlForTesting(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    auto& s = r.find<SocketService>();
    const QString failure = failureOf(s.connect(QStringLiteral("good-token")));
    EXPECT_EQ(failure, QStringLiteral("Failed to initialize socket connection: Socket connection timed out before onConnect was received."));
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("error"));
    // Unlike a busy server, a timeout schedules no retry that would need the token, so it is
    // dropped.
    EXPECT_FALSE(s.holdsToken());
    // "resumed" has no token to reconnect with.
    AppLifecycle::instance().notify(AppLifecycleState::resumed);
    EXPECT_NE(s.connectionStatus(), QStringLiteral("connecting"));
}

TEST_F(SocketServiceTest, OneHeartbeatTimerAcrossReconnections)
{
    START_SOCKETIO_SERVER(server);
    auto& s = service();
    runTask(s.connect(QStringLiteral("good-token")));
    EXPECT_TRUE(s.hasHeartbeat());
    // Forces a second connection, which is where a second timer could be left running beside the
    // first.
    server.command({{QStringLiteral("cmd"), QStringLiteral("disconnectAll")}});
    ASSERT_TRUE(spinUntil([&] { return server.countOf(QStringLiteral("connection")) >= 2 && s.isConnected(); }));
    const auto heartbeats = [&] {
        int n = 0;
        // The comparison adds 1 for a heartbeat and 0 for other events.
        for (const auto& e : server.messagesOfType(QStringLiteral("event")))
            n += e.value(QStringLiteral("event")).toString() == QLatin1String("heartbeat");
        return n;
    };
    const int before = heartbeats();
    spinFor(1300); // about five ticks of one timer
    const int sent = heartbeats() - before;
    // At 250 ms, one timer fires 1300 / 250, about 5 times; two timers would send about 10 and
    // break the upper bound. The lower bound leaves room for a slow machine.
    EXPECT_GE(sent, 3);
    EXPECT_LE(sent, 6);

    // After the connection went down the heartbeat stops on its next tick.
    runTask(s.disconnect());
    // Longer than one 250 ms tick, because the timer stops itself when it next fires and finds no
    // connection.
    spinFor(400);
    EXPECT_FALSE(s.hasHeartbeat());
}

TEST_F(SocketServiceTest, LifecycleResumedReconnectsAndDetachedDropsEverything)
{
    // Slow retries, so that only "resumed" brings the connection back.
    SocketService::Timings t = SocketService::timings();
    // The first back-off step is 2 units, so 20 s here, and the client's own delay is 10 s.
    // Neither can reconnect within the short waits of this test.
    t.backoffUnit = 10s;
    t.clientReconnectionDelay = 10s;
    t.clientReconnectionDelayMax = 10s;
    useTimings(t);
    START_SOCKETIO_SERVER(server);
    LogCapture log;
    auto& s = service();
    EXPECT_TRUE(AppLifecycle::instance().isObserving(&s));
    runTask(s.connect(QStringLiteral("good-token")));
    const int port = server.port();
    server.stop();
    ASSERT_TRUE(spinUntil([&] { return !s.isConnected(); }));
    // A lost connection keeps its token, and "resumed" needs one to reconnect.
    EXPECT_TRUE(s.holdsToken());

    SocketIoTestServer again;
    SocketIoTestServer::Config config;
    config.port = port;
    START_SOCKETIO_SERVER(again, config);
    // The new server is already up, so a reconnection caused by one of these states would succeed
    // and be counted.
    for (auto state : {AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused})
        AppLifecycle::instance().notify(state);
    spinFor(200);
    EXPECT_EQ(again.countOf(QStringLiteral("connection")), 0);
    AppLifecycle::instance().notify(AppLifecycleState::resumed);
    ASSERT_TRUE(again.waitFor(QStringLiteral("connection")));
    ASSERT_TRUE(spinUntil([&] { return s.isConnected(); }));

    // Detaching takes effect within the call: the checks below run without a turn of the event
    // loop, as an application about to end may not get another.
    AppLifecycle::instance().notify(AppLifecycleState::detached);
    EXPECT_TRUE(log.contains(QStringLiteral("[SocketService] App detached (about to terminate)")));
    EXPECT_EQ(s.socket(), nullptr);
    EXPECT_FALSE(s.isConnected());
    EXPECT_FALSE(s.holdsToken());
    EXPECT_EQ(s.connectionStatus(), QStringLiteral("disconnected"));

    // Disposal stops observing.
    Registry::instance().remove<SocketService>();
    // Only the address of s is compared; the service is no longer in the registry and must not be
    // used.
    EXPECT_FALSE(AppLifecycle::instance().isObserving(&s));
}

TEST(SocketServiceRules, ConnectErrorClassification)
{
    struct Case {
        const char* name;
        QJsonValue error;
        QString code;
        // Without a value, no usable status was found in the error.
        std::optional<int> status;
        QString details;
        bool auth;
    };
    // The code, status and text inside "data" are preferred to the outer message, which is a
    // fallback for a missing inner text.
    const QJsonObject nested{{QStringLiteral("message"), QStringLiteral("outer")},
                             {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), QStringLiteral("AUTH_TOKEN_REVOKED")},
                                                                  {QStringLiteral("status"), 401},
                                                                  {QStringLiteral("error"), QStringLiteral("Revoked session")}}}};
    // A missing code is written as the text "null" and a numeric one as its digits. Without a
    // message or error text, the details are the object itself as compact JSON. A status given as
    // text is not read, so "401" in quotes makes no auth error. An error counts as one through a
    // token code, the number 401, or "unauthorized" in any letter case.
    const QList<Case> cases = {
        {"nested data with error text", nested, QStringLiteral("AUTH_TOKEN_REVOKED"), 401, QStringLiteral("Revoked session"), true},
        {"nested data falls back to outer message",
         QJsonObject{{QStringLiteral("message"), QStringLiteral("Server busy")}, {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), QStringLiteral("SERVER_BUSY")}}}},
         QStringLiteral("SERVER_BUSY"), std::nullopt, QStringLiteral("Server busy"), false},
        {"flat object", QJsonObject{{QStringLiteral("error"), QStringLiteral("Nope")}, {QStringLiteral("status"), 500}},
         QStringLiteral("null"), 500, QStringLiteral("Nope"), false},
        {"status 401 alone", QJsonObject{{QStringLiteral("message"), QStringLiteral("Denied")}, {QStringLiteral("status"), 401}},
         QStringLiteral("null"), 401, QStringLiteral("Denied"), true},
        {"TOKEN_EXPIRED code", QJsonObject{{QStringLiteral("code"), QStringLiteral("TOKEN_EXPIRED")}},
         QStringLiteral("TOKEN_EXPIRED"), std::nullopt, QStringLiteral("{\"code\":\"TOKEN_EXPIRED\"}"), true},
        {"unauthorized in any case", QJsonValue(QStringLiteral("UnAuthorized access")), QStringLiteral("null"), std::nullopt,
         QStringLiteral("UnAuthorized access"), true},
        {"transport failure", QJsonValue(QStringLiteral("xhr poll error")), QStringLiteral("null"), std::nullopt,
         QStringLiteral("xhr poll error"), false},
        {"status as text is absent", QJsonObject{{QStringLiteral("message"), QStringLiteral("x")}, {QStringLiteral("status"), QStringLiteral("401")}},
         QStringLiteral("null"), std::nullopt, QStringLiteral("x"), false},
        {"numeric code", QJsonObject{{QStringLiteral("message"), QStringLiteral("x")}, {QStringLiteral("code"), 42}},
         QStringLiteral("42"), std::nullopt, QStringLiteral("x"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Classification is a static function of the error value, so no service or server is
        // needed.
        const auto info = SocketService::classifyConnectError(c.error);
        EXPECT_EQ(info.code, c.code);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.details, c.details);
        EXPECT_EQ(info.authError, c.auth);
    }
}

TEST(SocketServiceRules, TransientErrorsAndBackOffDelays)
{
    // These texts count as passing trouble of the transport. The match is narrow: "xhr poll error"
    // belongs to them but "xhr post error" does not.
    for (const char* text : {"timeout", "WebSocket error", "TransportError: x", "xhr poll error"})
        EXPECT_TRUE(SocketService::isTransientTransportError(QString::fromLatin1(text))) << text;
    for (const char* text : {"parse error", "xhr post error", "boom"})
        EXPECT_FALSE(SocketService::isTransientTransportError(QString::fromLatin1(text))) << text;
    // The delay doubles from 2 s and stops at 60: attempt 4 gives 2 to the power of 5, which is
    // 32, while attempt 9 would give 1024 and is held at 60.
    const QList<int> delays = {SocketService::backoffSeconds(0), SocketService::backoffSeconds(1), SocketService::backoffSeconds(2),
                               SocketService::backoffSeconds(3), SocketService::backoffSeconds(4), SocketService::backoffSeconds(9)};
    EXPECT_EQ(delays, (QList<int>{2, 4, 8, 16, 32, 60}));
}
