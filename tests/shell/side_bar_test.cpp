/*
 * Mounts a real SideBar in a test window over a Shell and checks its rows, highlight, folding,
 * collapse animation, version footer, clicks and narrow drawer. A test typically prepares the
 * Shell, mounts the bar, then drives it through the NavigationController's active route or through
 * clicks, and reads back the rows, the router location and the navigation state. Role, highlight
 * and fold flags are asserted straight after the call, while animated widths and visibility are
 * awaited with spinUntil. The Registry and the guest form opener are shared beyond one Shell, so
 * the loops over roles and the guest form test reset them.
 */
#include "services/app_version/app_version_controller.h"
#include "shell/screens/side_bar.h"
#include "shell_test_support.h"
#include "support/fixture_answers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using shelltest::Shell;

namespace {

// Gives bare labels in row order, not label paths, so a parent and a child with the same label
// look alike here.
QStringList labels(const SideBar& bar, bool highlightedOnly = false)
{
    QStringList out;
    for (SideBarItemRow* row : bar.rows())
        if (!highlightedOnly || row->isHighlighted())
            out << row->entry().label;
    return out;
}

// The window owns both the layout and the bar, so the returned pointer is good only while the
// window lives. Call it once per window, since Qt refuses a second layout on the same widget. The
// stretch takes the spare width, so the bar keeps its own.
SideBar* mount(QWidget* window, NavigationController* nav)
{
    auto* layout = new QHBoxLayout(window);
    auto* bar = new SideBar(nav, window);
    layout->addWidget(bar);
    layout->addStretch();
    window->show();
    return bar;
}

} // namespace

TEST(SideBar, EachUserTypeSeesItsOwnMenu)
{
    struct Row {
        const char* type;
        QString firstLabel;
        int topLevel;
        QString badge;
    };
    for (const Row& row : {Row{"agent_staff", "Dashboard", 13, "AGENT ACCOUNT DASHBOARD"},
                           Row{"landlord", "Dashboard", 6, "LANDLORD ACCOUNT DASHBOARD"},
                           Row{"tenant", "Dashboard", 9, "TENANT ACCOUNT DASHBOARD"},
                           Row{"guest", "Available Listings", 4, "GUEST LISTINGS PORTAL"}}) {
        Shell shell;
        shell.signIn(row.type);
        auto w = shelltest::window(1400);
        SideBar* bar = mount(w.get(), shell.nav);
        EXPECT_EQ(bar->role(), QString(row.type));
        // rows() also holds nested entries, so only depth 0 is counted; the agent menu gives 13
        // that way.
        int top = 0;
        for (SideBarItemRow* r : bar->rows())
            top += r->depth() == 0;
        EXPECT_EQ(top, row.topLevel) << row.type;
        EXPECT_EQ(bar->rows().first()->entry().label, row.firstLabel);
        auto* badge = bar->findChild<QWidget*>("sidebarRoleBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->accessibleName(), row.badge);
        // The Registry is a singleton and outlives this round's Shell, so it is reset by hand
        // before the next role signs in.
        Registry::instance().reset();
    }
}

TEST(SideBar, NobodySignedInShowsAnEmptyMenuUnderTheWorkspaceBadge)
{
    Shell shell;
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);
    // Without a role there are no rows, but the badge is still built and takes the fallback title.
    EXPECT_TRUE(bar->rows().isEmpty());
    EXPECT_EQ(bar->findChild<QWidget*>("sidebarRoleBadge")->accessibleName(), "WORKSPACE ACCOUNT DASHBOARD");
}

TEST(SideBar, GuestRoutesShowTheGuestMenuToASignedInAgent)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);
    // A guest route outranks the signed-in role and swaps the whole menu, so labels() below
    // fetches the rows afresh. Leaving the guest routes brings the agent role back without a new
    // sign-in.
    shell.nav->setActiveRoute("/guest/listings");
    EXPECT_EQ(bar->role(), QString("guest"));
    EXPECT_EQ(bar->findChild<QWidget*>("sidebarRoleBadge")->accessibleName(), "GUEST LISTINGS PORTAL");
    EXPECT_EQ(labels(*bar, true), QStringList{"Available Listings"});
    shell.nav->setActiveRoute("/agent/dashboard");
    EXPECT_EQ(bar->role(), QString("agent_staff"));
}

TEST(SideBar, HighlightAndUnfoldFollowTheActiveRoute)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);

    shell.nav->setActiveRoute("/agent/financials/banking/banks");
    EXPECT_EQ(labels(*bar, true), (QStringList{"Financials", "Banking", "Banks"}));
    // childrenOf takes the parent's route and gives the container of its children, while rowFor
    // takes a label path. Both carry a fold flag, and the two must agree.
    EXPECT_TRUE(bar->childrenOf("/agent/financials")->isUnfolded());
    EXPECT_TRUE(bar->childrenOf("/agent/financials/banking")->isUnfolded());
    EXPECT_FALSE(bar->childrenOf("/agent/communications")->isUnfolded());
    EXPECT_TRUE(bar->rowFor("Financials")->isUnfolded());

    // This route also starts with /agent/maintenance, yet Maintenance stays plain: Vendors has its
    // own entry with the longer route, and that one wins.
    shell.nav->setActiveRoute("/agent/maintenance/vendors");
    EXPECT_EQ(labels(*bar, true), QStringList{"Vendors"});
    EXPECT_FALSE(bar->childrenOf("/agent/financials")->isUnfolded());
    // The fold animation ends hidden.
    EXPECT_TRUE(spinUntil([&] { return !bar->childrenOf("/agent/financials")->isVisible(); }));
}

TEST(SideBar, CollapseAndExpandAnimateTheRail)
{
    Shell shell;
    shell.signIn("agent_staff");
    fixture::answerAppVersion(shell.session.server);
    // put hands the controller to the Registry, so the test does not delete it. The server answer
    // and the base URL are set first, so the version load meets the fixture server.
    auto* check = new AppVersionController();
    check->setBaseUrlForTesting(shell.session.server.baseUrl());
    AppVersionController* version = Registry::instance().put(check);
    ASSERT_TRUE(spinUntil([&] { return !version->isLoading(); }));
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);
    EXPECT_EQ(bar->width(), SideBar::kExpandedWidth);
    // A child route is made active before collapsing, so there is an open branch that the rail has
    // to drop and that expanding has to bring back.
    shell.nav->setActiveRoute("/agent/financials/cash");

    auto* collapse = bar->findChild<QToolButton*>("sidebarCollapseButton");
    ASSERT_NE(collapse, nullptr);
    EXPECT_EQ(collapse->toolTip(), "Collapse sidebar");
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_TRUE(shell.nav->isSidebarCollapsed());
    EXPECT_TRUE(spinUntil([&] { return bar->width() == SideBar::kCollapsedWidth; }));
    // Icons only: no children, labels as tooltips, the expand button.
    EXPECT_EQ(bar->rows().size(), 13);
    EXPECT_EQ(bar->rowFor("Financials")->toolTip(), "Financials");
    // In the rail the container is gone, not just folded, so a caller must expect null while the
    // bar is collapsed.
    EXPECT_EQ(bar->childrenOf("/agent/financials"), nullptr);
    EXPECT_TRUE(spinUntil([&] {
        auto* b = bar->findChild<QToolButton*>("sidebarExpandButton");
        return b && b->isVisible();
    }));
    const QString v = version->displayVersion();
    if (!v.isEmpty()) {
        auto* text = bar->findChild<QLabel*>("sidebarVersionText");
        ASSERT_NE(text, nullptr);
        // The rail has room for the part before the first plus only: 1.2.3+45 would show as v1.2.3
        // here and as v1.2.3+45 once expanded. A version without a plus is shown whole in both.
        EXPECT_EQ(text->text(), "v" + v.section('+', 0, 0));
    }

    auto* expand = bar->findChild<QToolButton*>("sidebarExpandButton");
    EXPECT_EQ(expand->toolTip(), "Expand sidebar");
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_FALSE(shell.nav->isSidebarCollapsed());
    EXPECT_TRUE(spinUntil([&] { return bar->width() == SideBar::kExpandedWidth; }));
    EXPECT_TRUE(bar->childrenOf("/agent/financials")->isUnfolded());
    if (!v.isEmpty()) {
        EXPECT_EQ(bar->findChild<QLabel*>("sidebarVersionText")->text(), "v" + v);
    }
}

TEST(SideBar, WithoutAVersionControllerThereIsNoFooter)
{
    Shell shell;
    shell.signIn("tenant");
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);
    // No AppVersionController is put in the Registry by this test, and the footer is then not
    // built at all, rather than left empty.
    EXPECT_EQ(bar->findChild<QWidget*>("sidebarVersionFooter"), nullptr);
}

TEST(SideBar, ATapNavigatesAndSetsTheActiveRoute)
{
    Shell shell;
    shell.signIn("agent_staff");
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);

    QTest::mouseClick(bar->rowFor("Tenants"), Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/agent/tenants");
    EXPECT_EQ(shell.nav->activeRoute(), "/agent/tenants");
    EXPECT_TRUE(bar->rowFor("Tenants")->isHighlighted());

    // A branch opens its own route and unfolds.
    QTest::mouseClick(bar->rowFor("Financials"), Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/agent/financials");
    EXPECT_TRUE(bar->childrenOf("/agent/financials")->isUnfolded());
    // While unfolding, the container's height is limited; the limit returns to Qt's "no maximum"
    // value when the animation is done. Waiting for that gives the nested row its full size before
    // it is clicked.
    EXPECT_TRUE(spinUntil([&] {
        return bar->childrenOf("/agent/financials")->maximumHeight() == QWIDGETSIZE_MAX;
    }));
    QTest::mouseClick(bar->rowFor("Financials/Banking"), Qt::LeftButton);
    EXPECT_EQ(shell.router->currentLocation(), "/agent/financials/banking");
    EXPECT_EQ(shell.nav->expandedSidebarBranch(), "/agent/financials/banking");
}

TEST(SideBar, EveryEntryOfEveryMenuReachesItsRoute)
{
    // The guest menu is not in this list, because two of its entries open forms and leave the
    // router where it is.
    for (const char* type : {"agent_staff", "landlord", "tenant"}) {
        Shell shell;
        shell.signIn(type);
        auto w = shelltest::window(1400);
        SideBar* bar = mount(w.get(), shell.nav);
        for (const SideBarEntry& e : SideBarMenu::flatten(SideBarMenu::menuItems(QString(type)))) {
            // Makes the entry active first, so its branch is open. This does not move the router,
            // so a new location below comes from the click. The row is then found by comparing
            // whole entries, since labels repeat, as with Settlements inside Settlements.
            shell.nav->setActiveRoute(e.route);
            SideBarItemRow* row = nullptr;
            for (SideBarItemRow* r : bar->rows())
                if (r->entry() == e)
                    row = r;
            ASSERT_NE(row, nullptr) << e.label.toStdString();
            row->click();
            EXPECT_EQ(shell.router->currentLocation(), e.route) << type;
            EXPECT_TRUE(row->isHighlighted()) << e.route.toStdString();
        }
        Registry::instance().reset();
    }
}

TEST(SideBar, NarrowDrawerNeverCollapsesAndClosesAfterATap)
{
    Shell shell;
    shell.signIn("agent_staff");
    shell.nav->toggleSidebar(); // collapsed on the wide window: ignored while narrow
    auto w = shelltest::window(500);
    w->show();
    // Declared after the window that is its parent, so it is destroyed first and the window does
    // not delete it a second time.
    SideBarDrawer drawer(w.get(), shell.nav);
    drawer.open();
    SideBar* bar = drawer.sideBar();
    EXPECT_TRUE(bar->isNarrow());
    EXPECT_FALSE(bar->isCollapsedShown());
    EXPECT_EQ(bar->findChild<QToolButton*>("sidebarCollapseButton"), nullptr);

    // Narrow: the branch unfolds through the expanded branch only.
    shell.nav->setActiveRoute("/agent/financials/cash");
    EXPECT_FALSE(bar->childrenOf("/agent/financials")->isUnfolded());
    // Banks lies inside the Banking branch, which becomes the expanded branch and opens its parent
    // Financials too. Cash sits directly under Financials and sets no such branch, so above it
    // stayed folded.
    shell.nav->setActiveRoute("/agent/financials/banking/banks");
    EXPECT_TRUE(bar->childrenOf("/agent/financials")->isUnfolded());

    bar->rowFor("Tenants")->click();
    EXPECT_EQ(shell.router->currentLocation(), "/agent/tenants");
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_TRUE(spinUntil([&] { return !drawer.isVisible(); }));
}

TEST(SideBar, GuestFormEntriesWaitForTheirForms)
{
    Shell shell;
    shell.nav->setActiveRoute("/guest/listings");
    auto w = shelltest::window(1400);
    SideBar* bar = mount(w.get(), shell.nav);
    SideBarItemRow* vacancy = bar->rows().at(2);
    EXPECT_EQ(vacancy->entry().route, SideBarMenu::kVacancySubscription);
    // With no opener set, the form entries stay in the menu but a click does nothing, so the
    // location remains at the start route.
    EXPECT_EQ(vacancy->toolTip(), SideBar::kNotAvailableTooltip);
    vacancy->click();
    EXPECT_EQ(shell.router->currentLocation(), "/");

    QStringList opened;
    // The opener is static and shared by the bars, and this one captures a local by reference. It
    // has to be cleared before the test returns, or a later click would write to a dead list.
    SideBar::setGuestFormOpener([&](const QString& route, QWidget*) { opened << route; });
    // release() keeps the window alive past this statement; the test owns it from here and deletes
    // it, with the bar inside, at the end.
    SideBar* withForms = mount(shelltest::window(1400).release(), shell.nav);
    withForms->rows().at(3)->click();
    EXPECT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{SideBarMenu::kUnsubscribe});
    EXPECT_EQ(shell.router->currentLocation(), "/");
    EXPECT_EQ(shell.nav->activeRoute(), "/guest/listings");
    SideBar::setGuestFormOpener({});
    delete withForms->window();
}
