#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "property_files/api/property_files_api_service.h"

void propertyFilesModule(FeatureModule& module)
{
    module.bind(7, [](Registry& r) { r.put(new PropertyFilesApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
}
