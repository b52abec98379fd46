#include "banking/api/agent_banking_api_service.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void bankingModule(FeatureModule& module)
{
    module.bind(16, [](Registry& r) { r.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
}
