#include "agent/api/agent_api_service.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void agentModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentApiService"},
                 .run = [](Registry& r) { r.put(new AgentApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
}
