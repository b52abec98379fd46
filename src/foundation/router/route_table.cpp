/*
 * Finds the page for a location by splitting patterns and paths at "/" and comparing them segment
 * by segment. A match collects the chain of entries from the parent down to the deepest one that
 * fits, and hosted() repeats the search among the routes below that page. The chain points into
 * the table itself, so the table must stay alive and unchanged while a RouteMatch is in use. The
 * slot for the guest binding is kept here as well.
 */
#include "foundation/router/route_table.h"
#include "foundation/router/guest_route_binding.h"

namespace {

bool isParameter(const QString& segment) { return segment.startsWith(QLatin1Char(':')); }

// The whole pattern must fit the whole list: "/a/:id" takes "/a/12" with id = 12, but not
// "/a/12/b".
bool matches(const RouteEntry& entry, const QStringList& segments, QMap<QString, QString>& params)
{
    const QStringList pattern = AppPages::segmentsOf(entry.pattern);
    if (pattern.size() != segments.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isParameter(pattern[i])) {
            if (segments[i].isEmpty())
                return false;
            found.insert(pattern[i].mid(1), segments[i]);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    // Written only on success, so a failed try leaves the caller's map as it was.
    params = found;
    return true;
}

} // namespace

// A fixed argument of the route replaces a path parameter of the same name.
QMap<QString, QString> RouteMatch::arguments() const
{
    QMap<QString, QString> all = params;
    if (found())
        for (auto it = branch.last()->arguments.cbegin(); it != branch.last()->arguments.cend(); ++it)
            all.insert(it.key(), it.value());
    return all;
}

// The check sees the path parameters alone, without the route's fixed arguments.
QString RouteMatch::refusal() const
{
    return found() && branch.last()->refuse ? branch.last()->refuse(params) : QString();
}

RouteMatch RouteMatch::hosted() const
{
    if (branch.isEmpty())
        return {};
    // The full path is matched again, not the rest after the host's own, so hosted patterns are
    // written as full paths.
    return AppPages::matchBelow(*branch.last(), path);
}

namespace AppPages {

// Empty parts are dropped: "/a//b/" gives a and b, and "/" gives an empty list.
QStringList segmentsOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// "/a/?x=1#y" becomes "/a/" and then "/a"; "?x=1" is cut to nothing and becomes "/".
QString pathOf(const QString& location)
{
    QString path = location;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    if (q >= 0)
        path.truncate(q);
    const qsizetype h = path.indexOf(QLatin1Char('#'));
    if (h >= 0)
        path.truncate(h);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

RouteMatch matchBelow(const RouteEntry& parent, const QString& location)
{
    RouteMatch result;
    result.path = pathOf(location);
    result.branch.append(&parent);
    // Each cumulative prefix takes the first hosted route, in table order,
    // that matches it whole; the deepest one matched is the page.
    const QStringList segments = segmentsOf(result.path);
    // With the routes "/a" and "/a/:id", the location "/a/12/edit" matches at n = 1 and n = 2 and
    // finds nothing at n = 3, so "/a/:id" is the page. A prefix without a match does not end the
    // search. For "/" the loop never runs, and found() is false.
    for (qsizetype n = 1; n <= segments.size(); ++n) {
        const QStringList prefix = segments.mid(0, n);
        for (const RouteEntry& child : parent.children) {
            QMap<QString, QString> params;
            if (matches(child, prefix, params)) {
                result.branch.append(&child);
                // Replaced, not merged: the deepest pattern was compared from the first segment on
                // and carries its own parameters.
                result.params = params;
                break;
            }
        }
    }
    return result;
}

RouteMatch match(const QList<RouteEntry>& table, const QString& location)
{
    if (table.isEmpty()) {
        RouteMatch none;
        none.path = pathOf(location);
        return none;
    }
    // Only the first entry's children are searched; further top-level entries play no part.
    return matchBelow(table.first(), location);
}

bool serves(const RouteEntry& entry, const QString& location)
{
    const QStringList segments = segmentsOf(pathOf(location));
    const qsizetype n = segmentsOf(entry.pattern).size();
    QMap<QString, QString> params;
    // Only as many leading segments as the pattern has are compared: "/a/:id" serves "/a/12/edit".
    // The pattern "/" has none and serves every location.
    return n <= segments.size() && matches(entry, segments.mid(0, n), params);
}

bool sameShape(const QString& a, const QString& b)
{
    const QStringList x = segmentsOf(a);
    const QStringList y = segmentsOf(b);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (isParameter(x[i]) != isParameter(y[i]))
            return false;
        if (!isParameter(x[i]) && x[i] != y[i])
            return false;
    }
    return true;
}

bool hides(const QString& general, const QString& specific)
{
    const QStringList g = segmentsOf(general);
    const QStringList s = segmentsOf(specific);
    if (g.size() != s.size())
        return false;
    // At least one parameter must face a literal: "/a/:id" hides "/a/new", while two patterns of
    // one shape do not hide each other.
    bool wider = false;
    for (qsizetype i = 0; i < g.size(); ++i) {
        if (isParameter(g[i])) {
            wider = wider || !isParameter(s[i]);
        } else if (isParameter(s[i]) || g[i] != s[i]) {
            return false;
        }
    }
    return wider;
}

} // namespace AppPages

namespace GuestRouteBinding {

namespace {
std::function<void()>& installedBinding()
{
    // Created on first use, so installing works whatever the order of static initialisation. There
    // is one slot, and a later install replaces the earlier binding.
    static std::function<void()> binding;
    return binding;
}
} // namespace

void install(std::function<void()> binding) { installedBinding() = std::move(binding); }

void run()
{
    // Calling an empty std::function would throw.
    if (installedBinding())
        installedBinding()();
}

} // namespace GuestRouteBinding
