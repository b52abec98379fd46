#pragma once

#include "foundation/router/route_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

class QWidget;
class Registry;

// What one feature adds to the application: its registrations of the initial
// binding, its sign-out clearers, its routes and page builders and its
// start-up hooks. Each feature folder has one module,
// src/<folder>/<folder>_module.cpp, that defines
// `void <folderInCamelCase>Module(FeatureModule&)`; the build lists every such
// file, so a new feature edits nothing outside its own folder.
class FeatureModule {
public:
    using Step = std::function<void(Registry&)>;
    using Clearer = std::function<void()>;
    using PageBuilder = std::function<QWidget*(const PageContext&)>;
    using Hook = std::function<void()>;

    // One registration of the initial binding: the names of what it
    // registers, the names of what must be registered before it runs (its
    // constructors or start-up look them up), and the step itself. A `last`
    // registration runs after every one that is not (the chat controller,
    // made once everything else is in).
    struct Binding {
        QStringList provides{};
        QStringList needs{};
        Step run{};
        bool last = false;
    };
    struct NamedClearer {
        QString name;
        Clearer clear;
    };
    struct Page {
        QString type;
        PageBuilder build;
    };

    // A registration of the initial binding. The binding runs each one after
    // those it needs; the rest keep the order the features add them in, the
    // `last` ones after all others.
    void bind(Binding binding);
    // Empties this feature's per-user state on sign-out.
    void clearOnSignOut(const QString& name, Clearer clear);
    // The builder of one page type. A type has one builder: a second one is
    // a mistake and throws DuplicatePage.
    void page(const QString& type, PageBuilder build);
    // A route of the table, a child of the root "/". A second route of the
    // same shape throws DuplicateRoute. A literal route goes before a route
    // that would hide it ("/agent/staff/create" before "/agent/staff/:staffId"),
    // whichever is added first.
    void route(RouteEntry entry);
    // A route shown inside the page of the route `host` (declared by any
    // module, itself a route or a hosted one) for a location below the host's.
    void hostedRoute(const QString& host, RouteEntry entry);
    // Runs once the binding's registrations are in (UI hooks such as the
    // notice presenter).
    void atStart(Hook hook);

    // The binding's registrations in the order they run. Throws BindingError
    // for a need that nothing provides, a name provided twice, or a cycle.
    std::vector<Binding> bindingSteps() const;
    const std::vector<NamedClearer>& clearers() const { return _clearers; }
    const std::vector<Hook>& startHooks() const { return _hooks; }
    // The builder of a page type, or none.
    const PageBuilder* pageBuilder(const QString& type) const;
    QStringList pageTypes() const;
    // The route table: `root` with every route as its child and every hosted
    // route under its host. Throws UnknownHost for a host no module declares.
    RouteEntry routeTable(RouteEntry root) const;

    class DuplicatePage : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };
    class DuplicateRoute : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };
    class UnknownHost : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };
    class BindingError : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

private:
    struct Hosted {
        QString host;
        RouteEntry entry;
    };
    static void addTo(QList<RouteEntry>& siblings, RouteEntry entry, const std::string& where);

    std::vector<Binding> _bindings;
    std::vector<NamedClearer> _clearers;
    std::vector<Page> _pages;
    QList<RouteEntry> _routes;
    std::vector<Hosted> _hosted;
    std::vector<Hook> _hooks;
};
