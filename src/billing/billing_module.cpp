#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "billing/screens/billing_screen.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
// The bill page's drawer handle is read inline: the panel's type must be complete here.
#include "ui/widgets/slide_up_panel.h"

void billingModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentBillingApiService"},
                 .run = &putApiService<AgentBillingApiService>});
    module.bind({.provides = {"BillingController"},
                 .needs = {"AgentBillingApiService"},
                 .run = [](Registry& r) { r.lazyPut<BillingController>(); }});
    // The billing page opens on the tab of its route; a bill's page belongs to the bills tab.
    module.route({.pattern = "/agent/billing", .page = "BillingScreen", .section = 0});
    const char* const tabs[] = {"overview", "bills", "payments", "automation"};
    for (int tab = 0; tab < 4; ++tab)
        module.route({.pattern = QStringLiteral("/agent/billing/") + QLatin1String(tabs[tab]), .page = "BillingScreen",
                      .section = tab});
    module.route({.pattern = "/agent/billing/bills/:billId", .page = "BillDetailsScreen", .section = 1});
    module.page(QStringLiteral("BillingScreen"), [](const PageContext& page) -> QWidget* {
        return new BillingScreen(BillingScreen::_indexForLocation(page.route));
    });
    // The lists belong to the user who was signed in.
    module.clearOnSignOut(QStringLiteral("BillingController"), [] {
        if (Registry::instance().isMade<BillingController>())
            Registry::instance().find<BillingController>().clear();
    });
    module.page(QStringLiteral("BillDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new BillDetailsScreen(c.params.value(QStringLiteral("billId")));
    });
}
