/*
 * Tests application start-up, work held back until the first paint, and the step from a route to a
 * page. The start-up tests put a local HTTP server in place of the default back end and share
 * process-wide state: the service registry, the local store and the first-frame hold. For that
 * reason a test that sets off the version check waits for it to end before its own server goes
 * away. The page tests need no server and compare the text of a label inside the built widget.
 */
#include "app/feature_modules.h"
#include "app/initial_binding.h"
#include "app/my_app.h"
#include "app/page_factory.h"
#include "app/router_outlet.h"
#include "app/startup.h"
#include "services/app_version/app_version_controller.h"
#include "foundation/registry.h"
#include "foundation/outside/google_sign_in.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_answers.h"
#include "auth/services/auth_storage_service.h"
#include "foundation/first_frame.h"
#include "properties/api/property_api_service.h"
#include "support/api/support_api_service.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {
// The whole application on a server of the test's own; its start-up check of
// the app version is answered before the test ends.
struct StartedApp {
    // Members are destroyed in reverse order, so the application goes first, then the base URL
    // override, and the server it talks to goes last.
    FixtureHttpServer server;
    DefaultBaseUrlAt backEnd{server};
    std::unique_ptr<MyApp> app;

    StartedApp()
    {
        // The answer has to be in place before start-up runs, because the version check is sent
        // during it.
        fixture::answerAppVersion(server);
        app.reset(runTask(startApplication()));
        auto* version = Registry::instance().tryFind<AppVersionController>();
        EXPECT_TRUE(version && spinUntil([&] { return !version->isLoading(); }));
    }
};

// Gives an empty string for a null page or one without a label named pageText, so a failed build
// shows up as a text mismatch and not as a crash.
QString shownText(QWidget* page)
{
    auto* label = page ? page->findChild<QLabel*>(QStringLiteral("pageText")) : nullptr;
    return label ? label->text() : QString();
}
}

TEST(Startup, LogsBothOutsideSetUpsAndShowsTheWindow)
{
    // Capturing starts before the application does, since both messages are logged while
    // StartedApp is being constructed.
    LogCapture log;
    StartedApp started;
    MyApp* app = started.app.get();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[FIREBASE] initializeApp failed: Unsupported operation: DefaultFirebaseOptions are not configured for this platform yet.")));
    EXPECT_TRUE(log.contains(QStringLiteral("[GOOGLE_SIGN_IN] initialize success")));
    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->isVisible());
    EXPECT_EQ(app->window()->windowTitle(), "Quorvel");
    EXPECT_EQ(RouterDelegate::root(), app->router());
}

TEST(Startup, GoogleSetUpFailureIsLoggedAndStartUpGoesOn)
{
    LogCapture log;
    // Set before start-up, because it is start-up that makes the next initialize call.
    GoogleSignIn::instance().failNextInitializeForTesting(QStringLiteral("no client"));
    StartedApp started;
    MyApp* app = started.app.get();
    EXPECT_TRUE(log.contains(QStringLiteral("[GOOGLE_SIGN_IN] initialize failed: Exception: no client")));
    EXPECT_FALSE(log.contains(QStringLiteral("[GOOGLE_SIGN_IN] initialize success")));
    EXPECT_TRUE(app->window()->isVisible());
}

TEST(FirstFrame, HeldWorkRunsAfterTheFirstPaintAndNeverForAContextThatIsGone)
{
    int ran = 0;
    FirstFrame::afterPainted(qApp, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "nothing held back: at once";

    // Only the paint can release it within the test's time.
    FirstFrame::holdUntilPainted(60000);
    ASSERT_TRUE(FirstFrame::pending());
    auto gone = std::make_unique<QObject>();
    FirstFrame::afterPainted(qApp, [&] { ++ran; });
    // Adds 100 and not 1, so a wrong run is easy to tell: the count after the paint would be 102
    // and not 2.
    FirstFrame::afterPainted(gone.get(), [&] { ran += 100; });
    // The context dies while its work is still held, so the release has to drop that work.
    gone.reset();
    EXPECT_EQ(ran, 1);
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(spinUntil([] { return !FirstFrame::pending(); }));
    EXPECT_EQ(ran, 2);
    FirstFrame::afterPainted(qApp, [&] { ++ran; });
    EXPECT_EQ(ran, 3) << "the first frame is out: at once again";
}

TEST(FirstFrame, NothingPaintingHoldsWorkBackOnlyUntilTheFallback)
{
    // No window is shown here, so the short time limit is the only thing that can release the
    // work.
    FirstFrame::holdUntilPainted(30);
    bool ran = false;
    FirstFrame::afterPainted(qApp, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(spinUntil([&] { return ran; }, 3000));
    EXPECT_FALSE(FirstFrame::pending());
}

TEST(Startup, TheWindowIconAndTheActivityStampFollowTheFirstPaint)
{
    FixtureHttpServer server;
    DefaultBaseUrlAt backEnd{server};
    fixture::answerAppVersion(server);
    // The hold must be set before the application is built and shown, or the icon and the stamp
    // could be there before the checks for their absence.
    FirstFrame::holdUntilPainted(60000);
    auto app = std::make_unique<MyApp>();
    app->show();
    // Both are checked before spinUntil lets the event loop run, as the first paint brings them.
    EXPECT_TRUE(app->window()->windowIcon().isNull());
    EXPECT_FALSE(LocalStore::instance().contains(AuthStorageService::kLastActivity));
    ASSERT_TRUE(spinUntil([] { return !FirstFrame::pending(); }));
    EXPECT_FALSE(app->window()->windowIcon().isNull());
    EXPECT_TRUE(LocalStore::instance().contains(AuthStorageService::kLastActivity));
    // The held work includes the version check: answered before the test ends.
    auto* version = Registry::instance().tryFind<AppVersionController>();
    EXPECT_TRUE(version && spinUntil([&] { return !version->isLoading(); }));
}

TEST(Startup, TheBindingMakesTheFeaturesApiServicesOnlyOnFirstUse)
{
    // The binding starts the version check at once, on the default base URL.
    FixtureHttpServer server;
    DefaultBaseUrlAt backEnd{server};
    fixture::answerAppVersion(server);
    InitialBinding().dependencies();
    auto& r = Registry::instance();
    auto* version = r.tryFind<AppVersionController>();
    EXPECT_TRUE(version && spinUntil([&] { return !version->isLoading(); }));
    // Registered means the registry can make the service, made means an instance exists; only a
    // lookup turns the first into the second.
    EXPECT_TRUE(r.isRegistered<AgentTenantApiService>());
    EXPECT_FALSE(r.isMade<AgentTenantApiService>());
    EXPECT_FALSE(r.isMade<PropertyApiService>());
    EXPECT_FALSE(r.isMade<SupportApiService>());
    // Made by the first lookup of a page's route, and kept when that route goes.
    r.setCurrentRoute(QStringLiteral("/agent/tenants"));
    // The address is kept to show further down that the very same object survives the route
    // change.
    AgentTenantApiService* made = &r.find<AgentTenantApiService>();
    r.setCurrentRoute(QStringLiteral("/agent/properties"));
    r.routeRemoved(QStringLiteral("/agent/tenants"));
    EXPECT_TRUE(r.isMade<AgentTenantApiService>());
    EXPECT_EQ(&r.find<AgentTenantApiService>(), made);
    EXPECT_FALSE(r.isMade<PropertyApiService>());
}

TEST(Pages, PlaceholdersNameTheirTypeAndUnknownRoutesSayNotFound)
{
    const QList<QPair<QString, QString>> cases = {
        {"/nowhere/at/all", "Route not found"},
        {"/agent/properties/abc/files", "Invalid property ID"},
    };
    for (const auto& [location, text] : cases) {
        const RouteMatch m = AppPages::match(location);
        std::unique_ptr<QWidget> page(PageFactory::build(m, PageContext{location, m.params, {}}));
        EXPECT_EQ(shownText(page.get()), text) << location.toStdString();
    }
    // A page type without a builder, whatever the table holds by now.
    std::unique_ptr<QWidget> unbuilt(PageFactory::ofType(QStringLiteral("NotBuiltYetScreen"), PageFactory::contextFor("/nowhere")));
    EXPECT_EQ(shownText(unbuilt.get()), "NotBuiltYetScreen");
}

TEST(Pages, OutletMakesThePageAnewOnEveryNavigation)
{
    RouterDelegate router;
    RouterOutlet outlet(&router);
    router.toNamed(QStringLiteral("/nowhere/at/all"));
    // A QPointer turns null when its widget is deleted, which the last check relies on; a raw
    // pointer would dangle.
    QPointer<QWidget> first = outlet.currentPage();
    EXPECT_EQ(shownText(first), "Route not found");
    router.toNamed(QStringLiteral("/agent/properties/abc/files"));
    EXPECT_EQ(shownText(outlet.currentPage()), "Invalid property ID");
    spinUntil([&] { return first.isNull(); }, 1000);
    EXPECT_TRUE(first.isNull()) << "the old page is disposed";
}
