#include "app/feature_modules.h"

namespace FeatureModules {

const FeatureModule& collected()
{
    static const FeatureModule all = [] {
        FeatureModule m;
        for (Function f : functions())
            f(m);
        return m;
    }();
    return all;
}

} // namespace FeatureModules
