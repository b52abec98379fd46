/*
 * Builds the side bar's menus as trees of plain values and answers what a widget drawing them has
 * to ask: which menu and badge belong to a role, which entry is lit and which branch is open. A
 * caller first turns the active route and user type into a role with roleFor, then passes that
 * role to menuItems and roleBadge. Lighting and unfolding compare route text alone:
 * isRouteSelected holds the matching rules, branchContainsActiveRoute applies them down a subtree,
 * and isUnfolded builds on that. Nothing is remembered between calls, so a changed route, role or
 * language needs a new call.
 */
#include "shell/sidebar_menu.h"

#include "foundation/i18n/translations.h"

namespace {

SideBarEntry top(const char* icon, const char* label, const char* route, QList<SideBarEntry> children = {})
{
    return {QString::fromLatin1(icon), QString::fromUtf8(label), QString::fromLatin1(route), std::move(children)};
}

SideBarEntry child(const char* label, const char* route, QList<SideBarEntry> children = {})
{
    return {QString(), QString::fromUtf8(label), QString::fromLatin1(route), std::move(children)};
}

// Icon names, one per thing depicted; entries naming the same thing share it.
constexpr const char* kDashboard = "layout-dashboard";
constexpr const char* kPeople = "users";
constexpr const char* kPerson = "user";
constexpr const char* kBuilding = "building";
constexpr const char* kCog = "settings";
constexpr const char* kVendor = "truck";
constexpr const char* kWallet = "wallet";
constexpr const char* kDocument = "file-text";
constexpr const char* kHelp = "help-circle";
constexpr const char* kMessages = "messages";
constexpr const char* kLog = "list-details";
constexpr const char* kRepair = "tool";
constexpr const char* kSupport = "lifebuoy";
constexpr const char* kReceipt = "receipt";
constexpr const char* kCard = "credit-card";
constexpr const char* kAccount = "user-circle";
constexpr const char* kHeart = "heart";
constexpr const char* kNotification = "bell";
constexpr const char* kBellOff = "bell-off";

// A branch may share its route with its first child (Tenant Payments and Reconciled), so a route
// does not identify a single entry. Children need not lie below their branch's route either:
// Refund Requests is at /agent/financials/deposit-refund-requests, under a branch at
// /agent/financials/deposits-ledger. Branch checks therefore walk the children instead of
// comparing prefixes.
QList<SideBarEntry> agentMenu()
{
    return {
        top(kDashboard, "Dashboard", "/agent/dashboard"),
        top(kPeople, "Staff", "/agent/staff"),
        top(kPerson, "Landlords", "/agent/landlords"),
        top(kBuilding, "Properties", "/agent/properties"),
        top(kPeople, "Tenants", "/agent/tenants"),
        top(kCog, "Maintenance", "/agent/maintenance"),
        top(kVendor, "Vendors", "/agent/maintenance/vendors"),
        top(kWallet, "Billing", "/agent/billing"),
        top(kWallet, "Financials", "/agent/financials",
            {
                child("Overview Dashboard", "/agent/financials/overview"),
                child("Banking", "/agent/financials/banking",
                      {
                          child("Transactions", "/agent/financials/banking/transactions"),
                          child("Banks", "/agent/financials/banking/banks"),
                          child("Accounts", "/agent/financials/banking/accounts"),
                          child("Reconciliation", "/agent/financials/banking/reconciliation"),
                      }),
                child("Cash Management", "/agent/financials/cash"),
                child("Tenant Payments", "/agent/financials/tenant-payments",
                      {
                          child("Reconciled", "/agent/financials/tenant-payments"),
                          child("Unreconciled", "/agent/financials/tenant-payments/unreconciled"),
                      }),
                child("Settlement Mgt", "/agent/financials/landlord-settlements",
                      {
                          child("Landlord Settlements", "/agent/financials/landlord-settlements"),
                          child("Downloads", "/agent/financials/landlord-settlements/downloads"),
                      }),
                child("Agent Commissions", "/agent/financials/agent-commissions"),
                child("Expenses", "/agent/financials/expenses/overview",
                      {
                          child("Overview", "/agent/financials/expenses/overview"),
                          child("General Expenses", "/agent/financials/expenses/general"),
                      }),
                child("Deposits Ledger", "/agent/financials/deposits-ledger",
                      {
                          child("Deposits", "/agent/financials/deposits-ledger"),
                          child("Transactions", "/agent/financials/deposit-transactions"),
                          child("Refund Requests", "/agent/financials/deposit-refund-requests"),
                      }),
            }),
        top(kDocument, "Reports", "/agent/reports"),
        top(kHelp, "Support Tickets", "/agent/tenant-support"),
        top(kMessages, "Communications", "/agent/communications",
            {
                child("Chats", "/agent/communications/chats"),
                child("Broadcast", "/agent/communications/broadcast"),
            }),
        top(kLog, "System Logs", "/agent/system-logs"),
    };
}

// Settlement Ledger lies below the route of its sibling Settlements. isRouteSelected names both
// routes in an exception, so they have to change together.
QList<SideBarEntry> landlordMenu()
{
    return {
        top(kDashboard, "Dashboard", "/landlord/dashboard"),
        top(kBuilding, "Properties", "/landlord/properties"),
        top(kRepair, "Maintenance", "/landlord/maintenance"),
        top(kWallet, "Settlements", "/landlord/settlements",
            {
                child("Settlements", "/landlord/settlements"),
                child("Settlement Ledger", "/landlord/settlements/ledger"),
            }),
        top(kSupport, "Support", "/landlord/support"),
        top(kMessages, "Chats", "/landlord/communications/chats"),
    };
}

// Deposits takes the longer route of My Deposits, while Transactions sits on the shorter
// /tenant/deposits. On the Transactions page the branch is found active through that child, not
// through its own route.
QList<SideBarEntry> tenantMenu()
{
    return {
        top(kDashboard, "Dashboard", "/tenant/dashboard"),
        top(kDocument, "Leases", "/tenant/leases"),
        top(kReceipt, "Bills", "/tenant/bills"),
        top(kCard, "Payments", "/tenant/payments"),
        top(kAccount, "Account", "/tenant/account"),
        top(kRepair, "Maintenance", "/tenant/maintenance"),
        top(kWallet, "Deposits", "/tenant/deposits/my-deposits",
            {
                child("My Deposits", "/tenant/deposits/my-deposits"),
                child("Transactions", "/tenant/deposits"),
            }),
        top(kSupport, "Support", "/tenant/support"),
        top(kMessages, "Chats", "/tenant/communications/chats"),
    };
}

// Built without top() because these labels are translated QStrings, not literals. The last two
// entries carry "modal:" routes, which no page path matches.
QList<SideBarEntry> guestMenu()
{
    return {
        {QString::fromLatin1(kBuilding), trKey(QStringLiteral("available_listings")), QStringLiteral("/guest/listings"), {}},
        {QString::fromLatin1(kHeart), trKey(QStringLiteral("favorites")), QStringLiteral("/guest/favorites"), {}},
        {QString::fromLatin1(kNotification), trKey(QStringLiteral("vacancy_notifications")),
         SideBarMenu::kVacancySubscription, {}},
        {QString::fromLatin1(kBellOff), trKey(QStringLiteral("unsubscribe_vacancy_notifications")),
         SideBarMenu::kUnsubscribe, {}},
    };
}

// A equals R, or A lies below R.
bool atOrBelow(const QString& a, const QString& r)
{
    // The size test must come before at(), which needs a valid index. For r = "/agent/staff" (12
    // characters), "/agent/staff/7" has a slash at index 12 and matches, while "/agent/staffing"
    // has an "i" there and does not.
    return a == r || (a.startsWith(r) && a.size() > r.size() && a.at(r.size()) == QLatin1Char('/'));
}

// A is R, or below R but not below `except`.
bool atOrBelowExcept(const QString& a, const QString& r, const QString& except)
{
    // The exact match is tested first, so `except` only narrows the paths below r. It is compared
    // as a plain prefix and therefore also shuts out the pages beneath it.
    return a == r || (a.startsWith(r + QLatin1Char('/')) && !a.startsWith(except));
}

} // namespace

namespace SideBarMenu {

std::optional<QString> roleFor(const QString& activeRoute, const std::optional<QString>& userType)
{
    // The route is tested before the user type, so a signed-in landlord on /guest/listings gets
    // the guest role and with it the guest menu and badge.
    if (activeRoute.startsWith(QLatin1String("/guest/listings")) || activeRoute.startsWith(QLatin1String("/guest/favorites")))
        return QStringLiteral("guest");
    return userType;
}

QList<SideBarEntry> menuItems(const std::optional<QString>& role)
{
    // Has to precede the comparisons below, which dereference the optional.
    if (!role)
        return {};
    if (*role == QLatin1String("agent_staff"))
        return agentMenu();
    if (*role == QLatin1String("landlord"))
        return landlordMenu();
    if (*role == QLatin1String("tenant"))
        return tenantMenu();
    if (*role == QLatin1String("guest"))
        return guestMenu();
    return {};
}

SideBarRoleBadge roleBadge(const std::optional<QString>& role)
{
    // An empty optional compares unequal to each of these strings, so a missing role needs no test
    // of its own and ends at the last badge, as an unknown role does.
    if (role == QStringLiteral("agent_staff"))
        return {QStringLiteral("Agent Account Dashboard"), 0xFF7DD3FC};
    if (role == QStringLiteral("landlord"))
        return {QStringLiteral("Landlord Account Dashboard"), 0xFFFDE68A};
    if (role == QStringLiteral("tenant"))
        return {QStringLiteral("Tenant Account Dashboard"), 0xFF86EFAC};
    if (role == QStringLiteral("guest"))
        return {QStringLiteral("Guest Listings Portal"), 0xFFBFDBFE};
    // The top byte is the alpha: 0xB3 is 179 of 255, about 70 % opaque white, where the role
    // colours are fully opaque.
    return {QStringLiteral("Workspace Account Dashboard"), 0xB3FFFFFF};
}

bool isRouteSelected(const QString& a, const QString& r)
{
    // Vendors is a top-level entry of its own below this route. Without the exception
    // /agent/maintenance/vendors would light both entries; with it, /agent/maintenance/12 lights
    // Maintenance and /agent/maintenance/vendors/3 lights Vendors.
    if (r == QLatin1String("/agent/maintenance"))
        return atOrBelowExcept(a, r, QStringLiteral("/agent/maintenance/vendors"));
    // The bare section route counts as Chats, so a child is lit there as well as the
    // Communications branch.
    if (r == QLatin1String("/agent/communications/chats"))
        return a == QLatin1String("/agent/communications") || a.startsWith(r);
    if (r == QLatin1String("/agent/financials/overview"))
        return a == r;
    if (r == QLatin1String("/agent/financials/banking/transactions"))
        return a.startsWith(r);
    // The branch and its first child both have this route, so both go dark on the downloads page.
    // The branch still counts as active there through its Downloads child.
    if (r == QLatin1String("/agent/financials/landlord-settlements"))
        return atOrBelowExcept(a, r, QStringLiteral("/agent/financials/landlord-settlements/downloads"));
    // Two addresses of one entry. Only exact matches count, so /agent/financials/expenses/general
    // leaves the overview dark and lights General Expenses.
    if (r == QLatin1String("/agent/financials/expenses") || r == QLatin1String("/agent/financials/expenses/overview"))
        return a == QLatin1String("/agent/financials/expenses") || a == QLatin1String("/agent/financials/expenses/overview");
    if (r == QLatin1String("/landlord/settlements"))
        return atOrBelowExcept(a, r, QStringLiteral("/landlord/settlements/ledger"));
    // My Deposits lies below this route but is a separate entry, so its pages are taken out of the
    // prefix match.
    if (r == QLatin1String("/tenant/deposits"))
        return a.startsWith(r) && !a.startsWith(QLatin1String("/tenant/deposits/my-deposits"));
    if (r == QLatin1String("/"))
        return a == r;
    // Under this rule ancestors light up too: /agent/financials/banking/banks selects Financials,
    // Banking and Banks.
    return atOrBelow(a, r);
}

bool branchContainsActiveRoute(const QString& activeRoute, const SideBarEntry& entry)
{
    // The entry's own route is tried first, then each subtree until one matches. On
    // /agent/financials/deposit-transactions the Deposits Ledger route does not match, but its
    // Transactions child does, so the branch is active. Entries hold their children by value, so
    // the recursion ends at the leaves.
    if (isRouteSelected(activeRoute, entry.route))
        return true;
    for (const SideBarEntry& c : entry.children)
        if (branchContainsActiveRoute(activeRoute, c))
            return true;
    return false;
}

bool isUnfolded(const SideBarEntry& entry, bool collapsed, bool narrow, const QString& activeRoute,
                const QString& expandedBranch)
{
    if (!entry.hasChildren() || collapsed)
        return false;
    // In the wide layout the branch of the active page stays open whatever `expandedBranch` says.
    // In the narrow one only `expandedBranch` decides.
    if (!narrow && branchContainsActiveRoute(activeRoute, entry))
        return true;
    const QString& r = entry.route;
    // A single string keeps a whole path open: with "/agent/financials/banking" both Financials
    // and Banking unfold, while Tenant Payments stays shut. The added slash keeps a route that
    // merely begins with the same letters from counting.
    return expandedBranch == r || (r != QLatin1String("/") && expandedBranch.startsWith(r + QLatin1Char('/')));
}

// Each copied entry keeps its own children, so a nested entry appears both in the list and inside
// its parent. The landlord menu gives 8 entries, 6 top-level and 2 children, with Settlements
// directly followed by its two children.
QList<SideBarEntry> flatten(const QList<SideBarEntry>& entries)
{
    QList<SideBarEntry> out;
    for (const SideBarEntry& e : entries) {
        out.append(e);
        out.append(flatten(e.children));
    }
    return out;
}

}
