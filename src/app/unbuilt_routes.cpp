#include "app/feature_modules.h"

namespace FeatureModules {

void unbuiltRoutes(FeatureModule& module)
{
    // The landlord portal.
    module.route({.pattern = "/landlord/dashboard", .page = "LandlordDashboard"});
    module.route({.pattern = "/landlord/properties", .page = "LandlordPropertiesScreen"});
    module.route({.pattern = "/landlord/properties/:propertyId", .page = "LandlordPropertyDetailsScreen"});
    module.route({.pattern = "/landlord/maintenance", .page = "LandlordMaintenanceScreen"});
    module.route({.pattern = "/landlord/maintenance/:maintenanceId", .page = "LandlordMaintenanceDetailsScreen"});
    module.route({.pattern = "/landlord/settlements", .page = "SettlementsScreen", .section = 0});
    module.route({.pattern = "/landlord/settlements/ledger", .page = "SettlementsScreen", .section = 1});
    module.route({.pattern = "/landlord/settlements/:settlementId", .page = "LandlordSettlementDetailsScreen"});

    // The tenant portal.
    module.route({.pattern = "/tenant/maintenance", .page = "TenantMaintenanceScreen"});
    module.route({.pattern = "/tenant/maintenance/:maintenanceId", .page = "TenantMaintenanceDetailsScreen"});

    // The guest pages run the guest binding before they are made.
    module.route({.pattern = "/guest/listings", .page = "GuestAvailableListingsScreen", .guestBinding = true});
    module.route({.pattern = "/guest/favorites", .page = "GuestFavoritesScreen", .guestBinding = true});
    module.route({.pattern = "/guest/listings/:listingId", .page = "GuestPropertyDetailsScreen", .guestBinding = true});
    module.route({.pattern = "/unsubscribe", .page = "UnsubscribeScreen", .guestBinding = true});
}

} // namespace FeatureModules
