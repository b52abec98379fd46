#pragma once

#include <QList>
#include <QString>
#include <optional>

// One entry of the side bar. Top-level entries carry an icon name (an outline
// icon of ui/icons); children carry none. A route that starts with "modal:"
// opens a form instead of navigating.
struct SideBarEntry {
    QString icon;
    QString label;
    QString route;
    QList<SideBarEntry> children;

    bool hasChildren() const { return !children.isEmpty(); }
    bool isModal() const { return route.startsWith(QLatin1String("modal:")); }
    bool operator==(const SideBarEntry&) const = default;
};

// The header badge of a role: its title (shown upper-cased) and colour.
struct SideBarRoleBadge {
    QString title;
    quint32 argb;
};

// The side bar's menus and rules as plain data, so they can be tested
// without widgets. The side bar widget only draws what these answer.
namespace SideBarMenu {

inline const QString kVacancySubscription = QStringLiteral("modal:vacancy_subscription");
inline const QString kUnsubscribe = QStringLiteral("modal:unsubscribe");

// The guest routes show the guest menu whoever is signed in; otherwise the
// signed-in user's type; none when nobody is signed in.
std::optional<QString> roleFor(const QString& activeRoute, const std::optional<QString>& userType);

// The ordered top-level entries of a role; empty for none or an unknown one.
// Guest labels are translated at each call, so they follow the language.
QList<SideBarEntry> menuItems(const std::optional<QString>& role);

SideBarRoleBadge roleBadge(const std::optional<QString>& role);

// Whether the entry with route `entryRoute` is highlighted on `activeRoute`.
bool isRouteSelected(const QString& activeRoute, const QString& entryRoute);
// The entry or any entry below it is highlighted.
bool branchContainsActiveRoute(const QString& activeRoute, const SideBarEntry& entry);
// Whether a branch shows its children.
bool isUnfolded(const SideBarEntry& entry, bool collapsed, bool narrow, const QString& activeRoute,
                const QString& expandedBranch);

// Every entry of the tree, depth first (parents before their children).
QList<SideBarEntry> flatten(const QList<SideBarEntry>& entries);

}
