/*
 * Tracks the active route, the side-bar branch it unfolds and whether the bar is collapsed.
 * setActiveRoute() normalizes the route and derives the branch from it, signalling each only when
 * it changes. The collapsed flag is shared by the user's toggle and the width rule, with
 * _foldedForWidth recording which of them folded the bar.
 */
#include "foundation/navigation/navigation_controller.h"

#include <array>
#include <utility>

NavigationController::NavigationController(QObject* parent) : QObject(parent) {}

QString NavigationController::_normalizeRoute(const QString& route)
{
    if (route.isEmpty())
        return QStringLiteral("/");
    QString r = route.startsWith(QLatin1Char('/')) ? route : QLatin1Char('/') + route;
    // The root "/" must keep its slash; otherwise one trailing slash is dropped.
    if (r != QLatin1String("/") && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

QString NavigationController::_branchRouteFor(const QString& route)
{
    static const std::array<std::pair<const char*, const char*>, 7> table{{
        {"/agent/financials/banking", "/agent/financials/banking"},
        {"/agent/financials/landlord-settlements", "/agent/financials/landlord-settlements"},
        {"/agent/financials/expenses", "/agent/financials/expenses/overview"},
        {"/agent/financials/deposits-ledger", "/agent/financials/deposits-ledger"},
        {"/agent/financials/deposit-transactions", "/agent/financials/deposits-ledger"},
        {"/agent/financials/deposit-refund-requests", "/agent/financials/deposits-ledger"},
        {"/landlord/settlements", "/landlord/settlements"},
    }};
    // The first matching prefix wins, so sub-pages count too: "/agent/financials/expenses/new"
    // unfolds the expenses overview.
    for (const auto& [prefix, branch] : table)
        if (route.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(branch);
    return {};
}

void NavigationController::setActiveRoute(const QString& route)
{
    const QString normalized = _normalizeRoute(route);
    if (normalized != _activeRoute) {
        _activeRoute = normalized;
        Q_EMIT activeRouteChanged(_activeRoute);
    }
    // Derived after activeRouteChanged, so directly connected slots of that signal still see the
    // previous branch.
    const QString branch = _branchRouteFor(normalized);
    if (branch != _expandedSidebarBranch) {
        _expandedSidebarBranch = branch;
        Q_EMIT expandedSidebarBranchChanged(_expandedSidebarBranch);
    }
}

void NavigationController::toggleSidebar()
{
    // The user's choice takes over, so a later widening does not undo it.
    _foldedForWidth = false;
    _isSidebarCollapsed = !_isSidebarCollapsed;
    Q_EMIT isSidebarCollapsedChanged(_isSidebarCollapsed);
}

void NavigationController::foldSidebarForWidth(bool fold)
{
    // If the user had already collapsed the bar, a fold changes nothing and leaves _foldedForWidth
    // false, so widening will not open it.
    if (fold == _isSidebarCollapsed || (!fold && !_foldedForWidth))
        return;
    _foldedForWidth = fold;
    _isSidebarCollapsed = fold;
    Q_EMIT isSidebarCollapsedChanged(_isSidebarCollapsed);
}
