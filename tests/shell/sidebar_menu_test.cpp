/*
 * Checks the rules of SideBarMenu without building a widget: which entries a role gets, and which
 * of them are highlighted or unfolded for a route. collect walks a menu and names the picked
 * entries by label path; highlighted and unfolded feed it SideBarMenu's own predicates, and the
 * parameterised tables compare the results per role and route. The other tests cover role choice,
 * menu order, translated labels, icons, badges and the presence of menu routes in the route table.
 * The current locale is shared state: most expectations need English labels, so the language test
 * sets it back to en_US.
 */
#include "foundation/i18n/translations.h"
#include "foundation/navigation/navigation_controller.h"
#include "app/feature_modules.h"
#include "foundation/router/route_table.h"
#include "shell/sidebar_menu.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Entries named by their label path ("Financials/Banking/Banks").
void collect(const QList<SideBarEntry>& entries, const QString& prefix,
             const std::function<bool(const SideBarEntry&)>& pick, QStringList& out)
{
    // Visits a parent before its children, in menu order, and goes down even when the parent was
    // not picked. That is why a result can hold "Settlements/Settlement Ledger" without
    // "Settlements".
    for (const SideBarEntry& e : entries) {
        const QString name = prefix.isEmpty() ? e.label : prefix + "/" + e.label;
        if (pick(e))
            out << name;
        collect(e.children, name, pick, out);
    }
}

// Judges each entry by its own route alone, so a highlighted parent is one whose route also
// matches, not one marked because a child was.
QStringList highlighted(const QString& role, const QString& route)
{
    QStringList out;
    collect(SideBarMenu::menuItems(role), {}, [&](const SideBarEntry& e) {
        return SideBarMenu::isRouteSelected(route, e.route);
    }, out);
    return out;
}

QStringList unfolded(const QString& role, const QString& route, bool narrow)
{
    // Follows the controller's order: the route is normalized first and the expanded branch is
    // derived from the result. For /agent/financials/banking/banks the branch is
    // /agent/financials/banking, which opens both Financials and Banking.
    const QString active = NavigationController::_normalizeRoute(route);
    const QString expanded = NavigationController::_branchRouteFor(active);
    QStringList out;
    collect(SideBarMenu::menuItems(role), {}, [&](const SideBarEntry& e) {
        // The false means the bar is not collapsed; a collapsed bar would unfold nothing and make
        // these lists empty.
        return SideBarMenu::isUnfolded(e, false, narrow, active, expanded);
    }, out);
    return out;
}

// One route with its expected label paths in menu order. The wide and narrow lists differ because
// a wide bar also opens the parents of the active route, while a narrow one opens by the expanded
// branch only.
struct RouteCase {
    const char* role;
    const char* route;
    QStringList highlighted;
    QStringList unfoldedWide;
    QStringList unfoldedNarrow;
};

// Lets googletest print a failing case as role and route. It has to stay in the same namespace as
// RouteCase to be found.
std::ostream& operator<<(std::ostream& os, const RouteCase& c) { return os << c.role << " " << c.route; }

class SideBarRouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SideBarRouteTable, HighlightsAndUnfolds)
{
    const RouteCase& c = GetParam();
    // These are EXPECT checks, so one run of a bad route reports the highlight and both fold
    // results together.
    EXPECT_EQ(highlighted(c.role, c.route), c.highlighted);
    EXPECT_EQ(unfolded(c.role, c.route, false), c.unfoldedWide);
    EXPECT_EQ(unfolded(c.role, c.route, true), c.unfoldedNarrow);
}

using L = QStringList;
// A detail page lights its list entry, as /agent/staff/12 lights Staff, unless a longer menu route
// fits better, as /agent/maintenance/vendors/7 lights Vendors alone. For /agent/financials/cash
// the wide list holds Financials and the narrow one is empty, because cash is a leaf directly
// under it. A route outside the menu, such as /profile, lights and opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Agent, SideBarRouteTable,
    ::testing::Values(
        RouteCase{"agent_staff", "/agent/dashboard", L{"Dashboard"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/staff/12", L{"Staff"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/maintenance", L{"Maintenance"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/maintenance/42", L{"Maintenance"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/maintenance/vendors", L{"Vendors"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/maintenance/vendors/7", L{"Vendors"}, L{}, L{}},
        RouteCase{"agent_staff", "/agent/financials/banking/banks",
                  L{"Financials", "Financials/Banking", "Financials/Banking/Banks"},
                  L{"Financials", "Financials/Banking"}, L{"Financials", "Financials/Banking"}},
        RouteCase{"agent_staff", "/agent/financials/banking/transactions/99",
                  L{"Financials", "Financials/Banking", "Financials/Banking/Transactions"},
                  L{"Financials", "Financials/Banking"}, L{"Financials", "Financials/Banking"}},
        RouteCase{"agent_staff", "/agent/financials/overview", L{"Financials", "Financials/Overview Dashboard"},
                  L{"Financials"}, L{}},
        RouteCase{"agent_staff", "/agent/financials/cash", L{"Financials", "Financials/Cash Management"},
                  L{"Financials"}, L{}},
        RouteCase{"agent_staff", "/agent/financials/tenant-payments/unreconciled",
                  L{"Financials", "Financials/Tenant Payments", "Financials/Tenant Payments/Reconciled",
                    "Financials/Tenant Payments/Unreconciled"},
                  L{"Financials", "Financials/Tenant Payments"}, L{}},
        RouteCase{"agent_staff", "/agent/financials/landlord-settlements",
                  L{"Financials", "Financials/Settlement Mgt", "Financials/Settlement Mgt/Landlord Settlements"},
                  L{"Financials", "Financials/Settlement Mgt"}, L{"Financials", "Financials/Settlement Mgt"}},
        RouteCase{"agent_staff", "/agent/financials/landlord-settlements/downloads",
                  L{"Financials", "Financials/Settlement Mgt/Downloads"},
                  L{"Financials", "Financials/Settlement Mgt"}, L{"Financials", "Financials/Settlement Mgt"}},
        RouteCase{"agent_staff", "/agent/financials/expenses",
                  L{"Financials", "Financials/Expenses", "Financials/Expenses/Overview"},
                  L{"Financials", "Financials/Expenses"}, L{"Financials", "Financials/Expenses"}},
        RouteCase{"agent_staff", "/agent/financials/expenses/general",
                  L{"Financials", "Financials/Expenses/General Expenses"}, L{"Financials", "Financials/Expenses"},
                  L{"Financials", "Financials/Expenses"}},
        RouteCase{"agent_staff", "/agent/financials/deposit-transactions",
                  L{"Financials", "Financials/Deposits Ledger/Transactions"},
                  L{"Financials", "Financials/Deposits Ledger"}, L{"Financials", "Financials/Deposits Ledger"}},
        RouteCase{"agent_staff", "/agent/communications", L{"Communications", "Communications/Chats"},
                  L{"Communications"}, L{}},
        RouteCase{"agent_staff", "/agent/communications/broadcast", L{"Communications", "Communications/Broadcast"},
                  L{"Communications"}, L{}},
        RouteCase{"agent_staff", "/profile", L{}, L{}, L{}}));

// Highlight and folding are decided separately: /landlord/settlements/ledger lights only the
// child, yet its parent still unfolds so the child can be seen. /tenant/deposits does the same on
// a wide window and stays folded on a narrow one.
INSTANTIATE_TEST_SUITE_P(
    LandlordTenantGuest, SideBarRouteTable,
    ::testing::Values(
        RouteCase{"landlord", "/landlord/settlements", L{"Settlements", "Settlements/Settlements"},
                  L{"Settlements"}, L{"Settlements"}},
        RouteCase{"landlord", "/landlord/settlements/ledger", L{"Settlements/Settlement Ledger"}, L{"Settlements"},
                  L{"Settlements"}},
        RouteCase{"landlord", "/landlord/settlements/15", L{"Settlements", "Settlements/Settlements"},
                  L{"Settlements"}, L{"Settlements"}},
        RouteCase{"landlord", "/landlord/support/3", L{"Support"}, L{}, L{}},
        RouteCase{"tenant", "/tenant/deposits/my-deposits", L{"Deposits", "Deposits/My Deposits"}, L{"Deposits"},
                  L{}},
        RouteCase{"tenant", "/tenant/deposits", L{"Deposits/Transactions"}, L{"Deposits"}, L{}},
        RouteCase{"tenant", "/tenant/bills", L{"Bills"}, L{}, L{}},
        RouteCase{"guest", "/guest/favorites", L{"Favorites"}, L{}, L{}},
        RouteCase{"guest", "/guest/listings/5", L{"Available Listings"}, L{}, L{}}));

TEST(SideBarMenu, RoleFollowsTheUserOutsideTheGuestRoutes)
{
    EXPECT_EQ(SideBarMenu::roleFor("/agent/dashboard", QString("agent_staff")), QString("agent_staff"));
    // The guest prefix is tested before the user, so it wins over a signed-in agent and also gives
    // a role when nobody is signed in. Elsewhere the user's role passes through, and no user means
    // no role rather than a default.
    EXPECT_EQ(SideBarMenu::roleFor("/guest/listings", QString("agent_staff")), QString("guest"));
    EXPECT_EQ(SideBarMenu::roleFor("/guest/favorites/3", std::nullopt), QString("guest"));
    EXPECT_EQ(SideBarMenu::roleFor("/", std::nullopt), std::nullopt);
    EXPECT_EQ(SideBarMenu::roleFor("/tenant/bills", QString("tenant")), QString("tenant"));
}

TEST(SideBarMenu, MenusPerRoleInOrder)
{
    auto labels = [](const std::optional<QString>& role) {
        QStringList out;
        for (const auto& e : SideBarMenu::menuItems(role))
            out << e.label;
        return out;
    };
    // The order matters beyond looks: other tests pick entries by position, such as 8 for
    // Financials in the agent menu.
    EXPECT_EQ(labels(QString("agent_staff")),
              (L{"Dashboard", "Staff", "Landlords", "Properties", "Tenants", "Maintenance", "Vendors", "Billing",
                 "Financials", "Reports", "Support Tickets", "Communications", "System Logs"}));
    EXPECT_EQ(labels(QString("landlord")),
              (L{"Dashboard", "Properties", "Maintenance", "Settlements", "Support", "Chats"}));
    EXPECT_EQ(labels(QString("tenant")), (L{"Dashboard", "Leases", "Bills", "Payments", "Account", "Maintenance",
                                            "Deposits", "Support", "Chats"}));
    EXPECT_EQ(labels(QString("guest")), (L{"Available Listings", "Favorites", "Vacancy Notifications",
                                           "Unsubscribe Vacancy Notifications"}));
    // A missing role and an unknown one both give an empty menu, not an error or some other role's
    // entries.
    EXPECT_TRUE(labels(std::nullopt).isEmpty());
    EXPECT_TRUE(labels(QString("auditor")).isEmpty());
}

TEST(SideBarMenu, GuestLabelsFollowTheLanguage)
{
    // Labels are translated when menuItems builds the list and do not change afterwards. The list
    // is built under sw_KE and read under en_US, and it still holds the Swahili text, so a
    // language change needs a new call.
    Translations::setCurrentLocale(QString("sw_KE"));
    const auto guest = SideBarMenu::menuItems(QString("guest"));
    const QString swahili = trKey("available_listings");
    // The locale is reset before the first ASSERT, since a failing ASSERT leaves the test at once
    // and would hand the wrong language to the tests after it.
    Translations::setCurrentLocale(QString("en_US"));
    ASSERT_EQ(guest.size(), 4);
    EXPECT_EQ(guest[0].label, swahili);
    // Guards against a missing translation: if the key fell back to English, the comparison above
    // would pass without proving anything.
    EXPECT_NE(guest[0].label, QString("Available Listings"));
    EXPECT_EQ(guest[2].route, SideBarMenu::kVacancySubscription);
    EXPECT_EQ(guest[3].route, SideBarMenu::kUnsubscribe);
    EXPECT_TRUE(guest[3].isModal());
}

TEST(SideBarMenu, EveryMenuRouteIsInTheRouteTable)
{
    for (const char* role : {"agent_staff", "landlord", "tenant", "guest"}) {
        for (const SideBarEntry& e : SideBarMenu::flatten(SideBarMenu::menuItems(QString(role)))) {
            // Modal entries open a form instead of a page, so the route table need not know their
            // routes.
            if (e.isModal())
                continue;
            EXPECT_TRUE(AppPages::match(e.route).found()) << role << " " << e.route.toStdString();
        }
    }
}

TEST(SideBarMenu, TopLevelEntriesHaveIconsAndChildrenHaveNone)
{
    for (const char* role : {"agent_staff", "landlord", "tenant", "guest"}) {
        for (const SideBarEntry& e : SideBarMenu::menuItems(QString(role))) {
            EXPECT_FALSE(e.icon.isEmpty()) << e.label.toStdString();
            // Flattening the children covers the deeper levels too, such as Banks under Banking.
            for (const SideBarEntry& c : SideBarMenu::flatten(e.children))
                EXPECT_TRUE(c.icon.isEmpty()) << c.label.toStdString();
        }
    }
    // Staff and Tenants depict the same thing and share one glyph.
    const auto agent = SideBarMenu::menuItems(QString("agent_staff"));
    EXPECT_EQ(agent[1].icon, agent[4].icon);
    // Billing (7) and Financials (8) share a glyph as well. The indexes follow the menu order
    // checked above, so inserting an entry shifts them.
    EXPECT_EQ(agent[7].icon, agent[8].icon);
}

TEST(SideBarMenu, RoleBadges)
{
    // Titles are kept in mixed case here; the sidebar badge exposes the same words in capitals.
    EXPECT_EQ(SideBarMenu::roleBadge(QString("agent_staff")).title, "Agent Account Dashboard");
    EXPECT_EQ(SideBarMenu::roleBadge(QString("agent_staff")).argb, 0xFF7DD3FCu);
    EXPECT_EQ(SideBarMenu::roleBadge(QString("landlord")).argb, 0xFFFDE68Au);
    EXPECT_EQ(SideBarMenu::roleBadge(QString("tenant")).title, "Tenant Account Dashboard");
    EXPECT_EQ(SideBarMenu::roleBadge(QString("guest")).title, "Guest Listings Portal");
    // No role and an unknown role share one fallback title, so the badge has text even when the
    // menu is empty.
    EXPECT_EQ(SideBarMenu::roleBadge(std::nullopt).title, "Workspace Account Dashboard");
    EXPECT_EQ(SideBarMenu::roleBadge(QString("auditor")).title, "Workspace Account Dashboard");
}

TEST(SideBarMenu, CollapsedRailUnfoldsNothing)
{
    const auto agent = SideBarMenu::menuItems(QString("agent_staff"));
    const SideBarEntry& financials = agent[8];
    // The expanded branch is empty here, so the active route alone opens Financials on a wide
    // window.
    EXPECT_TRUE(SideBarMenu::isUnfolded(financials, false, false, "/agent/financials/cash", ""));
    // Both reasons to unfold hold in this call, and the collapsed flag still overrules them.
    EXPECT_FALSE(SideBarMenu::isUnfolded(financials, true, false, "/agent/financials/cash", "/agent/financials/banking"));
    // The expanded branch alone unfolds (a tap on a narrow window).
    EXPECT_TRUE(SideBarMenu::isUnfolded(financials, false, true, "/", "/agent/financials/banking"));
    // Leaves never unfold.
    EXPECT_FALSE(SideBarMenu::isUnfolded(agent[0], false, false, "/agent/dashboard", "/agent/dashboard"));
}

} // namespace
