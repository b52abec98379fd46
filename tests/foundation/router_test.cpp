/*
 * Checks navigation without any window: matching a location against a route table, building detail
 * paths, keeping the history, and the side bar's state. Matching returns the branch of entries
 * from the root down with the parameters, and a hosting page's own routes are matched separately
 * through hosted(). The history holds a location at most once, and locationRemoved reports those
 * that leave it or move within it. The root delegate is shared by the whole process, so the tests
 * that set it clear it again before their router goes.
 */
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/route_table.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// The matching rule on a table of its own: cumulative prefixes, the first
// entry in table order that matches a prefix whole, the deepest match is the
// page with that entry's parameters, and a page's hosted routes are matched
// the same way below it.
TEST(RouteMatch, DeepestFirstMatchWinsAndHostsMatchTheirOwnRoutes)
{
    RouteEntry host{.pattern = "/area", .page = "Host"};
    host.children = {RouteEntry{.pattern = "/area/items", .page = "Items", .section = 1},
                     RouteEntry{.pattern = "/area/items/new", .page = "NewItem", .section = 1},
                     RouteEntry{.pattern = "/area/items/:itemId", .page = "Item", .section = 1,
                                .arguments = {{"tab", "2"}}}};
    RouteEntry root{.pattern = "/", .page = "Root"};
    root.children = {RouteEntry{.pattern = "/list", .page = "List"},
                     RouteEntry{.pattern = "/list/:id", .page = "Detail"},
                     RouteEntry{.pattern = "/list/:id/parts/:partId", .page = "Part"},
                     host};
    // A branch holds pointers to entries, so the table must outlive the matches read from it.
    const QList<RouteEntry> table{root};

    struct Case {
        const char* location;
        const char* page;
        QMap<QString, QString> params;
    };
    // A trailing slash and a query do not count. /list/4/parts has no entry of its own, so the
    // longest matching prefix, /list/4, gives Detail with id 4. /area/items/7 stops at Host, whose
    // children are left to hosted(). Where nothing below the root matches, page() is empty, and so
    // it is for / itself.
    const Case cases[] = {
        {"/list", "List", {}},
        {"/list/4/", "Detail", {{"id", "4"}}},
        {"/list/4?x=1", "Detail", {{"id", "4"}}},
        {"/list/4/parts", "Detail", {{"id", "4"}}},
        {"/list/4/parts/9", "Part", {{"id", "4"}, {"partId", "9"}}},
        {"/area/items/7", "Host", {}},
        {"/nowhere", "", {}},
        {"/", "", {}},
    };
    for (const Case& c : cases) {
        const RouteMatch m = AppPages::match(table, c.location);
        EXPECT_EQ(m.page(), QString(c.page)) << c.location;
        EXPECT_EQ(m.params, c.params) << c.location;
        EXPECT_EQ(m.branch.first()->page, QString("Root")) << "the root always matches";
    }

    QStringList pages;
    for (const RouteEntry* e : AppPages::match(table, "/list/4/parts/9").branch)
        pages << e->page;
    EXPECT_EQ(pages, (QStringList{"Root", "List", "Detail", "Part"})) << "shallowest first";

    // The host's own match names its hosted page, the parameters, the section and the fixed arguments.
    const RouteMatch item = AppPages::match(table, "/area/items/7").hosted();
    ASSERT_TRUE(item.found());
    EXPECT_EQ(item.branch.first()->page, QString("Host"));
    EXPECT_EQ(item.page(), QString("Item"));
    EXPECT_EQ(item.params, (QMap<QString, QString>{{"itemId", "7"}}));
    // arguments() joins the parameter from the path with the entry's fixed ones: itemId 7 and tab
    // 2.
    EXPECT_EQ(item.arguments(), (QMap<QString, QString>{{"itemId", "7"}, {"tab", "2"}}));
    EXPECT_EQ(item.section(), 1);
    EXPECT_EQ(AppPages::match(table, "/area/items/new").hosted().page(), QString("NewItem"))
        << "a literal listed first wins over a parameter";
    EXPECT_FALSE(AppPages::match(table, "/area").hosted().found()) << "the host's own location matches no hosted route";
    EXPECT_EQ(AppPages::match(table, "/area").hosted().section(), -1);
    EXPECT_FALSE(AppPages::match(table, "/list/4").hosted().found()) << "a page that hosts nothing";

    // serves accepts the host itself and its hosted routes, and compares whole segments: /areas
    // only shares letters with /area.
    EXPECT_TRUE(AppPages::serves(host, "/area/items/3"));
    EXPECT_TRUE(AppPages::serves(host, "/area"));
    EXPECT_FALSE(AppPages::serves(host, "/areas"));
    // hides asks whether the first pattern would take the second's locations: :id swallows new,
    // but new does not swallow :id. Two patterns that differ only in the parameter's name have the
    // same shape and do not count as hiding.
    EXPECT_TRUE(AppPages::hides("/a/:id", "/a/new"));
    EXPECT_FALSE(AppPages::hides("/a/new", "/a/:id"));
    EXPECT_FALSE(AppPages::hides("/a/:id", "/a/:other"));
    EXPECT_TRUE(AppPages::sameShape("/a/:id", "/a/:other"));
    EXPECT_FALSE(AppPages::sameShape("/a/:id", "/a/new"));
}

TEST(PathBuilders, DropOneLeadingSlash)
{
    // With or without its leading slash the id gives the same path; keeping the slash would give
    // /agent/tenants//15.
    EXPECT_EQ(Routes::agentTenantDetailPath("/15"), "/agent/tenants/15");
    EXPECT_EQ(Routes::agentTenantDetailPath("15"), "/agent/tenants/15");
    EXPECT_EQ(Routes::agentPropertyUnitDetailPath("/3", "/8"), "/agent/properties/3/units/8");
    EXPECT_EQ(Routes::agentPropertyFilesPath("9"), "/agent/properties/9/files");
    EXPECT_EQ(Routes::agentMaintenanceVendorDetailPath("2"), "/agent/maintenance/vendors/2");
    EXPECT_EQ(Routes::agentCashDetailsPath("7"), "/agent/financials/cash/7");
    EXPECT_EQ(Routes::financialsExpenseDetailPath("1"), "/agent/financials/expenses/general/1");
    EXPECT_EQ(Routes::financialsLandlordSettlementRunDetailPath("4"), "/agent/financials/landlord-settlements/downloads/4");
    EXPECT_EQ(Routes::landlordSettlementDetailPath("5"), "/landlord/settlements/5");
    EXPECT_EQ(Routes::tenantSupportTicketDetailPath("6"), "/tenant/support/6");
    EXPECT_EQ(Routes::guestPropertyDetailPath("x"), "/guest/listings/x");
    // An empty id is no error and leaves the path with a trailing slash.
    EXPECT_EQ(Routes::agentTenantDetailPath(""), "/agent/tenants/");
}

TEST(RouterDelegateHistory, AtMostOneEntryPerLocation)
{
    RouterDelegate router;
    QSignalSpy removed(&router, &RouterDelegate::locationRemoved);
    router.toNamed(QStringLiteral("/a"));
    router.toNamed(QStringLiteral("/b"), 5);
    // The query is part of the location, so /a?x=1 and /a are two entries.
    router.toNamed(QStringLiteral("/a?x=1"));
    // /a is already in the history below /b, so the old entry is dropped and the new one goes on
    // top.
    router.toNamed(QStringLiteral("/a"));
    EXPECT_EQ(router.history(), (QStringList{"/", "/b", "/a?x=1", "/a"}));
    router.toNamed(QStringLiteral("/b"));
    EXPECT_EQ(router.history(), (QStringList{"/", "/a?x=1", "/a", "/b"}));
    // One removal for /a and one for /b: a location that moves to the top is reported as removed
    // too.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_FALSE(router.currentArguments().isValid()) << "arguments belong to each navigation";

    router.toNamed(QStringLiteral("/c"), QVariantMap{{"initialUnitId", 3}});
    EXPECT_EQ(router.currentArguments().toMap().value("initialUnitId").toInt(), 3);
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.currentLocation(), "/b");
    router.offAllNamed(QStringLiteral("/"));
    EXPECT_EQ(router.history(), QStringList{"/"});
    EXPECT_FALSE(router.back());
}

// A details page's Back goes back to its list when the list is below it, so
// the list's location never leaves the history (and its route's objects stay);
// opened from elsewhere, the list takes the details page's place.
TEST(RouterDelegateHistory, BackToAListBelowKeepsItAndOtherwiseReplacesThePage)
{
    RouterDelegate router;
    QSignalSpy removed(&router, &RouterDelegate::locationRemoved);
    router.toNamed(QStringLiteral("/list"));
    router.toNamed(QStringLiteral("/list/4"));
    router.backTo(QStringLiteral("/list"));
    EXPECT_EQ(router.history(), (QStringList{"/", "/list"}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), "/list/4") << "only the details page left the history";

    router.offAllNamed(QStringLiteral("/home"));
    router.toNamed(QStringLiteral("/list"));
    router.toNamed(QStringLiteral("/elsewhere"));
    router.toNamed(QStringLiteral("/list/4"));
    removed.clear();
    // Directly below /list/4 is /elsewhere, not the list, so /list takes the place of /list/4. The
    // older /list entry goes as well, which keeps the location unique.
    router.backTo(QStringLiteral("/list"));
    EXPECT_EQ(router.history(), (QStringList{"/home", "/elsewhere", "/list"})) << "no details page left below the list";
    EXPECT_EQ(router.currentLocation(), "/list");

    RouterDelegate::setRoot(&router);
    router.toNamed(QStringLiteral("/list/5"));
    RouterDelegate::goBackTo(QStringLiteral("/list"));
    EXPECT_EQ(router.history(), (QStringList{"/home", "/elsewhere", "/list"}));
    // Cleared while the router still exists, as the root points to this local.
    RouterDelegate::setRoot(nullptr);
    RouterDelegate::goBackTo(QStringLiteral("/list")); // no root: nothing breaks
}

TEST(RouterDelegateHistory, GoNavigatesTheRootDelegateWhenThereIsOne)
{
    RouterDelegate::setRoot(nullptr);
    RouterDelegate::go(QStringLiteral("/nowhere")); // nothing to navigate, nothing breaks
    RouterDelegate router;
    RouterDelegate::setRoot(&router);
    RouterDelegate::go(QStringLiteral("/agent/tenants/7"));
    EXPECT_EQ(router.currentLocation(), "/agent/tenants/7");
    EXPECT_FALSE(router.currentArguments().isValid());
    RouterDelegate::setRoot(nullptr);
}

TEST(NavigationControllerState, NormalisesAndPicksTheBranch)
{
    NavigationController nav;
    QSignalSpy active(&nav, &NavigationController::activeRouteChanged);
    // A missing leading slash is added and a trailing one removed, so the held route is
    // /agent/tenants and the repeat below counts as no change.
    nav.setActiveRoute(QStringLiteral("agent/tenants/"));
    EXPECT_EQ(nav.activeRoute(), "/agent/tenants");
    nav.setActiveRoute(QStringLiteral("agent/tenants/"));
    EXPECT_EQ(active.count(), 1) << "the same route twice notifies once";
    // An empty route becomes /, and / itself must not be stripped to nothing.
    nav.setActiveRoute(QString());
    EXPECT_EQ(nav.activeRoute(), "/");
    nav.setActiveRoute(QStringLiteral("/"));
    EXPECT_EQ(nav.activeRoute(), "/");

    // The branch is not always a prefix of the route: deposit transactions and refund requests
    // both open deposits-ledger, and a general expense opens the expenses overview. The cash route
    // belongs to no branch and gives an empty one.
    const QList<QPair<QString, QString>> branches = {
        {"/agent/financials/deposit-transactions/4", "/agent/financials/deposits-ledger"},
        {"/agent/financials/deposit-refund-requests", "/agent/financials/deposits-ledger"},
        {"/agent/financials/expenses/general/2", "/agent/financials/expenses/overview"},
        {"/agent/financials/banking/accounts", "/agent/financials/banking"},
        {"/agent/financials/landlord-settlements/downloads", "/agent/financials/landlord-settlements"},
        {"/landlord/settlements/ledger", "/landlord/settlements"},
        {"/agent/financials/cash", ""},
    };
    for (const auto& [route, branch] : branches) {
        nav.setActiveRoute(route);
        EXPECT_EQ(nav.expandedSidebarBranch(), branch) << route.toStdString();
    }
    EXPECT_FALSE(nav.isSidebarCollapsed());
    nav.toggleSidebar();
    EXPECT_TRUE(nav.isSidebarCollapsed());
}

// A tablet window folds the side bar to its rail and a wider one opens it
// again; what the user chose with the toggle stays across the widths.
TEST(NavigationControllerState, TheWidthFoldsOnlyWhatItFoldedItself)
{
    NavigationController nav;
    QSignalSpy changes(&nav, &NavigationController::isSidebarCollapsedChanged);
    nav.foldSidebarForWidth(true);
    EXPECT_TRUE(nav.isSidebarCollapsed());
    nav.foldSidebarForWidth(false);
    EXPECT_FALSE(nav.isSidebarCollapsed());
    EXPECT_EQ(changes.count(), 2);
    // Opened by hand on a tablet: stays open, and a wider window changes nothing.
    nav.foldSidebarForWidth(true);
    // The toggle makes the open state the user's choice, so the later wide widths have nothing to
    // undo.
    nav.toggleSidebar();
    EXPECT_FALSE(nav.isSidebarCollapsed());
    nav.foldSidebarForWidth(false);
    nav.foldSidebarForWidth(false);
    EXPECT_FALSE(nav.isSidebarCollapsed());
    // Folded by hand on a desktop: neither a tablet nor a desktop width opens it.
    nav.toggleSidebar();
    // The bar is already folded by hand, so this width folds nothing and the wide one after it
    // must not open it.
    nav.foldSidebarForWidth(true);
    nav.foldSidebarForWidth(false);
    EXPECT_TRUE(nav.isSidebarCollapsed());
    // Two from the first round trip, then the tablet fold, the toggle that opened and the toggle
    // that folded; the other calls changed nothing and sent no signal.
    EXPECT_EQ(changes.count(), 5);
}
