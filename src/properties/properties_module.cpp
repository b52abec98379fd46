#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"

void propertiesModule(FeatureModule& module)
{
    module.bind(6, [](Registry& r) { r.put(new PropertyApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(28, [](Registry& r) { r.lazyPut<PropertyController>(); });
    module.clearOnSignOut(QStringLiteral("PropertyController"), [] {
        if (Registry::instance().isMade<PropertyController>())
            Registry::instance().find<PropertyController>().clear();
    });
}
