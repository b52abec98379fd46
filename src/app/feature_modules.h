#pragma once

#include "foundation/feature_module.h"

#include <vector>

namespace FeatureModules {
using Function = void (*)(FeatureModule&);

// Every feature folder's module function, in folder order. The build writes
// this list from the src/<folder>/<folder>_module.cpp files: calling each
// function from here is what links its feature in from the static library.
const std::vector<Function>& functions();

// What all features registered, collected once on first use.
const FeatureModule& collected();
}
