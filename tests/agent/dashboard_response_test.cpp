/*
 * Pins down how DashboardResponse is read from JSON and written back. Reading keeps three states
 * apart: a missing or null section is absent, an empty object or list is present but empty, and a
 * value of the wrong type raises JsonTypeError. Writing names every root key and uses null for
 * what is absent, so a written record reads back equal. The tests feed literal JSON through parse
 * and compare the resulting fields, and a parameterized suite at the end covers the rejected
 * types.
 */
#include "auth/models/user.h"
#include "records/dashboard/dashboard_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON, or whose root is no object, comes out as an empty object without
// any error. A typing slip in a test's literal therefore looks like "{}" to the reader under test.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The full set of root keys toJson writes. A section added to the record needs its key here too,
// because the test below compares the sizes as well as the names.
const QStringList kRootKeys{"summary",          "top_properties",  "recent_activities", "collection_trend",
                            "revenue_updates",  "unit_status_overview", "occupancy_trend", "upcoming_bills",
                            "recent_payments",  "open_maintenance", "active_leases"};

TEST(DashboardResponse, EmptyObjectLeavesEverythingAbsentAndWritesNulls)
{
    const DashboardResponse d = DashboardResponse::fromJson({});
    EXPECT_EQ(d, DashboardResponse{});
    const QJsonObject out = d.toJson();
    EXPECT_EQ(out.size(), kRootKeys.size());
    for (const QString& key : kRootKeys) {
        // Equal sizes together with every listed key being found mean that the output has exactly
        // these keys. The key must exist and hold null: a left-out key would yield an undefined
        // value, which does not count as null.
        ASSERT_TRUE(out.contains(key)) << key.toStdString();
        EXPECT_TRUE(out.value(key).isNull()) << key.toStdString();
    }
}

TEST(DashboardResponse, NullSummaryIsAbsentAndEmptySummaryHasAllFourteenFieldsAbsent)
{
    // A null summary gives no summary at all, while "{}" gives a summary whose fields are all
    // absent.
    EXPECT_FALSE(DashboardResponse::fromJson(parse(R"({"summary":null})")).summary.has_value());
    const DashboardResponse d = DashboardResponse::fromJson(parse(R"({"summary":{}})"));
    ASSERT_TRUE(d.summary.has_value());
    EXPECT_EQ(*d.summary, DashboardSummary{});
    const QJsonObject written = d.summary->toJson();
    // The count includes absent fields, since toJson writes them as null instead of leaving them
    // out.
    EXPECT_EQ(written.size(), 14);
    for (auto it = written.begin(); it != written.end(); ++it)
        EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
}

TEST(DashboardResponse, EmptyListIsNotAnAbsentList)
{
    const DashboardResponse withList = DashboardResponse::fromJson(parse(R"({"top_properties":[]})"));
    // A caller can tell "no properties" from "not sent": [] gives a list of size 0, a missing key
    // gives no list.
    ASSERT_TRUE(withList.topProperties.has_value());
    EXPECT_TRUE(withList.topProperties->isEmpty());
    EXPECT_FALSE(DashboardResponse::fromJson({}).topProperties.has_value());
}

TEST(DashboardResponse, WholeNumbersTruncateTowardZeroAndAmountsTakeIntegers)
{
    // The fractions are picked to tell truncation from rounding: 4.9 becomes 4 where rounding
    // gives 5, and -4.9 becomes -4 where rounding down gives -5. The amounts are written without a
    // decimal point and must still be accepted as Money.
    const DashboardResponse d = DashboardResponse::fromJson(parse(R"({
        "summary":{"total_properties":12.0,"total_units":4.9,"vacant_units":-4.9,"outstanding_balance":1500},
        "top_properties":[{"property_id":5,"total_collected":1500}]})"));
    EXPECT_EQ(d.summary->totalProperties, 12);
    EXPECT_EQ(d.summary->totalUnits, 4);
    EXPECT_EQ(d.summary->vacantUnits, -4);
    EXPECT_EQ(d.summary->outstandingBalance, Money::fromWhole(1500));
    EXPECT_EQ(d.topProperties->at(0).totalCollected, Money::fromWhole(1500));
}

TEST(DashboardResponse, ReadsEverySection)
{
    // One input mixes the tolerated oddities with ordinary values: a timestamp that is no date, an
    // empty weekly list beside a null monthly one, list elements of mixed types and a section the
    // record does not know.
    const DashboardResponse d = DashboardResponse::fromJson(parse(R"({
        "summary":{"total_tenants":31,"maintenance_metrics":{"open_sla_breaches":2,"average_completion_hours":36.5,
                   "approvals_pending":1}},
        "recent_activities":[{"type":"payment","description":"Rent received","timestamp":"not a date",
                              "property_name":"Riverside"}],
        "collection_trend":{"daily":[{"date":"2026-12-01","label":"1 Dec","amount":100,"rent_amount":80,
                             "deposit_amount":20,"total_amount":100}],"weekly":[],"monthly":null},
        "revenue_updates":{"total_rent":80,"total_deposits":20,"total_collected":100,"daily":[]},
        "unit_status_overview":{"total_units":10,"rows":[{"label":"Occupied","status":"occupied","count":7,
                                "percentage":70}]},
        "occupancy_trend":{"current_occupancy_rate":70.5,"monthly":[{"month":"Nov","occupancy_rate":68}]},
        "upcoming_bills":[null, 3, {"id":1}],
        "unknown_section":{"ignored":true}})"));
    EXPECT_EQ(d.summary->totalTenants, 31);
    EXPECT_EQ(d.summary->maintenanceMetrics->openSlaBreaches, 2);
    EXPECT_EQ(d.summary->maintenanceMetrics->averageCompletionHours, 36.5);
    // The timestamp is plain text to the record, so nothing is parsed or rejected at this point.
    EXPECT_EQ(d.recentActivities->at(0).timestamp, QString("not a date"));
    EXPECT_EQ(d.collectionTrend->daily->at(0).label, QString("1 Dec"));
    EXPECT_EQ(d.collectionTrend->daily->at(0).depositAmount, Money::fromWhole(20));
    // Within the same trend, [] stays a present, empty list and null becomes an absent one.
    EXPECT_TRUE(d.collectionTrend->weekly->isEmpty());
    EXPECT_FALSE(d.collectionTrend->monthly.has_value());
    EXPECT_EQ(d.revenueUpdates->totalCollected, Money::fromWhole(100));
    EXPECT_EQ(d.unitStatusOverview->rows->at(0).count, 7);
    EXPECT_EQ(d.occupancyTrend->monthly->at(0).occupancyRate, 68.0);
    // The tenant's untyped lists are kept exactly as they came.
    EXPECT_EQ(*d.upcomingBills, (QJsonArray{QJsonValue::Null, 3, QJsonObject{{"id", 1}}}));
    // The input never mentions recent_payments, and an unknown section in the same object does not
    // disturb that.
    EXPECT_FALSE(d.recentPayments.has_value());
}

TEST(DashboardResponse, WritesNestedRecordsAndListsBack)
{
    const char* text = R"({"summary":{"total_units":10,"maintenance_metrics":{"approvals_pending":3}},
        "unit_status_overview":{"rows":[{"label":"Vacant","count":3}]},"active_leases":[{"id":2}]})";
    const DashboardResponse d = DashboardResponse::fromJson(parse(text));
    const QJsonObject out = d.toJson();
    // The expected numbers are not zero, because toInteger gives 0 for a missing key and a lost
    // field could otherwise pass.
    EXPECT_EQ(out["summary"]["total_units"].toInteger(), 10);
    EXPECT_EQ(out["summary"]["maintenance_metrics"]["approvals_pending"].toInteger(), 3);
    EXPECT_EQ(out["unit_status_overview"]["rows"][0]["label"].toString(), "Vacant");
    // The input row has no percentage, so nested rows follow the root's rule of writing absent
    // fields as null.
    EXPECT_TRUE(out["unit_status_overview"]["rows"][0]["percentage"].isNull());
    EXPECT_EQ(out["active_leases"].toArray(), (QJsonArray{QJsonObject{{"id", 2}}}));
    // What is written reads back to the same record.
    EXPECT_EQ(DashboardResponse::fromJson(out), d);
}

// A body that must be rejected, with a name that gtest appends to the test's own and that has to
// be unique within the suite.
struct MalformedCase {
    const char* name;
    const char* body;
};

class DashboardMalformedReadTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DashboardMalformedReadTest, RaisesATypeError)
{
    // The exact exception type matters here. A body that is itself invalid JSON would be read as
    // "{}", raise nothing and so fail the test.
    EXPECT_THROW(DashboardResponse::fromJson(parse(GetParam().body)), JsonTypeError);
}

// Several cases mark the edge of something accepted above. A null element is refused in a list of
// records though upcoming_bills keeps one, [] is refused for summary though null is fine, and true
// does not pass for 1. The count 1e30 lies far beyond a 64-bit integer (about 9.2e18), so it is
// refused instead of being truncated.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardMalformedReadTest,
    ::testing::Values(
        MalformedCase{"numberAsText", R"({"summary":{"total_properties":"12"}})"},
        MalformedCase{"amountAsText", R"({"summary":{"outstanding_balance":"10.5"}})"},
        MalformedCase{"numberWhereTextIsExpected", R"({"recent_activities":[{"description":5}]})"},
        MalformedCase{"summaryNotObject", R"({"summary":[]})"},
        MalformedCase{"objectWhereListIsExpected", R"({"top_properties":{}})"},
        MalformedCase{"nullElementInRecordList", R"({"collection_trend":{"daily":[null]}})"},
        MalformedCase{"nestedMetricsNotObject", R"({"summary":{"maintenance_metrics":3}})"},
        MalformedCase{"untypedListNotArray", R"({"upcoming_bills":{}})"},
        MalformedCase{"flagAsNumber", R"({"unit_status_overview":{"total_units":true}})"},
        MalformedCase{"countBeyondRange", R"({"summary":{"total_units":1e30}})"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
