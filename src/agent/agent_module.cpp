/*
 * Declares AgentApiService as something this module provides, with the shared putApiService
 * template as its run step.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"

void agentModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentApiService"},
                 .run = &putApiService<AgentApiService>});
}
