#pragma once

#include "foundation/feature_module.h"

#include <vector>

namespace FeatureModules {
using Function = void (*)(FeatureModule&);

// Every feature folder's module function, in folder order. The build writes
// this list from the src/<folder>/<folder>_module.cpp files: calling each
// function from here is what links its feature in from the static library.
const std::vector<Function>& functions();

// The routes of the pages whose features have no folder yet (each shows its
// placeholder); a feature that is built takes its own into its module.
void unbuiltRoutes(FeatureModule& module);

// What all features registered, collected once on first use.
const FeatureModule& collected();
}

namespace AppPages {
// The route table: the root "/" (the main layout) with every route the
// features declare as its children, hosted routes under their hosts.
const QList<RouteEntry>& routes();
// Matches a location (query ignored) against the table.
RouteMatch match(const QString& location);
}
