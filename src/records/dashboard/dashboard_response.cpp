/*
 * Converts the dashboard response between JSON and structs of optional fields.
 * DashboardResponse::fromJson descends through record and list into the fromJson of each nested
 * type, and toJson returns the same way through the out overloads. An absent or null key becomes
 * an empty optional and is written back as null, so a key missing from the input does appear in
 * the output. A value of the wrong kind throws. A new field needs a line in both fromJson and
 * toJson, under the same key.
 */
#include "records/dashboard/dashboard_response.h"

#include "foundation/strict_json.h"

#include <QJsonValue>
#include <cmath>

namespace {

using strictjson::orNull;
using strictjson::text;

// Nothing here catches this exception, so one bad field ends the whole read and no partly filled
// response is returned. The noreturn mark tells the compiler that callers do not continue past it.
[[noreturn]] void typeError(const QString& key, const char* expected)
{
    throw JsonTypeError(QStringLiteral("type error: \"%1\" is not %2").arg(key, QLatin1String(expected)).toStdString());
}

// QJsonObject::value returns Undefined for a missing key, so this treats a missing key and an
// explicit null alike.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Only a JSON number is accepted: 12.5 passes, while the string "12.5" throws.
std::optional<double> dashboardDecimal(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble())
        typeError(key, "a number");
    return v.toDouble();
}

std::optional<Money> amount(const QJsonObject& json, const QString& key)
{
    // dashboardDecimal is called for its checks: absent gives an empty result and a wrong kind
    // throws. Its double is then dropped, and Money::read gets the original JSON value. The
    // condition tests the optional and not the number, so an amount of 0 still counts as present.
    return dashboardDecimal(json, key) ? Money::read(json.value(key)) : std::nullopt;
}

// Any JSON number, truncated toward zero. A figure outside the 64-bit range
// cannot be a count: it fails like a value of the wrong kind instead of
// wrapping to garbage.
std::optional<qint64> whole(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble())
        typeError(key, "a number");
    const double d = std::trunc(v.toDouble());
    // The bounds differ on purpose: -2^63 is a valid qint64, but 2^63 is one above the largest, so
    // the upper end is excluded. The test has to come before the cast, because converting an
    // out-of-range double to an integer is undefined behaviour.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        typeError(key, "a whole number in range");
    return static_cast<qint64>(d);
}

// R needs a static fromJson that takes a QJsonObject. An empty object still gives a present record
// whose own fields are empty, which is not the same as an absent one.
template <class R>
std::optional<R> record(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isObject())
        typeError(key, "an object");
    return R::fromJson(v.toObject());
}

// An empty array gives a present, empty list, which out writes back as [] and not as null.
template <class R>
std::optional<QList<R>> list(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isArray())
        typeError(key, "a list");
    QList<R> out;
    const QJsonArray array = v.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of another kind, null included, fails the whole list; elements are not
        // skipped, so the result has as many entries as the input.
        if (!element.isObject())
            typeError(key, "a list of objects");
        out.append(R::fromJson(element.toObject()));
    }
    return out;
}

// Checks just that the value is a list. Its elements may be of any kind and are kept as they came.
std::optional<QJsonArray> untyped(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isArray())
        typeError(key, "a list");
    return v.toArray();
}

// These plain overloads are preferred to the templates below for an exact match, so numbers,
// strings and raw arrays do not reach the version that calls toJson.
QJsonValue out(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue out(const std::optional<qint64>& v) { return orNull(v); }
QJsonValue out(const std::optional<QString>& v) { return orNull(v); }
QJsonValue out(const std::optional<QJsonArray>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// Serves the nested records; R needs a toJson whose result can become a QJsonValue.
template <class R>
QJsonValue out(const std::optional<R>& v)
{
    return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}

// More specialised than the overload above, so an optional list resolves here and is written
// element by element.
template <class R>
QJsonValue out(const std::optional<QList<R>>& v)
{
    if (!v)
        return QJsonValue(QJsonValue::Null);
    QJsonArray array;
    for (const R& r : *v)
        array.append(r.toJson());
    return array;
}

// These strings are built during static initialisation. A global in another source file must not
// call fromJson or toJson from its initialiser, as the keys might not exist yet.
const QString kDate = QStringLiteral("date");
const QString kLabel = QStringLiteral("label");
const QString kDaily = QStringLiteral("daily");
const QString kMonthly = QStringLiteral("monthly");
const QString kTotalUnits = QStringLiteral("total_units");
const QString kTotalCollected = QStringLiteral("total_collected");

} // namespace

// Counts go through whole and averages through dashboardDecimal: 2.5 hours keeps its fraction,
// while a count of 2.5 becomes 2.
MaintenanceMetrics MaintenanceMetrics::fromJson(const QJsonObject& j)
{
    MaintenanceMetrics m;
    m.openSlaBreaches = whole(j, QStringLiteral("open_sla_breaches"));
    m.slaBreachesLast7Days = whole(j, QStringLiteral("sla_breaches_last_7_days"));
    m.averageAcknowledgementHours = dashboardDecimal(j, QStringLiteral("average_acknowledgement_hours"));
    m.averageCompletionHours = dashboardDecimal(j, QStringLiteral("average_completion_hours"));
    m.approvalsPending = whole(j, QStringLiteral("approvals_pending"));
    return m;
}

QJsonObject MaintenanceMetrics::toJson() const
{
    return {{QStringLiteral("open_sla_breaches"), out(openSlaBreaches)},
            {QStringLiteral("sla_breaches_last_7_days"), out(slaBreachesLast7Days)},
            {QStringLiteral("average_acknowledgement_hours"), out(averageAcknowledgementHours)},
            {QStringLiteral("average_completion_hours"), out(averageCompletionHours)},
            {QStringLiteral("approvals_pending"), out(approvalsPending)}};
}

// Each key is read on its own, with no check of one against another: occupied and vacant units are
// not compared with the total. A response that carries only some of the keys leaves the other
// fields empty.
DashboardSummary DashboardSummary::fromJson(const QJsonObject& j)
{
    DashboardSummary s;
    s.totalProperties = whole(j, QStringLiteral("total_properties"));
    s.totalUnits = whole(j, kTotalUnits);
    s.occupiedUnits = whole(j, QStringLiteral("occupied_units"));
    s.vacantUnits = whole(j, QStringLiteral("vacant_units"));
    s.totalTenants = whole(j, QStringLiteral("total_tenants"));
    s.totalCollectedMonth = amount(j, QStringLiteral("total_collected_month"));
    s.outstandingBalance = amount(j, QStringLiteral("outstanding_balance"));
    s.pendingMaintenance = whole(j, QStringLiteral("pending_maintenance"));
    // A wrong kind inside this nested object also ends the reading of the summary, while a null or
    // missing object just leaves the field empty.
    s.maintenanceMetrics = record<MaintenanceMetrics>(j, QStringLiteral("maintenance_metrics"));
    s.currentBalance = amount(j, QStringLiteral("current_balance"));
    s.upcomingBillsCount = whole(j, QStringLiteral("upcoming_bills_count"));
    s.recentPaymentsCount = whole(j, QStringLiteral("recent_payments_count"));
    s.openMaintenanceRequests = whole(j, QStringLiteral("open_maintenance_requests"));
    s.activeLeasesCount = whole(j, QStringLiteral("active_leases_count"));
    return s;
}

QJsonObject DashboardSummary::toJson() const
{
    // QJsonObject keeps its keys sorted, so the order of this list does not affect the JSON text.
    return {{QStringLiteral("total_properties"), out(totalProperties)},
            {kTotalUnits, out(totalUnits)},
            {QStringLiteral("occupied_units"), out(occupiedUnits)},
            {QStringLiteral("vacant_units"), out(vacantUnits)},
            {QStringLiteral("total_tenants"), out(totalTenants)},
            {QStringLiteral("total_collected_month"), out(totalCollectedMonth)},
            {QStringLiteral("outstanding_balance"), out(outstandingBalance)},
            {QStringLiteral("pending_maintenance"), out(pendingMaintenance)},
            {QStringLiteral("maintenance_metrics"), out(maintenanceMetrics)},
            {QStringLiteral("current_balance"), out(currentBalance)},
            {QStringLiteral("upcoming_bills_count"), out(upcomingBillsCount)},
            {QStringLiteral("recent_payments_count"), out(recentPaymentsCount)},
            {QStringLiteral("open_maintenance_requests"), out(openMaintenanceRequests)},
            {QStringLiteral("active_leases_count"), out(activeLeasesCount)}};
}

CollectionDataPoint CollectionDataPoint::fromJson(const QJsonObject& j)
{
    CollectionDataPoint p;
    p.date = text(j, kDate);
    p.label = text(j, kLabel);
    // The leading :: is required: inside this class the plain name means the member amount, which
    // hides the helper function of the same name.
    p.amount = ::amount(j, QStringLiteral("amount"));
    p.rentAmount = ::amount(j, QStringLiteral("rent_amount"));
    p.depositAmount = ::amount(j, QStringLiteral("deposit_amount"));
    p.totalAmount = ::amount(j, QStringLiteral("total_amount"));
    return p;
}

QJsonObject CollectionDataPoint::toJson() const
{
    // Here the plain name amount does mean the member, and out picks its overload from the
    // member's type.
    return {{kDate, out(date)},
            {kLabel, out(label)},
            {QStringLiteral("amount"), out(amount)},
            {QStringLiteral("rent_amount"), out(rentAmount)},
            {QStringLiteral("deposit_amount"), out(depositAmount)},
            {QStringLiteral("total_amount"), out(totalAmount)}};
}

CollectionTrend CollectionTrend::fromJson(const QJsonObject& j)
{
    CollectionTrend t;
    // The three series are independent. Without "weekly", for example, only that list is empty,
    // and nothing is worked out from the daily points.
    t.daily = list<CollectionDataPoint>(j, kDaily);
    t.weekly = list<CollectionDataPoint>(j, QStringLiteral("weekly"));
    t.monthly = list<CollectionDataPoint>(j, kMonthly);
    return t;
}

QJsonObject CollectionTrend::toJson() const
{
    return {{kDaily, out(daily)}, {QStringLiteral("weekly"), out(weekly)}, {kMonthly, out(monthly)}};
}

// The totals are taken as sent and not added up from the daily points, so the two can disagree if
// the sender's figures do.
RevenueUpdates RevenueUpdates::fromJson(const QJsonObject& j)
{
    RevenueUpdates r;
    r.totalRent = amount(j, QStringLiteral("total_rent"));
    r.totalDeposits = amount(j, QStringLiteral("total_deposits"));
    r.totalCollected = amount(j, kTotalCollected);
    // Uses the same point type as CollectionTrend, so a change to CollectionDataPoint affects both
    // sections.
    r.daily = list<CollectionDataPoint>(j, kDaily);
    return r;
}

QJsonObject RevenueUpdates::toJson() const
{
    return {{QStringLiteral("total_rent"), out(totalRent)},
            {QStringLiteral("total_deposits"), out(totalDeposits)},
            {kTotalCollected, out(totalCollected)},
            {kDaily, out(daily)}};
}

UnitStatusRow UnitStatusRow::fromJson(const QJsonObject& j)
{
    UnitStatusRow r;
    r.label = text(j, kLabel);
    r.status = text(j, QStringLiteral("status"));
    r.count = whole(j, QStringLiteral("count"));
    // Taken as sent: it is not derived from the count, nor scaled, so 45.5 stays 45.5.
    r.percentage = dashboardDecimal(j, QStringLiteral("percentage"));
    return r;
}

QJsonObject UnitStatusRow::toJson() const
{
    return {{kLabel, out(label)},
            {QStringLiteral("status"), out(status)},
            {QStringLiteral("count"), out(count)},
            {QStringLiteral("percentage"), out(percentage)}};
}

// The total comes from its own key and is not the sum of the row counts.
UnitStatusOverview UnitStatusOverview::fromJson(const QJsonObject& j)
{
    UnitStatusOverview o;
    o.totalUnits = whole(j, kTotalUnits);
    o.rows = list<UnitStatusRow>(j, QStringLiteral("rows"));
    return o;
}

QJsonObject UnitStatusOverview::toJson() const
{
    return {{kTotalUnits, out(totalUnits)}, {QStringLiteral("rows"), out(rows)}};
}

// The month is kept as text and not parsed into a date, so the order of the points is that of the
// array.
OccupancyDataPoint OccupancyDataPoint::fromJson(const QJsonObject& j)
{
    OccupancyDataPoint p;
    p.month = text(j, QStringLiteral("month"));
    p.occupancyRate = dashboardDecimal(j, QStringLiteral("occupancy_rate"));
    return p;
}

QJsonObject OccupancyDataPoint::toJson() const
{
    return {{QStringLiteral("month"), out(month)}, {QStringLiteral("occupancy_rate"), out(occupancyRate)}};
}

OccupancyTrend OccupancyTrend::fromJson(const QJsonObject& j)
{
    OccupancyTrend t;
    // Read from its own key, not taken from the last monthly point; either may be present without
    // the other.
    t.currentOccupancyRate = dashboardDecimal(j, QStringLiteral("current_occupancy_rate"));
    t.monthly = list<OccupancyDataPoint>(j, kMonthly);
    return t;
}

QJsonObject OccupancyTrend::toJson() const
{
    return {{QStringLiteral("current_occupancy_rate"), out(currentOccupancyRate)}, {kMonthly, out(monthly)}};
}

// All four fields stay text. The type is not mapped to an enum and the timestamp is not parsed, so
// an unfamiliar type does not fail the read.
RecentActivity RecentActivity::fromJson(const QJsonObject& j)
{
    RecentActivity a;
    a.type = text(j, QStringLiteral("type"));
    a.description = text(j, QStringLiteral("description"));
    a.timestamp = text(j, QStringLiteral("timestamp"));
    a.propertyName = text(j, QStringLiteral("property_name"));
    return a;
}

QJsonObject RecentActivity::toJson() const
{
    return {{QStringLiteral("type"), out(type)},
            {QStringLiteral("description"), out(description)},
            {QStringLiteral("timestamp"), out(timestamp)},
            {QStringLiteral("property_name"), out(propertyName)}};
}

TopProperty TopProperty::fromJson(const QJsonObject& j)
{
    TopProperty p;
    // whole reads the number as a double, which represents integers exactly up to 2^53
    // (9007199254740992).
    p.propertyId = whole(j, QStringLiteral("property_id"));
    p.propertyName = text(j, QStringLiteral("property_name"));
    p.totalCollected = amount(j, kTotalCollected);
    return p;
}

QJsonObject TopProperty::toJson() const
{
    return {{QStringLiteral("property_id"), out(propertyId)},
            {QStringLiteral("property_name"), out(propertyName)},
            {kTotalCollected, out(totalCollected)}};
}

// Each section may be absent without affecting the others, but a wrong kind at any depth throws
// out of this call, and the sections already read are lost.
DashboardResponse DashboardResponse::fromJson(const QJsonObject& j)
{
    DashboardResponse d;
    d.summary = record<DashboardSummary>(j, QStringLiteral("summary"));
    d.topProperties = list<TopProperty>(j, QStringLiteral("top_properties"));
    d.recentActivities = list<RecentActivity>(j, QStringLiteral("recent_activities"));
    d.collectionTrend = record<CollectionTrend>(j, QStringLiteral("collection_trend"));
    d.revenueUpdates = record<RevenueUpdates>(j, QStringLiteral("revenue_updates"));
    d.unitStatusOverview = record<UnitStatusOverview>(j, QStringLiteral("unit_status_overview"));
    d.occupancyTrend = record<OccupancyTrend>(j, QStringLiteral("occupancy_trend"));
    // These four lists have no record type here. Their elements go into the struct unexamined and
    // toJson writes them out again unchanged.
    d.upcomingBills = untyped(j, QStringLiteral("upcoming_bills"));
    d.recentPayments = untyped(j, QStringLiteral("recent_payments"));
    d.openMaintenance = untyped(j, QStringLiteral("open_maintenance"));
    d.activeLeases = untyped(j, QStringLiteral("active_leases"));
    return d;
}

QJsonObject DashboardResponse::toJson() const
{
    // The nulls written for empty sections are read back by fromJson as empty optionals, so absent
    // sections stay absent over a round trip.
    return {{QStringLiteral("summary"), out(summary)},
            {QStringLiteral("top_properties"), out(topProperties)},
            {QStringLiteral("recent_activities"), out(recentActivities)},
            {QStringLiteral("collection_trend"), out(collectionTrend)},
            {QStringLiteral("revenue_updates"), out(revenueUpdates)},
            {QStringLiteral("unit_status_overview"), out(unitStatusOverview)},
            {QStringLiteral("occupancy_trend"), out(occupancyTrend)},
            {QStringLiteral("upcoming_bills"), out(upcomingBills)},
            {QStringLiteral("recent_payments"), out(recentPayments)},
            {QStringLiteral("open_maintenance"), out(openMaintenance)},
            {QStringLiteral("active_leases"), out(activeLeases)}};
}
