/*
 * Builds the locations of detail pages from fixed bases and identifiers. The public functions all
 * go through join, which cleans the identifier with seg and appends it to the base; two of them
 * add a further part behind it. Identifiers are inserted without escaping, so a "/" inside one
 * adds a path segment.
 */
#include "foundation/router/routes.h"

namespace {
// Drops a single slash only: "/12" becomes "12", "//12" becomes "/12".
QString seg(const QString& id) { return id.startsWith(QLatin1Char('/')) ? id.mid(1) : id; }
// Adds no separator, so each base must end in "/". An empty identifier gives the base alone.
QString join(const char* base, const QString& id) { return QString::fromLatin1(base) + seg(id); }
}

namespace Routes {
QString agentPropertyDetailPath(const QString& id) { return join("/agent/properties/", id); }
QString agentPropertyUnitDetailPath(const QString& propertyId, const QString& unitId)
{
    // The second identifier does not pass through join and is cleaned by its own seg call: "/7"
    // and "/3" give "/agent/properties/7/units/3".
    return join("/agent/properties/", propertyId) + QStringLiteral("/units/") + seg(unitId);
}
QString agentPropertyFilesPath(const QString& id) { return join("/agent/properties/", id) + QStringLiteral("/files"); }
QString agentLandlordDetailPath(const QString& id) { return join("/agent/landlords/", id); }
QString agentStaffDetailPath(const QString& id) { return join("/agent/staff/", id); }
QString agentTenantDetailPath(const QString& id) { return join("/agent/tenants/", id); }
QString agentMaintenanceDetailPath(const QString& id) { return join("/agent/maintenance/", id); }
// One segment longer than a maintenance detail path, so a pattern for one cannot match the other
// whole.
QString agentMaintenanceVendorDetailPath(const QString& id) { return join("/agent/maintenance/vendors/", id); }
QString agentBillingBillDetailPath(const QString& id) { return join("/agent/billing/bills/", id); }
QString agentTenantSupportTicketDetailPath(const QString& id) { return join("/agent/tenant-support/", id); }
// This and the two expense and settlement run paths lie below FinancialsRoutes::kHost.
QString agentCashDetailsPath(const QString& id) { return join("/agent/financials/cash/", id); }
QString financialsExpenseDetailPath(const QString& id) { return join("/agent/financials/expenses/general/", id); }
QString financialsLandlordSettlementRunDetailPath(const QString& id)
{
    return join("/agent/financials/landlord-settlements/downloads/", id);
}
QString landlordPropertyDetailPath(const QString& id) { return join("/landlord/properties/", id); }
QString landlordMaintenanceDetailPath(const QString& id) { return join("/landlord/maintenance/", id); }
QString landlordSettlementDetailPath(const QString& id) { return join("/landlord/settlements/", id); }
QString landlordSupportTicketDetailPath(const QString& id) { return join("/landlord/support/", id); }
QString tenantMaintenanceDetailPath(const QString& id) { return join("/tenant/maintenance/", id); }
QString tenantSupportTicketDetailPath(const QString& id) { return join("/tenant/support/", id); }
QString guestPropertyDetailPath(const QString& id) { return join("/guest/listings/", id); }
}
