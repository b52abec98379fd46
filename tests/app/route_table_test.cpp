/*
 * Checks the route table that the feature modules declare, how a location is matched against it,
 * and the order of the modules' start-up registrations. The table has a single root entry whose
 * children are the pages; some of these host further routes, which are matched in a second step
 * through hosted(). The first test compares the declared entries with a written list, the matching
 * tests feed locations to AppPages::match, and the path builder test ties the Routes helpers to
 * the same table. The last test walks the collected binding steps in sequence. A new, renamed or
 * removed route has to be changed in the expected lists here too.
 */
#include "app/feature_modules.h"
#include "foundation/router/route_table.h"
#include "foundation/router/routes.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using Params = QMap<QString, QString>;

// Looks at direct children and not deeper, so a hosted route is compared through its own host.
// Being a set, the result ignores declaration order and folds an entry declared twice into one.
QSet<QString> routesOf(const RouteEntry& parent)
{
    QSet<QString> out;
    for (const RouteEntry& e : parent.children)
        out.insert(e.pattern + QStringLiteral(" ") + e.page);
    return out;
}

// Compares the pattern text itself and does no matching: "/agent/staff/7" would not find
// "/agent/staff/:staffId". The pointer refers into the parent's own list, and null means that no
// child has the pattern.
const RouteEntry* childOf(const RouteEntry& parent, const QString& pattern)
{
    for (const RouteEntry& e : parent.children)
        if (e.pattern == pattern)
            return &e;
    return nullptr;
}

} // namespace

// The table the features declare is the application's one table: every
// location with its page type, the guest and section routes included.
TEST(RouteTable, TheFeaturesDeclareEveryRouteOfTheTable)
{
    const QList<RouteEntry>& table = AppPages::routes();
    // The list is read through first() from here on, so the test stops if there isn't exactly one
    // root.
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table.first().pattern, QString("/"));
    EXPECT_EQ(table.first().page, QString("MainLayout"));
    const QSet<QString> expected = {
        "/agent/dashboard AgentDashboard",
        "/agent/properties PropertiesScreen",
        "/agent/properties/create AddPropertyScreen",
        "/agent/properties/:propertyId PropertyDetailsScreen",
        "/agent/properties/:propertyId/units/:unitId UnitDetailsScreen",
        "/agent/properties/:propertyId/files PropertyFilesScreen",
        "/agent/landlords LandlordsScreen",
        "/agent/landlords/create AddLandlordScreen",
        "/agent/landlords/:landlordId LandlordDetailsScreen",
        "/agent/staff StaffScreen",
        "/agent/staff/create AddStaffScreen",
        "/agent/staff/:staffId StaffDetailsScreen",
        "/agent/system-logs SystemLogs",
        "/agent/tenants TenantsScreen",
        "/agent/tenants/create AddTenantScreen",
        "/agent/tenants/:tenantId TenantDetailsScreen",
        "/agent/maintenance MaintenanceScreen",
        "/agent/maintenance/vendors MaintenanceVendorsScreen",
        "/agent/maintenance/vendors/:vendorId MaintenanceVendorDetailScreen",
        "/agent/maintenance/:maintenanceId MaintenanceDetailsScreen",
        "/agent/billing BillingScreen",
        "/agent/billing/overview BillingScreen",
        "/agent/billing/bills BillingScreen",
        "/agent/billing/payments BillingScreen",
        "/agent/billing/automation BillingScreen",
        "/agent/billing/bills/:billId BillDetailsScreen",
        "/agent/reports ReportsScreen",
        "/agent/tenant-support AgentSupportScreen",
        "/agent/tenant-support/:requestId AgentSupportTicketDetailsScreen",
        "/agent/communications Communications",
        "/agent/financials Financials",
        "/landlord/dashboard LandlordDashboard",
        "/landlord/properties LandlordPropertiesScreen",
        "/landlord/properties/:propertyId LandlordPropertyDetailsScreen",
        "/landlord/maintenance LandlordMaintenanceScreen",
        "/landlord/maintenance/:maintenanceId LandlordMaintenanceDetailsScreen",
        "/landlord/settlements SettlementsScreen",
        "/landlord/settlements/ledger SettlementsScreen",
        "/landlord/settlements/:settlementId LandlordSettlementDetailsScreen",
        "/landlord/support LandlordSupportScreen",
        "/landlord/support/:ticketId LandlordSupportTicketDetailsScreen",
        "/landlord/communications/chats LandlordCommunications",
        "/tenant/dashboard TenantDashboard",
        "/tenant/property-files TenantPropertyFilesScreen",
        "/guest/listings GuestAvailableListingsScreen",
        "/guest/favorites GuestFavoritesScreen",
        "/guest/listings/:listingId GuestPropertyDetailsScreen",
        "/unsubscribe UnsubscribeScreen",
        "/tenant/leases TenantBillingSectionScreen",
        "/tenant/bills TenantBillingSectionScreen",
        "/tenant/payments TenantBillingSectionScreen",
        "/tenant/account TenantBillingSectionScreen",
        "/tenant/maintenance TenantMaintenanceScreen",
        "/tenant/maintenance/:maintenanceId TenantMaintenanceDetailsScreen",
        "/tenant/deposits TenantDepositsLayout",
        "/tenant/deposits/my-deposits TenantDepositsLayout",
        "/tenant/support TenantSupportScreen",
        "/tenant/support/:ticketId TenantSupportTicketDetailsScreen",
        "/tenant/communications/chats TenantCommunications",
        "/settings Settings",
        "/profile UserProfile",
        "/support SupportScreen",
        "/notifications NotificationsScreen",
    };
    // Equality of the sets catches a missing route, an extra one and a route with the wrong page,
    // because each string holds both pattern and page.
    EXPECT_EQ(routesOf(table.first()), expected);
    // The sets can't show a duplicate. If "/profile" were declared twice, routesOf would still
    // hold it once, but children.size() would be one too high.
    EXPECT_EQ(table.first().children.size(), expected.size());

    // The hosted routes of the financials area, each with its section.
    const RouteEntry* financials = childOf(table.first(), "/agent/financials");
    ASSERT_NE(financials, nullptr);
    // The number is the section of the host page that a route opens. Several routes share one: a
    // cash entry's detail page belongs to section 2 just as the cash list does.
    const QList<QPair<const char*, int>> sections = {
        {"/agent/financials/overview", 0},
        {"/agent/financials/banking", 1},
        {"/agent/financials/cash", 2},
        {"/agent/financials/cash/:cashId", 2},
        {"/agent/financials/tenant-payments", 3},
        {"/agent/financials/tenant-payments/unreconciled", 3},
        {"/agent/financials/landlord-settlements", 4},
        {"/agent/financials/landlord-settlements/downloads", 4},
        {"/agent/financials/landlord-settlements/downloads/:paymentRunId", 4},
        {"/agent/financials/agent-commissions", 5},
        {"/agent/financials/expenses", 6},
        {"/agent/financials/expenses/overview", 6},
        {"/agent/financials/expenses/general", 6},
        {"/agent/financials/expenses/general/:expenseId", 6},
        // Its own route serves "/transactions/:id" and "/refund-requests/:id" below it.
        {"/agent/financials/deposits-ledger", 7},
        {"/agent/financials/deposit-transactions", 7},
        {"/agent/financials/deposit-transactions/:transactionId", 7},
        {"/agent/financials/deposit-refund-requests", 7},
        {"/agent/financials/deposit-refund-requests/:refundRequestId", 7},
    };
    QSet<QString> hosted;
    for (const RouteEntry& e : financials->children)
        hosted.insert(e.pattern);
    for (const auto& [pattern, section] : sections) {
        // Finds the hosted entry by its pattern before reading its section, and stops at the first
        // one missing because the next line reads through the pointer.
        const RouteEntry* e = childOf(*financials, pattern);
        ASSERT_NE(e, nullptr) << pattern;
        EXPECT_EQ(e->section, section) << pattern;
    }
    // Each listed pattern was found above, so equal counts leave no room for a hosted pattern that
    // the list doesn't name.
    EXPECT_EQ(hosted.size(), sections.size());
    // The banking page hosts its four sections in turn.
    const RouteEntry* banking = childOf(*financials, "/agent/financials/banking");
    ASSERT_NE(banking, nullptr);
    EXPECT_EQ(routesOf(*banking), (QSet<QString>{"/agent/financials/banking/transactions BankingScreen",
                                                 "/agent/financials/banking/banks BankingScreen",
                                                 "/agent/financials/banking/accounts BankingScreen",
                                                 "/agent/financials/banking/reconciliation BankingScreen"}));
    // The agent's communication hub hosts its two sections.
    const RouteEntry* communications = childOf(table.first(), "/agent/communications");
    ASSERT_NE(communications, nullptr);
    EXPECT_EQ(routesOf(*communications), (QSet<QString>{"/agent/communications/chats IndividualChatsScreen",
                                                        "/agent/communications/broadcast BroadcastScreen"}));
    // The section numbers are what the hub gets with its hosted route: 0 for chats and 1 for
    // broadcast, as the hosted matching test expects again from a whole location.
    EXPECT_EQ(childOf(*communications, "/agent/communications/chats")->section, 0);
    EXPECT_EQ(childOf(*communications, "/agent/communications/broadcast")->section, 1);
    const RouteEntry* settings = childOf(table.first(), "/settings");
    ASSERT_NE(settings, nullptr);
    // Both spellings, with a hyphen and with an underscore, are routes of their own to the same
    // page. Dropping either would break the locations that use it.
    EXPECT_EQ(routesOf(*settings), (QSet<QString>{"/settings/notifications NotificationSettingsPage",
                                                  "/settings/payment-channels PaymentChannelsView",
                                                  "/settings/payment_channels PaymentChannelsView"}));
}

// One location with the page and the parameters it should give; an empty page name stands for no
// match below the root.
struct MatchCase {
    QString location;
    QString page;
    Params params;
};

class RouteMatchTest : public ::testing::TestWithParam<MatchCase> {};

// Covers the first step of matching, the page that the main layout shows. For a hosted route this
// is the host: "/agent/financials/cash/7" gives Financials with no parameters, and the cashId of 7
// appears after hosted() is asked.
TEST_P(RouteMatchTest, DeepestFirstMatchWins)
{
    const auto& c = GetParam();
    const RouteMatch m = AppPages::match(c.location);
    EXPECT_EQ(m.page(), c.page) << c.location.toStdString();
    EXPECT_EQ(m.params, c.params) << c.location.toStdString();
}

// The rows pair neighbours that could be confused. "/agent/maintenance/vendors" must not be taken
// as a maintenanceId, while "/agent/maintenance/42" must. A trailing slash and a query are
// ignored, so "/agent/tenants/15/" gives tenantId 15 and "/agent/tenants?page=2" gives the list.
// "/agent" begins many patterns but is no route itself, so it gives an empty page. Test names are
// built from the row's index, because a location's slashes aren't allowed in them; inserting a row
// renumbers those after it.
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
        MatchCase{"/agent/staff/create", "AddStaffScreen", {}},
        MatchCase{"/agent/landlords/create", "AddLandlordScreen", {}},
        MatchCase{"/agent/tenants/create", "AddTenantScreen", {}},
        MatchCase{"/landlord/settlements/ledger", "SettlementsScreen", {}},
        MatchCase{"/landlord/settlements/77", "LandlordSettlementDetailsScreen", {{"settlementId", "77"}}},
        MatchCase{"/landlord/maintenance/12", "LandlordMaintenanceDetailsScreen", {{"maintenanceId", "12"}}},
        MatchCase{"/agent/financials/cash/7", "Financials", {}},
        MatchCase{"/agent/financials/deposits-ledger/refund-requests/3", "Financials", {}},
        MatchCase{"/agent/communications/broadcast", "Communications", {}},
        MatchCase{"/agent/communications/chats", "Communications", {}},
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
    // The root entry matches by itself and stands in the branch, yet found() is false. A caller
    // therefore can't take a branch that isn't empty as proof that a page exists.
    const RouteMatch root = AppPages::match(QStringLiteral("/"));
    ASSERT_EQ(root.branch.size(), 1);
    EXPECT_EQ(root.branch.first()->page, "MainLayout");
    EXPECT_FALSE(root.found());

    const RouteMatch guest = AppPages::match(QStringLiteral("/guest/favorites"));
    ASSERT_TRUE(guest.found());
    // The guest binding is a mark on the route entry, read here from the deepest match. The tenant
    // page shows that it isn't set for routes in general.
    EXPECT_TRUE(guest.deepest()->guestBinding);
    EXPECT_FALSE(AppPages::match(QStringLiteral("/tenant/leases")).deepest()->guestBinding);
}

// The entries of this branch are siblings in the table, all direct children of the root. The
// branch comes from the location's prefixes: "/agent/properties", then "/agent/properties/3", then
// the whole path each add their page after the root's.
TEST(RouteMatch, BranchIsShallowestFirst)
{
    const RouteMatch m = AppPages::match(QStringLiteral("/agent/properties/3/units/8"));
    QStringList pages;
    for (const auto* e : m.branch)
        pages << e->page;
    EXPECT_EQ(pages, (QStringList{"MainLayout", "PropertiesScreen", "PropertyDetailsScreen", "UnitDetailsScreen"}));
}

// A host receives its hosted route's page, parameters and section from the
// match, nested hosts included; the sections' fixed arguments come with it.
TEST(RouteMatch, HostsReceiveTheirHostedRouteWithItsParameters)
{
    // Here arguments() is compared and not params, since it also carries what the route sets by
    // itself.
    struct Case {
        const char* location;
        const char* page;
        Params arguments;
        int section;
    };
    // "/agent/financials/expenses/general" has no parameter in its pattern, yet its page receives
    // tab 1. For "/agent/financials/cash/7" the argument is the cashId taken from the location.
    const Case cases[] = {
        {"/agent/financials/cash/7", "CashDetailsScreen", {{"cashId", "7"}}, 2},
        {"/agent/financials/expenses/general", "ExpensesScreen", {{"tab", "1"}}, 6},
        {"/agent/financials/tenant-payments/unreconciled", "TenantPaymentsScreen", {{"section", "1"}}, 3},
        {"/agent/financials/deposit-refund-requests/r1", "AgentRefundRequestDetailsScreen", {{"refundRequestId", "r1"}}, 7},
        {"/agent/financials/banking/banks", "BankingScreen", {}, 1},
        {"/agent/communications/broadcast", "BroadcastScreen", {}, 1},
        {"/agent/communications/chats", "IndividualChatsScreen", {}, 0},
        {"/settings/payment_channels", "PaymentChannelsView", {}, 2},
    };
    for (const Case& c : cases) {
        // match() stops at the host; hosted() then gives the match among that host's own routes.
        const RouteMatch hosted = AppPages::match(c.location).hosted();
        EXPECT_EQ(hosted.page(), QString(c.page)) << c.location;
        EXPECT_EQ(hosted.arguments(), c.arguments) << c.location;
        EXPECT_EQ(hosted.section(), c.section) << c.location;
    }
    // The first hosted() step goes from Financials to its banking route, the second from banking
    // to its sections. The hosted branch begins with the host's own entry, which is why its first
    // pattern is the banking one. The extra last segment matches nothing and leaves the match at
    // "banks", section 1.
    const RouteMatch banks = AppPages::match("/agent/financials/banking/banks/extra").hosted().hosted();
    EXPECT_EQ(banks.branch.first()->pattern, QString("/agent/financials/banking"));
    EXPECT_EQ(banks.page(), QString("BankingScreen"));
    EXPECT_EQ(banks.section(), 1);
    // A route can match and still refuse its parameter. The refusal is the message to show, and an
    // empty string means that the parameter is accepted, as with property 9 below. For a hosted
    // route it is read from the hosted match.
    EXPECT_EQ(AppPages::match("/agent/financials/landlord-settlements/downloads/x").hosted().refusal(),
              QString("Invalid payment run ID"));
    EXPECT_EQ(AppPages::match("/agent/properties/abc/files").refusal(), QString("Invalid property ID"));
    EXPECT_EQ(AppPages::match("/agent/properties/9/files").refusal(), QString());
    EXPECT_EQ(AppPages::match("/agent/billing/bills/5").section(), 1) << "a bill's page belongs to the bills tab";
}

TEST(PathBuilders, EveryBuiltLocationResolvesToAPageOfTheTable)
{
    // These pages are direct children of the root, so found() on the plain match is enough. The
    // identifier "1" is just a value to fill the pattern with.
    for (const QString& loc : {Routes::agentPropertyDetailPath("1"), Routes::agentLandlordDetailPath("1"),
                               Routes::agentStaffDetailPath("1"), Routes::agentMaintenanceDetailPath("1"),
                               Routes::agentBillingBillDetailPath("1"), Routes::agentTenantSupportTicketDetailPath("1"),
                               Routes::landlordPropertyDetailPath("1"), Routes::landlordMaintenanceDetailPath("1"),
                               Routes::landlordSupportTicketDetailPath("1"), Routes::tenantMaintenanceDetailPath("1")})
        EXPECT_TRUE(AppPages::match(loc).found()) << loc.toStdString();
    // These detail pages are hosted by Financials. The plain match would already report that host
    // as found, so the test has to go one step further with hosted() to know that the detail route
    // exists.
    for (const QString& loc : {Routes::agentCashDetailsPath("1"), Routes::financialsExpenseDetailPath("1"),
                               Routes::financialsLandlordSettlementRunDetailPath("1")})
        EXPECT_TRUE(AppPages::match(loc).hosted().found()) << loc.toStdString();
}

// The features' registrations run in an order that keeps what the binding's
// constructors and start-ups look up registered before them.
TEST(InitialBindingOrder, EachRegistrationRunsAfterWhatItNeeds)
{
    QStringList order;
    QHash<QString, qsizetype> at;
    for (const FeatureModule::Binding& b : FeatureModules::collected().bindingSteps()) {
        for (const QString& need : b.needs)
            EXPECT_TRUE(at.contains(need)) << b.provides.value(0).toStdString() << " before " << need.toStdString();
        for (const QString& name : b.provides)
            at.insert(name, order.size());
        order << b.provides.value(0);
    }
    // These pairs are checked apart from the declared needs, so the order stays tested even if a
    // step leaves a need out of its list.
    const QList<QPair<const char*, const char*>> before = {
        {"SocketService", "AuthController"},
        {"AuthController", "SessionManager"},
        {"AuthController", "AgentStaffProfilePictureController"},
        {"PropertyApiService", "PropertyController"},
        {"AgentBankingApiService", "BankingController"},
        {"NotificationApiService", "NotificationController"},
        {"LandlordApiService", "LandlordMaintenanceController"},
    };
    for (const auto& [first, second] : before) {
        // A missing name would read as position 0 from value() and could pass the comparison, so
        // both must be present first.
        ASSERT_TRUE(at.contains(first) && at.contains(second)) << first << " " << second;
        EXPECT_LT(at.value(first), at.value(second)) << first << " before " << second;
    }
    // For these names it matters just that some step provides them; their position is free.
    for (const char* name : {"AuthApiService", "AppVersionController", "LookupsApiService", "CashApiService",
                             "FcmService", "PushTokenRegistrar", "AuthGateway", "TokenRefresher", "UserTypeProvider"})
        EXPECT_TRUE(at.contains(name)) << name;
    // The events' routing after the session; the chat controller last of all.
    ASSERT_TRUE(at.contains("RealtimeEventRouter") && at.contains("ChatController"));
    EXPECT_LT(at.value("AuthController"), at.value("RealtimeEventRouter"));
    // order holds the first name of each step, so ChatController has to be the first name of the
    // last step.
    EXPECT_EQ(order.last(), QStringLiteral("ChatController"));
}
