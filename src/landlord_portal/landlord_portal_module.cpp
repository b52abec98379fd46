/*
 * Wires the landlord portal into the application: its service and controllers, the settlement
 * routes, the page builders and the clean-up at sign-out. Everything is tied together by name, so
 * a route finds its page builder, and a binding its dependency, through matching strings.
 * Controllers are registered lazily, and the sign-out steps therefore touch only those that have
 * been made.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "landlord_portal/screens/landlord_settlement_details_screen.h"
#include "landlord_portal/screens/settlements_screen.h"
#include "landlord_portal/controllers/landlord_dashboard_controller.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "landlord_portal/screens/landlord_dashboard.h"
#include "landlord_portal/screens/landlord_properties_screen.h"
#include "landlord_portal/screens/landlord_property_details_screen.h"

void landlordPortalModule(FeatureModule& module)
{
    // The controller bindings below name this service in their needs, so the two strings must stay
    // the same.
    module.bind({.provides = {"LandlordApiService"},
                 .run = &putApiService<LandlordApiService>});
    module.bind({.provides = {"LandlordPortalSettlementsController"},
                 .needs = {"LandlordApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordPortalSettlementsController>(); }});
    // The next landlord never sees the previous one's rows, paging, filters, searches or settlement.
    module.clearOnSignOut(QStringLiteral("LandlordPortalSettlementsController"), [] {
        // A controller that was never made holds nothing to clear, and asking for it without this
        // check could create it during sign-out.
        if (Registry::instance().isMade<LandlordPortalSettlementsController>())
            Registry::instance().find<LandlordPortalSettlementsController>().clear();
    });

    // One page type for both lists; the route names the tab. "ledger" stands before ":settlementId".
    module.route({.pattern = "/landlord/settlements", .page = "SettlementsScreen", .section = 0});
    // If the pattern with the parameter came first, "ledger" would be taken for a settlement id
    // and open the details page.
    module.route({.pattern = "/landlord/settlements/ledger", .page = "SettlementsScreen", .section = 1});
    // The parameter name is the key the page builder reads: "/landlord/settlements/42" hands "42"
    // to the details screen as text.
    module.route({.pattern = "/landlord/settlements/:settlementId", .page = "LandlordSettlementDetailsScreen"});
    module.page(QStringLiteral("SettlementsScreen"), [](const PageContext& context) -> QWidget* {
        // The section comes from the matched route, 0 for the settlements list and 1 for the
        // ledger, and selects the tab shown.
        return new SettlementsScreen(context.route.section());
    });
    module.page(QStringLiteral("LandlordSettlementDetailsScreen"), [](const PageContext& context) -> QWidget* {
        return new LandlordSettlementDetailsScreen(context.params.value(QStringLiteral("settlementId")));
    });
    module.bind({.provides = {"LandlordDashboardController"},
                 .needs = {"LandlordApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordDashboardController>(); }});
    module.bind({.provides = {"LandlordPropertiesController"},
                 .needs = {"LandlordApiService"},
                 .run = [](Registry& r) { r.lazyPut<LandlordPropertiesController>(); }});
    // The next landlord never sees the previous one's figures, filters, rows or property.
    module.clearOnSignOut(QStringLiteral("LandlordDashboardController"), [] {
        if (Registry::instance().isMade<LandlordDashboardController>())
            Registry::instance().find<LandlordDashboardController>().clear();
    });
    // Clearing also outdates a unit request still under way, so its late reply cannot bring back
    // the previous landlord's units.
    module.clearOnSignOut(QStringLiteral("LandlordPropertiesController"), [] {
        if (Registry::instance().isMade<LandlordPropertiesController>())
            Registry::instance().find<LandlordPropertiesController>().clear();
    });

    // The routes are declared with the other landlord routes; the pages are this feature's.
    module.page(QStringLiteral("LandlordDashboard"), [](const PageContext&) -> QWidget* { return new LandlordDashboard(); });
    module.page(QStringLiteral("LandlordPropertiesScreen"),
                [](const PageContext&) -> QWidget* { return new LandlordPropertiesScreen(); });
    // The id is read under "propertyId", so the route that opens this page has to use that
    // parameter name. It is passed on as text; the properties controller checks that it is a whole
    // number before sending anything.
    module.page(QStringLiteral("LandlordPropertyDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new LandlordPropertyDetailsScreen(c.params.value(QStringLiteral("propertyId")));
    });
}
