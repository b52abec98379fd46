#include "app/feature_modules.h"

namespace FeatureModules {

void unbuiltRoutes(FeatureModule& module)
{
    // The landlord portal.
    module.route({.pattern = "/landlord/dashboard", .page = "LandlordDashboard"});
    module.route({.pattern = "/landlord/properties", .page = "LandlordPropertiesScreen"});
    module.route({.pattern = "/landlord/properties/:propertyId", .page = "LandlordPropertyDetailsScreen"});

    // The tenant portal.
    module.route({.pattern = "/tenant/maintenance", .page = "TenantMaintenanceScreen"});
    module.route({.pattern = "/tenant/maintenance/:maintenanceId", .page = "TenantMaintenanceDetailsScreen"});
}

} // namespace FeatureModules
