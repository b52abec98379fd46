/*
 * Registers the commissions and expenses parts of the financials area: how their objects are made,
 * which page each location opens and what sign-out clears. Bindings give the registry a recipe
 * through lazyPut, hosted routes tie a location to a page name and a section, and page factories
 * turn that name into a widget. The links are plain strings, so a page or parameter name has to be
 * spelled alike in the route and in its factory.
 */
#include "expenses/api/agent_expenses_api_service.h"
#include "expenses/controllers/agent_commissions_controller.h"
#include "expenses/controllers/expenses_controller.h"
#include "expenses/screens/agent_commissions_screen.h"
#include "expenses/screens/expense_details_screen.h"
#include "expenses/screens/expenses_screen.h"
#include "foundation/router/financials_routes.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"

void expensesModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentCommissionsController"},
                 .run = [](Registry& r) { r.lazyPut<AgentCommissionsController>(); }});
    // The ledger's rows, filters and pick-lists belong to the agency that was signed in.
    module.clearOnSignOut(QStringLiteral("AgentCommissionsController"), [] {
        // A controller that was never made holds nothing to clear, so the check keeps sign-out
        // from asking the registry for one.
        if (Registry::instance().isMade<AgentCommissionsController>())
            Registry::instance().find<AgentCommissionsController>().clear();
    });

    // Shown inside the financials area, in its commissions section.
    using namespace FinancialsRoutes;
    const QString host = QLatin1String(kHost);
    module.hostedRoute(host, {.pattern = "/agent/financials/agent-commissions", .page = "AgentCommissionsScreen",
                              .section = AgentCommissions});
    module.page(QStringLiteral("AgentCommissionsScreen"), [](const PageContext&) -> QWidget* { return new AgentCommissionsScreen(); });

    module.bind({.provides = {"AgentExpensesApiService"},
                 .run = &putApiService<AgentExpensesApiService>});
    // LookupsApiService is a need that this function does not bind, so it has to be provided
    // elsewhere.
    module.bind({.provides = {"ExpensesController"},
                 .needs = {"AgentExpensesApiService", "LookupsApiService"},
                 .run = [](Registry& r) { r.lazyPut<ExpensesController>(); }});
    // Rows, filters, categories, the expense shown and the overview's figures belong to the user who was signed in.
    module.clearOnSignOut(QStringLiteral("ExpensesController"), [] {
        if (Registry::instance().isMade<ExpensesController>())
            Registry::instance().find<ExpensesController>().clear();
    });

    // Shown inside the financials area, in its expenses section.
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses", .page = "ExpensesScreen", .section = Expenses,
                              .arguments = {{"tab", "0"}}});
    // This location and the bare one above both open tab 0, the next one opens tab 1.
    // ExpensesController::isTabLocation has to agree with these three patterns.
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/overview", .page = "ExpensesScreen",
                              .section = Expenses, .arguments = {{"tab", "0"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/general", .page = "ExpensesScreen",
                              .section = Expenses, .arguments = {{"tab", "1"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/general/:expenseId", .page = "ExpenseDetailsScreen",
                              .section = Expenses});
    module.page(QStringLiteral("ExpensesScreen"), [](const PageContext& c) -> QWidget* {
        // toInt gives 0 for a missing or non-numeric value, so such a page opens on tab 0.
        return new ExpensesScreen(c.params.value(QStringLiteral("tab")).toInt());
    });
    module.page(QStringLiteral("ExpenseDetailsScreen"), [](const PageContext& c) -> QWidget* {
        // The id is handed over as text; nothing here checks that it is a number.
        return new ExpenseDetailsScreen(c.params.value(QStringLiteral("expenseId")));
    });
}
