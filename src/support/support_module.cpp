#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_screen.h"

void supportModule(FeatureModule& module)
{
    module.bind({.provides = {"SupportApiService"},
                 .run = [](Registry& r) { r.put(new SupportApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
    module.bind({.provides = {"SupportController"},
                 .needs = {"SupportApiService"},
                 .run = [](Registry& r) { r.lazyPut<SupportController>(); }});
    module.clearOnSignOut(QStringLiteral("SupportController"), [] {
        if (Registry::instance().isMade<SupportController>())
            Registry::instance().find<SupportController>().clear();
    });
    // The help desk of every user, and the ticket pages of the three portals.
    module.route({.pattern = "/support", .page = "SupportScreen"});
    module.route({.pattern = "/agent/tenant-support", .page = "AgentSupportScreen"});
    module.route({.pattern = "/agent/tenant-support/:requestId", .page = "AgentSupportTicketDetailsScreen"});
    module.route({.pattern = "/landlord/support", .page = "LandlordSupportScreen"});
    module.route({.pattern = "/landlord/support/:ticketId", .page = "LandlordSupportTicketDetailsScreen"});
    module.route({.pattern = "/tenant/support", .page = "TenantSupportScreen"});
    module.route({.pattern = "/tenant/support/:ticketId", .page = "TenantSupportTicketDetailsScreen"});
    module.page(QStringLiteral("SupportScreen"), [](const PageContext&) -> QWidget* { return new SupportScreen(); });
}
