#include "foundation/router/route_table.h"

namespace {

QStringList segmentsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool matches(const RouteEntry& entry, const QStringList& segments, QMap<QString, QString>& params)
{
    const QStringList pattern = segmentsOf(entry.pattern);
    if (pattern.size() != segments.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i].startsWith(QLatin1Char(':'))) {
            if (segments[i].isEmpty())
                return false;
            found.insert(pattern[i].mid(1), segments[i]);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    params = found;
    return true;
}

RouteEntry e(const char* pattern, const char* page, bool guest = false)
{
    return RouteEntry{QString::fromLatin1(pattern), QString::fromLatin1(page), guest, {}};
}

QList<RouteEntry> buildTable()
{
    QList<RouteEntry> children = {
        // Agent portal
        e("/agent/dashboard", "AgentDashboard"),
        e("/agent/properties", "PropertiesScreen"),
        e("/agent/properties/create", "AddPropertyScreen"),
        e("/agent/properties/:propertyId", "PropertyDetailsScreen"),
        e("/agent/properties/:propertyId/units/:unitId", "UnitDetailsScreen"),
        e("/agent/properties/:propertyId/files", "PropertyFilesScreen"),
        e("/agent/landlords", "LandlordsScreen"),
        e("/agent/landlords/create", "AddLandlordScreen"),
        e("/agent/landlords/:landlordId", "LandlordDetailsScreen"),
        e("/agent/staff", "StaffScreen"),
        e("/agent/staff/create", "AddStaffScreen"),
        e("/agent/staff/:staffId", "StaffDetailsScreen"),
        e("/agent/system-logs", "SystemLogs"),
        e("/agent/tenants", "TenantsScreen"),
        e("/agent/tenants/create", "AddTenantScreen"),
        e("/agent/tenants/:tenantId", "TenantDetailsScreen"),
        e("/agent/maintenance", "MaintenanceScreen"),
        e("/agent/maintenance/vendors", "MaintenanceVendorsScreen"),
        e("/agent/maintenance/vendors/:vendorId", "MaintenanceVendorDetailScreen"),
        e("/agent/maintenance/:maintenanceId", "MaintenanceDetailsScreen"),
        e("/agent/billing", "BillingScreen"),
        e("/agent/billing/overview", "BillingScreen"),
        e("/agent/billing/bills", "BillingScreen"),
        e("/agent/billing/payments", "BillingScreen"),
        e("/agent/billing/automation", "BillingScreen"),
        e("/agent/billing/bills/:billId", "BillDetailsScreen"),
        e("/agent/reports", "ReportsScreen"),
        e("/agent/tenant-support", "AgentSupportScreen"),
        e("/agent/tenant-support/:requestId", "AgentSupportTicketDetailsScreen"),
        e("/agent/communications", "Communications"),
        e("/agent/financials", "Financials"),
        // Landlord portal
        e("/landlord/dashboard", "LandlordDashboard"),
        e("/landlord/properties", "LandlordPropertiesScreen"),
        e("/landlord/properties/:propertyId", "LandlordPropertyDetailsScreen"),
        e("/landlord/maintenance", "LandlordMaintenanceScreen"),
        e("/landlord/maintenance/:maintenanceId", "LandlordMaintenanceDetailsScreen"),
        e("/landlord/settlements", "SettlementsScreen"),
        e("/landlord/settlements/ledger", "SettlementsScreen"),
        e("/landlord/settlements/:settlementId", "LandlordSettlementDetailsScreen"),
        e("/landlord/support", "LandlordSupportScreen"),
        e("/landlord/support/:ticketId", "LandlordSupportTicketDetailsScreen"),
        e("/landlord/communications/chats", "LandlordCommunications"),
        // Tenant portal, with the guest pages after its dashboard
        e("/tenant/dashboard", "TenantDashboard"),
        e("/guest/listings", "GuestAvailableListingsScreen", true),
        e("/guest/favorites", "GuestFavoritesScreen", true),
        e("/guest/listings/:listingId", "GuestPropertyDetailsScreen", true),
        e("/unsubscribe", "UnsubscribeScreen", true),
        e("/tenant/leases", "TenantBillingSectionScreen"),
        e("/tenant/bills", "TenantBillingSectionScreen"),
        e("/tenant/payments", "TenantBillingSectionScreen"),
        e("/tenant/account", "TenantBillingSectionScreen"),
        e("/tenant/maintenance", "TenantMaintenanceScreen"),
        e("/tenant/maintenance/:maintenanceId", "TenantMaintenanceDetailsScreen"),
        e("/tenant/deposits", "TenantDepositsLayout"),
        e("/tenant/deposits/my-deposits", "TenantDepositsLayout"),
        e("/tenant/support", "TenantSupportScreen"),
        e("/tenant/support/:ticketId", "TenantSupportTicketDetailsScreen"),
        e("/tenant/communications/chats", "TenantCommunications"),
        // Every signed-in user
        e("/settings", "Settings"),
        e("/profile", "UserProfile"),
        e("/support", "SupportScreen"),
        e("/notifications", "NotificationsScreen"),
    };
    return {RouteEntry{QStringLiteral("/"), QStringLiteral("MainLayout"), false, children}};
}

} // namespace

namespace AppPages {

const QList<RouteEntry>& routes()
{
    static const QList<RouteEntry> table = buildTable();
    return table;
}

QString pathOf(const QString& location)
{
    QString path = location;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    if (q >= 0)
        path.truncate(q);
    const qsizetype h = path.indexOf(QLatin1Char('#'));
    if (h >= 0)
        path.truncate(h);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

RouteMatch match(const QList<RouteEntry>& table, const QString& location)
{
    RouteMatch result;
    if (table.isEmpty())
        return result;
    const RouteEntry& root = table.first();
    result.branch.append(&root);

    const QStringList segments = segmentsOf(pathOf(location));
    for (qsizetype n = 1; n <= segments.size(); ++n) {
        const QStringList prefix = segments.mid(0, n);
        for (const RouteEntry& child : root.children) {
            QMap<QString, QString> params;
            if (matches(child, prefix, params)) {
                result.branch.append(&child);
                result.params = params;
                break;
            }
        }
    }
    return result;
}

RouteMatch match(const QString& location) { return match(routes(), location); }

} // namespace AppPages
