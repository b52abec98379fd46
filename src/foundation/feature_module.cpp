/*
 * Stores what the features declare and assembles it on request. bindingSteps() orders the
 * registrations by their needs, and routeTable() merges plain and hosted routes into one tree.
 * Both work on copies and leave the module unchanged, so they can be called again, but they see
 * just what has been added by then. Contradictory declarations end in exceptions, some while
 * adding and others while assembling.
 */
#include "foundation/feature_module.h"

#include <QHash>
#include <QStringList>

namespace {

std::string text(const QString& s) { return s.toStdString(); }

// Searches depth first. The result points into one of the lists, so it must be used before an
// insertion into that list can move its entries.
RouteEntry* findRoute(QList<RouteEntry>& entries, const QString& pattern)
{
    for (RouteEntry& e : entries) {
        if (AppPages::sameShape(e.pattern, pattern))
            return &e;
        if (RouteEntry* below = findRoute(e.children, pattern))
            return below;
    }
    return nullptr;
}

} // namespace

void FeatureModule::bind(Binding binding) { _bindings.push_back(std::move(binding)); }

void FeatureModule::clearOnSignOut(const QString& name, Clearer clear)
{
    _clearers.push_back({name, std::move(clear)});
}

void FeatureModule::page(const QString& type, PageBuilder build)
{
    if (pageBuilder(type))
        throw DuplicatePage("two builders for the page type " + text(type));
    _pages.push_back({type, std::move(build)});
}

void FeatureModule::addTo(QList<RouteEntry>& siblings, RouteEntry entry, const std::string& where)
{
    // The end position doubles as "no hiding sibling found yet"; the first sibling that hides the
    // entry fixes the place. The loop still runs to the end, because a duplicate may stand further
    // on. If ":staffId" is at 0 and "create" arrives, "create" is inserted at 0.
    qsizetype at = siblings.size();
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (AppPages::sameShape(siblings[i].pattern, entry.pattern))
            throw DuplicateRoute("two routes " + text(siblings[i].pattern) + " and " + text(entry.pattern) + where);
        if (at == siblings.size() && AppPages::hides(siblings[i].pattern, entry.pattern))
            at = i;
    }
    siblings.insert(at, std::move(entry));
}

void FeatureModule::route(RouteEntry entry) { addTo(_routes, std::move(entry), {}); }

void FeatureModule::hostedRoute(const QString& host, RouteEntry entry)
{
    // A duplicate counts per host: the same pattern under two different hosts is accepted. Whether
    // the host exists is left to routeTable(), as its module may be added later.
    for (const Hosted& h : _hosted)
        if (AppPages::sameShape(h.host, host) && AppPages::sameShape(h.entry.pattern, entry.pattern))
            throw DuplicateRoute("two routes " + text(entry.pattern) + " under " + text(host));
    _hosted.push_back({host, std::move(entry)});
}

void FeatureModule::atStart(Hook hook) { _hooks.push_back(std::move(hook)); }

std::vector<FeatureModule::Binding> FeatureModule::bindingSteps() const
{
    const qsizetype n = qsizetype(_bindings.size());
    // Maps a provided name to the index of its registration.
    QHash<QString, qsizetype> provider;
    for (qsizetype i = 0; i < n; ++i)
        for (const QString& name : _bindings[size_t(i)].provides) {
            // Also catches a name listed twice by a single registration.
            if (provider.contains(name))
                throw BindingError("two registrations provide " + text(name));
            provider.insert(name, i);
        }
    // Holds, for each registration, the indices of those it waits for. One that needs a name it
    // provides itself waits for itself and can never become ready.
    std::vector<QList<qsizetype>> needs(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        for (const QString& name : _bindings[size_t(i)].needs) {
            if (!provider.contains(name))
                throw BindingError("a registration needs " + text(name) + ", which nothing provides");
            needs[size_t(i)].append(provider.value(name));
        }

    // The first registration, in the order they were added, whose needs have
    // all run, runs next; a `last` one only once no other is left.
    std::vector<bool> done(size_t(n), false);
    std::vector<Binding> order;
    // Counts the ordinary registrations not placed yet; `last` ones stay barred until it reaches
    // 0.
    qsizetype othersLeft = 0;
    for (const Binding& b : _bindings)
        othersLeft += b.last ? 0 : 1;
    while (qsizetype(order.size()) < n) {
        qsizetype next = -1;
        // Pass 0 looks at ordinary registrations and pass 1 at the `last` ones. If ordinary ones
        // remain but are all blocked, pass 1 is not entered, so the result is an error and not a
        // `last` one run early.
        for (int pass = 0; pass < 2 && next < 0; ++pass) {
            const bool lastOnes = pass == 1;
            if (lastOnes && othersLeft > 0)
                break;
            // Starting from the front again for each place keeps the order of adding where needs
            // allow it: with A needing C, and A, B, C added in turn, the result is B, C, A.
            for (qsizetype i = 0; i < n && next < 0; ++i) {
                if (done[size_t(i)] || _bindings[size_t(i)].last != lastOnes)
                    continue;
                bool ready = true;
                for (qsizetype j : needs[size_t(i)])
                    ready = ready && done[size_t(j)];
                if (ready)
                    next = i;
            }
        }
        if (next < 0) {
            // An ordinary registration waiting for a `last` one can never run, even without a
            // cycle, so it gets its own message before a ring is looked for.
            for (qsizetype i = 0; i < n; ++i)
                for (qsizetype j : needs[size_t(i)])
                    if (!done[size_t(i)] && !_bindings[size_t(i)].last && _bindings[size_t(j)].last)
                        throw BindingError(text(_bindings[size_t(i)].provides.value(0, QStringLiteral("?")))
                                           + " needs " + text(_bindings[size_t(j)].provides.value(0, QStringLiteral("?")))
                                           + ", which runs last");
            // Every registration left waits for another one left: name the ring.
            qsizetype at = 0;
            while (done[size_t(at)])
                ++at;
            QList<qsizetype> path;
            while (!path.contains(at)) {
                path.append(at);
                for (qsizetype j : needs[size_t(at)])
                    if (!done[size_t(j)]) {
                        at = j;
                        break;
                    }
            }
            QStringList names;
            // The walk may enter the ring from outside: with the path X, A, B and `at` back on A,
            // the text reads "A needs B needs A" and leaves X out.
            for (qsizetype k = path.indexOf(at); k < path.size(); ++k)
                names << _bindings[size_t(path[k])].provides.value(0, QStringLiteral("?"));
            names << _bindings[size_t(at)].provides.value(0, QStringLiteral("?"));
            throw BindingError("the binding's needs form a cycle: " + text(names.join(QStringLiteral(" needs "))));
        }
        done[size_t(next)] = true;
        othersLeft -= _bindings[size_t(next)].last ? 0 : 1;
        order.push_back(_bindings[size_t(next)]);
    }
    return order;
}

// The pointer leads into the vector of pages, so a later page() call can invalidate it.
const FeatureModule::PageBuilder* FeatureModule::pageBuilder(const QString& type) const
{
    for (const Page& p : _pages)
        if (p.type == type)
            return &p.build;
    return nullptr;
}

QStringList FeatureModule::pageTypes() const
{
    QStringList types;
    for (const Page& p : _pages)
        types << p.type;
    return types;
}

RouteEntry FeatureModule::routeTable(RouteEntry root) const
{
    // Goes through addTo() again because `root` may bring children of its own, which the checks
    // made in route() have not seen.
    for (const RouteEntry& e : _routes)
        addTo(root.children, e, {});
    // A hosted route may have a hosted host: place each once its host is in.
    std::vector<const Hosted*> left;
    for (const Hosted& h : _hosted)
        left.push_back(&h);
    // Works in rounds. If B is hosted by A, A by a plain route, and B was declared first, round
    // one places A and round two places B.
    while (!left.empty()) {
        std::vector<const Hosted*> waiting;
        for (const Hosted* h : left) {
            if (RouteEntry* host = findRoute(root.children, h->host))
                addTo(host->children, h->entry, " under " + text(h->host));
            else
                waiting.push_back(h);
        }
        // A round that placed nothing would repeat forever. This covers a host that nobody
        // declares as well as hosted routes that name each other as host.
        if (waiting.size() == left.size())
            throw UnknownHost("no route " + text(waiting.front()->host) + " hosts " + text(waiting.front()->entry.pattern));
        left = std::move(waiting);
    }
    return root;
}
