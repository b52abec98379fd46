#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"
#include "tenant_portal/screens/tenant_dashboard.h"

void tenantPortalModule(FeatureModule& module)
{
    module.bind({.provides = {"TenantApiService"},
                 .run = [](Registry& r) { r.put(new TenantApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
    module.bind({.provides = {"TenantDashboardController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantDashboardController>(); }});
    module.bind({.provides = {"TenantBillingController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantBillingController>(); }});
    // The next tenant never sees the previous one's figures, rows, paging or filters.
    module.clearOnSignOut(QStringLiteral("TenantDashboardController"), [] {
        if (Registry::instance().isMade<TenantDashboardController>())
            Registry::instance().find<TenantDashboardController>().clear();
    });
    module.clearOnSignOut(QStringLiteral("TenantBillingController"), [] {
        if (Registry::instance().isMade<TenantBillingController>())
            Registry::instance().find<TenantBillingController>().clear();
    });

    module.route({.pattern = "/tenant/dashboard", .page = "TenantDashboard"});
    // The dashboard's "View property files" opens it; its page comes with the tenant's property files.
    module.route({.pattern = "/tenant/property-files", .page = "TenantPropertyFilesScreen"});

    module.page(QStringLiteral("TenantDashboard"), [](const PageContext&) -> QWidget* { return new TenantDashboard(); });
}
