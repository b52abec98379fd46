/*
 * Wires the reports feature into the app: the controller declares the API service as its need, and
 * the route leads by page name to a factory that hands each new screen its location.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"
#include "reports/screens/reports_screen.h"

void reportsModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentReportsApiService"},
                 .run = &putApiService<AgentReportsApiService>});
    module.bind({.provides = {"ReportsController"},
                 .needs = {"AgentReportsApiService"},
                 .run = [](Registry& r) { r.lazyPut<ReportsController>(); }});
    module.clearOnSignOut(QStringLiteral("ReportsController"), [] {
        // Only a controller that was already made is cleared, so signing out without having used
        // reports leaves the registry as it is.
        if (Registry::instance().isMade<ReportsController>())
            Registry::instance().find<ReportsController>().clear();
    });
    // One route for the page and its two tab locations (a prefix match).
    module.route({.pattern = "/agent/reports", .page = "ReportsScreen"});
    module.page(QStringLiteral("ReportsScreen"), [](const PageContext& c) -> QWidget* { return new ReportsScreen(c.location); });
}
