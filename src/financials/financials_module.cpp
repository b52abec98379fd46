#include "financials/controllers/financials_overview_controller.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "foundation/router/financials_routes.h"
#include "financials/screens/financials.h"
#include "financials/screens/financials_overview_screen.h"
#include "financials/screens/tenant_payments_screen.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void financialsModule(FeatureModule& module)
{
    // The area serves every location below its own; the features declare what it hosts there.
    using namespace FinancialsRoutes;
    const QString host = QLatin1String(kHost);
    module.route({.pattern = host, .page = "Financials"});
    module.hostedRoute(host, {.pattern = "/agent/financials/overview", .page = "FinancialsOverviewScreen",
                              .section = Overview});
    module.hostedRoute(host, {.pattern = "/agent/financials/tenant-payments", .page = "TenantPaymentsScreen",
                              .section = TenantPayments, .arguments = {{"section", "0"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/tenant-payments/unreconciled", .page = "TenantPaymentsScreen",
                              .section = TenantPayments, .arguments = {{"section", "1"}}});
    module.page(QStringLiteral("Financials"), [](const PageContext& context) -> QWidget* { return new Financials(context); });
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
