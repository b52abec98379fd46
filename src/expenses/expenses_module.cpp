#include "expenses/controllers/agent_commissions_controller.h"
#include "expenses/screens/agent_commissions_screen.h"
#include "financials/financials_routes.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void expensesModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentCommissionsController"},
                 .run = [](Registry& r) { r.lazyPut<AgentCommissionsController>(); }});
    // The ledger's rows, filters and pick-lists belong to the agency that was signed in.
    module.clearOnSignOut(QStringLiteral("AgentCommissionsController"), [] {
        if (Registry::instance().isMade<AgentCommissionsController>())
            Registry::instance().find<AgentCommissionsController>().clear();
    });

    // Shown inside the financials area, in its commissions section.
    using namespace FinancialsRoutes;
    const QString host = QLatin1String(kHost);
    module.hostedRoute(host, {.pattern = "/agent/financials/agent-commissions", .page = "AgentCommissionsScreen",
                              .section = AgentCommissions});
    module.page(QStringLiteral("AgentCommissionsScreen"), [](const PageContext&) -> QWidget* { return new AgentCommissionsScreen(); });
}
