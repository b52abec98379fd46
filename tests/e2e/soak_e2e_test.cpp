#include "app/my_app.h"
#include "app/router_outlet.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// The role's built locations: below its prefix, or the guest's.
QStringList soakLocationsOf(const QString& prefix, bool guest)
{
    QStringList out;
    for (const QString& location : e2e::builtLocations(guest))
        if (guest || location.startsWith(prefix))
            out << location;
    return out;
}

RouterOutlet* soakOutlet(QWidget* window)
{
    RouterOutlet* deepest = nullptr;
    for (RouterOutlet* outlet : window->findChildren<RouterOutlet*>())
        if (outlet->isVisibleTo(window) && outlet->currentPage())
            deepest = outlet;
    return deepest;
}

// The page shows a text of its own: its title or heading has been drawn.
bool showsSomeText(QWidget* page)
{
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page) && !label->text().trimmed().isEmpty())
            return true;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(page) && !button->text().trimmed().isEmpty())
            return true;
    return false;
}

int liveTopLevels()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

// Lets the pages left behind go and the loads they started answer.
void soakSettle()
{
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinFor(25);
    }
}

struct SoakRole {
    const char* name;
    std::function<e2e::DemoAccount()> account; // none: the guest
    const char* prefix;
};

// Walks every page of one role, round after round, moving on before the
// page's data has come, and checks after each round that what the walk
// made has gone again.
void soak(const SoakRole& role)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    QWidget* window = nullptr;
    const bool guest = !role.account;
    if (guest) {
        app.app().show();
        window = app.app().window();
        window->resize(1280, 800);
        auto* button = window->findChild<QPushButton*>("continueAsGuestButton");
        ASSERT_TRUE(spinUntil([&] { return (button = window->findChild<QPushButton*>("continueAsGuestButton"))
                                           && button->isVisibleTo(window); }, 8000));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return soakOutlet(window) != nullptr; }, 8000));
    } else {
        ASSERT_EQ(app.openShell(role.account(), QSize(1280, 800)), QString());
        window = app.app().window();
    }
    const QStringList locations = soakLocationsOf(QString::fromLatin1(role.prefix), guest);
    ASSERT_FALSE(locations.isEmpty());
    RouterDelegate* router = app.app().router();
    const int rounds = qEnvironmentVariableIntValue("QUORVEL_SOAK_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QUORVEL_SOAK_ROUNDS")
                           : 3;
    std::optional<int> windows;
    std::optional<int> registered;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& location : locations) {
            router->toNamed(location);
            // Quicker than the page's answers: a turn of the loop, no more.
            QCoreApplication::processEvents();
            if (round == 0) {
                // A page in the shell's outlet, or one the gate shows on its own (a guest's link page).
                ASSERT_TRUE(spinUntil([&] {
                    RouterOutlet* outlet = soakOutlet(window);
                    return showsSomeText(outlet ? outlet->currentPage() : window);
                }, 8000)) << role.name << " " << location.toStdString() << " shows no title";
            }
        }
        // Back to where the walk started, then let what it left go.
        router->toNamed(locations.first());
        soakSettle();
        const int nowWindows = liveTopLevels();
        const int nowRegistered = Registry::instance().madeCount();
        if (round == 0) {
            windows = nowWindows;
            registered = nowRegistered;
            continue;
        }
        EXPECT_EQ(nowWindows, *windows) << role.name << " round " << round;
        EXPECT_EQ(nowRegistered, *registered) << role.name << " round " << round;
    }
}

} // namespace

TEST(SoakE2e, AgentPagesAndTabs)
{
    soak({"agent", [] { return e2e::primaryAdmin(); }, "/agent/"});
}

TEST(SoakE2e, LandlordPagesAndTabs)
{
    soak({"landlord", [] { return e2e::landlord(); }, "/landlord/"});
}

TEST(SoakE2e, TenantPagesAndTabs)
{
    soak({"tenant", [] { return e2e::tenant(); }, "/tenant/"});
}

TEST(SoakE2e, GuestPages)
{
    soak({"guest", {}, ""});
}
