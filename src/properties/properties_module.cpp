/*
 * Registers the property feature with the application: its service and controller, what to clear
 * on sign-out, its routes and pages, and the dialogs the controller can open. The parts are tied
 * together by text names, so a provided name must match the needs that ask for it, and a route's
 * page must match a registered page. The dialog openers are handed over as functions, which lets
 * the controller open a dialog without this wiring living in it.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/add_property_screen.h"
#include "properties/screens/allocate_unit_dialog.h"
#include "properties/screens/properties_screen.h"
#include "properties/screens/property_details_screen.h"
#include "properties/screens/unit_details_screen.h"
#include "properties/screens/unit_dialogs.h"
#include "properties/screens/update_property_dialog.h"
#include "ui/dialogs/dialog_utils.h"

void propertiesModule(FeatureModule& module)
{
    module.bind({.provides = {"PropertyApiService"},
                 .run = &putApiService<PropertyApiService>});
    // The need names the service bound above, and must be spelled the same. The controller is put
    // lazily, so binding alone does not build it.
    module.bind({.provides = {"PropertyController"},
                 .needs = {"PropertyApiService"},
                 .run = [](Registry& r) { r.lazyPut<PropertyController>(); }});
    // Asks isMade first, so a session that never used the controller does not call find for it
    // just to clear it.
    module.clearOnSignOut(QStringLiteral("PropertyController"), [] {
        if (Registry::instance().isMade<PropertyController>())
            Registry::instance().find<PropertyController>().clear();
    });
    module.route({.pattern = "/agent/properties", .page = "PropertiesScreen"});
    // The path "/agent/properties/create" also has the shape of the ":propertyId" pattern below,
    // with "create" as the id. Check how the router chooses before changing the order of these
    // two.
    module.route({.pattern = "/agent/properties/create", .page = "AddPropertyScreen"});
    module.route({.pattern = "/agent/properties/:propertyId", .page = "PropertyDetailsScreen"});
    module.route({.pattern = "/agent/properties/:propertyId/units/:unitId", .page = "UnitDetailsScreen"});
    module.page(QStringLiteral("PropertiesScreen"), [](const PageContext&) -> QWidget* { return new PropertiesScreen(); });
    module.page(QStringLiteral("AddPropertyScreen"), [](const PageContext&) -> QWidget* { return new AddPropertyScreen(); });
    module.page(QStringLiteral("PropertyDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new PropertyDetailsScreen(c.params.value(QStringLiteral("propertyId")));
    });
    // The parameter names must match the ":" names in the route pattern. For
    // "/agent/properties/12/units/7" the screen gets "12" and "7".
    module.page(QStringLiteral("UnitDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new UnitDetailsScreen(c.params.value(QStringLiteral("propertyId")), c.params.value(QStringLiteral("unitId")));
    });
    // The openers capture nothing and take their arguments by value, because a coroutine may still
    // be running after its caller's arguments are gone. The root window is looked up at each
    // opening, not once at start.
    module.atStart([] {
        PropertyController::setEditDialogOpener([](Property property, PropertyUpdateSource source) -> QCoro::Task<bool> {
            co_return co_await UpdatePropertyDialog::open(std::move(property), source, DialogUtils::rootWindow());
        });
        // The order counts: the first opener adds a unit, the second updates one.
        PropertyController::setUnitDialogOpeners(
            [](Property property) -> QCoro::Task<bool> {
                co_return co_await AddUnitDialog::open(std::move(property), DialogUtils::rootWindow());
            },
            [](QString propertyId, QString propertyName, PropertyUnit unit) -> QCoro::Task<bool> {
                co_return co_await UpdateUnitDialog::open(std::move(propertyId), std::move(propertyName), std::move(unit),
                                                          DialogUtils::rootWindow());
            });
        // Allocation starts from the tenant pages too: they reach the dialog through the controller.
        PropertyController::setAllocationDialogOpener([](AllocationDialogInput input) -> QCoro::Task<bool> {
            co_return co_await AllocateUnitDialog::open(std::move(input), DialogUtils::rootWindow());
        });
    });
}
