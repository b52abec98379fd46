/*
 * Registers the dashboard with the given module: a lazily made controller, its clean-up at
 * sign-out, and the route and page of the agent's home screen.
 */
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void dashboardModule(FeatureModule& module)
{
    module.bind({.provides = {"DashboardController"}, .run = [](Registry& r) { r.lazyPut<DashboardController>(); }});
    // The next user never sees the previous agency's figures.
    module.clearOnSignOut(QStringLiteral("DashboardController"), [] {
        // A controller that was never made holds no figures, and find() is not called for it.
        if (Registry::instance().isMade<DashboardController>())
            Registry::instance().find<DashboardController>().clear();
    });
    module.route({.pattern = "/agent/dashboard", .page = "AgentDashboard"});
    module.page(QStringLiteral("AgentDashboard"), [](const PageContext&) -> QWidget* { return new AgentDashboard(); });
}
