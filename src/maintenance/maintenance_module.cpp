/*
 * Registers the maintenance feature: its API service and controller, a sign-out cleanup, a
 * start-up hook, four agent routes and the page factories those routes name. A route refers to its
 * page by a string, and the factory registered under the same string builds the widget, so the two
 * spellings must stay equal.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/api/maintenance_attachments.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "maintenance/screens/maintenance_screen.h"
#include "maintenance/screens/maintenance_vendor_detail_screen.h"
#include "maintenance/screens/maintenance_vendors_screen.h"

void maintenanceModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentMaintenanceApiService"},
                 .run = &putApiService<AgentMaintenanceApiService>});
    // The need names the service bound above; the controller itself is registered lazily, not
    // built here.
    module.bind({.provides = {"MaintenanceController"},
                 .needs = {"AgentMaintenanceApiService"},
                 .run = [](Registry& r) { r.lazyPut<MaintenanceController>(); }});
    // The lists, selections and pick-lists belong to the user who was signed in.
    module.clearOnSignOut(QStringLiteral("MaintenanceController"), [] {
        // Clears only a controller that has already been made; one that was never made holds
        // nothing to clear.
        if (Registry::instance().isMade<MaintenanceController>())
            Registry::instance().find<MaintenanceController>().clear();
    });
    // Every portal's maintenance forms pick files through the platform's dialog.
    module.atStart([] { MaintenanceAttachments::setNativePicker(&agent::AddMaintenanceRequestDialog::nativePick); });
    module.route({.pattern = "/agent/maintenance", .page = "MaintenanceScreen"});
    module.route({.pattern = "/agent/maintenance/vendors", .page = "MaintenanceVendorsScreen"});
    module.route({.pattern = "/agent/maintenance/vendors/:vendorId", .page = "MaintenanceVendorDetailScreen"});
    // By shape alone this pattern also fits "/agent/maintenance/vendors", with "vendors" as the
    // id, so the literal route stands ahead of it.
    module.route({.pattern = "/agent/maintenance/:maintenanceId", .page = "MaintenanceDetailsScreen"});
    module.page(QStringLiteral("MaintenanceScreen"), [](const PageContext&) -> QWidget* { return new MaintenanceScreen(); });
    module.page(QStringLiteral("MaintenanceVendorsScreen"),
                [](const PageContext&) -> QWidget* { return new MaintenanceVendorsScreen(); });
    module.page(QStringLiteral("MaintenanceVendorDetailScreen"), [](const PageContext& page) -> QWidget* {
        // The key must match the name after the colon in the route pattern.
        return new MaintenanceVendorDetailScreen(page.params.value(QStringLiteral("vendorId")));
    });
    module.page(QStringLiteral("MaintenanceDetailsScreen"), [](const PageContext& page) -> QWidget* {
        return new MaintenanceDetailsScreen(page.params.value(QStringLiteral("maintenanceId")));
    });
}
