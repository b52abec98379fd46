#include "foundation/feature_module.h"

#include <QStringList>
#include <algorithm>

void FeatureModule::bind(int row, Step step) { _steps.push_back({row, std::move(step)}); }

void FeatureModule::clearOnSignOut(const QString& name, Clearer clear)
{
    _clearers.push_back({name, std::move(clear)});
}

void FeatureModule::page(const QString& type, PageBuilder build)
{
    if (pageBuilder(type))
        throw DuplicatePage("two builders for the page type " + type.toStdString());
    _pages.push_back({type, std::move(build)});
}

void FeatureModule::atStart(Hook hook) { _hooks.push_back(std::move(hook)); }

std::vector<FeatureModule::BindingStep> FeatureModule::bindingSteps() const
{
    std::vector<BindingStep> steps = _steps;
    std::stable_sort(steps.begin(), steps.end(),
                     [](const BindingStep& a, const BindingStep& b) { return a.row < b.row; });
    return steps;
}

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
