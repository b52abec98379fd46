#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "billing/screens/billing_screen.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void billingModule(FeatureModule& module)
{
    module.bind(14, [](Registry& r) { r.put(new AgentBillingApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(34, [](Registry& r) { r.lazyPut<BillingController>(); });
    module.page(QStringLiteral("BillingScreen"),
                [](const PageContext& page) -> QWidget* { return new BillingScreen(page.location); });
    // The lists belong to the user who was signed in.
    module.clearOnSignOut(QStringLiteral("BillingController"), [] {
        if (Registry::instance().isMade<BillingController>())
            Registry::instance().find<BillingController>().clear();
    });
    module.page(QStringLiteral("BillDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new BillDetailsScreen(c.params.value(QStringLiteral("billId")));
    });
}
