#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"

void reportsModule(FeatureModule& module)
{
    module.bind(15, [](Registry& r) { r.put(new AgentReportsApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(35, [](Registry& r) { r.lazyPut<ReportsController>(); });
}
