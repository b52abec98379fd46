/*
 * Drives the authentication controller through sign-in, the code step, token refresh, restore,
 * sign-out and password reset against a local HTTP server. Each fixture test gets a session with
 * its own server, secret store and message recorder, plus a router and a fake realtime channel. A
 * test usually sets the server's answers or fills the storage, registers the controller, runs its
 * tasks to the end and then compares requests, stored values and shown messages. Much of the care
 * goes into order: what must be stored before the controller restores, and which of two
 * overlapping tasks has to end first.
 */
#include "auth/api/auth_api_service.h"
#include "auth/auth_timings.h"
#include "auth/services/auth_storage_service.h"
#include "auth_test_support.h"
#include "foundation/app_exception.h"
#include "foundation/config/durations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/session_clearers.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace authtest;

namespace {

// The controller is not registered in SetUp but by signUp, so a test can first fill the storage or
// alias the realtime channel. Every test here gets a new session and router, while the local store
// and the registry are reached through process-wide instances.
struct AuthControllerTest : ::testing::Test {
    void SetUp() override
    {
        session = std::make_unique<Session>(false);
        RouterDelegate::setRoot(&router);
        Registry::instance().put(realtime = new FakeRealtime());
    }
    void TearDown() override
    {
        // The router is a member of this fixture, so the global root must stop pointing to it
        // before the fixture is destroyed.
        RouterDelegate::setRoot(nullptr);
        session.reset();
    }
    // Registers the controller and waits until it has finished restoring a stored session.
    // Whatever should be restored must be stored before this call. After the registered controller
    // has been removed, it can be called again to get a new one.
    AuthController& signUp()
    {
        session->registerController();
        spinUntil([&] { return !session->auth->isRestoring(); });
        return *session->auth;
    }
    FixtureHttpServer& server() { return session->server; }

    std::unique_ptr<Session> session;
    // Starting on an inner page makes both mistakes visible: a sign-in that navigates away, and a
    // sign-out that stays where it is.
    RouterDelegate router{QStringLiteral("/agent/tenants")};
    FakeRealtime* realtime = nullptr;
};

} // namespace


TEST_F(AuthControllerTest, PasswordSignInStoresTheSessionAndLandsByUserType)
{
    // Makes a lookup of RealtimeChannel find the fake, so that the controller's connect and
    // disconnect calls are recorded.
    Registry::instance().alias<RealtimeChannel, FakeRealtime>();
    const QString access = tokenExpiringIn(900);
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                FixtureResponse::json(200, signInAnswer(access, QStringLiteral("refresh-A"), QStringLiteral("landlord"))));
    AuthController& auth = signUp();
    QSignalSpy loggedIn(&auth, &AuthController::loggedInChanged);
    // The identifier is sent trimmed but the password exactly as typed, because blanks may be part
    // of a password.
    auth.setEmail(QStringLiteral("  wanjiru@example.co.ke "));
    auth.setPassword(QStringLiteral("  spaced pass "));
    runTask(auth.login());

    ASSERT_EQ(server().requestCount(), 1);
    const QJsonObject body = server().lastRequest().jsonBody();
    EXPECT_EQ(body.value(QStringLiteral("identifier")).toString(), QStringLiteral("wanjiru@example.co.ke"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("  spaced pass "));
    EXPECT_TRUE(auth.isLoggedIn());
    EXPECT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(auth.homeRoute(), QStringLiteral("/landlord/dashboard"));
    EXPECT_FALSE(auth.isLoading());
    // Both tokens have to reach the secret store, as a later start can restore only what was
    // stored.
    EXPECT_EQ(session->secrets->values.value(QStringLiteral("access_token")), access);
    EXPECT_EQ(session->secrets->values.value(QStringLiteral("refresh_token")), QStringLiteral("refresh-A"));
    EXPECT_EQ(realtime->calls, QStringList{QStringLiteral("connect")});
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/agent/tenants")); // signing in never navigates
    EXPECT_EQ(session->ui.count(QStringLiteral("error")), 0);
}

TEST_F(AuthControllerTest, HomeRouteTable)
{
    AuthController& auth = signUp();
    // With nobody signed in, the home route is the root.
    EXPECT_EQ(auth.homeRoute(), QStringLiteral("/"));
    // User types are matched exactly. "Landlord" with a capital is not "landlord", so it falls
    // back to the agent dashboard and not to the landlord's.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("agent_staff"), QStringLiteral("/agent/dashboard")},
        {QStringLiteral("landlord"), QStringLiteral("/landlord/dashboard")},
        {QStringLiteral("tenant"), QStringLiteral("/tenant/dashboard")},
        {QStringLiteral("guest"), QStringLiteral("/guest/listings")},
        {QStringLiteral("Landlord"), QStringLiteral("/agent/dashboard")},
    };
    for (const auto& [type, route] : cases) {
        const QString access = tokenExpiringIn(900);
        // Setting the same path again replaces the earlier answer. No sign-out comes between the
        // rounds, so the route has to follow the newest user.
        server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                    FixtureResponse::json(200, signInAnswer(access, QStringLiteral("r"), type)));
        auth.setEmail(QStringLiteral("a@b.ke"));
        auth.setPassword(QStringLiteral("secret1"));
        runTask(auth.login());
        EXPECT_EQ(auth.homeRoute(), route) << type.toStdString();
    }
}

TEST_F(AuthControllerTest, CodeStepKeepsTheSignInBusyUntilItIsCancelled)
{
    // A successful answer without tokens: the mfaRequired flag opens the code step and nobody is
    // signed in yet.
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"mfaRequired", true}, {"userId", 41}, {"userType", "tenant"}}}}));
    AuthController& auth = signUp();
    auth.setEmail(QStringLiteral("tenant@example.co.ke"));
    auth.setPassword(QStringLiteral("secret1"));
    runTask(auth.login());
    // login() has returned by now, but the busy flag is still set. That flag is what turns the
    // second press away.
    ASSERT_TRUE(auth.mfaRequired());
    EXPECT_TRUE(auth.isLoading());
    // A second press while the code step is open sends nothing.
    runTask(auth.login());
    EXPECT_EQ(server().requestCount(), 1);
    auth.cancelMfa();
    EXPECT_FALSE(auth.isLoading());
    // The e-mail and password are still held after the cancel, so the same sign-in goes out again
    // and the count rises from 1 to 2.
    runTask(auth.login());
    EXPECT_EQ(server().requestCount(), 2);
}

TEST_F(AuthControllerTest, CodeStepThenVerification)
{
    // The e-mail in this answer is already masked by the server, and the controller passes it on
    // as it came.
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"mfaRequired", true},
                                                                            {"userId", 41},
                                                                            {"userType", "tenant"},
                                                                            {"email", "t***@example.co.ke"}}}}));
    const QString access = tokenExpiringIn(900);
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/verify-mfa"),
                FixtureResponse::json(200, signInAnswer(access, QStringLiteral("refresh-M"), QStringLiteral("tenant"))));
    AuthController& auth = signUp();
    // The spy is connected before login(), because the signal is sent while that task runs.
    QSignalSpy requested(&auth, &AuthController::mfaVerificationRequested);
    auth.setEmail(QStringLiteral("tenant@example.co.ke"));
    auth.setPassword(QStringLiteral("secret1"));
    runTask(auth.login());

    EXPECT_EQ(requested.count(), 1);
    EXPECT_TRUE(auth.mfaRequired());
    EXPECT_FALSE(auth.isLoggedIn());
    // The sign-in stays busy until the code step ends.
    EXPECT_TRUE(auth.isLoading());
    EXPECT_EQ(auth.mfaEmail(), QStringLiteral("t***@example.co.ke"));
    // Opening the code step starts the countdown at 120, and no new code can be asked for until it
    // reaches 0.
    EXPECT_FALSE(auth.canResendMfa());
    EXPECT_EQ(auth.resendCountdown(), 120);

    // Five digits: a message, nothing sent.
    auth.setMfaCode(QStringLiteral("12345"));
    runTask(auth.verifyMfa());
    EXPECT_EQ(server().requestCount(), 1);
    EXPECT_EQ(session->ui.messages(QStringLiteral("error")),
              QStringList{QStringLiteral("Please enter the 6-digit code sent to your email")});

    auth.setMfaCode(QStringLiteral("123456"));
    runTask(auth.verifyMfa());
    // Two requests in all: the login and this verification. The try with five digits added none.
    ASSERT_EQ(server().requestCount(), 2);
    const QJsonObject body = server().lastRequest().jsonBody();
    // The account is the one named in the login answer, user 41 of type tenant, since the user
    // enters only the code.
    EXPECT_EQ(body.value(QStringLiteral("userId")).toInt(), 41);
    EXPECT_EQ(body.value(QStringLiteral("userType")).toString(), QStringLiteral("tenant"));
    EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
    EXPECT_TRUE(auth.isLoggedIn());
    EXPECT_FALSE(auth.mfaRequired());
    EXPECT_FALSE(auth.isLoading());
    // The code is wiped once it has been used, so it does not stay in the field.
    EXPECT_TRUE(auth.mfaCode().isEmpty());
    EXPECT_EQ(auth.homeRoute(), QStringLiteral("/tenant/dashboard"));
    // The expiry time goes to the ordinary local store and not to the secret store that holds the
    // tokens.
    EXPECT_TRUE(LocalStore::instance().contains(QStringLiteral("token_expiry")));
}

TEST_F(AuthControllerTest, ResendCountdownAndResend)
{
    AuthController& auth = signUp();
    // A copy of the current durations is changed and then put in force for as long as shortTicks
    // lives. With a tick of 5 ms, a countdown of 120 takes about 600 ms, well within the wait
    // below.
    Durations values = Durations::current();
    values.of<AuthTimings>().signInResendTick = std::chrono::milliseconds(5);
    const auto shortTicks = Durations::overrideForTesting(values);
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/resend-mfa"),
                FixtureResponse::json(500, QJsonObject{{"message", "Mail server down"}}));
    runTask(auth.resendMfa()); // no pending account: reported, countdown untouched
    EXPECT_EQ(session->ui.count(QStringLiteral("error")), 1);
    // The countdown is started directly, so no login with a code step is needed first.
    auth.startResendTimer();
    EXPECT_FALSE(auth.canResendMfa());
    ASSERT_TRUE(spinUntil([&] { return auth.canResendMfa(); }, 5000));
    EXPECT_EQ(auth.resendCountdown(), 0);
}

// The failure is given as a function that throws, because the wording depends on the exception's
// type as well as on its text.
struct FailureCase {
    const char* name;
    std::function<void()> raise;
    QString expected;
};

TEST(LoginFailureMessageTest, WordsEveryKindOfFailure)
{
    const QString invalid = QStringLiteral("Invalid email or password");
    // Texts fit for a user pass unchanged, such as "Account suspended". Those that read as
    // technical or speak of credentials become the one general sentence, so "Odd (thing)" is
    // replaced. Time-outs, socket errors and refused connections get sentences of their own. The
    // general sentence does not say whether the e-mail or the password was wrong.
    const QList<FailureCase> cases = {
        {"throttled server text", [] { throw AppException(QStringLiteral("Too many attempts. Try again in 5 minutes")); },
         QStringLiteral("Too many attempts. Try again in 5 minutes")},
        {"locked account", [] { throw AppException(QStringLiteral("Account locked")); }, QStringLiteral("Account locked")},
        {"statusCode detail", [] { throw AppException(QStringLiteral("statusCode 400")); }, invalid},
        {"401 detail", [] { throw AppException(QStringLiteral("Error 401")); }, invalid},
        {"server error text", [] { throw AppException(QStringLiteral("Server error. Please try again later.")); },
         QStringLiteral("Server error. Please try again later.")},
        {"session-end text of a bare 401", [] { throw AppException(QStringLiteral("Authentication required. Please log in again.")); },
         invalid},
        {"no internet", [] { throw AppException(QStringLiteral("No internet connection. Please check your network and try again.")); },
         QStringLiteral("No internet connection. Please check your network and try again.")},
        {"time-out", [] { throw TimeoutException(QStringLiteral("Request timed out after 30 seconds")); },
         QStringLiteral("The request timed out while waiting for the server. Please try again.")},
        {"socket", [] { throw SocketException(QStringLiteral("Broken pipe")); },
         QStringLiteral("The server address could not be reached. Please confirm the server is available and try again.")},
        {"refused", [] { throw AppException(QStringLiteral("Connection refused by peer")); },
         QStringLiteral("The server refused the connection. It may be down or not accepting requests right now.")},
        {"unable to reach", [] { throw AppException(QStringLiteral("Unable to reach the server: boom")); },
         QStringLiteral("Unable to reach the server: boom")},
        {"unable to connect", [] { throw AppException(QStringLiteral("Unable to connect now")); },
         QStringLiteral("Unable to connect to the server. Please try again shortly.")},
        {"invalid credentials", [] { throw AppException(QStringLiteral("Invalid credentials")); }, invalid},
        {"request failed", [] { throw AppException(QStringLiteral("Login request failed.")); }, invalid},
        {"parenthesis", [] { throw AppException(QStringLiteral("Odd (thing)")); }, invalid},
        {"empty", [] { throw AppException(QString()); }, invalid},
        {"not the system's failure", [] { throw std::runtime_error("type error"); }, invalid},
        {"plain server text", [] { throw AppException(QStringLiteral("Account suspended")); }, QStringLiteral("Account suspended")},
    };
    for (const auto& c : cases) {
        std::exception_ptr failure;
        // Everything is caught, as one row throws a std::runtime_error and not an AppException.
        // The exception_ptr keeps the real type for loginFailureMessage to examine.
        try {
            c.raise();
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(AuthController::loginFailureMessage(failure), c.expected) << c.name;
    }
}

TEST_F(AuthControllerTest, FailedSignInsAlwaysSayWhy)
{
    struct Row {
        FixtureResponse answer;
        QString message;
    };
    // Status 200 alone does not make a sign-in: an empty access token, an HTML body and a user
    // whose phone is a number each fail too. An empty 401 is reported as wrong credentials, while
    // an empty 429 or 500 gets a text for its status.
    const QList<Row> rows = {
        {FixtureResponse::json(401, QByteArray("{}")), QStringLiteral("Invalid email or password")},
        {FixtureResponse::json(401, QJsonObject{{"message", "Invalid credentials"}}), QStringLiteral("Invalid email or password")},
        {FixtureResponse::json(429, QByteArray("{}")), QStringLiteral("Too many requests. Please wait and try again.")},
        {FixtureResponse::json(423, QJsonObject{{"message", "Account locked for 15 minutes"}}),
         QStringLiteral("Account locked for 15 minutes")},
        {FixtureResponse::json(500, QByteArray("{}")), QStringLiteral("Server error. Please try again later.")},
        {FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"accessToken", ""}}}}),
         QStringLiteral("Invalid response data received")},
        {FixtureResponse::text(200, "<html>oops</html>", "text/html"), QStringLiteral("Invalid response format from server")},
        {FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"user", QJsonObject{{"phone", 7}}}, {"accessToken", "x"}}}}),
         QStringLiteral("Login error: type error: \"phone\" is not a text")},
    };
    AuthController& auth = signUp();
    auth.setEmail(QStringLiteral("a@b.ke"));
    auth.setPassword(QStringLiteral("secret1"));
    for (const auto& row : rows) {
        // Emptied in each round, so exactly one error must come from this sign-in and not from an
        // earlier one.
        session->ui.shown.clear();
        server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), row.answer);
        runTask(auth.login());
        // If the busy flag stayed set after a failure, the next round's login would be ignored and
        // send nothing.
        EXPECT_FALSE(auth.isLoading());
        EXPECT_FALSE(auth.isLoggedIn());
        ASSERT_EQ(session->ui.count(QStringLiteral("error")), 1) << row.message.toStdString();
        EXPECT_EQ(session->ui.shown.last().message, row.message);
        EXPECT_EQ(session->ui.shown.last().title, QStringLiteral("Login failed"));
    }
    // Unreachable back end.
    auth.setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:1"));
    session->ui.shown.clear();
    runTask(auth.login());
    ASSERT_EQ(session->ui.count(QStringLiteral("error")), 1);
    EXPECT_FALSE(session->ui.shown.last().message.isEmpty());
}

TEST_F(AuthControllerTest, SecondSignInWhileOneRunsIsIgnored)
{
    FixtureResponse slow = FixtureResponse::json(200, signInAnswer(tokenExpiringIn(900), QStringLiteral("r")));
    // The delay keeps the first sign-in open while the second is tried. Without it the first could
    // be over by then and the second would rightly be sent.
    slow.delayMs = 200;
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), slow);
    AuthController& auth = signUp();
    auth.setEmail(QStringLiteral("a@b.ke"));
    auth.setPassword(QStringLiteral("secret1"));
    // A QCoro task starts running when it is called, so the first sign-in is under way before the
    // next line even though it is awaited last.
    auto first = auth.login();
    runTask(auth.login());
    runTask(std::move(first));
    EXPECT_EQ(server().requestCount(), 1);
    EXPECT_TRUE(auth.isLoggedIn());
}

// The token is made by a function, so its lifetime counts from the moment the row runs and not
// from when the table is built.
struct RestoreCase {
    const char* name;
    std::function<QString()> token;
    bool withUser;
    bool restored;
};

TEST_F(AuthControllerTest, RestoresOnlyAUsableStoredSession)
{
    // A session is restored only with a token that has not expired and a stored user. A token
    // without an exp claim counts as unusable, because its end cannot be known.
    const QList<RestoreCase> cases = {
        {"valid", [] { return tokenExpiringIn(900); }, true, true},
        {"expired", [] { return tokenExpiringIn(-5); }, true, false},
        {"no exp claim", [] { return makeJwt(QJsonObject{{"sub", "7"}}); }, true, false},
        {"no user", [] { return tokenExpiringIn(900); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the old controller goes first, then the storage is emptied and
        // filled, and only then does signUp create the controller that reads it.
        Registry::instance().remove<AuthController>(true);
        AuthStorageService storage;
        runTask(storage.clearAuthData());
        runTask(storage.saveLoginData(c.token(), QStringLiteral("r"), std::nullopt, User::fromJson(userJson())));
        // saveLoginData has just written the user along with the tokens, so for this row the user
        // record is taken out again.
        if (!c.withUser)
            LocalStore::instance().remove(QStringLiteral("user_data"));
        AuthController& auth = signUp();
        EXPECT_EQ(auth.isLoggedIn(), c.restored);
        EXPECT_EQ(runTask(storage.isLoggedIn()), c.restored);
        // A session that is refused is also erased, so its access token does not stay in the
        // secret store.
        EXPECT_EQ(session->secrets->values.contains(QStringLiteral("access_token")), c.restored);
    }
    // Restoring works from the storage alone; even an expired token sends no refresh.
    EXPECT_EQ(server().requestCount(), 0);
}

TEST_F(AuthControllerTest, TenConcurrentRefreshesSendOneRequest)
{
    AuthStorageService storage;
    // A token with 30 seconds left is near its end but still valid, so signUp restores the session
    // and there is something to refresh.
    runTask(storage.saveLoginData(tokenExpiringIn(30), QStringLiteral("refresh-old"), std::nullopt,
                                  User::fromJson(userJson())));
    AuthController& auth = signUp();
    ASSERT_TRUE(auth.isLoggedIn());
    const QString fresh = tokenExpiringIn(900);
    FixtureResponse answer = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"accessToken", fresh}, {"refreshToken", "refresh-new"}}}});
    // The delay keeps the request open until all ten callers have asked. With an instant answer
    // some of them could start a request of their own.
    answer.delayMs = 150;
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), answer);

    // Each call begins at once. The first one sends the request and the other nine have to wait
    // for its result, so ten calls make one request.
    std::vector<QCoro::Task<void>> callers;
    for (int i = 0; i < 10; ++i)
        callers.push_back(auth.refreshToken());
    EXPECT_TRUE(auth.isRefreshing());
    for (auto& c : callers)
        runTask(std::move(c));

    EXPECT_EQ(server().requestCount(), 1);
    // The request carries the refresh token from the storage, the old one, as the new one exists
    // only in the answer.
    EXPECT_EQ(server().lastRequest().jsonBody().value(QStringLiteral("refreshToken")).toString(),
              QStringLiteral("refresh-old"));
    // The new access token has to be in memory as well as in the secret store. If the refresh
    // token were not replaced too, the next refresh would send the old one.
    EXPECT_EQ(auth.getAccessToken(), fresh);
    EXPECT_EQ(session->secrets->values.value(QStringLiteral("access_token")), fresh);
    EXPECT_EQ(session->secrets->values.value(QStringLiteral("refresh_token")), QStringLiteral("refresh-new"));
    EXPECT_EQ(auth.currentUser()->id, 7); // answer without a user keeps the held one
    EXPECT_FALSE(auth.isRefreshing());
}

// Callers that share a request also share its failure: both tasks must throw the server's text,
// and neither may hang or end as if it had worked. A refused refresh does not sign the user out.
TEST_F(AuthControllerTest, AFailedRefreshReachesEveryCallerAndKeepsTheSession)
{
    AuthStorageService storage;
    runTask(storage.saveLoginData(tokenExpiringIn(30), QStringLiteral("refresh-old"), std::nullopt,
                                  User::fromJson(userJson())));
    AuthController& auth = signUp();
    FixtureResponse answer = FixtureResponse::json(400, QJsonObject{{"message", "Refresh token reuse detected"}});
    answer.delayMs = 100;
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), answer);
    auto a = auth.refreshToken();
    auto b = auth.refreshToken();
    // A task can be moved but not copied, so the loop goes over pointers and moves each one out
    // when it is awaited.
    for (auto* t : {&a, &b}) {
        try {
            runTask(std::move(*t));
            ADD_FAILURE() << "refresh should fail";
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Refresh token reuse detected"));
        }
    }
    EXPECT_EQ(server().requestCount(), 1);
    EXPECT_TRUE(auth.isLoggedIn());
}

// Signing out has to win over a refresh already on its way: late tokens may neither be stored nor
// bring the user back. With delays of 1500 and 0 the sign-out is over long before the refresh
// answers. With 100 and 1200 the refresh answers while the sign-out is still waiting.
TEST_F(AuthControllerTest, ARefreshThatAnswersAfterSignOutBeganChangesNothing)
{
    struct Case {
        const char* name;
        int refreshDelayMs;
        int logoutDelayMs; // the back end's answer to the sign-out
    };
    // The refresh answers after the sign-out ended, and while it still waits for the back end.
    const QList<Case> cases = {{"after sign-out", 1500, 0}, {"during sign-out", 100, 1200}};
    Registry::instance().alias<RealtimeChannel, FakeRealtime>();
    AuthController& live = signUp();
    AuthStorageService storage;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                    FixtureResponse::json(200, signInAnswer(tokenExpiringIn(30), QStringLiteral("refresh-old"))));
        live.setEmail(QStringLiteral("wanjiru@example.co.ke"));
        live.setPassword(QStringLiteral("secret1"));
        runTask(live.login());
        ASSERT_TRUE(live.isLoggedIn());
        // The sign-in has just recorded a connect, and the later check expects a single disconnect
        // and nothing else.
        realtime->calls.clear();
        // Drops the login request from the count, so that waiting for one request below means
        // waiting for the refresh.
        server().clear();

        FixtureResponse refreshAnswer = FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonObject{{"accessToken", tokenExpiringIn(900)},
                                                  {"refreshToken", "refresh-new"},
                                                  {"user", userJson()}}}});
        refreshAnswer.delayMs = c.refreshDelayMs;
        server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), refreshAnswer);
        FixtureResponse logoutAnswer = FixtureResponse::json(200, QJsonObject{{"success", true}});
        logoutAnswer.delayMs = c.logoutDelayMs;
        server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/logout"), logoutAnswer);

        auto refresh = live.refreshToken();
        // The refresh must have reached the server before the sign-out begins, or the test would
        // not cover a refresh under way.
        ASSERT_TRUE(server().waitForRequests(1));
        auto signOut = live.logout();
        // In the first case the sign-out is run to its end here, before the refresh. In the second
        // it is left waiting and finished only after the refresh has failed.
        if (c.logoutDelayMs == 0) {
            runTask(std::move(signOut));
            ASSERT_TRUE(live.isRefreshing()) << "the sign-out must end before the refresh answers";
        }
        // Stays empty if the refresh does not throw, so a refresh that wrongly succeeds fails the
        // text comparison below.
        QString failure;
        try {
            runTask(std::move(refresh));
        } catch (const AppException& e) {
            failure = e.text();
        }
        if (c.logoutDelayMs != 0)
            runTask(std::move(signOut));

        EXPECT_EQ(failure, QStringLiteral("The session ended before its token refresh answered."));
        EXPECT_FALSE(live.isLoggedIn());
        EXPECT_FALSE(live.getAccessToken().has_value());
        // A failure lists the names of the keys left behind and not their values.
        EXPECT_TRUE(session->secrets->values.isEmpty()) << session->secrets->values.keys().join(',').toStdString();
        EXPECT_FALSE(runTask(storage.isLoggedIn()));
        EXPECT_FALSE(runTask(storage.getUser()).has_value());
        EXPECT_EQ(realtime->calls, QStringList{QStringLiteral("disconnect")});
        // Lets the event loop run a little longer, so that a late effect of the refresh would show
        // in the check that follows.
        spinFor(50);
        EXPECT_FALSE(live.isLoggedIn());
    }
}

// Runs the ways a refresh can fail, one after another on the same signed-in controller. After each
// one the caller gets the expected text, the session goes on and the stored tokens are as they
// were before.
TEST_F(AuthControllerTest, RefreshFailureTextsKeepTheSessionAndItsStoredTokens)
{
    struct Case {
        const char* name;
        std::optional<FixtureResponse> answer; // none: no refresh token is stored, nothing is sent
        QString text;
    };
    // A plain server sentence is passed on, as with "Refresh token reuse detected". A message that
    // is missing, technical or names a status code is replaced by a text with the status, so
    // "Refresh failed" with 500 becomes "Token refresh request failed (500)". A 200 without a
    // usable access token is a failure too.
    const QList<Case> cases = {
        {"nothing stored", std::nullopt, QStringLiteral("No refresh token available. Please log in again.")},
        {"HTML 502", FixtureResponse::text(502, "<html><body>Bad Gateway</body></html>", "text/html"),
         QStringLiteral("Invalid response format from server")},
        {"500 with a technical message", FixtureResponse::json(500, QJsonObject{{"message", "Refresh failed"}}),
         QStringLiteral("Token refresh request failed (500)")},
        {"503 without a message", FixtureResponse::json(503, QJsonObject{{"success", false}}),
         QStringLiteral("Token refresh request failed (503)")},
        {"400 naming a status code", FixtureResponse::json(400, QJsonObject{{"message", "statusCode 400"}}),
         QStringLiteral("Token refresh request failed (400)")},
        {"400 with a plain message", FixtureResponse::json(400, QJsonObject{{"message", "Refresh token reuse detected"}}),
         QStringLiteral("Refresh token reuse detected")},
        {"200 without an access token", FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"refreshToken", ""}}}}),
         QStringLiteral("Invalid token in refresh response")},
    };
    AuthStorageService storage;
    const QString access = tokenExpiringIn(600);
    runTask(storage.saveLoginData(access, QStringLiteral("refresh-old"), std::nullopt, User::fromJson(userJson())));
    AuthController& auth = signUp();
    ASSERT_TRUE(auth.isLoggedIn());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the request count and the answers, so each row expects exactly one request, or
        // none when nothing is stored.
        server().clear();
        // The first row takes the refresh token away, so the others have to put it back before
        // they can send anything.
        if (c.answer)
            runTask(storage.saveRefreshToken(QStringLiteral("refresh-old")));
        else
            session->secrets->values.remove(QStringLiteral("refresh_token"));
        if (c.answer)
            server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), *c.answer);
        // A new capture for each row, so the logged error must come from this refresh and not from
        // an earlier one.
        LogCapture log;
        QString failure;
        try {
            runTask(auth.refreshToken());
        } catch (const AppException& e) {
            failure = e.text();
        }
        EXPECT_EQ(failure, c.text);
        EXPECT_EQ(server().requestCount(), c.answer ? 1 : 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Error refreshing token: ")));
        EXPECT_FALSE(auth.isRefreshing());
        EXPECT_TRUE(auth.isLoggedIn());
        // The old access token stays in use in memory and in the store; it is good for 600
        // seconds, so the user can go on working.
        EXPECT_EQ(auth.getAccessToken(), access);
        EXPECT_EQ(session->secrets->values.value(QStringLiteral("access_token")), access);
        if (c.answer) {
            EXPECT_EQ(session->secrets->values.value(QStringLiteral("refresh_token")), QStringLiteral("refresh-old"));
        }
    }
}

// The back end cannot be reached here, yet everything held on this machine has to go: tokens,
// typed e-mail, registered lists, realtime connection and the way back through the router's
// history.
TEST_F(AuthControllerTest, SignOutWithTheBackEndDownStillEndsTheSession)
{
    Registry::instance().alias<RealtimeChannel, FakeRealtime>();
    AuthStorageService storage;
    runTask(storage.saveLoginData(tokenExpiringIn(900), QStringLiteral("r"), std::nullopt, User::fromJson(userJson())));
    AuthController& auth = signUp();
    ASSERT_TRUE(auth.isLoggedIn());
    QStringList cleared;
    // Both clearers refer to the local list, so they are removed at the end of the test. Each adds
    // its own word, which shows that both ran, once each and in the order they were added.
    SessionClearers::add(QStringLiteral("test-list"), [&cleared] { cleared << QStringLiteral("list"); });
    SessionClearers::add(QStringLiteral("test-chat"), [&cleared] { cleared << QStringLiteral("chat"); });
    auth.setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:1"));
    // Typed in only so that the check for an empty e-mail after the sign-out has something to
    // prove.
    auth.setEmail(QStringLiteral("a@b.ke"));
    // Adds a second page to the history, so that the sign-out has more than one entry to drop.
    router.toNamed(QStringLiteral("/agent/tenants/5"));
    // The first sign-out is started but not awaited, so it is still running when the next line
    // asks for another.
    auto running = auth.logout();
    runTask(auth.logout()); // returns at once while one runs
    runTask(std::move(running));

    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_FALSE(auth.isLoggingOut());
    EXPECT_TRUE(auth.email().isEmpty());
    EXPECT_FALSE(runTask(storage.isLoggedIn()));
    EXPECT_TRUE(session->secrets->values.isEmpty());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    // Nothing of the session is left to go Back to.
    EXPECT_EQ(router.history(), QStringList{QStringLiteral("/")});
    EXPECT_EQ(cleared, (QStringList{QStringLiteral("list"), QStringLiteral("chat")}));
    EXPECT_TRUE(realtime->calls.contains(QStringLiteral("disconnect")));
    SessionClearers::remove(QStringLiteral("test-list"));
    SessionClearers::remove(QStringLiteral("test-chat"));
}

TEST_F(AuthControllerTest, ForgotAndResetPassword)
{
    AuthController& auth = signUp();
    // No address has been entered yet, so this call ends with a message before the server has even
    // been given an answer for the path.
    runTask(auth.submitForgotPassword());
    EXPECT_EQ(session->ui.shown.last().message, QStringLiteral("Please fill in your email address"));

    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/forgot-password"),
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"userId", 7}, {"userType", "tenant"}}}}));
    QSignalSpy forgotDone(&auth, &AuthController::forgotPasswordSucceeded);
    auth.setForgotEmail(QStringLiteral("  t@example.co.ke "));
    runTask(auth.submitForgotPassword());
    EXPECT_EQ(server().lastRequest().jsonBody().value(QStringLiteral("email")).toString(), QStringLiteral("t@example.co.ke"));
    // The user id and type from this answer are kept for the second step, where "tenant" is sent
    // along with the new password.
    EXPECT_EQ(auth.resetUserId(), 7);
    EXPECT_EQ(forgotDone.count(), 1);
    EXPECT_EQ(session->ui.shown.last().message, QStringLiteral("Reset code sent to your email"));

    // Each row passes the checks before its own: all fields filled, then equal passwords, then the
    // length. "abc" equals its repetition and fails only for having 3 characters where 6 are
    // needed.
    const QList<QPair<QStringList, QString>> invalid = {
        {{"", "secret1", "secret1"}, QStringLiteral("Please fill in all fields")},
        {{"123456", "secret1", "secret2"}, QStringLiteral("Passwords do not match")},
        {{"123456", "abc", "abc"}, QStringLiteral("Password must be at least 6 characters")},
    };
    // The count is taken before the loop, so the comparison after it shows that none of the three
    // invalid forms was sent.
    const int before = server().requestCount();
    for (const auto& [fields, message] : invalid) {
        auth.setResetCode(fields[0]);
        auth.setNewPassword(fields[1]);
        auth.setConfirmPassword(fields[2]);
        runTask(auth.submitResetPassword());
        EXPECT_EQ(session->ui.shown.last().message, message);
    }
    EXPECT_EQ(server().requestCount(), before);

    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/reset-password"),
                FixtureResponse::json(200, QJsonObject{{"success", true}}));
    // As at sign-in, the blanks around the code are dropped while those in the password are kept,
    // so the new password will match what is typed later.
    auth.setResetCode(QStringLiteral(" 654321 "));
    auth.setNewPassword(QStringLiteral(" new pass "));
    auth.setConfirmPassword(QStringLiteral(" new pass "));
    runTask(auth.submitResetPassword());
    const QJsonObject body = server().lastRequest().jsonBody();
    EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("654321"));
    EXPECT_EQ(body.value(QStringLiteral("newPassword")).toString(), QStringLiteral(" new pass "));
    EXPECT_EQ(body.value(QStringLiteral("userType")).toString(), QStringLiteral("tenant"));
    EXPECT_EQ(session->ui.shown.last().message, QStringLiteral("Password reset successful. You can now login."));
    // The fields are emptied after success, so neither the new password nor the address stays in
    // the form.
    EXPECT_TRUE(auth.newPassword().isEmpty());
    EXPECT_TRUE(auth.forgotEmail().isEmpty());

    // A refusal that speaks of Google accounts gets a title of its own, "Guest Account", since a
    // reset cannot help such a user.
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/forgot-password"),
                FixtureResponse::json(400, QJsonObject{{"message", "Guest accounts are managed via Google"}}));
    auth.setForgotEmail(QStringLiteral("guest@example.co.ke"));
    runTask(auth.submitForgotPassword());
    EXPECT_EQ(session->ui.shown.last().title, QStringLiteral("Guest Account"));
    EXPECT_FALSE(auth.isSubmittingForgotPassword());
}

// The attempt must end with one visible error and the busy flag cleared, or the ordinary sign-in
// would stay locked.
TEST_F(AuthControllerTest, GoogleSignInSaysItCannotCompleteHere)
{
    AuthController& auth = signUp();
    runTask(auth.signInWithGoogle());
    EXPECT_FALSE(auth.isLoading());
    ASSERT_EQ(session->ui.count(QStringLiteral("error")), 1);
    EXPECT_EQ(session->ui.shown.last().title, QStringLiteral("Login failed"));
    EXPECT_TRUE(session->ui.shown.last().message.contains(QStringLiteral("not available")));
}

// Takes a session from password to code, refresh and sign-out with logging captured, then searches
// every line for each secret used on the way. Failures are built in, because error messages are
// where such values slip into a log most easily.
TEST_F(AuthControllerTest, LogsNeverCarryTokensPasswordsOrCodes)
{
    Registry::instance().alias<RealtimeChannel, FakeRealtime>();
    // Makes the realtime connection fail after the sign-in, so that the lines logged on that path
    // are searched too. The sign-in itself must still succeed.
    realtime->failConnect = true;
    const QString access = tokenExpiringIn(900);
    // Made with another lifetime and a second argument, so it differs from the first access token
    // and each can be searched for by itself.
    const QString fresh = tokenExpiringIn(1800, QStringLiteral("8"));
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"mfaRequired", true}, {"userId", 7}, {"userType", "agent_staff"}}}}));
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/verify-mfa"),
                FixtureResponse::json(200, signInAnswer(access, QStringLiteral("refresh-secret-1"))));
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"),
                FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"accessToken", fresh}, {"refreshToken", "refresh-secret-2"}}}}));
    // The sign-out is answered with 500 so that its error path is logged as well; the session must
    // end all the same.
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/logout"), FixtureResponse::json(500, QByteArray("{}")));

    // Capturing starts before signUp, so the lines written while the controller is created and
    // restores are included.
    LogCapture log;
    AuthController& auth = signUp();
    auth.setEmail(QStringLiteral("wanjiru@example.co.ke"));
    auth.setPassword(QStringLiteral("Pass-Word-987"));
    runTask(auth.login());
    auth.setMfaCode(QStringLiteral("314159"));
    runTask(auth.verifyMfa());
    ASSERT_TRUE(auth.isLoggedIn());
    runTask(auth.refreshToken());
    // A failing request whose server text would echo the body.
    server().on(QStringLiteral("POST"), QStringLiteral("/api/auth/resend-mfa"),
                FixtureResponse::json(400, QJsonObject{{"message", "bad"}}));
    runTask(auth.logout());
    ASSERT_FALSE(auth.isLoggedIn());

    const QStringList secrets = {access, fresh, QStringLiteral("refresh-secret-1"), QStringLiteral("refresh-secret-2"),
                                 QStringLiteral("Pass-Word-987"), QStringLiteral("314159")};
    // Without a single captured line the loop below would check nothing and the test would pass
    // for no reason.
    ASSERT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines())
        for (const QString& secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    // Shows that the refresh really succeeded and was captured, so the search did cover the step
    // that handles the new tokens.
    EXPECT_TRUE(log.contains(QStringLiteral("Token refreshed successfully")));
}
