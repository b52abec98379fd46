#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "landlords/api/agent_landlord_api_service.h"
#include "landlords/controllers/landlord_controller.h"

void landlordsModule(FeatureModule& module)
{
    module.bind(17, [](Registry& r) { r.put(new AgentLandlordApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(51, [](Registry& r) { r.lazyPut<LandlordController>(); });
    module.clearOnSignOut(QStringLiteral("LandlordController"), [] {
        if (Registry::instance().isMade<LandlordController>())
            Registry::instance().find<LandlordController>().clear();
    });
}
