#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "portal_maintenance/screens/tenant_maintenance_details_screen.h"
#include "portal_maintenance/screens/tenant_maintenance_screen.h"
#include "tenant_portal/api/tenant_api_service.h"

namespace {

// The tenant's maintenance desk.
void tenantMaintenanceDesk(FeatureModule& module)
{
    module.bind({.provides = {"TenantMaintenanceController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantMaintenanceController>(); }});
    // The next tenant never sees the previous one's requests, paging, filters or search.
    module.clearOnSignOut(QStringLiteral("TenantMaintenanceController"), [] {
        if (Registry::instance().isMade<TenantMaintenanceController>())
            Registry::instance().find<TenantMaintenanceController>().clear();
    });
    module.route({.pattern = "/tenant/maintenance", .page = "TenantMaintenanceScreen"});
    module.route({.pattern = "/tenant/maintenance/:maintenanceId", .page = "TenantMaintenanceDetailsScreen"});
    module.page(QStringLiteral("TenantMaintenanceScreen"), [](const PageContext&) -> QWidget* { return new TenantMaintenanceScreen(); });
    module.page(QStringLiteral("TenantMaintenanceDetailsScreen"), [](const PageContext& page) -> QWidget* {
        return new TenantMaintenanceDetailsScreen(page.params.value(QStringLiteral("maintenanceId")));
    });
}

// The landlord's maintenance desk.
void landlordMaintenanceDesk(FeatureModule& module)
{
    module.bind({.provides = {"LandlordMaintenanceController"},
                 .needs = {"LandlordApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordMaintenanceController>(); }});
    // The rows, paging, filters, search and the request shown belong to the landlord who was signed in.
    module.clearOnSignOut(QStringLiteral("LandlordMaintenanceController"), [] {
        if (Registry::instance().isMade<LandlordMaintenanceController>())
            Registry::instance().find<LandlordMaintenanceController>().clear();
    });
    module.route({.pattern = "/landlord/maintenance", .page = "LandlordMaintenanceScreen"});
    module.route({.pattern = "/landlord/maintenance/:maintenanceId", .page = "LandlordMaintenanceDetailsScreen"});
    module.page(QStringLiteral("LandlordMaintenanceScreen"), [](const PageContext&) -> QWidget* { return new LandlordMaintenanceScreen(); });
    module.page(QStringLiteral("LandlordMaintenanceDetailsScreen"), [](const PageContext& page) -> QWidget* {
        return new LandlordMaintenanceDetailsScreen(page.params.value(QStringLiteral("maintenanceId")));
    });
}

} // namespace

// The landlord and tenant portals' maintenance desks. Both portals' pages
// share this folder's chips, documents card and attachments section.
void portalMaintenanceModule(FeatureModule& module)
{
    landlordMaintenanceDesk(module);
    tenantMaintenanceDesk(module);
}
