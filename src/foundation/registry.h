#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Start-up and clean-up hooks that the registry runs on registration and disposal.
class Lifecycle {
public:
    virtual ~Lifecycle() = default;
    virtual void onInit() {}
    virtual void onClose() {}
};

class RegistryLookupError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A registered object held for later use: empty from the moment the registry
// disposes it (route clean-up, removal, reset), not only once it is deleted,
// so code resuming after an await never reaches an object already closed.
template <class T>
class Held {
public:
    Held() = default;
    Held(T* object, std::weak_ptr<void> alive) : _object(object), _alive(std::move(alive)) {}

    T* get() const { return _alive.expired() ? nullptr : _object; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* _object = nullptr;
    std::weak_ptr<void> _alive;
};

// The object registry: shared objects found by type.
//  - put: made by the caller, registered at once (start-up hook runs now);
//  - lazyPut: a re-creatable factory; made on first lookup, made again after disposal;
//  - permanent: like put, but never disposed by route clean-up.
// Registering a type already present keeps the object already there.
// Objects made while a route is current are disposed when that route leaves
// the history, unless permanent.
class Registry {
public:
    static Registry& instance();

    template <class T>
    T* put(T* object, bool permanent = false)
    {
        std::unique_ptr<T> owned(object);
        const auto key = std::type_index(typeid(T));
        if (auto it = _entries.find(key); it != _entries.end() && it->second.object)
            return static_cast<T*>(it->second.object.get());
        Entry& entry = _entries[key];
        entry.permanent = permanent;
        entry.name = typeid(T).name();
        entry.object = holder(owned.release());
        entry.made = ++_madeCount;
        entry.route = _currentRoute;
        entry.close = closer<T>();
        initialise<T>(static_cast<T*>(entry.object.get()));
        return static_cast<T*>(entry.object.get());
    }

    template <class T>
    T* putPermanent(T* object) { return put<T>(object, true); }

    // permanent: once made, the object is never disposed by route clean-up.
    template <class T>
    void lazyPut(std::function<T*()> maker, bool permanent = false)
    {
        const auto key = std::type_index(typeid(T));
        if (_entries.count(key))
            return;
        Entry& entry = _entries[key];
        entry.permanent = permanent;
        entry.name = typeid(T).name();
        entry.close = closer<T>();
        entry.maker = [maker = std::move(maker)]() -> std::shared_ptr<void> {
            return holder(maker());
        };
        entry.init = [](void* p) { initialise<T>(static_cast<T*>(p)); };
    }

    template <class T>
    void lazyPut() { lazyPut<T>(std::function<T*()>([] { return new T(); })); }
    // A factory whose object, once made, is never disposed by route clean-up.
    template <class T>
    void lazyPutPermanent() { lazyPut<T>(std::function<T*()>([] { return new T(); }), true); }

    // Lookups of Alias answer with the object registered as T.
    template <class Alias, class T>
    void alias()
    {
        _aliases.insert_or_assign(std::type_index(typeid(Alias)),
            Alias_{std::type_index(typeid(T)), [](void* p) -> void* { return static_cast<Alias*>(static_cast<T*>(p)); }});
    }

    // The object, made now when it is a factory that has not been made. Throws
    // RegistryLookupError when the type is not registered; a failing maker's
    // exception reaches the caller and the factory stays registered.
    template <class T>
    T& find()
    {
        void* p = resolve(std::type_index(typeid(T)), true);
        if (!p)
            throw RegistryLookupError(std::string("not registered: ") + typeid(T).name());
        return *static_cast<T*>(p);
    }

    // Like find, but none instead of a lookup error (a failing maker still throws).
    template <class T>
    T* tryFind() { return static_cast<T*>(resolve(std::type_index(typeid(T)), false)); }

    // Like tryFind, held through a handle that is empty once the object is disposed.
    template <class T>
    Held<T> hold()
    {
        T* object = tryFind<T>();
        return object ? Held<T>(object, aliveToken(std::type_index(typeid(T)))) : Held<T>();
    }

    // Registered at once or as a factory (made or not).
    template <class T>
    bool isRegistered() const { return registeredKey(std::type_index(typeid(T))); }

    // An object of this type exists now.
    template <class T>
    bool isMade() const
    {
        auto it = _entries.find(std::type_index(typeid(T)));
        return it != _entries.end() && it->second.object;
    }
    // How many objects exist now, of every type (a walk of pages leaves none behind).
    int madeCount() const
    {
        int n = 0;
        for (const auto& [key, entry] : _entries)
            n += entry.object ? 1 : 0;
        return n;
    }

    // Disposes the object (runs its clean-up); with force also drops a factory.
    template <class T>
    bool remove(bool force = false) { return removeKey(std::type_index(typeid(T)), force); }

    // The route whose page is current; objects made from now on belong to it.
    void setCurrentRoute(const QString& route) { _currentRoute = route; }
    QString currentRoute() const { return _currentRoute; }
    // Disposes the non-permanent objects made while `route` was current.
    void routeRemoved(const QString& route);

    // Disposes everything (end of run, tests).
    void reset();

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> maker;
        std::function<void(void*)> init;
        std::function<void(void*)> close;
        QString route;
        bool permanent = false;
        const char* name = "";
        quint64 made = 0; // when the object was made: later objects may use earlier ones
    };
    struct Alias_ {
        std::type_index target;
        void* (*cast)(void*);
    };

    template <class T>
    static std::shared_ptr<void> holder(T* p)
    {
        if constexpr (std::is_base_of_v<QObject, T>) {
            // deleteLater: a controller may be disposed from inside one of its own slots.
            return std::shared_ptr<void>(static_cast<void*>(p), [](void* q) {
                static_cast<T*>(q)->deleteLater();
            });
        } else {
            return std::shared_ptr<void>(static_cast<void*>(p), [](void* q) {
                deleteInTurn([q] { delete static_cast<T*>(q); });
            });
        }
    }
    // A disposed controller lives on until its deferred delete and may resume
    // a load meanwhile: the services it calls, disposed after it, must not be
    // freed before it is. So every object goes by deferred delete, in the order
    // of disposal (at once when no application runs).
    static void deleteInTurn(std::function<void()> destroy);
    template <class T>
    static void initialise(T* p)
    {
        if constexpr (std::is_base_of_v<Lifecycle, T>)
            static_cast<Lifecycle*>(p)->onInit();
    }
    template <class T>
    static std::function<void(void*)> closer()
    {
        if constexpr (std::is_base_of_v<Lifecycle, T>)
            return [](void* p) { static_cast<Lifecycle*>(static_cast<T*>(p))->onClose(); };
        else
            return {};
    }

    void* resolve(std::type_index key, bool throwOnMissing);
    std::weak_ptr<void> aliveToken(std::type_index key) const;
    bool registeredKey(std::type_index key) const;
    bool removeKey(std::type_index key, bool force);
    void dispose(Entry& entry);

    // The keys of the entries `which` accepts, the most recently made first.
    std::vector<std::type_index> newestFirst(const std::function<bool(const Entry&)>& which) const;

    std::unordered_map<std::type_index, Entry> _entries;
    std::unordered_map<std::type_index, Alias_> _aliases;
    QString _currentRoute;
    quint64 _madeCount = 0;
};
