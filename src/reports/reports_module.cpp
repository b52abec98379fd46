#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"

void reportsModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentReportsApiService"},
                 .run = [](Registry& r) { r.put(new AgentReportsApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
    module.bind({.provides = {"ReportsController"},
                 .needs = {"AgentReportsApiService"},
                 .run = [](Registry& r) { r.lazyPut<ReportsController>(); }});
    module.route({.pattern = "/agent/reports", .page = "ReportsScreen"});
}
