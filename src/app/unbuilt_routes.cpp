#include "app/feature_modules.h"
#include "financials/financials_routes.h"

namespace FeatureModules {

void unbuiltRoutes(FeatureModule& module)
{
    using namespace FinancialsRoutes;
    const QString host = QLatin1String(kHost);

    // The financials section of expenses.
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses", .page = "ExpensesScreen", .section = Expenses,
                              .arguments = {{"tab", "0"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/overview", .page = "ExpensesScreen",
                              .section = Expenses, .arguments = {{"tab", "0"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/general", .page = "ExpensesScreen",
                              .section = Expenses, .arguments = {{"tab", "1"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/expenses/general/:expenseId", .page = "ExpenseDetailsScreen",
                              .section = Expenses});

    // Chat and broadcasts: the agent's hub picks its section from the location.
    module.route({.pattern = "/agent/communications", .page = "Communications"});

    // The landlord portal.
    module.route({.pattern = "/landlord/dashboard", .page = "LandlordDashboard"});
    module.route({.pattern = "/landlord/properties", .page = "LandlordPropertiesScreen"});
    module.route({.pattern = "/landlord/properties/:propertyId", .page = "LandlordPropertyDetailsScreen"});
    module.route({.pattern = "/landlord/maintenance", .page = "LandlordMaintenanceScreen"});
    module.route({.pattern = "/landlord/maintenance/:maintenanceId", .page = "LandlordMaintenanceDetailsScreen"});
    module.route({.pattern = "/landlord/settlements", .page = "SettlementsScreen", .section = 0});
    module.route({.pattern = "/landlord/settlements/ledger", .page = "SettlementsScreen", .section = 1});
    module.route({.pattern = "/landlord/settlements/:settlementId", .page = "LandlordSettlementDetailsScreen"});
    module.route({.pattern = "/landlord/communications/chats", .page = "LandlordCommunications"});

    // The tenant portal.
    module.route({.pattern = "/tenant/leases", .page = "TenantBillingSectionScreen", .arguments = {{"section", "leases"}}});
    module.route({.pattern = "/tenant/bills", .page = "TenantBillingSectionScreen", .arguments = {{"section", "bills"}}});
    module.route(
        {.pattern = "/tenant/payments", .page = "TenantBillingSectionScreen", .arguments = {{"section", "payments"}}});
    module.route({.pattern = "/tenant/account", .page = "TenantBillingSectionScreen", .arguments = {{"section", "account"}}});
    module.route({.pattern = "/tenant/maintenance", .page = "TenantMaintenanceScreen"});
    module.route({.pattern = "/tenant/maintenance/:maintenanceId", .page = "TenantMaintenanceDetailsScreen"});
    module.route({.pattern = "/tenant/deposits", .page = "TenantDepositsLayout"});
    module.route({.pattern = "/tenant/deposits/my-deposits", .page = "TenantDepositsLayout"});
    module.route({.pattern = "/tenant/communications/chats", .page = "TenantCommunications"});

    // The guest pages run the guest binding before they are made.
    module.route({.pattern = "/guest/listings", .page = "GuestAvailableListingsScreen", .guestBinding = true});
    module.route({.pattern = "/guest/favorites", .page = "GuestFavoritesScreen", .guestBinding = true});
    module.route({.pattern = "/guest/listings/:listingId", .page = "GuestPropertyDetailsScreen", .guestBinding = true});
    module.route({.pattern = "/unsubscribe", .page = "UnsubscribeScreen", .guestBinding = true});
}

} // namespace FeatureModules
