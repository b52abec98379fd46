/*
 * Mounts a real AppBarCustom in a window and checks its bell, user chip, profile menu and sign-in
 * button against the session, the router and the window's width. Unread counts reach the bell
 * through the NotificationController in the Registry, either as socket rows or as an answer from
 * the fixture server, and come out as a badge and a passing rise chip. The tests sign in and
 * register what they need before they mount the bar. The bar replaces its children when the user
 * or the width changes, so the tests ask it again for its bell and chip afterwards.
 */
#include "foundation/config/durations.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/realtime_timings.h"
#include "shell/screens/app_bar_custom.h"
#include "shell_test_support.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using shelltest::Shell;

namespace {

// Call it once per window: a widget takes only one layout, and the window owns both the layout and
// the bar. Showing the window here gives the children real geometry before a test clicks or grabs
// them.
AppBarCustom* mount(QWidget* window, bool menuButton = false)
{
    auto* layout = new QVBoxLayout(window);
    auto* bar = new AppBarCustom(menuButton, window);
    layout->addWidget(bar);
    layout->addStretch();
    window->show();
    return bar;
}

// The profile menu, popped up and laid out.
QMenu* shownProfileMenu(AppBarCustom* bar)
{
    // popup() returns at once, where exec() would block the test. The result of the wait is not
    // checked here, so callers assert isVisible() themselves; the further 20 ms let the layout
    // settle before geometry is read.
    QMenu* menu = bar->buildProfileMenu();
    menu->popup(QPoint(0, 0));
    spinUntil([&] { return menu->isVisible(); });
    spinFor(20);
    return menu;
}

NotificationController* registerNotifications(Shell& shell)
{
    // The answer is an empty inbox without an unread count, so in the tests that use this helper
    // the count grows only through socket rows. UnreadShell below answers with a count instead.
    shell.session.server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                      {"data", QJsonObject{{"items", QJsonArray{}}}}});
    });
    Registry::instance().put(new NotificationApiService(HttpHelper(shell.session.server.baseUrl())));
    Registry::instance().lazyPut<NotificationController>();
    Registry::instance().alias<UnreadBadge, NotificationController>();
    return nullptr;
}

// The inbox polls no more during the test; a rise lasts `riseReset`.
Durations::TestOverride inboxTimings(std::chrono::milliseconds riseReset)
{
    // Starts from a copy of the current values, so that all other timings stay as they are. The
    // override holds only while the returned guard lives: the caller must keep it in a named
    // variable.
    Durations values = Durations::current();
    values.of<NotificationTimings>().pollBase = std::chrono::hours(1);
    values.of<NotificationTimings>().riseReset = riseReset;
    return Durations::overrideForTesting(values);
}

// Callers pass a new id each time, so that every row stands for another notification.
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
    // Starts away from "/", so that the click on the button makes a visible change of location.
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

// The user chip shows that the sign-in worked, so the missing bell is due to the missing
// controller alone.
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
    // Declared first, so it is in place before the controller exists and is released after the
    // shell has gone.
    const auto shortRise = inboxTimings(std::chrono::milliseconds(300));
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

    // The count goes from 1 to 2, and the chip shows the difference, not the total.
    controller.onSocketNotification(socketRow(2));
    EXPECT_EQ(bell->badgeText(), "2");
    EXPECT_EQ(bell->chipText(), "+1");
    EXPECT_TRUE(bell->isShaking());
    // The chip clears itself after the 300 ms set above, and the shake ends on its own as well.
    // Both are waited for separately, since neither has to end first.
    EXPECT_TRUE(spinUntil([&] { return bell->chipText().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return !bell->isShaking(); }));
    EXPECT_EQ(bell->shakeAngle(), 0);

    // The count stands at 2 and the ids go on from 3, so the loop ends after id 99 with a count of
    // 99, the last one shown in full. Id 1000 below is still unused and takes the count to 100,
    // which shows as "99+".
    for (int i = 3; controller.unreadCount() < 99; ++i)
        controller.onSocketNotification(socketRow(i));
    EXPECT_EQ(bell->badgeText(), "99");
    controller.onSocketNotification(socketRow(1000));
    EXPECT_EQ(bell->badgeText(), "99+");

    QTest::mouseClick(bell, Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/notifications");

    // Signing out removes the bell.
    runTask(shell.session.auth->logout());
    // The same bar now has other children. The `bell` pointer from before the logout must not be
    // used from here on.
    EXPECT_EQ(bar->bell(), nullptr);
    EXPECT_NE(bar->findChild<QPushButton*>("appBarSignIn"), nullptr);
}

// The swings peak at the odd eighths and get smaller towards the end. 2/8 lies midway between
// -0.22 and 0.22, so the angle there must be 0, which checks the values between keyframes too.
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
    // Names keep 12 characters and emails 20, and the dots are added on top of that. "Wanjiru
    // Kamau" has 13 and loses its last letter, "Wanjiru Kama" has exactly 12 and stays whole, and
    // the email has 21 and loses one.
    EXPECT_EQ(UserChipButton::shortName("Wanjiru Kamau"), "Wanjiru Kama...");
    EXPECT_EQ(UserChipButton::shortName("Wanjiru Kama"), "Wanjiru Kama");
    EXPECT_EQ(UserChipButton::shortEmail("wanjiru@example.co.ke"), "wanjiru@example.co.k...");

    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    ASSERT_NE(bar->userChip(), nullptr);
    EXPECT_EQ(bar->userChip()->shownName(), "Wanjiru Kama...");
    QMenu* menu = shownProfileMenu(bar);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->findChild<QLabel*>("profileMenuName")->text(), "Wanjiru Kamau");
    EXPECT_EQ(menu->findChild<QLabel*>("profileMenuEmail")->text(), "wanjiru@example.co.ke");
    QStringList entries;
    // Disabled actions are left out. The lists are compared in order, so moving an entry in the
    // menu fails the test as well.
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
        // A fresh menu for each entry, never popped up: trigger() runs the action without a
        // visible menu. The actions are found by object name, which must equal the label.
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
    // Gives the dialog a parent inside this test's window, where the search below looks for it. It
    // has to be set before the action is triggered.
    DialogUtils::setRootWindow(w.get());
    AppBarCustom* bar = mount(w.get());
    bar->buildProfileMenu()->findChild<QAction*>("Sign Out")->trigger();
    QWidget* dialog = nullptr;
    // The dialog may come up only after events have run, so the lambda searches again on each turn
    // and keeps what it finds.
    ASSERT_TRUE(spinUntil([&] { return (dialog = w->findChild<QWidget*>("LogoutConfirmationDialog")) != nullptr; }));
    EXPECT_TRUE(shell.session.auth->isLoggedIn());

    auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Gives a logout that was started by mistake the time to finish before the session is checked
    // again.
    spinFor(50);
    EXPECT_TRUE(shell.session.auth->isLoggedIn());
    // The root window is shared state and `w` dies with this test, so it must not stay registered
    // for the next one.
    DialogUtils::setRootWindow(nullptr);
}

// Walks through three widths: 500 for a phone, 800 for a tablet and 1400 for a desktop. The first
// part also needs the menu button that mount() is asked for here.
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
    EXPECT_EQ(bar->userChip()->findChild<QLabel*>("userChipArrow"), nullptr);
    EXPECT_LE(bar->userChip()->sizeHint().width(), 32 + 4 + 8); // the avatar, its ring and the chip's padding
    EXPECT_EQ(bar->findChild<QLabel*>("appBarBrandSubtitle"), nullptr);

    // A tablet keeps the name but hides the subtitle; a desktop shows both.
    w->resize(800, 800);
    // The resize can rebuild the chip while events run, so it is fetched anew on each turn and
    // checked for null before use.
    EXPECT_TRUE(spinUntil([&] { return bar->userChip() && !bar->userChip()->shownName().isEmpty(); }));
    EXPECT_NE(bar->userChip()->findChild<QLabel*>("userChipArrow"), nullptr);
    EXPECT_EQ(bar->findChild<QLabel*>("appBarBrandSubtitle"), nullptr);
    w->resize(1400, 800);
    EXPECT_TRUE(spinUntil([&] { return bar->findChild<QLabel*>("appBarBrandSubtitle") != nullptr; }));
}

namespace {

// Pixels of `img` inside `area` that are close to `colour`.
int pixelsLike(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 40)
{
    // Counts a pixel when all three channels differ by less than the tolerance, which is itself
    // excluded, unlike in a comparison with <=. Clipping to the image keeps pixelColor() in range,
    // and an area wholly outside gives an empty rectangle and a count of 0.
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance
                && std::abs(c.blue() - colour.blue()) < tolerance;
        }
    return n;
}

// A signed-in agent whose unread poll answers `unread`; the count's rises
// last `riseReset`. The controller has seen `first` as its opening count.
struct UnreadShell {
    Shell shell;
    int unread;
    // Initialised before the constructor's body runs, so the controller registered there already
    // finds the short rise and the hourly poll.
    Durations::TestOverride shortRise;

    UnreadShell(std::chrono::milliseconds riseReset, int first) : unread(first), shortRise(inboxTimings(riseReset))
    {
        // The lambda reads `unread` through `this` when a request comes in, so later changes show
        // in the next answer. It also means that the object must stay where it was built.
        shell.session.server.setFallback([this](const RecordedRequest&) {
            const QJsonObject metadata{{"unreadCount", unread}};
            return FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"items", QJsonArray{}}, {"metadata", metadata}}}});
        });
        Registry::instance().put(new NotificationApiService(HttpHelper(shell.session.server.baseUrl())));
        Registry::instance().lazyPut<NotificationController>();
        Registry::instance().alias<UnreadBadge, NotificationController>();
        shell.signIn("agent_staff");
        poll(first); // the first count is no rise
    }

    // Sets the server's answer first and then runs one sync to its end, so the bell is up to date
    // on return. The rise is the difference from the count before: poll(4) after a first count of
    // 1 is a rise of 3.
    void poll(int count)
    {
        unread = count;
        runTask(Registry::instance().find<NotificationController>().syncUnreadCount());
    }
};

} // namespace

TEST(AppBar, SignInIsATextButtonUnderTheAppStyle)
{
    // The sheet applies to the whole application, which the tests share, so it is taken off again
    // at the end.
    qApp->setStyleSheet(ThemeController::buildLightTheme().styleSheet());
    Shell shell;
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    auto* signIn = bar->findChild<QPushButton*>("appBarSignIn");
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->property("variant").toString(), "text");
    EXPECT_EQ(signIn->iconSize(), QSize(18, 18));
    // A filled button would paint its whole face in the primary blue.
    const QImage face = signIn->grab().toImage();
    // Allows a twentieth of the face, since the text and the icon may be blue themselves. On a
    // face of 100 by 36 that is fewer than 180 pixels.
    EXPECT_LT(pixelsLike(face, face.rect(), QColor::fromRgba(0xFF2196F3)), face.width() * face.height() / 20);
    qApp->setStyleSheet(QString());
}

TEST(AppBar, SignOutDrawsItsTextInRedToo)
{
    qApp->setStyleSheet(ThemeController::buildLightTheme().styleSheet());
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    QMenu* menu = shownProfileMenu(bar);
    ASSERT_TRUE(menu->isVisible());
    const QImage img = menu->grab().toImage();
    const QColor red = QColor::fromRgba(0xFFF44336);
    // Gives the part of an entry that holds its text, in the menu's coordinates, which are also
    // those of the grabbed image. It starts 48 pixels in, because a red icon alone would otherwise
    // satisfy the check.
    auto textArea = [&](const char* entry) {
        const QRect r = menu->actionGeometry(menu->findChild<QAction*>(entry));
        return r.adjusted(20 + 20 + 8, 0, 0, 0); // past the icon
    };
    EXPECT_GT(pixelsLike(img, textArea("Sign Out"), red, 60), 20);
    // The control: an ordinary entry has no red at all, so the count above comes from the "Sign
    // Out" text.
    EXPECT_EQ(pixelsLike(img, textArea("Settings"), red, 60), 0);
    menu->close();
    qApp->setStyleSheet(QString());
}

TEST(AppBar, MenuHeaderCutsALongNameAndEmailToOneLineEach)
{
    Shell shell;
    shell.signIn("agent_staff");
    // Works on a copy; nothing changes until setCurrentUser() hands it back, which here happens
    // before the bar is mounted.
    User user = *shell.session.auth->currentUser();
    user.firstName = QStringLiteral("Wanjiru Nyambura Wairimu Njeri");
    user.lastName = QStringLiteral("Kamau-Otieno wa Mwangi");
    user.email = QStringLiteral("wanjiru.nyambura.wairimu.kamau@lettings.example.co.ke");
    shell.session.auth->setCurrentUser(user);
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    QMenu* menu = shownProfileMenu(bar);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->width(), 320); // widened to its limit, no further
    for (const char* name : {"profileMenuName", "profileMenuEmail"}) {
        auto* label = menu->findChild<ElidedLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        const QString whole = label->fullText();
        EXPECT_TRUE(whole == user.displayName() || whole == *user.email) << name;
        EXPECT_TRUE(label->isElided()) << name;
        // The label ends in the single ellipsis character, not in three dots as the chip's short
        // name does.
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << name;
        EXPECT_LT(label->text().size(), whole.size()) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << name;
        // One line, inside the menu.
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << name;
        // The label's position is relative to its own parent, so it is mapped to the menu before
        // the two are compared.
        const QRect inMenu(label->mapTo(menu, QPoint(0, 0)), label->size());
        EXPECT_TRUE(menu->rect().contains(inMenu)) << name;
    }
    menu->close();

    // A short name fits whole.
    user.firstName = QStringLiteral("Ann");
    user.lastName = QStringLiteral("Mumbi");
    user.email = QStringLiteral("ann@example.co.ke");
    shell.session.auth->setCurrentUser(user);
    // The menu is built anew and so shows the changed user. The old pointer is replaced, and the
    // labels are looked up in the new menu.
    menu = shownProfileMenu(bar);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->findChild<ElidedLabel*>("profileMenuName")->text(), user.displayName());
    EXPECT_EQ(menu->findChild<ElidedLabel*>("profileMenuEmail")->text(), "ann@example.co.ke");
    menu->close();
}

TEST(AppBar, RiseChipShowsItsWholeTextPastTheBellsCorner)
{
    // A rise of one hour keeps the chip up for the whole test, however long the grabs take.
    UnreadShell agent(std::chrono::hours(1), 2);
    for (const int width : {1400, 500}) {
        auto w = shelltest::window(width);
        AppBarCustom* bar = mount(w.get(), width < 600);
        for (const int rise : {1, 10, 100, 1000}) {
            NotificationBellAction* bell = bar->bell();
            ASSERT_NE(bell, nullptr);
            // The counts run on across both widths: from 2 to 3, 13, 113 and 1113 in the wide
            // window, then from 1114 to 2224 in the narrow one. So the chip is tried beside badges
            // of one digit, of two digits and with "99+".
            agent.poll(agent.unread + rise);
            const QString text = "+" + QString::number(rise);
            ASSERT_EQ(bell->chipText(), text);
            QWidget* chip = bell->riseChip();
            ASSERT_NE(chip, nullptr);
            ASSERT_TRUE(spinUntil([&] { return chip->isVisible(); })) << width << " " << rise;
            spinFor(10);

            // The chip's body holds the text and is wholly on screen, and it
            // reaches past the bell where the bell is too small for it.
            const QRect body = chip->rect().marginsRemoved(QMargins(4, 2, 4, 6));
            const QFontMetrics fm(AppFonts::font(10, 800));
            EXPECT_GE(body.width(), fm.horizontalAdvance(text)) << width << " " << rise;
            EXPECT_GE(body.height(), fm.height()) << width << " " << rise;
            // Taking the visible region away from the body leaves nothing only if no parent clips
            // it and no sibling covers it.
            EXPECT_TRUE((QRegion(body) - chip->visibleRegion()).isEmpty()) << width << " " << rise;
            const QRect onWindow(chip->mapTo(w.get(), body.topLeft()), body.size());
            EXPECT_TRUE(w->rect().contains(onWindow)) << width << " " << rise;
            // A chip with one digit may be small enough to lie within the bell, so it is left out
            // here.
            if (rise >= 10) {
                EXPECT_FALSE(bell->geometry().contains(chip->geometry())) << width << " " << rise;
            }

            // Its left edge stays 14 right of the bell's icon, unless there it would
            // cover the unread count: then it sits just left of the count. Never on it.
            const int icon = width < 600 ? 21 : 23;
            // Uses QRectF because the centre of a QRect is rounded to whole pixels. With a bell 40
            // wide at x = 100 and an icon of 23, the icon starts at 120 - 11.5 = 108.5 and the
            // chip's body belongs at 122.5.
            const qreal iconLeft = QRectF(bell->geometry()).center().x() - icon / 2.0;
            const QRect bodyOnBar = chip->geometry().marginsRemoved(QMargins(4, 2, 4, 6));
            // Moves the badge from the bell's coordinates to those of the bar's row, where the
            // chip lies too. Rounding outwards to whole pixels makes even a partly covered pixel
            // count as an overlap.
            const QRect badge = bell->badgeRect().translated(bell->pos()).toAlignedRect();
            EXPECT_FALSE(badge.isEmpty()) << width << " " << rise;
            EXPECT_FALSE(bodyOnBar.intersects(badge)) << width << " " << rise;
            // Works out where the body would go if there were no badge: 14 right of the icon's
            // left edge, but pushed back so as not to leave the parent on the right. Whether that
            // place meets the badge decides which rule applies.
            QRect usual = bodyOnBar;
            usual.moveLeft(qRound(iconLeft + 14));
            usual.moveRight(std::min(usual.right(), bell->parentWidget()->rect().right()));
            if (!usual.intersects(badge)) {
                EXPECT_NEAR(chip->geometry().left() + 4, iconLeft + 14, 1.0) << width << " " << rise;
            } else {
                // right() of a QRect is its last pixel inside, so a difference of 3 leaves two
                // free pixels: with the badge at 50 the body ends at 47, and 48 and 49 stay clear.
                EXPECT_EQ(bodyOnBar.right(), badge.left() - 3) << width << " " << rise;
            }

            // It paints green where the text is not.
            const QImage img = chip->grab().toImage();
            EXPECT_GT(pixelsLike(img, body, QColor::fromRgba(0xFF43A047), 20), body.width() * body.height() / 3);
        }
        // Where the chip covers the bell, a click still lands on the bell.
        QWidget* chip = bar->bell()->riseChip();
        // Chip and bell have the same parent, so their geometries can be intersected directly.
        const QRect shared = chip->geometry() & bar->bell()->geometry();
        ASSERT_FALSE(shared.isEmpty()) << width;
        const QPoint overBell = bar->bell()->parentWidget()->mapTo(w.get(), shared.center());
        // childAt() passes over widgets that are transparent to the mouse, so it names the one a
        // real click would reach.
        EXPECT_EQ(w->childAt(overBell), bar->bell());
    }
}

TEST(AppBar, RiseChipGoesWhenTheRiseIsOver)
{
    UnreadShell agent(std::chrono::milliseconds(200), 1);
    auto w = shelltest::window(1400);
    AppBarCustom* bar = mount(w.get());
    ASSERT_NE(bar->bell()->riseChip(), nullptr);
    EXPECT_FALSE(bar->bell()->riseChip()->isVisible());
    agent.poll(4);
    // Becomes null when the chip is deleted, which the end of the test relies on.
    QPointer<QWidget> chip = bar->bell()->riseChip();
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(spinUntil([&] { return !chip->isVisible(); }));

    // A rebuilt bar takes the old chip with the old bell.
    agent.poll(9);
    EXPECT_TRUE(chip->isVisible());
    runTask(agent.shell.session.auth->logout());
    // The deletion may wait for the event loop, hence the spin instead of a direct check.
    EXPECT_TRUE(spinUntil([&] { return chip.isNull(); }));
}
