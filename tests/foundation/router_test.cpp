#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/route_table.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

struct MatchCase {
    QString location;
    QString page;
    QMap<QString, QString> params;
};

class RouteMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RouteMatchTest, DeepestFirstMatchWins)
{
    const auto& c = GetParam();
    const RouteMatch m = AppPages::match(c.location);
    EXPECT_EQ(m.page(), c.page) << c.location.toStdString();
    EXPECT_EQ(m.params, c.params) << c.location.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteMatchTest,
    ::testing::Values(
        MatchCase{"/agent/dashboard", "AgentDashboard", {}},
        MatchCase{"/agent/maintenance/vendors", "MaintenanceVendorsScreen", {}},
        MatchCase{"/agent/maintenance/42", "MaintenanceDetailsScreen", {{"maintenanceId", "42"}}},
        MatchCase{"/agent/maintenance/vendors/9", "MaintenanceVendorDetailScreen", {{"vendorId", "9"}}},
        MatchCase{"/agent/properties/create", "AddPropertyScreen", {}},
        MatchCase{"/agent/properties/12", "PropertyDetailsScreen", {{"propertyId", "12"}}},
        MatchCase{"/agent/properties/12/units/4", "UnitDetailsScreen", {{"propertyId", "12"}, {"unitId", "4"}}},
        MatchCase{"/agent/properties/9/files", "PropertyFilesScreen", {{"propertyId", "9"}}},
        MatchCase{"/landlord/settlements/ledger", "SettlementsScreen", {}},
        MatchCase{"/landlord/settlements/77", "LandlordSettlementDetailsScreen", {{"settlementId", "77"}}},
        MatchCase{"/agent/financials/cash/7", "Financials", {}},
        MatchCase{"/agent/financials/deposits-ledger/refund-requests/3", "Financials", {}},
        MatchCase{"/agent/communications/broadcast", "Communications", {}},
        MatchCase{"/settings/payment-channels", "Settings", {}},
        MatchCase{"/agent/billing/bills", "BillingScreen", {}},
        MatchCase{"/agent/billing/bills/5", "BillDetailsScreen", {{"billId", "5"}}},
        MatchCase{"/agent/tenants/15/", "TenantDetailsScreen", {{"tenantId", "15"}}},
        MatchCase{"/agent/tenants?page=2", "TenantsScreen", {}},
        MatchCase{"/guest/listings/abc", "GuestPropertyDetailsScreen", {{"listingId", "abc"}}},
        MatchCase{"/tenant/deposits/my-deposits", "TenantDepositsLayout", {}},
        MatchCase{"/unsubscribe", "UnsubscribeScreen", {}},
        MatchCase{"/nowhere", "", {}},
        MatchCase{"/agent", "", {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RouteMatch, RootAlwaysMatchesAndGuestPagesRunTheirBinding)
{
    const RouteMatch root = AppPages::match(QStringLiteral("/"));
    ASSERT_EQ(root.branch.size(), 1);
    EXPECT_EQ(root.branch.first()->page, "MainLayout");
    EXPECT_FALSE(root.found());

    const RouteMatch guest = AppPages::match(QStringLiteral("/guest/favorites"));
    ASSERT_TRUE(guest.found());
    EXPECT_TRUE(guest.deepest()->guestBinding);
    EXPECT_FALSE(AppPages::match(QStringLiteral("/tenant/leases")).deepest()->guestBinding);
}

TEST(RouteMatch, BranchIsShallowestFirst)
{
    const RouteMatch m = AppPages::match(QStringLiteral("/agent/properties/3/units/8"));
    QStringList pages;
    for (const auto* e : m.branch)
        pages << e->page;
    EXPECT_EQ(pages, (QStringList{"MainLayout", "PropertiesScreen", "PropertyDetailsScreen", "UnitDetailsScreen"}));
}

TEST(PathBuilders, DropOneLeadingSlash)
{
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
    EXPECT_EQ(Routes::agentTenantDetailPath(""), "/agent/tenants/");
    // Every builder's location resolves to a page of the table.
    for (const QString& loc : {Routes::agentPropertyDetailPath("1"), Routes::agentLandlordDetailPath("1"),
                               Routes::agentStaffDetailPath("1"), Routes::agentMaintenanceDetailPath("1"),
                               Routes::agentBillingBillDetailPath("1"), Routes::agentTenantSupportTicketDetailPath("1"),
                               Routes::landlordPropertyDetailPath("1"), Routes::landlordMaintenanceDetailPath("1"),
                               Routes::landlordSupportTicketDetailPath("1"), Routes::tenantMaintenanceDetailPath("1")})
        EXPECT_TRUE(AppPages::match(loc).found()) << loc.toStdString();
}

TEST(RouterDelegateHistory, AtMostOneEntryPerLocation)
{
    RouterDelegate router;
    QSignalSpy removed(&router, &RouterDelegate::locationRemoved);
    router.toNamed(QStringLiteral("/a"));
    router.toNamed(QStringLiteral("/b"), 5);
    router.toNamed(QStringLiteral("/a?x=1"));
    router.toNamed(QStringLiteral("/a"));
    EXPECT_EQ(router.history(), (QStringList{"/", "/b", "/a?x=1", "/a"}));
    router.toNamed(QStringLiteral("/b"));
    EXPECT_EQ(router.history(), (QStringList{"/", "/a?x=1", "/a", "/b"}));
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

TEST(NavigationControllerState, NormalisesAndPicksTheBranch)
{
    NavigationController nav;
    QSignalSpy active(&nav, &NavigationController::activeRouteChanged);
    nav.setActiveRoute(QStringLiteral("agent/tenants/"));
    EXPECT_EQ(nav.activeRoute(), "/agent/tenants");
    nav.setActiveRoute(QStringLiteral("agent/tenants/"));
    EXPECT_EQ(active.count(), 1) << "the same route twice notifies once";
    nav.setActiveRoute(QString());
    EXPECT_EQ(nav.activeRoute(), "/");
    nav.setActiveRoute(QStringLiteral("/"));
    EXPECT_EQ(nav.activeRoute(), "/");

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
