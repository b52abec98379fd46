#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"

void landlordPortalModule(FeatureModule& module)
{
    module.bind({.provides = {"LandlordApiService"},
                 .run = [](Registry& r) { r.put(new LandlordApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
}
