/*
 * Serves shared objects by type and ends them in a controlled order. A lookup follows aliases to
 * an entry, runs its maker when no object exists yet, and stamps the new object with a running
 * number and the current route. Clean-up reads those stamps back: newestFirst orders the entries,
 * and dispose takes each object out and runs its close hook.
 */
#include "foundation/registry.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
// Runs a plain object's delete when its turn among the deferred deletes comes.
class DeferredDestroy : public QObject {
public:
    explicit DeferredDestroy(std::function<void()> destroy) : _destroy(std::move(destroy)) {}
    // The work happens in the destructor, so the callback runs at the point where Qt handles this
    // object's deferred delete, in line with those of the disposed QObjects.
    ~DeferredDestroy() override { _destroy(); }

private:
    std::function<void()> _destroy;
};
} // namespace

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::deleteInTurn(std::function<void()> destroy)
{
    // Without an application object the delete runs at once instead of being queued.
    if (!QCoreApplication::instance()) {
        destroy();
        return;
    }
    (new DeferredDestroy(std::move(destroy)))->deleteLater();
}

void* Registry::resolve(std::type_index key, bool)
{
    if (auto a = _aliases.find(key); a != _aliases.end()) {
        // The object is held as void*, so the cast must start from the target's own type; with
        // several base classes the Alias address can differ from it. A missing target stays null
        // and is never cast.
        void* target = resolve(a->second.target, false);
        return target ? a->second.cast(target) : nullptr;
    }
    auto it = _entries.find(key);
    if (it == _entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.object && entry.maker) {
        // The maker may look up other types (and so rehash the map): keep no
        // reference into it across the call.
        auto made = entry.maker();
        Entry& again = _entries.at(key);
        again.object = std::move(made);
        // Numbered after the maker returns, so a service the maker looked up has the lower number:
        // service 1, controller 2, and clean-up takes the controller first.
        again.made = ++_madeCount;
        again.route = _currentRoute;
        // The object is already stored here, so a start-up hook that looks up its own type gets
        // this object and not a second one.
        if (again.init)
            again.init(again.object.get());
        return _entries.at(key).object.get();
    }
    return entry.object.get();
}

// Watches the entry's own shared pointer without keeping the object alive.
std::weak_ptr<void> Registry::aliveToken(std::type_index key) const
{
    if (auto a = _aliases.find(key); a != _aliases.end())
        return aliveToken(a->second.target);
    auto it = _entries.find(key);
    return it == _entries.end() ? std::weak_ptr<void>() : std::weak_ptr<void>(it->second.object);
}

bool Registry::registeredKey(std::type_index key) const
{
    if (auto a = _aliases.find(key); a != _aliases.end())
        return registeredKey(a->second.target);
    auto it = _entries.find(key);
    return it != _entries.end() && (it->second.object || it->second.maker);
}

void Registry::dispose(Entry& entry)
{
    if (!entry.object)
        return;
    // Moved out before the close hook runs, so a lookup from inside the hook no longer finds this
    // object. The local pointer keeps it alive until the hook returns; its release then starts the
    // deferred delete.
    auto object = std::move(entry.object);
    entry.object.reset();
    entry.route.clear();
    if (entry.close)
        entry.close(object.get());
}

bool Registry::removeKey(std::type_index key, bool force)
{
    auto it = _entries.find(key);
    if (it == _entries.end())
        return false;
    dispose(it->second);
    // A factory stays unless forced, so the next lookup makes a fresh object. Aliases are not
    // followed here.
    if (force || !it->second.maker)
        _entries.erase(key);
    return true;
}

// Returns keys, not iterators, because close hooks may change the map while the caller works
// through the list. Objects numbered 3, 1 and 7 come out as 7, 3, 1.
std::vector<std::type_index> Registry::newestFirst(const std::function<bool(const Entry&)>& which) const
{
    std::vector<std::pair<quint64, std::type_index>> found;
    for (const auto& [key, entry] : _entries)
        if (which(entry))
            found.emplace_back(entry.made, key);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::type_index> keys;
    keys.reserve(found.size());
    for (const auto& f : found)
        keys.push_back(f.second);
    return keys;
}

void Registry::routeRemoved(const QString& route)
{
    // Newest first: a controller goes before the service it calls, so a load it
    // still runs cannot reach a service already gone.
    const std::vector<std::type_index> doomed = newestFirst([&](const Entry& entry) {
        return entry.object && !entry.permanent && !entry.route.isEmpty() && entry.route == route;
    });
    for (const auto& key : doomed) {
        auto it = _entries.find(key);
        // The close hook of an object disposed earlier in this loop may have removed this entry.
        if (it == _entries.end())
            continue;
        dispose(it->second);
        if (!it->second.maker)
            _entries.erase(it);
    }
}

void Registry::reset()
{
    // Permanent objects go too. Disposing one by one before the clear is what runs the close hooks
    // and keeps the order.
    const std::vector<std::type_index> keys = newestFirst([](const Entry&) { return true; });
    for (const auto& key : keys)
        if (auto it = _entries.find(key); it != _entries.end())
            dispose(it->second);
    _entries.clear();
    _aliases.clear();
    _currentRoute.clear();
}
