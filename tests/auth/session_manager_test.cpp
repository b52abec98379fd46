/*
 * Drives SessionManager through its periodic checks against a fixture server, with shortened
 * durations and a bridge whose warning stays open until told otherwise. start() stores a login,
 * lets AuthController restore it, then starts the manager with a chosen last activity; the tests
 * spin the event loop and watch requests, dialogs and login state. Time left on the token and time
 * since activity together decide the outcome: nothing, a silent refresh, a warning or a sign-out.
 * Refresh answers must be registered before start(), since checks can begin at once.
 */
#include "auth/services/auth_storage_service.h"
#include "auth/services/jwt_utils.h"
#include "auth/services/session_manager.h"
#include "auth_test_support.h"
#include "foundation/config/durations.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <qcoro/qcorotimer.h>
#include <gtest/gtest.h>

using namespace authtest;
using namespace std::chrono;

namespace {

// A bridge whose session warning stays open until an action or a close.
class WarningBridge : public RecordingUiBridge {
public:
    bool warningOpen = false;
    int warnings = 0;
    int closedByActivity = 0;
    QCoro::Task<void> showSessionExpiryDialog(milliseconds remaining, Callback logout, Callback stay) override
    {
        // Returns without counting or recording, so a warning blocked by another dialog looks to
        // the caller like one that ended at once.
        if (isDialogOpen())
            co_return;
        ++warnings;
        shown.append({QStringLiteral("sessionExpiry"), {}, QString::number(remaining.count())});
        lastLogout = logout;
        lastStay = stay;
        warningOpen = true;
        // Keeps the caller's await pending while the warning is up, as a real dialog would. The
        // loop reads this object, so the flag must drop and the loop finish before the bridge is
        // destroyed.
        while (warningOpen)
            co_await QCoro::sleepFor(milliseconds(5));
    }
    void closeSessionExpiryDialog() override
    {
        // Closing with nothing open is not counted, so closedByActivity reflects warnings that
        // were really taken down; press() does not add to it.
        if (!warningOpen)
            return;
        ++closedByActivity;
        warningOpen = false;
    }
    // showErrorDialog finishes at once and leaves the button's action here, so a test can press it
    // later.
    Callback lastErrorPressed;
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        shown.append({QStringLiteral("error"), title, message});
        lastErrorPressed = onPressed;
        co_return;
    }
    void press(bool stay)
    {
        // Copied and the warning closed before the action runs, so a new warning that replaces
        // lastStay or lastLogout cannot disturb the one in progress.
        auto action = stay ? lastStay : lastLogout;
        warningOpen = false;
        action();
    }
};

struct SessionManagerTest : ::testing::Test {
    void SetUp() override
    {
        Durations values;
        // The tests sit on either side of these values: 45 s left is under 60 s while 65 s is over
        // it, and activity 20 s ago is within 300 s while 600 s ago is outside.
        values.session = {milliseconds(50), seconds(60), seconds(300)};
        durations.emplace(Durations::overrideForTesting(values));
        SecretStore::install(secrets);
        RouterDelegate::setRoot(&router);
    }
    void TearDown() override
    {
        // The router, override and store belong to this fixture, so the global references to them
        // are dropped before its members are destroyed.
        RouterDelegate::setRoot(nullptr);
        durations.reset();
        SecretStore::install(nullptr);
    }
    // Signs in with a token that has `left` seconds and starts the manager.
    SessionManager& start(qint64 left, std::optional<QDateTime> lastActivity)
    {
        AuthStorageService storage;
        // Saved before the controller exists, so its restore finds a signed-in user. INT64_MIN is
        // a marker, not a time: it selects a token with no exp claim.
        runTask(storage.saveLoginData(left == INT64_MIN ? makeJwt(QJsonObject{{"sub", "7"}}) : tokenExpiringIn(left),
                                      QStringLiteral("refresh-old"), std::nullopt, User::fromJson(userJson())));
        auto* controller = new AuthController();
        controller->setBaseUrlForTesting(server.baseUrl());
        auth = Registry::instance().put(controller);
        Registry::instance().alias<AuthGateway, AuthController>();
        // The manager must not start on a half-restored session, or its first check could see no
        // login.
        spinUntil([&] { return !auth->isRestoring(); });
        // Hold the checks' dialogs back while the manager starts and the
        // window reports itself active; then set the activity under test.
        const bool wasOpen = ui.dialogOpen;
        // Makes showSessionExpiryDialog return early, so ui.warnings stays at 0 until the chosen
        // activity is in place.
        ui.dialogOpen = true;
        // Stored first: the manager's start reads it back, so no check in
        // between finds the start-up itself as recent activity.
        if (lastActivity)
            runTask(storage.saveLastActivity(*lastActivity));
        manager = Registry::instance().put(new SessionManager());
        // The offscreen window's own activation notices would count as activity.
        AppLifecycle::instance().removeObserver(manager);
        spinFor(30);
        if (lastActivity)
            manager->setLastActivityForTesting(*lastActivity);
        // Put back rather than set to false, because one test calls start() with another dialog
        // already open.
        ui.dialogOpen = wasOpen;
        return *manager;
    }
    void answerRefresh(int delayMs = 0)
    {
        // The new token has 900 s left, well clear of the 60 s limit, so later checks have no
        // reason to refresh again.
        FixtureResponse r = FixtureResponse::json(
            200, QJsonObject{{"data", QJsonObject{{"accessToken", tokenExpiringIn(900)}, {"refreshToken", "refresh-new"}}}});
        r.delayMs = delayMs;
        server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), r);
    }

    std::optional<Durations::TestOverride> durations;
    FixtureHttpServer server;
    WarningBridge ui;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Built with a path other than "/", so finding "/" after a sign-out shows that navigation took
    // place.
    RouterDelegate router{QStringLiteral("/agent/dashboard")};
    // start() sets auth and manager to objects held by the registry; after a removal there, both
    // are stale until start() runs again.
    AuthController* auth = nullptr;
    SessionManager* manager = nullptr;
};

} // namespace

TEST_F(SessionManagerTest, ActiveUserIsRefreshedSilently)
{
    answerRefresh();
    start(45, QDateTime::currentDateTime().addSecs(-20));
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    ASSERT_TRUE(spinUntil([&] { return !manager->isRefreshingSession(); }));
    // Leaves time for further checks, so a repeated refresh would show up as a second request.
    spinFor(150);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(ui.warnings, 0);
    // The stored token had 45 s at most, so more than 600 s proves the 900 s one replaced it.
    EXPECT_GT(*JwtUtils::getTimeUntilExpiry(*auth->getAccessToken()), seconds(600));
}

TEST_F(SessionManagerTest, IdleUserIsWarnedAndStayingRefreshes)
{
    answerRefresh();
    start(45, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(spinUntil([&] { return ui.warnings == 1; }));
    // The message holds the remaining milliseconds. It starts from 45000 and loses the time spent
    // starting up, plus up to a second because exp is in whole seconds.
    EXPECT_LE(ui.shown.last().message.toLongLong(), 45000);
    EXPECT_GT(ui.shown.last().message.toLongLong(), 40000);
    spinFor(200);
    EXPECT_EQ(ui.warnings, 1); // checks pause while the warning is up
    ui.press(true);
    ASSERT_TRUE(spinUntil([&] { return ui.count(QStringLiteral("success")) == 1; }));
    EXPECT_EQ(ui.messages(QStringLiteral("loading")), QStringList{QStringLiteral("Refreshing session...")});
    EXPECT_EQ(ui.messages(QStringLiteral("success")), QStringList{QStringLiteral("Your session has been extended successfully.")});
    // The single request comes from pressing stay; an idle user's session is not refreshed behind
    // the warning.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(SessionManagerTest, AFailedRefreshAfterStayingSaysSoAndItsButtonSignsOut)
{
    server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"),
              FixtureResponse::json(500, QJsonObject{{"message", "Refresh failed"}}));
    start(45, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(spinUntil([&] { return ui.warnings == 1; }));
    const int before = server.requestCount();
    ui.press(true);
    ASSERT_TRUE(spinUntil([&] { return ui.count(QStringLiteral("error")) == 1; }));
    // Searched by kind because a repeated warning may already follow the error in the list, which
    // makes last() unreliable.
    const auto error = std::find_if(ui.shown.begin(), ui.shown.end(), [](const auto& s) { return s.kind == "error"; });
    EXPECT_EQ(error->title, QStringLiteral("Refresh Failed"));
    EXPECT_EQ(error->message, QStringLiteral("Failed to refresh your session. Please log in again."));
    EXPECT_EQ(ui.messages(QStringLiteral("loading")), QStringList{QStringLiteral("Refreshing session...")});
    EXPECT_EQ(ui.count(QStringLiteral("hideLoading")), 1);
    EXPECT_EQ(ui.count(QStringLiteral("success")), 0);
    ASSERT_TRUE(spinUntil([&] { return !manager->isRefreshingSession(); }));
    // The session goes on until the dialog's button is pressed (an idle user is warned again meanwhile).
    EXPECT_TRUE(auth->isLoggedIn());
    // One press makes one request: the failure is not retried on its own.
    EXPECT_EQ(server.requestCount(), before + 1);
    ASSERT_TRUE(ui.lastErrorPressed);
    ui.lastErrorPressed();
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoggedIn(); }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    // Signing out must also empty the secret store, or the next start would restore the session.
    EXPECT_TRUE(secrets->values.isEmpty());
}

TEST_F(SessionManagerTest, WarningCountdownEndSignsOut)
{
    start(45, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(spinUntil([&] { return ui.warnings == 1; }));
    ui.press(false); // the countdown's end calls the same action
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoggedIn(); }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    EXPECT_FALSE(manager->isWarningShown());
}

TEST_F(SessionManagerTest, ActivityClosesOnlyTheWarningAndTheNextCheckRefreshes)
{
    answerRefresh();
    start(45, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(spinUntil([&] { return ui.warnings == 1; }));
    // start() removed the manager as an observer, so the notice is delivered by hand. It counts as
    // activity, so the next check finds an active user with under 60 s left and refreshes without
    // a warning.
    manager->didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_EQ(ui.closedByActivity, 1);
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    ASSERT_TRUE(spinUntil([&] { return !manager->isRefreshingSession(); }));
    EXPECT_EQ(ui.warnings, 1);
    EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(SessionManagerTest, AWarningThatCannotShowIsRetriedOnTheNextCheck)
{
    ui.dialogOpen = true; // another dialog is up
    start(45, QDateTime::currentDateTime().addSecs(-600));
    // Spans several checks, each of which may try the warning and be turned away by the open
    // dialog.
    spinFor(200);
    EXPECT_EQ(ui.warnings, 0);
    EXPECT_FALSE(manager->isWarningShown());
    ui.dialogOpen = false;
    ASSERT_TRUE(spinUntil([&] { return ui.warnings == 1; }, 2000));
    // Closed again, so the warning's coroutine ends with the test.
    ui.closeSessionExpiryDialog();
    EXPECT_TRUE(spinUntil([&] { return !manager->isWarningShown(); }));
}

TEST_F(SessionManagerTest, ExpiryTable)
{
    struct Row {
        const char* name;
        qint64 left;
        bool signedOut;
    };
    // The user is idle in each row, so time left alone decides: a token without exp is signed out,
    // while 65 s and an hour are both above 60 s and cause nothing.
    for (const Row& row : {Row{"no exp claim", INT64_MIN, true}, Row{"65 s left", 65, false}, Row{"an hour left", 3600, false}}) {
        SCOPED_TRACE(row.name);
        start(row.left, QDateTime::currentDateTime().addSecs(-600));
        // The sign-out is asynchronous: give a loaded machine time to finish it.
        if (row.signedOut)
            spinUntil([&] { return !auth->isLoggedIn(); }, 5000);
        else
            spinFor(200);
        EXPECT_EQ(!auth->isLoggedIn(), row.signedOut);
        EXPECT_EQ(ui.warnings, 0);
        // The server and bridge are shared by the rows, so these zeros also cover the rows before.
        EXPECT_EQ(server.requestCount(), 0);
        // Clears the way for start() to register a fresh pair for the next row.
        Registry::instance().remove<SessionManager>(true);
        Registry::instance().remove<AuthController>(true);
        spinFor(10);
    }
}

TEST_F(SessionManagerTest, ActivityWindowAndRouteTracking)
{
    // Registered before start(), so it is there when the manager starts and its route changes can
    // be followed.
    auto* nav = Registry::instance().put(new NavigationController());
    start(3600, std::nullopt);
    manager->setLastActivityForTesting(QDateTime::currentDateTime().addSecs(-299)); // the clock moves on while the test runs
    EXPECT_TRUE(manager->_wasUserActiveWithin(seconds(300)));
    manager->setLastActivityForTesting(QDateTime::currentDateTime().addSecs(-302));
    EXPECT_FALSE(manager->_wasUserActiveWithin(seconds(300)));

    const QDateTime old = QDateTime::currentDateTime().addSecs(-900);
    nav->setActiveRoute(QStringLiteral("/agent/tenants"));
    // The last activity was set to 302 s ago, and this asks for less than about 100 s ago, so it
    // passes only if the route change moved the time forward.
    EXPECT_GT(*manager->lastActivity(), old.addSecs(800));
    // Moved back to a known time, so that exact equality can show the repeated route left it
    // alone.
    manager->setLastActivityForTesting(old);
    nav->setActiveRoute(QStringLiteral("/agent/tenants"));
    EXPECT_EQ(*manager->lastActivity(), old); // same route: no activity
    nav->setActiveRoute(QStringLiteral("/agent/billing"));
    EXPECT_GT(*manager->lastActivity(), old);
}
