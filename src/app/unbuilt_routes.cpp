#include "app/feature_modules.h"

namespace FeatureModules {

void unbuiltRoutes(FeatureModule& module)
{
    // Chat and broadcasts: the agent's hub picks its section from the location.
    module.route({.pattern = "/agent/communications", .page = "Communications"});

    // The landlord portal.
    module.route({.pattern = "/landlord/dashboard", .page = "LandlordDashboard"});
    module.route({.pattern = "/landlord/properties", .page = "LandlordPropertiesScreen"});
    module.route({.pattern = "/landlord/properties/:propertyId", .page = "LandlordPropertyDetailsScreen"});
    module.route({.pattern = "/landlord/maintenance", .page = "LandlordMaintenanceScreen"});
    module.route({.pattern = "/landlord/maintenance/:maintenanceId", .page = "LandlordMaintenanceDetailsScreen"});
    module.route({.pattern = "/landlord/communications/chats", .page = "LandlordCommunications"});

    // The tenant portal.
    module.route({.pattern = "/tenant/maintenance", .page = "TenantMaintenanceScreen"});
    module.route({.pattern = "/tenant/maintenance/:maintenanceId", .page = "TenantMaintenanceDetailsScreen"});
    module.route({.pattern = "/tenant/communications/chats", .page = "TenantCommunications"});
}

} // namespace FeatureModules
