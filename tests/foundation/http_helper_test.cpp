/*
 * Exercises HttpHelper against local fixture servers and closed ports: the addresses and headers
 * it builds, and what it makes of failing statuses, time-outs, 401 answers, redirects and refused
 * connections. Answers with a failing status come back as values, while a request without an
 * answer ends in an exception, whose text may depend on the reachability probe. A fake session
 * placed in the Registry supplies the token and records sign-outs. The router root and the probe
 * are set through static functions, so they outlive a single helper.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/auth_gateway.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/reachability.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <qcoro/qcorotimer.h>
#include <gtest/gtest.h>

namespace {

// A session whose token and signed-in state are plain fields for the test to set. logout() can be
// told to fail or to take a while, and two counters tell the calls that came in from the sign-outs
// that ran to their end.
class FakeSession : public AuthGateway {
public:
    std::optional<QString> token;
    bool loggedIn = true;
    int logoutCalls = 0;
    bool failLogout = false;
    // With 0 logout() runs through without suspending, so a caller that forgets to await it would
    // go unnoticed.
    int logoutDelayMs = 0;

    std::optional<QString> getAccessToken() const override { return token; }
    bool isLoggedIn() const override { return loggedIn; }
    QCoro::Task<void> logout() override
    {
        // Counted before the checks below, so failed and overlapping calls are included. Two
        // overlapping calls give logoutCalls 2 but completedLogouts 1.
        ++logoutCalls;
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller when
        // it awaits the result. The token and the signed-in state are left as they were.
        if (failLogout)
            throw AppException(QStringLiteral("sign-out failed"));
        // A call that arrives while another one waits returns at once and does not wait for that
        // one to end.
        if (inProgress)
            co_return;
        inProgress = true;
        if (logoutDelayMs > 0) {
            // The timer lives in the coroutine frame and so survives the suspension at co_await.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(logoutDelayMs);
            co_await timer;
        }
        // Cleared after the wait, so the token is still handed out while the sign-out runs.
        token.reset();
        loggedIn = false;
        inProgress = false;
        ++completedLogouts;
    }
    bool inProgress = false;
    int completedLogouts = 0;
};

// The session goes in under its own type first; the alias then ties it to AuthGateway, the
// interface it implements.
void registerSession(FakeSession* session)
{
    Registry::instance().put(session);
    Registry::instance().alias<AuthGateway, FakeSession>();
}

// Gives a port on which connections are refused, as long as nothing else starts to listen there.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, so tests do not depend on a fixed number.
    server.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which the server no longer reports its port.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// One row of the table below: the path and parameters put in, and the exact encoded query that has
// to come out.
struct QueryCase {
    const char* name;
    QString path;
    QueryParams query;
    QByteArray expectedQuery;
};

class BuildUriTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(BuildUriTest, EncodesQueryAsAFormDoes)
{
    const QueryCase& c = GetParam();
    HttpHelper helper(QStringLiteral("http://127.0.0.1:8787"));
    const QUrl url = helper._buildUri(c.path, c.query);
    // Compared in fully encoded form, because a decoded one could hide the difference between a
    // blank sent as "+" and a real plus sent as "%2B".
    EXPECT_EQ(url.query(QUrl::FullyEncoded).toUtf8(), c.expectedQuery) << c.name;
    EXPECT_TRUE(url.toString().startsWith(QStringLiteral("http://127.0.0.1:8787/api/")));
}

// In the first row the invalid status and the empty tags vanish, and {3, invalid, 5} becomes
// "3,5", whose comma is sent as %2C. An empty QString is not the same as an invalid QVariant: it
// stays as a bare key. In the row with "flag&q=x+y" the given q replaces the path's q, while the
// flag is kept. The rows are named by index, since googletest does not accept blanks or
// punctuation in test names.
INSTANTIATE_TEST_SUITE_P(
    Rules, BuildUriTest,
    ::testing::Values(
        QueryCase{"none and empty lists are skipped, lists joined",
                  "/api/x",
                  {{"page", 1}, {"limit", 10}, {"status", QVariant()},
                   {"ids", QVariantList{3, QVariant(), 5}}, {"tags", QVariantList{}}},
                  "page=1&limit=10&ids=3%2C5"},
        QueryCase{"empty text is a bare key", "/api/x", {{"search", QString()}, {"a", "1"}}, "search&a=1"},
        QueryCase{"path query kept and merged", "/api/x?a=1", {{"b", 2}}, "a=1&b=2"},
        QueryCase{"given key replaces the path's", "/api/x?a=1", {{"a", 2}}, "a=2"},
        QueryCase{"reserved characters reach the server unchanged", "/api/x", {{"q", "a+b&c=d"}},
                  "q=a%2Bb%26c%3Dd"},
        QueryCase{"blank becomes plus, unicode percent-encoded", "/api/x", {{"q", QString::fromUtf8("Jane Wanjir\u0169")}},
                  "q=Jane+Wanjir%C5%A9"},
        QueryCase{"a path query is form data: its plus is a blank", "/api/x?q=a+b%2Bc&r=1", {{"b", 2}},
                  "q=a+b%2Bc&r=1&b=2"},
        QueryCase{"a path query's bare key stays bare", "/api/x?flag&q=x+y", {{"q", "z"}}, "flag&q=z"},
        QueryCase{"flags and string lists", "/api/x", {{"forDropdown", true}, {"s", QStringList{"a", "b"}}},
                  "forDropdown=true&s=a%2Cb"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BuildUri, NoQueryLeavesThePathAsWritten)
{
    // With no parameters the path's own query must survive, and a path without one must not gain a
    // trailing "?".
    HttpHelper helper(QStringLiteral("http://127.0.0.1:8787"));
    EXPECT_EQ(helper._buildUri(QStringLiteral("/api/x?keep=1"), {}).toString(),
              QStringLiteral("http://127.0.0.1:8787/api/x?keep=1"));
    EXPECT_EQ(helper._buildUri(QStringLiteral("/api/x"), {}).toString(), QStringLiteral("http://127.0.0.1:8787/api/x"));
}

TEST(BuildHeaders, ContentTypeAndBearerToken)
{
    HttpHelper helper(QStringLiteral("http://127.0.0.1:1"));
    // Before any session exists: no token.
    auto h = helper._buildHeaders({});
    EXPECT_EQ(h.value("Content-Type"), "application/json");
    EXPECT_FALSE(h.contains("Authorization"));

    auto* session = new FakeSession();
    registerSession(session);
    // The optional holds a value here, but an empty one, so testing for a value alone would send a
    // bare "Bearer ".
    session->token = QString();
    EXPECT_FALSE(helper._buildHeaders({}).contains("Authorization")) << "empty token is not sent";

    session->token = QStringLiteral("abc");
    // The two headers given by the caller are treated differently: its Content-Type replaces the
    // default, while its Authorization gives way to the session's token.
    h = helper._buildHeaders({{"Content-Type", "text/csv"}, {"Authorization", "Basic x"}, {"X-Extra", "1"}});
    EXPECT_EQ(h.value("Content-Type"), "text/csv");
    EXPECT_EQ(h.value("Authorization"), "Bearer abc");
    EXPECT_EQ(h.value("X-Extra"), "1");
}

TEST(HttpHelperRequests, MethodsBodiesAndHeadersReachTheServer)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    auto* session = new FakeSession();
    session->token = QStringLiteral("tok-1");
    registerSession(session);
    HttpHelper helper(server.baseUrl());

    // Each call runs to its end before the next one starts, so the recorded requests can be
    // checked by index below.
    runTask(helper.get(QStringLiteral("/api/a"), {{"page", 2}}));
    runTask(helper.post(QStringLiteral("/api/b"), QJsonObject{{"name", "x"}}, {{"X-Client", "q"}}));
    runTask(helper.put(QStringLiteral("/api/c"), QJsonArray{1, 2}));
    // A bare JSON string is a valid body and keeps its quotes, so three bytes are expected for the
    // single letter.
    runTask(helper.patch(QStringLiteral("/api/d"), QJsonValue(QStringLiteral("s"))));
    const HttpResponse r = runTask(helper.deleteRequest(QStringLiteral("/api/e"), {{"force", true}}));

    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.body, QByteArray(R"({"success":true})"));
    const auto reqs = server.requests();
    // Asserted rather than expected, because the lines below index up to 4 and would run past the
    // end of a shorter list.
    ASSERT_EQ(reqs.size(), 5);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].queryValue("page"), "2");
    EXPECT_TRUE(reqs[0].body.isEmpty());
    EXPECT_EQ(reqs[1].method, "POST");
    EXPECT_EQ(reqs[1].jsonBody().value("name").toString(), "x");
    // Sent as "X-Client" and looked up in lower case, as header names do not depend on case.
    EXPECT_EQ(reqs[1].header("x-client"), "q");
    EXPECT_EQ(reqs[2].method, "PUT");
    EXPECT_EQ(reqs[2].body, "[1,2]");
    EXPECT_EQ(reqs[3].method, "PATCH");
    EXPECT_EQ(reqs[3].body, "\"s\"");
    EXPECT_EQ(reqs[4].method, "DELETE");
    EXPECT_EQ(reqs[4].queryValue("force"), "true");
    // The GET and the DELETE carry the content type too, although no body was passed for them.
    for (const auto& req : reqs) {
        EXPECT_EQ(req.header("authorization"), "Bearer tok-1") << req.path.toStdString();
        EXPECT_EQ(req.header("content-type"), "application/json");
    }
}

TEST(HttpHelperRequests, FailingStatusesAreReturnedNotRaised)
{
    FixtureHttpServer server;
    server.on("GET", "/api/missing", FixtureResponse::json(404, QByteArray(R"({"message":"nope"})")));
    server.on("GET", "/api/boom", FixtureResponse::text(500, "oops"));
    HttpHelper helper(server.baseUrl());
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/missing"))).statusCode, 404);
    const auto r = runTask(helper.get(QStringLiteral("/api/boom")));
    EXPECT_EQ(r.statusCode, 500);
    EXPECT_EQ(r.body, "oops");
    EXPECT_EQ(r.header("content-type"), "text/plain");
}

TEST(HttpHelperTimeout, ServerThatNeverAnswersTimesOut)
{
    FixtureHttpServer server;
    server.on("GET", "/api/slow", FixtureResponse::never());
    HttpHelper helper(server.baseUrl());
    // Shortens the wait so that the test does not sit through the full time-out. The message
    // checked below still speaks of 30 seconds, so its text does not follow this setting.
    helper.setTimeoutForTesting(std::chrono::milliseconds(300));
    try {
        runTask(helper.get(QStringLiteral("/api/slow")));
        FAIL() << "expected a time-out";
    } catch (const TimeoutException& e) {
        EXPECT_EQ(e.text(), "Request timed out after 30 seconds");
    }
}

TEST(HttpHelper401, ReturnsAfterTheSignOutCompleted)
{
    FixtureHttpServer server;
    server.on("GET", "/api/me", FixtureResponse::json(401, QByteArray("{}")));
    auto* session = new FakeSession();
    session->token = QStringLiteral("t");
    // The delay makes logout() suspend. If the helper returned without awaiting it,
    // completedLogouts would still be 0 and the token still set when they are checked.
    session->logoutDelayMs = 100;
    registerSession(session);
    HttpHelper helper(server.baseUrl());
    const auto r = runTask(helper.get(QStringLiteral("/api/me")));
    EXPECT_EQ(r.statusCode, 401);
    EXPECT_EQ(session->completedLogouts, 1);
    EXPECT_FALSE(session->token.has_value());
}

TEST(HttpHelper401, WithoutASessionNavigatesHome)
{
    FixtureHttpServer server;
    server.on("GET", "/api/me", FixtureResponse::json(401, QByteArray("{}")));
    RouterDelegate router(QStringLiteral("/agent/tenants"));
    RouterDelegate::setRoot(&router);
    HttpHelper helper(server.baseUrl());
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/me"))).statusCode, 401);
    EXPECT_EQ(router.currentLocation(), "/");
    // A page pushed on top would leave two entries, with the old one still reachable by going
    // back.
    EXPECT_EQ(router.history(), QStringList{"/"}) << "the current page is replaced";

    // A failing sign-out also ends at "/".
    router.toNamed(QStringLiteral("/agent/properties"));
    auto* session = new FakeSession();
    // logout() throws before it changes anything, so the helper has to absorb the failure and
    // navigate by itself. The router was moved to another page first, or the location left from
    // the first half would satisfy the check.
    session->failLogout = true;
    registerSession(session);
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/me"))).statusCode, 401);
    EXPECT_EQ(router.currentLocation(), "/");
    RouterDelegate::setRoot(nullptr);
}

// The probe tells a service that is down from a machine with no network,
// each with its own text. A name that cannot be a host name fails to resolve
// without asking any name server.
TEST(HttpHelperOffline, ADownServiceIsNotReportedAsNoInternet)
{
    struct Case {
        const char* name;
        QString probeHost;
        QString expected;
    };
    const quint16 port = closedPort();
    const Case cases[] = {
        {"refused: the service is down", QStringLiteral("127.0.0.1"),
         QStringLiteral("The service cannot be reached. Please try again later.")},
        {"the name does not resolve: no network", QStringLiteral("no such host"),
         QStringLiteral("No internet connection. Please check your network and try again.")},
    };
    for (const auto& c : cases) {
        HttpHelper::setReachabilityForTesting(std::make_shared<Reachability>(c.probeHost, port));
        HttpHelper helper(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // The clause for SocketException stands first, so that a failure passed on unchanged is
        // caught there and not taken for a reworded one.
        try {
            runTask(helper.get(QStringLiteral("/api/x")));
            // ADD_FAILURE lets the loop go on to the next case and to the reset at the end, where
            // FAIL would leave the test at once.
            ADD_FAILURE() << c.name << ": expected a failure";
        } catch (const SocketException&) {
            ADD_FAILURE() << c.name << ": should have been reworded";
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), c.expected) << c.name;
            EXPECT_EQ(e.printed(), QStringLiteral("Exception: ") + c.expected) << c.name;
        }
    }
    // The probe is static and would otherwise stay in place for helpers made later.
    HttpHelper::setReachabilityForTesting(nullptr);
}

TEST(Reachability, AnswersFromTheKindOfConnectFailure)
{
    using A = Reachability::Answer;
    // A name that cannot be resolved or a network error counts as no network. A refusal, a
    // time-out or a closed connection is put down to the service instead.
    const std::pair<QAbstractSocket::SocketError, A> table[] = {
        {QAbstractSocket::HostNotFoundError, A::NoNetwork},
        {QAbstractSocket::NetworkError, A::NoNetwork},
        {QAbstractSocket::ConnectionRefusedError, A::ServiceUnreachable},
        {QAbstractSocket::SocketTimeoutError, A::ServiceUnreachable},
        {QAbstractSocket::RemoteHostClosedError, A::ServiceUnreachable},
    };
    for (const auto& [error, answer] : table)
        EXPECT_EQ(Reachability::classify(error), answer) << int(error);

    // The same answers from real connections: a listening port, a closed one and a name that
    // cannot be resolved. Each temporary Reachability lives until the end of its statement, and
    // runTask finishes within it.
    FixtureHttpServer up;
    EXPECT_EQ(runTask(Reachability(QStringLiteral("127.0.0.1"), up.port()).check()), A::Reachable);
    EXPECT_EQ(runTask(Reachability(QStringLiteral("127.0.0.1"), closedPort()).check()), A::ServiceUnreachable);
    EXPECT_EQ(runTask(Reachability(QStringLiteral("no such host"), 80).check()), A::NoNetwork);
    // A refused connection still counts as internet access, since it takes a working network to be
    // refused.
    EXPECT_TRUE(runTask(Reachability(QStringLiteral("127.0.0.1"), closedPort()).hasInternetAccess()));
}

TEST(HttpHelperOffline, ConnectionFailureStaysWhenTheProbeSaysOnline)
{
    const quint16 port = closedPort();
    FixtureHttpServer reachable;
    // The probe is pointed at a live server while the helper's own port is closed. With the probe
    // satisfied there is nothing to reword, so the SocketException has to arrive with its own
    // text.
    HttpHelper::setReachabilityForTesting(std::make_shared<Reachability>(QStringLiteral("127.0.0.1"), reachable.port()));
    HttpHelper helper(QStringLiteral("http://127.0.0.1:%1").arg(port));
    try {
        runTask(helper.get(QStringLiteral("/api/x")));
        FAIL() << "expected a failure";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.text(), "Connection refused");
    }
}

// A service, and its helper, can go with a page while its request runs; the
// failure that arrives afterwards must not reach back into the helper (it
// once read the freed helper's base address).
TEST(HttpHelperOffline, AHelperGoneBeforeTheRefusalArrivesIsNoFault)
{
    const quint16 port = closedPort();
    auto helper = std::make_unique<HttpHelper>(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QCoro::Task<HttpResponse> request = helper->get(QStringLiteral("/api/x"));
    // A QCoro task starts running when it is called, so the request is already under way here. The
    // helper is destroyed before runTask processes the outcome, and whatever the request still
    // needs must not be read through it.
    helper.reset();
    try {
        runTask(std::move(request));
        FAIL() << "expected a failure";
    } catch (const AppException& e) {
        // Reworded or not, it is the refusal of the closed port.
        EXPECT_FALSE(e.text().isEmpty());
    }
}

namespace {
// Builds an answer with the given status and a Location header, which may be a full address or
// just a path.
FixtureResponse redirectTo(int status, const QByteArray& location)
{
    FixtureResponse r = FixtureResponse::text(status, "moved");
    r.headers.append({"Location", location});
    return r;
}
} // namespace

// The token goes only where it was sent: a redirect to another port (another
// origin) is not followed; one on the same server is, keeping the token.
TEST(HttpHelperRedirects, TheBearerTokenNeverLeavesItsOrigin)
{
    FixtureHttpServer home;
    FixtureHttpServer elsewhere;
    elsewhere.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    // The two servers share a host but listen on different ports, which makes them different
    // origins. The full address leads away from home, while "/api/new" is resolved against the
    // server that sent it.
    home.on("GET", "/api/away", redirectTo(302, (elsewhere.baseUrl() + "/api/steal").toUtf8()));
    home.on("GET", "/api/old", redirectTo(301, "/api/new"));
    home.on("GET", "/api/new", FixtureResponse::json(200, QByteArray(R"({"ok":true})")));
    auto* session = new FakeSession();
    session->token = QStringLiteral("secret-token");
    registerSession(session);
    HttpHelper helper(home.baseUrl());

    const HttpResponse away = runTask(helper.get(QStringLiteral("/api/away")));
    EXPECT_EQ(away.statusCode, 302) << "answered as it stands";
    EXPECT_EQ(elsewhere.requestCount(), 0);
    // Normally there is nothing to go through. If the count above is wrong the test carries on,
    // and this tells whether the token went along.
    for (const auto& r : elsewhere.requests())
        EXPECT_TRUE(r.header("authorization").isEmpty());

    const HttpResponse moved = runTask(helper.get(QStringLiteral("/api/old"), {{"page", 2}}));
    EXPECT_EQ(moved.statusCode, 200);
    EXPECT_EQ(moved.body, QByteArray(R"({"ok":true})"));
    // The last request is the one that followed the redirect, so the header below is that of the
    // second request and not of the first.
    ASSERT_EQ(home.lastRequest().path, "/api/new");
    EXPECT_EQ(home.lastRequest().header("authorization"), "Bearer secret-token");
}

TEST(HttpHelperRedirects, MethodAndBodyFollowAsBrowsersDo)
{
    FixtureHttpServer server;
    // After 303 the next request is a GET without a body; after 307 the method and the body must
    // be repeated as they were. The fallback answers the target for both.
    server.on("POST", "/api/see-other", redirectTo(303, "/api/target"));
    server.on("POST", "/api/temporary", redirectTo(307, "/api/target"));
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    HttpHelper helper(server.baseUrl());

    runTask(helper.post(QStringLiteral("/api/see-other"), QJsonObject{{"a", 1}}));
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_TRUE(server.lastRequest().body.isEmpty());

    runTask(helper.post(QStringLiteral("/api/temporary"), QJsonObject{{"a", 1}}));
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().path, "/api/target");
    EXPECT_EQ(server.lastRequest().jsonBody().value("a").toInt(), 1);
}

TEST(HttpHelperRedirects, ARedirectLoopEndsWithTheLastAnswer)
{
    FixtureHttpServer server;
    server.on("GET", "/api/loop", redirectTo(302, "/api/loop"));
    HttpHelper helper(server.baseUrl());
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/loop"))).statusCode, 302);
    // The bound allows for the first request and ten followed redirects; without a limit this
    // address would lead back to itself forever.
    EXPECT_LE(server.requestCount(), 11);
}
