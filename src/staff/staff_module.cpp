#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"

void staffModule(FeatureModule& module)
{
    module.bind(11, [](Registry& r) {
        r.put(new AgentStaffProfilePictureApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    });
    module.bind(31, [](Registry& r) { r.lazyPut<AgentStaffProfilePictureController>(); });
}
