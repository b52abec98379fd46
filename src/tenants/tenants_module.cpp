/*
 * Registers the tenants feature with the app: services go into the registry, URL patterns map to
 * page names, and page names map to functions that build the widgets. The controller's binding
 * names the API service as a need. A start hook lets other features open the vacate dialog without
 * including its header.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "services/tenants/vacate_dialog_opener.h"
#include "tenants/screens/add_tenant_screen.h"
#include "tenants/screens/tenant_details_screen.h"
#include "tenants/screens/tenants_screen.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/dialogs/dialog_utils.h"

void tenantsModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentTenantApiService"},
                 .run = &putApiService<AgentTenantApiService>});
    module.bind({.provides = {"TenantController"},
                 .needs = {"AgentTenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantController>(); }});
    module.clearOnSignOut(QStringLiteral("TenantController"), [] {
        // Asking first keeps sign-out from building a controller merely to clear it.
        if (Registry::instance().isMade<TenantController>())
            Registry::instance().find<TenantController>().clear();
    });
    module.route({.pattern = "/agent/tenants", .page = "TenantsScreen"});
    module.route({.pattern = "/agent/tenants/create", .page = "AddTenantScreen"});
    module.route({.pattern = "/agent/tenants/:tenantId", .page = "TenantDetailsScreen"});
    module.page(QStringLiteral("TenantsScreen"), [](const PageContext&) -> QWidget* { return new TenantsScreen(); });
    // The key read here must match ":tenantId" in the route pattern.
    module.page(QStringLiteral("TenantDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new TenantDetailsScreen(c.params.value(QStringLiteral("tenantId")));
    });
    module.page(QStringLiteral("AddTenantScreen"), [](const PageContext&) -> QWidget* { return new AddTenantScreen(); });
    // Other features' pages (the refund payout) open the vacate dialog through the opener.
    module.atStart([] {
        // The lambda captures nothing and takes the input by value, so the coroutine's own frame
        // holds it across the wait for the dialog's result.
        VacateDialogOpener::install([](VacateInput input) -> QCoro::Task<bool> {
            co_return co_await VacateTenantDialog::open(std::move(input), DialogUtils::rootWindow());
        });
    });
}
