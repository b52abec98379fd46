/*
 * Turns record identifiers into complete locations for the agent, landlord, tenant and guest
 * areas. The functions keep no state, so the same identifier gives the same text each time. That
 * matters to RouterDelegate, which compares history entries as exact strings.
 */
#pragma once

#include <QString>

// Path builders of the detail pages: a route base plus an identifier.
// One leading "/" of each identifier is dropped, so "12" and "/12" agree.
namespace Routes {
QString agentPropertyDetailPath(const QString& id);
// Property first, then unit: both are plain strings, so the compiler does not notice a swap.
QString agentPropertyUnitDetailPath(const QString& propertyId, const QString& unitId);
QString agentPropertyFilesPath(const QString& id);
QString agentLandlordDetailPath(const QString& id);
QString agentStaffDetailPath(const QString& id);
QString agentTenantDetailPath(const QString& id);
QString agentMaintenanceDetailPath(const QString& id);
QString agentMaintenanceVendorDetailPath(const QString& id);
QString agentBillingBillDetailPath(const QString& id);
QString agentTenantSupportTicketDetailPath(const QString& id);
QString agentCashDetailsPath(const QString& id);
QString financialsExpenseDetailPath(const QString& id);
QString financialsLandlordSettlementRunDetailPath(const QString& id);
QString landlordPropertyDetailPath(const QString& id);
QString landlordMaintenanceDetailPath(const QString& id);
QString landlordSettlementDetailPath(const QString& id);
QString landlordSupportTicketDetailPath(const QString& id);
QString tenantMaintenanceDetailPath(const QString& id);
QString tenantSupportTicketDetailPath(const QString& id);
// A "?" or "#" in an identifier stays in the result, and AppPages::pathOf would cut the path
// there.
QString guestPropertyDetailPath(const QString& id);
}
