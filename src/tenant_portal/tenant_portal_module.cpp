/*
 * Declares what the tenant portal adds to the application: its services, its sign-out cleanup, its
 * routes and the factories for its pages. The bindings state what they provide and need, with the
 * controllers depending on the API service. A route names a page type as text, and the factory
 * registered under the same text builds the widget, so the two spellings must match.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "tenant_portal/screens/tenant_billing_section_screen.h"
#include "tenant_portal/screens/tenant_dashboard.h"
#include "tenant_portal/screens/tenant_deposits_layout.h"

void tenantPortalModule(FeatureModule& module)
{
    module.bind({.provides = {"TenantApiService"},
                 .run = &putApiService<TenantApiService>});
    // Registered lazily: the controller is constructed when it is first looked up, not when the
    // module is set up. The two bindings below work the same way.
    module.bind({.provides = {"TenantDashboardController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantDashboardController>(); }});
    module.bind({.provides = {"TenantBillingController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantBillingController>(); }});
    module.bind({.provides = {"TenantDepositsController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantDepositsController>(); }});
    // The next tenant never sees the previous one's figures, rows, paging or filters.
    module.clearOnSignOut(QStringLiteral("TenantDashboardController"), [] {
        // Asks whether the controller was made before finding it, because finding a lazy one would
        // construct it only to be emptied. The other two handlers check for the same reason.
        if (Registry::instance().isMade<TenantDashboardController>())
            Registry::instance().find<TenantDashboardController>().clear();
    });
    module.clearOnSignOut(QStringLiteral("TenantBillingController"), [] {
        if (Registry::instance().isMade<TenantBillingController>())
            Registry::instance().find<TenantBillingController>().clear();
    });
    module.clearOnSignOut(QStringLiteral("TenantDepositsController"), [] {
        if (Registry::instance().isMade<TenantDepositsController>())
            Registry::instance().find<TenantDepositsController>().clear();
    });

    module.route({.pattern = "/tenant/dashboard", .page = "TenantDashboard"});
    // Both deposit routes show the one layout, which picks its section from the location.
    module.route({.pattern = "/tenant/deposits", .page = "TenantDepositsLayout"});
    // Moving between the two deposit routes builds a new layout, as the layout reads its location
    // only in its constructor.
    module.route({.pattern = "/tenant/deposits/my-deposits", .page = "TenantDepositsLayout"});
    // The dashboard's "View property files" opens it; its page comes with the tenant's property files.
    module.route({.pattern = "/tenant/property-files", .page = "TenantPropertyFilesScreen"});
    // One page type for the four billing sections; the route names the section.
    module.route({.pattern = "/tenant/leases", .page = "TenantBillingSectionScreen", .arguments = {{"section", "leases"}}});
    module.route({.pattern = "/tenant/bills", .page = "TenantBillingSectionScreen", .arguments = {{"section", "bills"}}});
    module.route(
        {.pattern = "/tenant/payments", .page = "TenantBillingSectionScreen", .arguments = {{"section", "payments"}}});
    module.route({.pattern = "/tenant/account", .page = "TenantBillingSectionScreen", .arguments = {{"section", "account"}}});

    module.page(QStringLiteral("TenantDashboard"), [](const PageContext&) -> QWidget* { return new TenantDashboard(); });
    module.page(QStringLiteral("TenantDepositsLayout"), [](const PageContext&) -> QWidget* { return new TenantDepositsLayout(); });
    // The section travels as text in the route's arguments and is turned back into the enum here.
    // The names given to the routes above must be ones that sectionNamed knows.
    module.page(QStringLiteral("TenantBillingSectionScreen"), [](const PageContext& context) -> QWidget* {
        const QString name = context.route.arguments().value(QStringLiteral("section"));
        // A missing or unknown section name shows the leases.
        return TenantBillingSectionScreen::make(sectionNamed(name).value_or(TenantBillingSection::leases));
    });
}
