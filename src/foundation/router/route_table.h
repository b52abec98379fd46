#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;
struct RouteMatch;

// One entry of the route table. The page is named by its type; the UI maps
// names to page builders (a page not built yet shows its type's name).
struct RouteEntry {
    QString pattern{};
    QString page{};
    bool guestBinding = false; // runs the guest binding before the page is made
    // The routes the page hosts: for a location below its own it shows the
    // page of the deepest of them inside itself (the root's are every page).
    QList<RouteEntry> children{};
    // The section of its host (or the tab of its page) this route shows; -1: none.
    int section = -1;
    // Arguments the page is always built with on this route, beside the path parameters.
    QMap<QString, QString> arguments{};
    // The text shown in place of the page for parameters it cannot take (empty: it takes them).
    std::function<QString(const QMap<QString, QString>& params)> refuse{};
};

struct RouteMatch {
    // The entries matched: the parent first (the root, or the host whose
    // hosted routes were matched), then one per matched prefix; the page
    // shown is the last one.
    QList<const RouteEntry*> branch;
    QMap<QString, QString> params;
    // The path that was matched.
    QString path;

    bool found() const { return branch.size() > 1; }
    const RouteEntry* deepest() const { return branch.isEmpty() ? nullptr : branch.last(); }
    QString page() const { return found() ? branch.last()->page : QString(); }
    QString param(const QString& name) const { return params.value(name); }
    // The matched route's section, -1 when it has none or nothing matched.
    int section() const { return found() ? branch.last()->section : -1; }
    // What the page is built with: its path parameters and its route's fixed arguments.
    QMap<QString, QString> arguments() const;
    // The text shown in place of the page when its route refuses the parameters.
    QString refusal() const;
    // The same path matched among the routes the page hosts (nothing found
    // when it hosts none or none matches).
    RouteMatch hosted() const;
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
    // The route that chose the page (a host takes `route.hosted()`: the
    // hosted page for the location, with its parameters and section).
    RouteMatch route{};
};

// A page that takes a new location in place, keeping what it shows (one
// page hosting several sections, each keeping its rows, scroll and input):
// the router outlet offers it each new location before making a page anew.
class LocationFollower {
public:
    virtual ~LocationFollower() = default;
    // True when the page now shows `context` (as a page made for it would be
    // built); false: the page is made anew.
    virtual bool followLocation(const PageContext& context) = 0;
};

namespace AppPages {
// Matches a location (query ignored) against a table whose first entry is the root.
RouteMatch match(const QList<RouteEntry>& table, const QString& location);
// Matches a location among the routes that `parent` hosts.
RouteMatch matchBelow(const RouteEntry& parent, const QString& location);
// The location is the entry's own or lies below it.
bool serves(const RouteEntry& entry, const QString& location);
// The path part of a location, without query or trailing "/".
QString pathOf(const QString& location);
// The segments of a pattern or path.
QStringList segmentsOf(const QString& path);
// Two patterns of one shape (the same literals, parameters in the same
// places, whatever their names) match the same locations.
bool sameShape(const QString& a, const QString& b);
// `general` matches every location `specific` matches and more (a parameter
// where `specific` has a literal): listed first, it would hide `specific`.
bool hides(const QString& general, const QString& specific);
}
