#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "shell/screens/app_bar_custom.h"
#include "shell_test_support.h"
#include "ui/dialogs/dialog_utils.h"

#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using shelltest::Shell;

namespace {

AppBarCustom* mount(QWidget* window, bool menuButton = false)
{
    auto* layout = new QVBoxLayout(window);
    auto* bar = new AppBarCustom(menuButton, window);
    layout->addWidget(bar);
    layout->addStretch();
    window->show();
    return bar;
}

NotificationController* registerNotifications(Shell& shell)
{
    shell.session.server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                      {"data", QJsonObject{{"items", QJsonArray{}}}}});
    });
    Registry::instance().put(new NotificationApiService(HttpHelper(shell.session.server.baseUrl())));
    Registry::instance().lazyPut<NotificationController>();
    return nullptr;
}

QJsonObject socketRow(int id)
{
    return QJsonObject{{"dispatchDetailId", id},
                       {"eventType", "notification:new"},
                       {"notification", QJsonObject{{"title", "Rent received"}, {"body", "KSh 25,000"}}}};
}

} // namespace

TEST(AppBar, NoBellAndASignInButtonWhenNobodyIsSignedIn)
{
    Shell shell;
    registerNotifications(shell);
    shell.router->toNamed("/guest/listings");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    EXPECT_EQ(bar->bell(), nullptr);
    EXPECT_EQ(bar->findChild<NotificationBellAction*>(), nullptr);
    auto* signIn = bar->findChild<QPushButton*>("appBarSignIn");
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->text(), "Sign In");
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/");
}

TEST(AppBar, NoBellWithoutANotificationController)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    EXPECT_EQ(bar->bell(), nullptr);
    EXPECT_NE(bar->userChip(), nullptr);
}

TEST(AppBar, BadgeAndRiseChipFollowTheController)
{
    NotificationController::setTimingsForTesting({.pollBase = std::chrono::hours(1), .riseReset = std::chrono::milliseconds(300)});
    Shell shell;
    registerNotifications(shell);
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    NotificationBellAction* bell = bar->bell();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->toolTip(), "Notifications");
    auto& controller = Registry::instance().find<NotificationController>();
    EXPECT_EQ(bell->badgeText(), "");

    controller.onSocketNotification(socketRow(1)); // the first value is no rise
    EXPECT_EQ(bell->badgeText(), "1");
    EXPECT_EQ(bell->chipText(), "");
    EXPECT_FALSE(bell->isShaking());

    controller.onSocketNotification(socketRow(2));
    EXPECT_EQ(bell->badgeText(), "2");
    EXPECT_EQ(bell->chipText(), "+1");
    EXPECT_TRUE(bell->isShaking());
    EXPECT_TRUE(spinUntil([&] { return bell->chipText().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return !bell->isShaking(); }));
    EXPECT_EQ(bell->shakeAngle(), 0);

    for (int i = 3; controller.unreadCount() < 99; ++i)
        controller.onSocketNotification(socketRow(i));
    EXPECT_EQ(bell->badgeText(), "99");
    controller.onSocketNotification(socketRow(1000));
    EXPECT_EQ(bell->badgeText(), "99+");

    QTest::mouseClick(bell, Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/notifications");

    // Signing out removes the bell.
    runTask(shell.session.auth->logout());
    EXPECT_EQ(bar->bell(), nullptr);
    EXPECT_NE(bar->findChild<QPushButton*>("appBarSignIn"), nullptr);
    NotificationController::resetTimingsForTesting();
}

TEST(AppBar, ShakeAngleRunsThroughItsKeyframes)
{
    struct Row {
        qreal t, angle;
    };
    for (const Row& r : {Row{0, 0}, Row{1.0 / 8, -0.22}, Row{3.0 / 8, 0.22}, Row{5.0 / 8, -0.18}, Row{7.0 / 8, 0.14},
                         Row{1, 0}, Row{2.0 / 8, 0}})
        EXPECT_NEAR(NotificationBellAction::shakeAngleAt(r.t), r.angle, 1e-9) << r.t;
}

TEST(AppBar, UserChipShortensLongNamesAndTheMenuShowsThemWhole)
{
    EXPECT_EQ(UserChipButton::shortName("Wanjiru Kamau"), "Wanjiru Kama...");
    EXPECT_EQ(UserChipButton::shortName("Wanjiru Kama"), "Wanjiru Kama");
    EXPECT_EQ(UserChipButton::shortEmail("wanjiru@example.co.ke"), "wanjiru@example.co.k...");

    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    ASSERT_NE(bar->userChip(), nullptr);
    EXPECT_EQ(bar->userChip()->shownName(), "Wanjiru Kama...");
    QMenu* menu = bar->buildProfileMenu();
    EXPECT_EQ(menu->findChild<QLabel*>("profileMenuName")->text(), "Wanjiru Kamau");
    EXPECT_EQ(menu->findChild<QLabel*>("profileMenuEmail")->text(), "wanjiru@example.co.ke");
    QStringList entries;
    for (QAction* a : menu->actions())
        if (a->isEnabled())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{"View Profile", "Settings", "Support", "Sign Out"}));
}

TEST(AppBar, ProfileMenuEntriesNavigate)
{
    Shell shell;
    shell.signIn("tenant");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    for (const auto& [label, route] : {std::pair{"View Profile", "/profile"}, std::pair{"Settings", "/settings"},
                                       std::pair{"Support", "/support"}}) {
        QMenu* menu = bar->buildProfileMenu();
        menu->findChild<QAction*>(label)->trigger();
        EXPECT_EQ(shell.router->currentLocation(), route);
    }
}

TEST(AppBar, SignOutAsksFirst)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    DialogUtils::setRootWindow(w.get());
    AppBarCustom* bar = mount(w.get());
    bar->buildProfileMenu()->findChild<QAction*>("Sign Out")->trigger();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = w->findChild<QWidget*>("LogoutConfirmationDialog")) != nullptr; }));
    EXPECT_TRUE(shell.session.auth->isLoggedIn());

    auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    spinFor(50);
    EXPECT_TRUE(shell.session.auth->isLoggedIn());
    DialogUtils::setRootWindow(nullptr);
}

TEST(AppBar, NarrowWindowShowsTheDrawerButtonAndOnlyTheAvatar)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(500);
    AppBarCustom* bar = mount(w.get(), true);
    EXPECT_EQ(bar->height(), 50);
    auto* menuButton = bar->findChild<QToolButton*>("appBarMenuButton");
    ASSERT_NE(menuButton, nullptr);
    bool requested = false;
    QObject::connect(bar, &AppBarCustom::menuRequested, [&] { requested = true; });
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_TRUE(requested);
    EXPECT_EQ(bar->userChip()->shownName(), "");
    EXPECT_EQ(bar->findChild<QLabel*>("appBarBrandSubtitle"), nullptr);

    // A tablet keeps the name but hides the subtitle; a desktop shows both.
    w->resize(800, 800);
    EXPECT_TRUE(spinUntil([&] { return bar->userChip() && !bar->userChip()->shownName().isEmpty(); }));
    EXPECT_EQ(bar->findChild<QLabel*>("appBarBrandSubtitle"), nullptr);
    w->resize(1400, 800);
    EXPECT_TRUE(spinUntil([&] { return bar->findChild<QLabel*>("appBarBrandSubtitle") != nullptr; }));
}
