#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "realtime/services/realtime_event_router.h"
#include "support/api/agent_support_api_service.h"
#include "support/api/support_api_service.h"
#include "support/controllers/agent_support_controller.h"
#include "support/controllers/support_controller.h"
#include "support/screens/agent_support_screen.h"
#include "support/screens/agent_support_ticket_details_screen.h"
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
    module.bind({.provides = {"AgentSupportApiService"},
                 .run = [](Registry& r) { r.put(new AgentSupportApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
    module.bind({.provides = {"AgentSupportController"},
                 .needs = {"AgentSupportApiService"},
                 .run = [](Registry& r) { r.lazyPut<AgentSupportController>(); }});
    module.clearOnSignOut(QStringLiteral("AgentSupportController"), [] {
        if (Registry::instance().isMade<AgentSupportController>())
            Registry::instance().find<AgentSupportController>().clear();
    });
    // Replies pushed to agency staff reach the open ticket.
    module.atStart([] {
        RealtimeEventRouter::setSupportDispatch(QStringLiteral("agent_staff"), [](const QJsonObject& payload) {
            AgentSupportController::dispatchRealtimeSupportMessage(payload);
        });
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
    module.page(QStringLiteral("AgentSupportScreen"), [](const PageContext&) -> QWidget* { return new AgentSupportScreen(); });
    module.page(QStringLiteral("AgentSupportTicketDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new AgentSupportTicketDetailsScreen(c.params.value(QStringLiteral("requestId")));
    });
}
