/*
 * Registers the staff feature: two API services, two controllers, three routes and the builders of
 * their pages. Each controller binding names the services it needs, and the controllers are put
 * lazily instead of being built here. A route and its builder are joined only by the page name, so
 * a rename has to change both strings.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "staff/api/agent_staff_api_service.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/add_staff_screen.h"
#include "staff/screens/staff_details_screen.h"
#include "staff/screens/staff_screen.h"

void staffModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentStaffApiService"},
                 .run = &putApiService<AgentStaffApiService>});
    module.bind({.provides = {"AgentStaffProfilePictureApiService"},
                 .run = &putApiService<AgentStaffProfilePictureApiService>});
    module.bind({.provides = {"StaffController"},
                 .needs = {"AgentStaffApiService"},
                 .run = [](Registry& r) { r.lazyPut<StaffController>(); }});
    module.bind({.provides = {"AgentStaffProfilePictureController"},
                 .needs = {"AgentStaffProfilePictureApiService", "AuthController"},
                 .run = [](Registry& r) { r.lazyPut<AgentStaffProfilePictureController>(); }});
    module.clearOnSignOut(QStringLiteral("StaffController"), [] {
        // Clears only a controller that was already made, so signing out does not ask the registry
        // for one that was never used.
        if (Registry::instance().isMade<StaffController>())
            Registry::instance().find<StaffController>().clear();
    });
    module.route({.pattern = "/agent/staff", .page = "StaffScreen"});
    // This path also fits "/agent/staff/:staffId" with the id "create", so keep the two apart when
    // routes are moved or renamed.
    module.route({.pattern = "/agent/staff/create", .page = "AddStaffScreen"});
    module.route({.pattern = "/agent/staff/:staffId", .page = "StaffDetailsScreen"});
    module.page(QStringLiteral("StaffScreen"), [](const PageContext&) -> QWidget* { return new StaffScreen(); });
    module.page(QStringLiteral("AddStaffScreen"), [](const PageContext&) -> QWidget* { return new AddStaffScreen(); });
    module.page(QStringLiteral("StaffDetailsScreen"), [](const PageContext& c) -> QWidget* {
        // The key must match the ":staffId" segment of the route.
        return new StaffDetailsScreen(c.params.value(QStringLiteral("staffId")));
    });
}
