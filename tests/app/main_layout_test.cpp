/*
 * Drives a MainLayout through sign-in, navigation, version policies and back requests, and checks
 * which gate it shows: Login, Shell or Block. GateTest owns the router, a Session with its fixture
 * HTTP server, and the layout under test. A test first registers the answers the server is to
 * give, makes the version controller if it needs a policy, and then calls show(). After that it
 * moves the router or signs in while the same layout stays up. Gate changes caused by navigation
 * or sign-in are mostly read straight away, while results that come by way of the event loop are
 * waited for with spinUntil.
 */
#include "app/main_layout.h"
#include "app/router_outlet.h"
#include "services/app_version/app_version_controller.h"
#include "app_version/screens/app_version_block_screen.h"
#include "auth/auth_test_support.h"
#include "auth/screens/login_page.h"
#include "auth/services/session_manager.h"
#include "foundation/config/app_info.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/app_bar_custom.h"
#include "shell/screens/side_bar.h"
#include "support/fixture_answers.h"
#include "support/test_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using authtest::Session;
using authtest::signInAnswer;
using authtest::tokenExpiringIn;

namespace {

// Gives the text of the page's "pageText" label if it has one, otherwise the page's object name.
// An empty string stands for no outlet or no current page, so a caller has to tell "nothing shown"
// from the text of a fallback page.
QString shownPageName(MainLayout& layout)
{
    RouterOutlet* outlet = layout.outlet();
    if (!outlet || !outlet->currentPage())
        return {};
    QWidget* page = outlet->currentPage();
    if (auto* label = page->findChild<QLabel*>(QStringLiteral("pageText")))
        return label->text();
    return page->objectName();
}

// The layout is declared last and the router first, so even without the explicit reset the layout
// would be destroyed before the router it points to.
struct GateTest : ::testing::Test {
    GateTest()
    {
        // The root delegate is set in the constructor body, when the router and the session
        // already exist, and before a test can build a layout.
        RouterDelegate::setRoot(&router);
        Registry::instance().put(new NavigationController());
        // The pages the tests pass through, each with nothing to show.
        for (const char* path : {"/api/agent/dashboard/agent", "/api/landlord/dashboard", "/api/tenant/dashboard",
                                 "/api/public/available-houses", "/api/public/available-houses/filter-options"})
            session.server.on(QStringLiteral("GET"), QString::fromLatin1(path), fixture::success(QJsonObject{}));
        fixture::answerPortalSettings(session.server);
    }
    ~GateTest() override
    {
        // The layout goes while the root delegate is still set, so nothing in its teardown finds
        // the root already cleared.
        layout.reset();
        RouterDelegate::setRoot(nullptr);
    }

    // Leaves the controller with a finished check: the answer is registered before the controller
    // is made, and the wait ends when isLoading() turns false. A layout shown afterwards therefore
    // starts with the policy already known and does not pass through a loading state.
    void useVersionPolicy(const QJsonObject& policy)
    {
        session.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/app-version"),
                          FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"policy", policy}}}}));
        auto* c = new AppVersionController();
        c->setBaseUrlForTesting(session.server.baseUrl());
        version = Registry::instance().put(c);
        ASSERT_TRUE(spinUntil([&] { return !version->isLoading(); }));
    }

    // Signs in through the real login() call against the fixture server. Each call registers the
    // login answer anew with the given user type, which lets one test sign in as several types in
    // turn.
    void signIn(const QString& type)
    {
        session.server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                          FixtureResponse::json(200, signInAnswer(tokenExpiringIn(3600), QStringLiteral("r"), type)));
        session.auth->setEmail(QStringLiteral("wanjiru@example.co.ke"));
        session.auth->setPassword(QStringLiteral("Secret#2025"));
        runTask(session.auth->login());
        ASSERT_TRUE(session.auth->isLoggedIn());
    }

    // The location is set before the layout is built, so the layout's first gate is worked out for
    // that location. offAllNamed also gives the test a fresh history to count back requests from.
    MainLayout& show(const QString& location)
    {
        router.offAllNamed(location);
        // The assignment builds the new layout before it deletes an old one. A test that calls
        // show() repeatedly resets the layout first, so that two of them don't exist together.
        layout = std::make_unique<MainLayout>(&router);
        // This width puts the side bar beside the page; the pointer test narrows the window to 700
        // to get the drawer instead.
        layout->resize(1280, 800);
        layout->show();
        return *layout;
    }

    RouterDelegate router;
    Session session;
    // The pages the gate shows load from the test's own server.
    DefaultBaseUrlAt backEnd{session.server};
    // Null until a test makes the controller; the registry is handed the object, and this is just
    // a pointer to it.
    AppVersionController* version = nullptr;
    std::unique_ptr<MainLayout> layout;
};

} // namespace

TEST_F(GateTest, SignedOutSeesTheLoginPageExceptOnGuestRoutes)
{
    struct Row {
        const char* location;
        MainLayout::Gate gate;
    };
    const Row rows[] = {
        {"/", MainLayout::Gate::Login},
        {"/agent/tenants", MainLayout::Gate::Login},
        {"/unsubscribe", MainLayout::Gate::Login},
        {"/guest/listings", MainLayout::Gate::Shell},
        {"/guest/listings/12", MainLayout::Gate::Shell},
        {"/guest/favorites", MainLayout::Gate::Shell},
    };
    // One layout serves all the rows, so each row also checks the change from the gate before it,
    // such as Login to Shell between "/unsubscribe" and "/guest/listings".
    MainLayout& gate = show(QStringLiteral("/"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        router.toNamed(QString::fromLatin1(row.location));
        EXPECT_EQ(gate.gate(), row.gate);
        // Compares two truths, so it fails both when the login page is missing at the Login gate
        // and when it is still there at the Shell gate.
        EXPECT_EQ(gate.content() && qobject_cast<LoginPage*>(gate.content()) != nullptr,
                  row.gate == MainLayout::Gate::Login);
    }
    // A guest listing's detail page shows in the shell.
    router.toNamed(QStringLiteral("/guest/listings/12"));
    EXPECT_EQ(gate.outlet()->startRoute(), "/guest/listings/12");
    // Empty would mean that no page was made, and "Route not found" that the outlet fell back to
    // its text page. Both have to be ruled out to know that a real page is shown.
    EXPECT_NE(shownPageName(gate), QString());
    EXPECT_NE(shownPageName(gate), "Route not found");
}

TEST_F(GateTest, TheLoginPageKeepsWhatWasTypedAcrossLocations)
{
    MainLayout& gate = show(QStringLiteral("/agent/tenants"));
    // The QPointer turns null if the page is deleted. A rebuilt login page would then fail the
    // comparison even if it happened to get the old one's address.
    QPointer<QWidget> login = gate.content();
    router.toNamed(QStringLiteral("/agent/billing"));
    EXPECT_EQ(gate.content(), login.data());
}

TEST_F(GateTest, ABlockingPolicyShowsTheUpdateScreenToEverybody)
{
    // The status alone reads "ok" here; forceUpdate is what makes the gate block.
    useVersionPolicy(QJsonObject{{"status", "ok"}, {"forceUpdate", true}});
    MainLayout& gate = show(QStringLiteral("/guest/listings"));
    EXPECT_EQ(gate.gate(), MainLayout::Gate::Block);
    auto* screen = qobject_cast<AppVersionBlockScreen*>(gate.content());
    ASSERT_NE(screen, nullptr);
    auto* message = screen->findChild<QLabel*>(QStringLiteral("blockMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("You are using version ") + AppInfo::version() + QStringLiteral("."));
    // Plain text keeps the label from reading any part of the message as markup.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);

    // Signing in and leaving the guest route would each change the gate if the policy did not come
    // first.
    signIn(QStringLiteral("agent_staff"));
    router.toNamed(QStringLiteral("/agent/dashboard"));
    EXPECT_EQ(gate.gate(), MainLayout::Gate::Block);

    // A retried check that no longer blocks lets the user through.
    session.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/app-version"),
                      FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"policy", QJsonObject{{"status", "ok"}}}}}}));
    auto* retry = gate.content()->findChild<QPushButton*>(QStringLiteral("retryCheckButton"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // The user is signed in by now and the location is "/agent/dashboard", so lifting the block
    // leads to the shell and not to the login page.
    EXPECT_TRUE(spinUntil([&] { return gate.gate() == MainLayout::Gate::Shell; }));
}

TEST_F(GateTest, SigningInAtTheRootShowsTheLandingPageWhileTheLocationStaysRoot)
{
    const QList<QPair<QString, QString>> rows = {
        {"agent_staff", "/agent/dashboard"},
        {"landlord", "/landlord/dashboard"},
        {"tenant", "/tenant/dashboard"},
    };
    for (const auto& [type, home] : rows) {
        SCOPED_TRACE(type.toStdString());
        MainLayout& gate = show(QStringLiteral("/"));
        ASSERT_EQ(gate.gate(), MainLayout::Gate::Login);
        signIn(type);
        ASSERT_EQ(gate.gate(), MainLayout::Gate::Shell);
        // The location and the outlet's start route differ on purpose at the root: for a tenant
        // the router stays at "/" while the outlet opens "/tenant/dashboard". The outlet's object
        // name follows the location, not the landing page.
        EXPECT_EQ(router.currentLocation(), "/");
        EXPECT_EQ(gate.outlet()->startRoute(), home);
        EXPECT_EQ(gate.outlet()->objectName(), "router_outlet_/");
        // The side bar runs the whole height beside the page, whatever its menu's length.
        auto* sideBar = gate.findChild<SideBar*>();
        ASSERT_NE(sideBar, nullptr);
        gate.resize(1280, 1400);
        // The new height reaches the outlet through layout events, so the test waits for it before
        // comparing. Of the 1400 set, more than 1200 must reach the outlet, which leaves room for
        // the app bar.
        ASSERT_TRUE(spinUntil([&] { return gate.outlet()->height() > 1200; }));
        EXPECT_EQ(sideBar->height(), gate.outlet()->height());
        auto& nav = Registry::instance().find<NavigationController>();
        // The navigation controller learns of the route later than the outlet does, hence the wait
        // here and after the next move.
        EXPECT_TRUE(spinUntil([&] { return nav.activeRoute() == "/"; })) << nav.activeRoute().toStdString();

        // Another location: the page follows, the side bar's route too.
        router.toNamed(QStringLiteral("/settings"));
        EXPECT_EQ(gate.outlet()->startRoute(), "/settings");
        EXPECT_TRUE(spinUntil([&] { return nav.activeRoute() == "/settings"; }));

        // Signing out puts the login page back, empty: nothing of the last user is left to press Login with.
        runTask(session.auth->logout());
        EXPECT_EQ(gate.gate(), MainLayout::Gate::Login);
        for (const char* field : {"emailField", "passwordField"}) {
            auto* edit = gate.findChild<QLineEdit*>(QString::fromLatin1(field));
            ASSERT_NE(edit, nullptr) << field;
            EXPECT_TRUE(edit->text().isEmpty()) << field;
        }
        // Removes this row's layout before the next show() makes another.
        layout.reset();
    }
}

// Sets the last activity back before each step, so that one step's report can't pass for the next
// one's. With old at now minus 900 seconds, old plus 800 is now minus 100: a fresh report lies
// above that, and an unreported event leaves exactly old.
TEST_F(GateTest, OnlyTheShellReportsPointerActivity)
{
    auto* manager = Registry::instance().put(new SessionManager());
    const QDateTime old = QDateTime::currentDateTime().addSecs(-900);
    // Sends the move event straight to the widget, so the test doesn't depend on where the real
    // pointer is. sendEvent returns after delivery, and the activity can be read at once.
    auto moveOver = [](QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    };

    MainLayout& gate = show(QStringLiteral("/"));
    manager->setLastActivityForTesting(old);
    moveOver(gate.content());
    EXPECT_EQ(*manager->lastActivity(), old) << "the login page reports nothing";

    signIn(QStringLiteral("agent_staff"));
    ASSERT_EQ(gate.gate(), MainLayout::Gate::Shell);
    manager->setLastActivityForTesting(old);
    moveOver(gate.sideBar());
    EXPECT_GT(*manager->lastActivity(), old.addSecs(800));

    manager->setLastActivityForTesting(old);
    QTest::mouseClick(gate.outlet()->currentPage(), Qt::LeftButton);
    EXPECT_GT(*manager->lastActivity(), old.addSecs(800)) << "a click counts too";

    // On a narrow window the side bar is a drawer over the whole window: still the shell's.
    gate.resize(700, 800);
    // Gives the layout time to take up the narrow width before the menu is asked for.
    spinFor(20);
    Q_EMIT gate.findChild<AppBarCustom*>()->menuRequested();
    // The drawer is looked up from the window, because it covers the whole window and need not be
    // a child of the side bar's usual place.
    auto* drawer = gate.window()->findChild<SideBarDrawer*>();
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(spinUntil([&] { return drawer->isOpen(); }));
    manager->setLastActivityForTesting(old);
    QTest::mouseClick(drawer->sideBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GT(*manager->lastActivity(), old.addSecs(800)) << "the drawer reports activity";

    // A forced sign-out takes the drawer with the shell.
    runTask(session.auth->logout());
    ASSERT_EQ(gate.gate(), MainLayout::Gate::Login);
    // Waits, since the drawer may be deleted a turn of the event loop after the gate has changed.
    EXPECT_TRUE(spinUntil([&] { return gate.window()->findChildren<SideBarDrawer*>().isEmpty(); }));
}

TEST_F(GateTest, TheBackRequestAsksBeforeLeaving)
{
    int exits = 0;
    // Counts exits in place of ending the test program. The handler is static and refers to the
    // local count, so it is cleared at the end of the test.
    MainLayout::setExitHandlerForTesting([&] { ++exits; });
    MainLayout& gate = show(QStringLiteral("/"));
    // The three answers are Cancel, a dialog closed without an answer, and Exit. Each one asks,
    // which makes three confirmations, but just the last adds to exits.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>(), std::optional<bool>(true)}) {
        session.ui.confirmAnswer = answer;
        runTask(gate._handleBackPress());
    }
    EXPECT_EQ(exits, 1) << "only Exit leaves; Cancel and closing otherwise stay";
    ASSERT_EQ(session.ui.count(QStringLiteral("confirm")), 3);
    EXPECT_EQ(session.ui.shown.last().title, "Exit App");
    EXPECT_EQ(session.ui.shown.last().message, "Are you sure you want to exit?");

    // With a dialog open, the request closes that instead.
    session.ui.dialogOpen = true;
    // The confirmation count stays at 3 here, which shows that an open dialog takes the request
    // before the exit question is reached.
    runTask(gate._handleBackPress());
    EXPECT_EQ(session.ui.count(QStringLiteral("confirm")), 3);

    // Esc reaches the layout from a control inside it.
    session.ui.dialogOpen = false;
    session.ui.confirmAnswer = true;
    gate.activateWindow();
    // Key events need an active window with the focus inside it, so both are arranged before
    // Escape is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gate));
    gate.setFocus();
    QTest::keyClick(&gate, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return exits == 2; }));
    MainLayout::setExitHandlerForTesting({});
}

// Signed in, a back request above the root of the history goes back (a
// details page to its list) and asks nothing; only the root asks before leaving.
TEST_F(GateTest, TheBackRequestGoesBackUntilTheRootOfTheHistory)
{
    int exits = 0;
    MainLayout::setExitHandlerForTesting([&] { ++exits; });
    MainLayout& gate = show(QStringLiteral("/"));
    signIn(QStringLiteral("agent_staff"));
    ASSERT_EQ(gate.gate(), MainLayout::Gate::Shell);
    // The history is now "/", "/agent/landlords" and "/agent/landlords/7". Two back requests use
    // up the upper two entries, and the third finds the root and asks.
    router.toNamed(QStringLiteral("/agent/landlords"));
    router.toNamed(QStringLiteral("/agent/landlords/7"));
    // Answers yes in advance, so a question asked too early would show up in exits as well as in
    // the confirmation count.
    session.ui.confirmAnswer = true;

    runTask(gate._handleBackPress());
    EXPECT_EQ(router.currentLocation(), "/agent/landlords");
    runTask(gate._handleBackPress());
    EXPECT_EQ(router.currentLocation(), "/");
    EXPECT_EQ(session.ui.count(QStringLiteral("confirm")), 0);
    EXPECT_EQ(exits, 0);

    runTask(gate._handleBackPress());
    EXPECT_EQ(session.ui.count(QStringLiteral("confirm")), 1);
    EXPECT_EQ(exits, 1);

    // Alt+Left is the same request, from a control inside the layout.
    router.toNamed(QStringLiteral("/agent/staff"));
    gate.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gate));
    gate.setFocus();
    QTest::keyClick(&gate, Qt::Key_Left, Qt::AltModifier);
    // The count of 1 below is still the one from the root, so going back by key asked nothing
    // either.
    EXPECT_TRUE(spinUntil([&] { return router.currentLocation() == "/"; }));
    EXPECT_EQ(session.ui.count(QStringLiteral("confirm")), 1);
    MainLayout::setExitHandlerForTesting({});
}

TEST_F(GateTest, ASoftNoticeShowsOnceHoweverOftenTheGateRebuilds)
{
    session.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/app-version"),
                      FixtureResponse::json(200, QJsonObject{{"success", true},
                                                             {"data", QJsonObject{{"policy", QJsonObject{{"status", "update_available"}, {"showDialog", true}}}}}}));
    auto* c = new AppVersionController();
    c->setBaseUrlForTesting(session.server.baseUrl());
    version = Registry::instance().put(c);
    ASSERT_TRUE(spinUntil([&] { return !version->isLoading(); }));

    MainLayout& gate = show(QStringLiteral("/guest/listings"));
    // The same controller and steps as for a blocking policy, but an "update_available" status
    // with showDialog leaves the shell in place and adds a dialog over it.
    EXPECT_EQ(gate.gate(), MainLayout::Gate::Shell) << "a soft notice blocks nothing";
    ASSERT_TRUE(spinUntil([&] { return gate.findChild<AppVersionNoticeDialog*>() != nullptr; }));
    auto* notice = gate.findChild<AppVersionNoticeDialog*>();
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("noticeTitle"))->text(), "Update Available");
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("noticeMessage"))->text(),
              QStringLiteral("A newer version is available. You are currently using ") + AppInfo::version() + ".");
    EXPECT_EQ(notice->findChild<QPushButton*>(QStringLiteral("noticeUpdateButton")), nullptr) << "no download address";

    // These moves take the signed-out user from Shell to Login and back to Shell, so the gate's
    // content is made anew between them.
    for (const char* where : {"/guest/favorites", "/agent/tenants", "/guest/listings/3"})
        router.toNamed(QString::fromLatin1(where));
    // A second notice would come through the event loop, so its absence means something only after
    // some time has passed.
    spinFor(50);
    EXPECT_EQ(gate.findChildren<AppVersionNoticeDialog*>().size(), 1);
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("noticeLaterButton")), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return gate.findChild<AppVersionNoticeDialog*>() == nullptr; }));
}
