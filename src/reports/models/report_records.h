#pragma once

#include "foundation/json_readers.h"
#include "foundation/money/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The reports area's records. Every field may be absent. Texts, dates,
// nested objects and lists are read strictly: a value of the wrong kind (a
// number where a text belongs, a date that is not ISO-8601, a list element
// that is no object) raises JsonTypeError and the outermost read fails whole.
// Integers, decimals and identifiers are read leniently (a bad number is
// simply absent). `toJson` writes every key of the reader, in field order.

// The rows of one summary field: integers, amounts and other decimals, each
// named as in C++ and as sent ("total_properties" is totalProperties), in the
// order of the wire record.
#define QUORVEL_REPORT_SUMMARY_FIELDS(INT, MONEY, DEC)                                                      \
    INT(totalProperties, "total_properties")                                                                \
    INT(totalBills, "total_bills")                                                                          \
    INT(totalRequests, "total_requests")                                                                    \
    MONEY(totalAmount, "total_amount")                                                                      \
    MONEY(totalOutstanding, "total_outstanding")                                                            \
    MONEY(totalCost, "total_cost")                                                                          \
    INT(paymentCount, "payment_count")                                                                      \
    INT(paidBills, "paid_bills")                                                                            \
    INT(pendingBills, "pending_bills")                                                                      \
    INT(partialBills, "partial_bills")                                                                      \
    INT(overdueBills, "overdue_bills")                                                                      \
    MONEY(paidAmount, "paid_amount")                                                                        \
    MONEY(outstandingAmount, "outstanding_amount")                                                          \
    DEC(paidPercentage, "paid_percentage")                                                                  \
    DEC(pendingPercentage, "pending_percentage")                                                            \
    DEC(partialPercentage, "partial_percentage")                                                            \
    DEC(billsGrowthPercentage, "bills_growth_percentage")                                                   \
    INT(totalStaff, "total_staff")                                                                          \
    INT(activeStaff, "active_staff")                                                                        \
    INT(inactiveStaff, "inactive_staff")                                                                    \
    INT(invitedStaff, "invited_staff")                                                                      \
    INT(suspendedStaff, "suspended_staff")                                                                  \
    DEC(activePercentage, "active_percentage")                                                              \
    DEC(inactivePercentage, "inactive_percentage")                                                          \
    DEC(blacklistedPercentage, "blacklisted_percentage")                                                    \
    INT(activeProperties, "active_properties")                                                              \
    INT(inactiveProperties, "inactive_properties")                                                          \
    INT(totalUnits, "total_units")                                                                          \
    INT(occupiedUnits, "occupied_units")                                                                    \
    INT(unoccupiedUnits, "unoccupied_units")                                                                \
    DEC(staffGrowthPercentage, "staff_growth_percentage")                                                   \
    DEC(propertiesGrowthPercentage, "properties_growth_percentage")                                         \
    DEC(unitsGrowthPercentage, "units_growth_percentage")                                                   \
    DEC(landlordsGrowthPercentage, "landlords_growth_percentage")                                           \
    DEC(vendorsGrowthPercentage, "vendors_growth_percentage")                                               \
    INT(totalTenants, "total_tenants")                                                                      \
    INT(activeTenants, "active_tenants")                                                                    \
    INT(inactiveTenants, "inactive_tenants")                                                                \
    INT(prospectTenants, "prospect_tenants")                                                                \
    INT(vacatedTenants, "vacated_tenants")                                                                  \
    DEC(tenantsGrowthPercentage, "tenants_growth_percentage")                                               \
    INT(totalLandlords, "total_landlords")                                                                  \
    INT(activeLandlords, "active_landlords")                                                                \
    INT(inactiveLandlords, "inactive_landlords")                                                            \
    INT(totalVendors, "total_vendors")                                                                      \
    INT(activeVendors, "active_vendors")                                                                    \
    INT(inactiveVendors, "inactive_vendors")                                                                \
    INT(blacklistedVendors, "blacklisted_vendors")                                                          \
    INT(totalJobs, "total_jobs")                                                                            \
    INT(completedJobs, "completed_jobs")                                                                    \
    INT(cancelledJobs, "cancelled_jobs")

// The figures one section of the consolidated report answers with; each
// section fills the keys that concern it and leaves the others absent.
struct ReportSummary {
#define QUORVEL_REPORT_INT(name, key) std::optional<qint64> name;
#define QUORVEL_REPORT_MONEY(name, key) std::optional<Money> name;
#define QUORVEL_REPORT_DEC(name, key) std::optional<double> name;
    QUORVEL_REPORT_SUMMARY_FIELDS(QUORVEL_REPORT_INT, QUORVEL_REPORT_MONEY, QUORVEL_REPORT_DEC)
#undef QUORVEL_REPORT_INT
#undef QUORVEL_REPORT_MONEY
#undef QUORVEL_REPORT_DEC

    static ReportSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The wire keys in field order (51).
    static const QStringList& keys();
    bool operator==(const ReportSummary&) const = default;
};

// One bill of the rent-collection section.
struct RentCollectionReport {
    std::optional<QString> propertyId;
    std::optional<QString> propertyName;
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> billCode;
    std::optional<JsonDateTime> billingPeriodStart;
    std::optional<JsonDateTime> billingPeriodEnd;
    std::optional<Money> amount;
    std::optional<Money> collectedAmount;
    std::optional<Money> outstandingAmount;
    std::optional<QString> status;
    std::optional<JsonDateTime> dueDate;
    std::optional<JsonDateTime> paidDate;

    static RentCollectionReport fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const RentCollectionReport&) const = default;
};

// One unpaid bill of a tenant in arrears.
struct OutstandingBillItem {
    std::optional<QString> billCode;
    std::optional<Money> amount;
    std::optional<Money> outstandingAmount;
    std::optional<JsonDateTime> dueDate;
    std::optional<qint64> daysOverdue;
    std::optional<QString> status;

    static OutstandingBillItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const OutstandingBillItem&) const = default;
};

// One tenant with unpaid rent.
struct OutstandingRentReport {
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> propertyId;
    std::optional<QString> propertyName;
    std::optional<QString> unitLabel;
    std::optional<qint64> daysOverdue;
    std::optional<Money> totalOutstanding;
    std::optional<qint64> numberOfBills;
    std::optional<QList<OutstandingBillItem>> bills;

    static OutstandingRentReport fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const OutstandingRentReport&) const = default;
};

// One property's maintenance spending.
struct MaintenanceCostReport {
    std::optional<QString> propertyId;
    std::optional<QString> propertyName;
    std::optional<QString> costCateredBy;
    std::optional<qint64> requestCount;
    std::optional<Money> totalCost;

    static MaintenanceCostReport fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const MaintenanceCostReport&) const = default;
};

// The period a statement covers, as the back end reports it.
struct StatementPeriod {
    std::optional<JsonDateTime> start;
    std::optional<JsonDateTime> end;

    static StatementPeriod fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const StatementPeriod&) const = default;
};

// The tenant a statement belongs to.
struct TenantSummary {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;

    // "N/A" when both names are absent; else the names present and not
    // empty, joined by one blank and trimmed.
    QString fullName() const;

    static TenantSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TenantSummary&) const = default;
};

// One line of a tenant's ledger.
struct LedgerEntry {
    std::optional<QString> id;
    std::optional<QString> entryType;
    std::optional<Money> amount;
    std::optional<Money> balanceAfter;
    std::optional<QString> description;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    std::optional<JsonDateTime> createdAt;

    static LedgerEntry fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const LedgerEntry&) const = default;
};

// One tenant's account statement; the ledger in the order sent.
struct TenantStatementReport {
    std::optional<TenantSummary> tenant;
    std::optional<StatementPeriod> statementPeriod;
    std::optional<Money> currentBalance;
    std::optional<QList<LedgerEntry>> ledger;

    static TenantStatementReport fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TenantStatementReport&) const = default;
};

namespace reportjson {
// Any JSON value as its text (the number 42 is "42"); null and absent none.
std::optional<QString> identifier(const QJsonObject& json, const QString& key);
// An ISO-8601 date or date-time text (a zone held as UTC, none as local
// time); null and absent none; anything else raises JsonTypeError.
std::optional<JsonDateTime> date(const QJsonObject& json, const QString& key);
QJsonValue dateJson(const std::optional<JsonDateTime>& value);
}
