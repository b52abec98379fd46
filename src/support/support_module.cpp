/*
 * Registers the support feature with the application: services, controllers, sign-out clearing,
 * realtime dispatch, routes and pages. Controllers are registered lazily and name the service they
 * need. The pieces are joined by strings: a binding's `needs` matches another's `provides`, a
 * route's `page` matches a registered page, and a pattern's parameter matches the key its page
 * factory reads. Renaming one side alone breaks the link, and the compiler does not notice.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "realtime/services/realtime_event_router.h"
#include "support/api/agent_support_api_service.h"
#include "support/api/landlord_support_api_service.h"
#include "support/api/support_api_service.h"
#include "support/controllers/agent_support_controller.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "support/screens/agent_support_screen.h"
#include "support/screens/agent_support_ticket_details_screen.h"
#include "support/screens/portal_support_screens.h"
#include "support/screens/support_screen.h"

void supportModule(FeatureModule& module)
{
    module.bind({.provides = {"SupportApiService"},
                 .run = &putApiService<SupportApiService>});
    // lazyPut registers the controller without making it here. `needs` repeats the name under
    // which the service is provided above, so the two strings have to change together.
    module.bind({.provides = {"SupportController"},
                 .needs = {"SupportApiService"},
                 .run = [](Registry& r) { r.lazyPut<SupportController>(); }});
    module.clearOnSignOut(QStringLiteral("SupportController"), [] {
        // Tests isMade first, so that signing out does not call find() for a controller that was
        // never used. One that exists is cleared in place and stays registered, so its clear() has
        // to drop what belongs to the user who leaves. The three blocks like this one below follow
        // the same rule.
        if (Registry::instance().isMade<SupportController>())
            Registry::instance().find<SupportController>().clear();
    });
    module.bind({.provides = {"AgentSupportApiService"},
                 .run = &putApiService<AgentSupportApiService>});
    module.bind({.provides = {"AgentSupportController"},
                 .needs = {"AgentSupportApiService"},
                 .run = [](Registry& r) { r.lazyPut<AgentSupportController>(); }});
    module.clearOnSignOut(QStringLiteral("AgentSupportController"), [] {
        if (Registry::instance().isMade<AgentSupportController>())
            Registry::instance().find<AgentSupportController>().clear();
    });
    module.bind({.provides = {"LandlordSupportApiService"},
                 .run = &putApiService<LandlordSupportApiService>});
    module.bind({.provides = {"LandlordSupportController"},
                 .needs = {"LandlordSupportApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordSupportController>(); }});
    module.clearOnSignOut(QStringLiteral("LandlordSupportController"), [] {
        if (Registry::instance().isMade<LandlordSupportController>())
            Registry::instance().find<LandlordSupportController>().clear();
    });
    // Unlike the other three controllers, this one needs a service that is not bound in this
    // function, so it depends on another provider of "TenantApiService".
    module.bind({.provides = {"TenantSupportController"},
                 .needs = {"TenantApiService"},
                 .run = [](Registry& r) { r.lazyPut<TenantSupportController>(); }});
    module.clearOnSignOut(QStringLiteral("TenantSupportController"), [] {
        if (Registry::instance().isMade<TenantSupportController>())
            Registry::instance().find<TenantSupportController>().clear();
    });
    // Replies pushed to each portal reach its open ticket.
    module.atStart([] {
        // The first argument picks the portal a payload is meant for, and the agents' key is
        // "agent_staff", not "agent". Each handler calls a static function of its controller
        // class, so nothing is looked up in the registry here. The general help desk's
        // SupportController gets no dispatch.
        RealtimeEventRouter::setSupportDispatch(QStringLiteral("agent_staff"), [](const QJsonObject& payload) {
            AgentSupportController::dispatchRealtimeSupportMessage(payload);
        });
        RealtimeEventRouter::setSupportDispatch(QStringLiteral("landlord"), [](const QJsonObject& payload) {
            LandlordSupportController::dispatchRealtimeSupportMessage(payload);
        });
        RealtimeEventRouter::setSupportDispatch(QStringLiteral("tenant"), [](const QJsonObject& payload) {
            TenantSupportController::dispatchRealtimeSupportMessage(payload);
        });
    });
    // The help desk of every user, and the ticket pages of the three portals.
    module.route({.pattern = "/support", .page = "SupportScreen"});
    module.route({.pattern = "/agent/tenant-support", .page = "AgentSupportScreen"});
    // The part after the colon names the parameter: "/agent/tenant-support/42" gives the details
    // page "42" as requestId. The landlord and tenant patterns call theirs ticketId, so a factory
    // copied between portals needs its key changed too.
    module.route({.pattern = "/agent/tenant-support/:requestId", .page = "AgentSupportTicketDetailsScreen"});
    module.route({.pattern = "/landlord/support", .page = "LandlordSupportScreen"});
    module.route({.pattern = "/landlord/support/:ticketId", .page = "LandlordSupportTicketDetailsScreen"});
    module.route({.pattern = "/tenant/support", .page = "TenantSupportScreen"});
    module.route({.pattern = "/tenant/support/:ticketId", .page = "TenantSupportTicketDetailsScreen"});
    // Each factory returns a new widget without a parent, so the caller has to take ownership. The
    // list pages ignore the context, as their routes carry no parameters.
    module.page(QStringLiteral("SupportScreen"), [](const PageContext&) -> QWidget* { return new SupportScreen(); });
    module.page(QStringLiteral("AgentSupportScreen"), [](const PageContext&) -> QWidget* { return new AgentSupportScreen(); });
    // The id is passed on as the text from the route, with no check here that it is a number or
    // belongs to a ticket.
    module.page(QStringLiteral("AgentSupportTicketDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new AgentSupportTicketDetailsScreen(c.params.value(QStringLiteral("requestId")));
    });
    module.page(QStringLiteral("LandlordSupportScreen"), [](const PageContext&) -> QWidget* { return new LandlordSupportScreen(); });
    module.page(QStringLiteral("TenantSupportScreen"), [](const PageContext&) -> QWidget* { return new TenantSupportScreen(); });
    module.page(QStringLiteral("LandlordSupportTicketDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new LandlordSupportTicketDetailsScreen(c.params.value(QStringLiteral("ticketId")));
    });
    module.page(QStringLiteral("TenantSupportTicketDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new TenantSupportTicketDetailsScreen(c.params.value(QStringLiteral("ticketId")));
    });
}
