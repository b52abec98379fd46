/*
 * Registers the banking and cash features: services and controllers first, then sign-out clean-up,
 * routes and page factories. The pieces find each other by text, so a name in .needs must match
 * one in .provides, and a route's .page must match the name given to module.page. Controllers are
 * put lazily and dropped at sign-out, while the two services have no clean-up here.
 */
#include "banking/api/agent_banking_api_service.h"
#include "banking/api/cash_api_service.h"
#include "banking/controllers/banking_controller.h"
#include "banking/controllers/cash_controller.h"
#include "banking/screens/banking_screen.h"
#include "banking/screens/cash_details_screen.h"
#include "banking/screens/cash_ledger_screen.h"
#include "foundation/router/financials_routes.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"

void bankingModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentBankingApiService"},
                 .run = &putApiService<AgentBankingApiService>});
    module.bind({.provides = {"CashApiService"},
                 .run = &putApiService<CashApiService>});
    module.bind({.provides = {"BankingController"},
                 .needs = {"AgentBankingApiService"},
                 .run = [](Registry& r) { r.lazyPut<BankingController>(); }});
    module.bind({.provides = {"CashController"},
                 .needs = {"CashApiService", "LookupsApiService"},
                 .run = [](Registry& r) { r.lazyPut<CashController>(); }});
    // The lists belong to the user who was signed in: the next lookup makes a fresh controller.
    module.clearOnSignOut(QStringLiteral("BankingController"), [] {
        // The isMade check limits removal to a controller that exists; one that was not yet looked
        // up has no lists to drop.
        if (Registry::instance().isMade<BankingController>())
            Registry::instance().remove<BankingController>();
    });
    module.clearOnSignOut(QStringLiteral("CashController"), [] {
        if (Registry::instance().isMade<CashController>())
            Registry::instance().remove<CashController>();
    });
    // Shown inside the financials area; the banking page shows the section its own hosted routes match.
    const QString financials = QLatin1String(FinancialsRoutes::kHost);
    module.hostedRoute(financials, {.pattern = "/agent/financials/banking", .page = "BankingScreen",
                                    .section = FinancialsRoutes::Banking});
    const char* const sections[] = {"transactions", "banks", "accounts", "reconciliation"};
    // The position in the array becomes the section number: "transactions" is 0 and
    // "reconciliation" is 3. Reordering the names renumbers the sections, and a fifth name needs a
    // higher loop bound.
    for (int i = 0; i < 4; ++i)
        module.hostedRoute(QStringLiteral("/agent/financials/banking"),
                           {.pattern = QStringLiteral("/agent/financials/banking/") + QLatin1String(sections[i]),
                            .page = "BankingScreen", .section = i});
    module.hostedRoute(financials, {.pattern = "/agent/financials/cash", .page = "CashLedgerScreen",
                                    .section = FinancialsRoutes::Cash});
    // Carries the same section as the ledger, so the financials area stays on Cash while a single
    // record is open.
    module.hostedRoute(financials, {.pattern = "/agent/financials/cash/:cashId", .page = "CashDetailsScreen",
                                    .section = FinancialsRoutes::Cash});
    module.page(QStringLiteral("BankingScreen"), [](const PageContext& context) -> QWidget* {
        // The starting section comes from the hosted route, so opening a section's address
        // directly leads to that section.
        return new BankingScreen(BankingScreen::_indexForLocation(context.route.hosted()));
    });
    module.page(QStringLiteral("CashLedgerScreen"), [](const PageContext&) -> QWidget* { return new CashLedgerScreen(); });
    module.page(QStringLiteral("CashDetailsScreen"), [](const PageContext& context) -> QWidget* {
        // The key must equal the ":cashId" placeholder in the route pattern, or the screen gets an
        // empty id.
        return new CashDetailsScreen(context.params.value(QStringLiteral("cashId")));
    });
}
