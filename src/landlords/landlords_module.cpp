/*
 * Wires the landlord pages into the application: the API service, the controller that needs it,
 * the sign-out step, the routes and the pages they open. A route names its page by text, so each
 * name given in a route must be spelled as in the matching page call.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "landlords/api/agent_landlord_api_service.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/add_landlord_screen.h"
#include "landlords/screens/landlord_details_screen.h"
#include "landlords/screens/landlords_screen.h"

void landlordsModule(FeatureModule& module)
{
    module.bind({.provides = {"AgentLandlordApiService"},
                 .run = &putApiService<AgentLandlordApiService>});
    module.bind({.provides = {"LandlordController"},
                 .needs = {"AgentLandlordApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordController>(); }});
    // The controller is put lazily, so there may be none at sign-out; find is called only when one
    // has been made.
    module.clearOnSignOut(QStringLiteral("LandlordController"), [] {
        if (Registry::instance().isMade<LandlordController>())
            Registry::instance().find<LandlordController>().clear();
    });
    module.route({.pattern = "/agent/landlords", .page = "LandlordsScreen"});
    module.route({.pattern = "/agent/landlords/create", .page = "AddLandlordScreen"});
    module.route({.pattern = "/agent/landlords/:landlordId", .page = "LandlordDetailsScreen"});
    module.page(QStringLiteral("LandlordsScreen"), [](const PageContext&) -> QWidget* { return new LandlordsScreen(); });
    module.page(QStringLiteral("AddLandlordScreen"), [](const PageContext&) -> QWidget* { return new AddLandlordScreen(); });
    // The key read from the parameters must match the name after the colon in the route's pattern.
    module.page(QStringLiteral("LandlordDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new LandlordDetailsScreen(c.params.value(QStringLiteral("landlordId")));
    });
}
