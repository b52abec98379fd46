#include "banking/api/agent_banking_api_service.h"
#include "banking/api/cash_api_service.h"
#include "banking/controllers/banking_controller.h"
#include "banking/controllers/cash_controller.h"
#include "banking/screens/banking_screen.h"
#include "banking/screens/cash_details_screen.h"
#include "banking/screens/cash_ledger_screen.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void bankingModule(FeatureModule& module)
{
    module.bind(16, [](Registry& r) { r.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(16, [](Registry& r) { r.put(new CashApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(40, [](Registry& r) { r.lazyPut<BankingController>(); });
    module.bind(40, [](Registry& r) { r.lazyPut<CashController>(); });
    // The lists belong to the user who was signed in: the next lookup makes a fresh controller.
    module.clearOnSignOut(QStringLiteral("BankingController"), [] {
        if (Registry::instance().isMade<BankingController>())
            Registry::instance().remove<BankingController>();
    });
    module.clearOnSignOut(QStringLiteral("CashController"), [] {
        if (Registry::instance().isMade<CashController>())
            Registry::instance().remove<CashController>();
    });
    // Shown inside the financials area, which passes its location.
    module.page(QStringLiteral("BankingScreen"), [](const PageContext& context) -> QWidget* {
        return new BankingScreen(context.location);
    });
    module.page(QStringLiteral("CashLedgerScreen"), [](const PageContext&) -> QWidget* { return new CashLedgerScreen(); });
    module.page(QStringLiteral("CashDetailsScreen"), [](const PageContext& context) -> QWidget* {
        return new CashDetailsScreen(context.params.value(QStringLiteral("cashId")));
    });
}
