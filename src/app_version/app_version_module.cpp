#include "services/app_version/app_version_controller.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void appVersionModule(FeatureModule& module)
{
    // It makes its own version service on its own helper.
    module.bind({.provides = {"AppVersionController"}, .run = [](Registry& r) { r.put(new AppVersionController()); }});
}
