/*
 * Registers three landlord routes with a pattern and page type but no builder, so PageFactory
 * shows placeholders unless one is registered elsewhere.
 */
#include "app/feature_modules.h"

namespace FeatureModules {

void unbuiltRoutes(FeatureModule& module)
{
    // The landlord portal.
    module.route({.pattern = "/landlord/dashboard", .page = "LandlordDashboard"});
    module.route({.pattern = "/landlord/properties", .page = "LandlordPropertiesScreen"});
    module.route({.pattern = "/landlord/properties/:propertyId", .page = "LandlordPropertyDetailsScreen"});
}

} // namespace FeatureModules
