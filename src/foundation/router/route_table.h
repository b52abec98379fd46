#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// One entry of the route table. The page is named by its type; the UI maps
// names to page builders (a page not built yet shows its type's name).
struct RouteEntry {
    QString pattern;
    QString page;
    bool guestBinding = false; // runs the guest binding before the page is made
    QList<RouteEntry> children;
};

struct RouteMatch {
    // The matched entries, root first; the page shown is the last one.
    QList<const RouteEntry*> branch;
    QMap<QString, QString> params;

    bool found() const { return branch.size() > 1; }
    const RouteEntry* deepest() const { return branch.isEmpty() ? nullptr : branch.last(); }
    QString page() const { return found() ? branch.last()->page : QString(); }
    QString param(const QString& name) const { return params.value(name); }
};

// What a page builder reads of the current navigation.
struct PageContext {
    using Build = std::function<QWidget*(const QString& type, const PageContext& context)>;

    QString location;
    QMap<QString, QString> params;
    QVariant arguments;
    // Builds a page of another type through the features' builders (a
    // type without one is its placeholder), for a page that shows pages of
    // other features inside it. The page factory sets it; unset, such a page
    // shows only placeholders.
    Build buildPage{};
};

namespace AppPages {
// The root entry "/" with every page as its child, in table order.
const QList<RouteEntry>& routes();
// Matches a location (query ignored) against the table.
RouteMatch match(const QString& location);
// Matches against another table (tests).
RouteMatch match(const QList<RouteEntry>& table, const QString& location);
// The path part of a location, without query or trailing "/".
QString pathOf(const QString& location);
}
