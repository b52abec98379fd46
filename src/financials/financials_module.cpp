#include "financials/controllers/financials_overview_controller.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/screens/financials.h"
#include "financials/screens/financials_overview_screen.h"
#include "financials/screens/tenant_payments_screen.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void financialsModule(FeatureModule& module)
{
    module.page(QStringLiteral("Financials"), [](const PageContext& context) -> QWidget* {
        return new Financials(AppPages::pathOf(context.location), context.buildPage);
    });
    module.page(QStringLiteral("FinancialsOverviewScreen"),
                [](const PageContext&) -> QWidget* { return new FinancialsOverviewScreen(); });
    module.page(QStringLiteral("TenantPaymentsScreen"), [](const PageContext& context) -> QWidget* {
        return new TenantPaymentsScreen(context.params.value(QStringLiteral("section")).toInt());
    });
    // The figures belong to the agency that was signed in: the next overview makes a fresh controller.
    module.clearOnSignOut(QStringLiteral("FinancialsOverviewController"), [] {
        if (Registry::instance().isMade<FinancialsOverviewController>())
            Registry::instance().remove<FinancialsOverviewController>();
    });
    // The channel's payments belong to the agency that was signed in.
    module.clearOnSignOut(QStringLiteral("UnreconciledPaymentsController"), [] {
        if (Registry::instance().isMade<UnreconciledPaymentsController>())
            Registry::instance().remove<UnreconciledPaymentsController>();
    });
}
