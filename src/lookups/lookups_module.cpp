/*
 * Binds the look-up API service under its class name, together with the function that puts it in
 * place.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"

void lookupsModule(FeatureModule& module)
{
    module.bind({.provides = {"LookupsApiService"},
                 .run = &putApiService<LookupsApiService>});
}
