#include "banking/api/agent_banking_api_service.h"
#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_screen.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void bankingModule(FeatureModule& module)
{
    module.bind(16, [](Registry& r) { r.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(40, [](Registry& r) { r.lazyPut<BankingController>(); });
    // The lists belong to the user who was signed in: the next lookup makes a fresh controller.
    module.clearOnSignOut(QStringLiteral("BankingController"), [] {
        if (Registry::instance().isMade<BankingController>())
            Registry::instance().remove<BankingController>();
    });
    // Shown inside the financials area, which passes its location.
    module.page(QStringLiteral("BankingScreen"), [](const PageContext& context) -> QWidget* {
        return new BankingScreen(context.location);
    });
}
