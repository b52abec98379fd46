#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "tenants/api/agent_tenant_api_service.h"
#include "tenants/controllers/tenant_controller.h"

void tenantsModule(FeatureModule& module)
{
    module.bind(7, [](Registry& r) { r.put(new AgentTenantApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(29, [](Registry& r) { r.lazyPut<TenantController>(); });
    module.clearOnSignOut(QStringLiteral("TenantController"), [] {
        if (Registry::instance().isMade<TenantController>())
            Registry::instance().find<TenantController>().clear();
    });
}
