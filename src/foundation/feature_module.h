#pragma once

#include "foundation/router/route_table.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

class QWidget;
class Registry;

// What one feature adds to the application: its registrations of the initial
// binding, its sign-out clearers, its page builders and its start-up hooks.
// Each feature folder has one module, src/<folder>/<folder>_module.cpp, that
// defines `void <folderInCamelCase>Module(FeatureModule&)`; the build lists
// every such file, so a new feature edits nothing outside its own folder.
class FeatureModule {
public:
    using Step = std::function<void(Registry&)>;
    using Clearer = std::function<void()>;
    using PageBuilder = std::function<QWidget*(const PageContext&)>;
    using Hook = std::function<void()>;

    struct BindingStep {
        int row;
        Step run;
    };
    struct NamedClearer {
        QString name;
        Clearer clear;
    };
    struct Page {
        QString type;
        PageBuilder build;
    };

    // A registration of the initial binding at its row of the binding's
    // table. The binding runs every feature's steps by row, so the order of
    // the table holds however the features are listed; equal rows run in the
    // order they were added.
    void bind(int row, Step step);
    // Empties this feature's per-user state on sign-out.
    void clearOnSignOut(const QString& name, Clearer clear);
    // The builder of one page type of the route table. A type has one
    // builder: a second one is a mistake and throws DuplicatePage.
    void page(const QString& type, PageBuilder build);
    // Runs once the binding's registrations are in (UI hooks such as the
    // notice presenter).
    void atStart(Hook hook);

    // The binding's steps in row order.
    std::vector<BindingStep> bindingSteps() const;
    const std::vector<NamedClearer>& clearers() const { return _clearers; }
    const std::vector<Hook>& startHooks() const { return _hooks; }
    // The builder of a page type, or none.
    const PageBuilder* pageBuilder(const QString& type) const;
    QStringList pageTypes() const;

    class DuplicatePage : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

private:
    std::vector<BindingStep> _steps;
    std::vector<NamedClearer> _clearers;
    std::vector<Page> _pages;
    std::vector<Hook> _hooks;
};
