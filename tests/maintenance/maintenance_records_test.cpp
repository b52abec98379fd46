/*
 * Pins down how loosely typed JSON is turned into maintenance, response, list and vendor records,
 * and how those records are written back. JSON literals go through a shared parse helper into the
 * fromJson readers, and the tests then expect either a JsonTypeError or particular field values.
 * Two parameterised suites take their cases from tables, so a reading rule is changed by editing a
 * row, while the plain tests cover writing, response envelopes and paging. The same JSON is often
 * given to both the full record and its list item, because the two deliberately disagree on some
 * values.
 */
#include "foundation/strict_json.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Malformed text is recorded as a non-fatal failure, so the caller carries on with the empty
// object that Qt returns for a null document. A top-level value that isn't an object also gives an
// empty object, but without that failure, so literals here must be written as objects.
QJsonObject recJson(const char* text)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// One field value read by the strict request and by the lenient list item.
struct ReadCase {
    // Becomes the suffix of the generated test name. GoogleTest needs these to be unique within
    // the suite and made of letters, digits or underscores.
    const char* name;
    const char* json;
    // When true, checkRequest is never looked at, which is why such rows pass nullptr for it.
    bool requestFails;
    // May be null even when the read should succeed; the row then only shows that nothing is
    // thrown.
    std::function<void(const Maintenance&)> checkRequest;
    // Null means the list item isn't read at all for this row, so its behaviour on that value
    // stays unstated.
    std::function<void(const MaintenanceListItem&)> checkItem;
};

class StrictAgainstLenient : public ::testing::TestWithParam<ReadCase> {};

// Feeds one parsed object to both readers. The list item check sits outside the branch, so a row
// can state that the strict reader throws while the lenient one still yields a value, as idAsText
// does with "12" giving 12.
TEST_P(StrictAgainstLenient, ReadsAsTheRecordRuleSays)
{
    const ReadCase& c = GetParam();
    const QJsonObject json = recJson(c.json);
    if (c.requestFails) {
        EXPECT_THROW(Maintenance::fromJson(json), JsonTypeError);
    } else {
        const Maintenance m = Maintenance::fromJson(json);
        if (c.checkRequest)
            c.checkRequest(m);
    }
    if (c.checkItem)
        c.checkItem(MaintenanceListItem::fromJson(json));
}

// The approval rows show where the readers part. For the request, "yes", "Yes " and " TRUE" count
// as true, so case and outer blanks are ignored, while "y" does not. The list item accepts " TRUE"
// but not "yes". Numbers agree in both: 2 is true and 0 is false. A fractional id is cut, not
// rounded, so 12.9 reads as 12.
INSTANTIATE_TEST_SUITE_P(
    Fields, StrictAgainstLenient,
    ::testing::Values(
        ReadCase{"idAsText", R"({"id":"12"})", true, nullptr,
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.id, 12); }},
        ReadCase{"idWithFraction", R"({"id":12.9})", false, [](const Maintenance& m) { EXPECT_EQ(m.id, 12); },
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.id, 12); }},
        ReadCase{"idNotNumeric", R"({"id":"x12"})", true, nullptr,
                 [](const MaintenanceListItem& i) { EXPECT_FALSE(i.id); }},
        ReadCase{"badSlaDue", R"({"id":1,"title":"Leak","sla_due_at":"not a date"})", true, nullptr,
                 [](const MaintenanceListItem& i) {
                     // An unreadable date costs the list item only that field; the title next to
                     // it must survive.
                     EXPECT_FALSE(i.slaDueAt);
                     EXPECT_EQ(i.title, QString("Leak"));
                 }},
        ReadCase{"slaDueAsNumber", R"({"sla_due_at":5})", true, nullptr, nullptr},
        ReadCase{"approvalYesBlank", R"({"requires_approval":"Yes "})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.requiresApproval, true); },
                 [](const MaintenanceListItem& i) { EXPECT_FALSE(i.requiresApproval); }},
        ReadCase{"approvalY", R"({"requires_approval":"y"})", false,
                 [](const Maintenance& m) { EXPECT_FALSE(m.requiresApproval); },
                 [](const MaintenanceListItem& i) { EXPECT_FALSE(i.requiresApproval); }},
        ReadCase{"approvalTwo", R"({"requires_approval":2})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.requiresApproval, true); },
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.requiresApproval, true); }},
        ReadCase{"approvalZero", R"({"requires_approval":0})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.requiresApproval, false); },
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.requiresApproval, false); }},
        ReadCase{"approvalYes", R"({"requires_approval":"yes"})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.requiresApproval, true); },
                 [](const MaintenanceListItem& i) { EXPECT_FALSE(i.requiresApproval); }},
        ReadCase{"approvalTrueText", R"({"requires_approval":" TRUE"})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.requiresApproval, true); },
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.requiresApproval, true); }},
        ReadCase{"costText", R"({"cost_estimate":"1500.50"})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.costEstimate, Money::parse("1500.50")); },
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.costEstimate, Money::parse("1500.50")); }},
        ReadCase{"costNotANumber", R"({"cost_estimate":"abc","actual_cost":true})", false,
                 [](const Maintenance& m) {
                     // Costs are lenient even in the strict reader: text "abc" and the flag true
                     // leave the amount unset instead of throwing, whereas a numeric title does
                     // throw.
                     EXPECT_FALSE(m.costEstimate);
                     EXPECT_FALSE(m.actualCost);
                 },
                 [](const MaintenanceListItem& i) { EXPECT_FALSE(i.costEstimate); }},
        ReadCase{"costInteger", R"({"cost_estimate":1500})", false,
                 [](const Maintenance& m) { EXPECT_EQ(m.costEstimate, Money::fromWhole(1500)); }, nullptr},
        ReadCase{"requestedByNumber", R"({"requested_by":7})", true, nullptr,
                 [](const MaintenanceListItem& i) { EXPECT_EQ(i.requestedBy, QString("7")); }},
        ReadCase{"titleNumber", R"({"title":5})", true, nullptr, nullptr},
        ReadCase{"listElementNotObject", R"({"documents":[{"id":1},3]})", true, nullptr, nullptr},
        ReadCase{"listKept", R"({"documents":[{"id":1,"file_name":"a.pdf"}]})", false,
                 [](const Maintenance& m) {
                     // These must be fatal checks, since the lines below dereference the list and
                     // take its first element. An ASSERT leaves only this lambda, not the calling
                     // test.
                     ASSERT_TRUE(m.documents);
                     ASSERT_EQ(m.documents->size(), 1);
                     EXPECT_EQ(m.documents->first().value("file_name").toString(), QString("a.pdf"));
                 },
                 nullptr},
        ReadCase{"createdNotADate", R"({"created_at":"yesterday"})", true, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaintenanceWriter, EmitsEveryKeyInTableOrderWithNullsAndZ)
{
    // The input mixes a text flag, a text amount, a date without time, a time with an offset and
    // an empty list, so that one record exercises each conversion checked below.
    const Maintenance m = Maintenance::fromJson(recJson(
        R"({"id":5,"title":"Leak","requires_approval":"yes","cost_estimate":"2500","requested_at":"2024-03-01",
            "sla_due_at":"2024-03-02T10:15:00+03:00","created_at":"2024-03-01T08:00:00.250Z","documents":[]})"));
    const QJsonObject out = m.toJson();
    // Only eight keys were supplied, so the full count shows that unset fields are written too. A
    // field added to or removed from the record changes this number and the one for jsonKeys.
    EXPECT_EQ(out.size(), 65);
    // The text form keeps the table's order: id first, the five lists last, sla_events at the end.
    const QByteArray text = m.toJsonText();
    EXPECT_TRUE(text.startsWith(R"({"id":5,"agent_id":null,"property_id":null,)")) << text.constData();
    EXPECT_TRUE(text.endsWith(R"("documents":[],"watchers":null,"sla_events":null})")) << text.constData();
    // Order has to be checked on the text, because QJsonObject keeps its keys sorted and would
    // hide a wrong sequence.
    EXPECT_LT(text.indexOf("\"requested_at\""), text.indexOf("\"scheduled_at\""));
    EXPECT_LT(text.indexOf("\"tenant_phone\""), text.indexOf("\"updates\""));
    // Object comparison ignores key order, so this proves that both writers agree on content.
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), out);
    EXPECT_EQ(Maintenance::jsonKeys().size(), 65);
    EXPECT_TRUE(out.value("agent_id").isNull());
    EXPECT_TRUE(out.value("sla_events").isNull());
    EXPECT_EQ(out.value("requires_approval"), QJsonValue(true));
    EXPECT_EQ(out.value("cost_estimate"), QJsonValue(2500.0));
    // A date without time becomes midnight and carries no Z, since the input named no zone.
    EXPECT_EQ(out.value("requested_at").toString(), QString("2024-03-01T00:00:00.000"));
    // Times with an offset are converted to UTC: 10:15 at +03:00 is written as 07:15 with Z.
    EXPECT_EQ(out.value("sla_due_at").toString(), QString("2024-03-02T07:15:00.000Z"));
    EXPECT_EQ(out.value("created_at").toString(), QString("2024-03-01T08:00:00.250Z"));
    // An empty list stays an empty array, distinct from the null written for the absent
    // sla_events.
    EXPECT_EQ(out.value("documents"), QJsonValue(QJsonArray()));
    // Reading the written form gives the same record back.
    EXPECT_EQ(Maintenance::fromJson(out).toJson(), out);
}

TEST(MaintenanceResponseReader, StrictEnvelope)
{
    EXPECT_THROW(MaintenanceResponse::fromJson(recJson(R"({"success":"true"})")), JsonTypeError);
    EXPECT_THROW(MaintenanceResponse::fromJson(recJson(R"({"success":true,"data":[1]})")), JsonTypeError);
    // Strictness reaches the nested record: text "3" as its id fails the whole response.
    EXPECT_THROW(MaintenanceResponse::fromJson(recJson(R"({"success":true,"data":{"id":"3"}})")), JsonTypeError);
    const auto r = MaintenanceResponse::fromJson(recJson(R"({"success":true,"message":"ok","data":{"id":3},"total":1})"));
    EXPECT_EQ(r.success, true);
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->id, 3);
    const QJsonObject written = r.toJson();
    // Four keys went in and seven come out, so the envelope also writes keys that were not
    // supplied.
    EXPECT_EQ(written.size(), 7);
    EXPECT_EQ(written.value("data").toObject().value("id"), QJsonValue(3));
}

TEST(MaintenanceListReader, PagesItemsAndMissingData)
{
    // The text id, the bad date, the text page "2" and the total 12.0 are all tolerated here,
    // unlike in the single-record response.
    const auto r = MaintenanceListResponse::fromJson(recJson(
        R"({"success":true,"data":{"data":[{"id":"4","title":"A","sla_due_at":"bad"},{"id":5}],
            "pagination":{"page":"2","limit":5,"total":12.0,"totalPages":3}}})"));
    // Fatal, because the checks below dereference all three levels.
    ASSERT_TRUE(r.data && r.data->data && r.data->pagination);
    EXPECT_EQ(r.data->data->size(), 2);
    EXPECT_EQ(r.data->data->at(0).id, 4);
    EXPECT_EQ(r.data->pagination->page, 2);
    EXPECT_EQ(r.data->pagination->total, 12);
    EXPECT_EQ(r.data->pagination->totalPages, 3);
    EXPECT_EQ(r.data->data->at(0).toJson().size(), 24);
    EXPECT_EQ(r.data->pagination->toJson().value("totalPages"), QJsonValue(3));

    // Missing data is accepted and left unset, but data, its items or its pagination with the
    // wrong JSON shape throws.
    const auto empty = MaintenanceListResponse::fromJson(recJson(R"({"success":true})"));
    EXPECT_FALSE(empty.data);
    EXPECT_THROW(MaintenanceListResponse::fromJson(recJson(R"({"data":[]})")), JsonTypeError);
    EXPECT_THROW(MaintenanceListResponse::fromJson(recJson(R"({"data":{"data":[1]}})")), JsonTypeError);
    EXPECT_THROW(MaintenanceListResponse::fromJson(recJson(R"({"data":{"pagination":[]}})")), JsonTypeError);
}

struct VendorCase {
    const char* name;
    const char* json;
    bool fails;
    // Must be set on rows that don't fail, because it is called without a null test and an empty
    // std::function throws when called.
    std::function<void(const MaintenanceVendor&)> check;
};

class VendorQuirks : public ::testing::TestWithParam<VendorCase> {};

TEST_P(VendorQuirks, Reads)
{
    const VendorCase& c = GetParam();
    if (c.fails) {
        EXPECT_THROW(MaintenanceVendor::fromJson(recJson(c.json)), JsonTypeError);
        // Failing rows carry a null check, so the test has to stop here.
        return;
    }
    c.check(MaintenanceVendor::fromJson(recJson(c.json)));
}

// Leniency differs by field. The emergency flag is true for the number 1 and for true, but not for
// the texts "1" or "true". The open job count takes text "2" as 2, whereas total_jobs given as "3"
// throws, as does a text id.
INSTANTIATE_TEST_SUITE_P(
    Vendor, VendorQuirks,
    ::testing::Values(
        VendorCase{"emergencyText1", R"({"supports_emergency_jobs":"1"})", false,
                   [](const MaintenanceVendor& v) { EXPECT_FALSE(v.supportsEmergencyJobs); }},
        VendorCase{"emergencyNumber1", R"({"supports_emergency_jobs":1})", false,
                   [](const MaintenanceVendor& v) { EXPECT_TRUE(v.supportsEmergencyJobs); }},
        VendorCase{"emergencyTrue", R"({"supports_emergency_jobs":true})", false,
                   [](const MaintenanceVendor& v) { EXPECT_TRUE(v.supportsEmergencyJobs); }},
        VendorCase{"emergencyTextTrue", R"({"supports_emergency_jobs":"true"})", false,
                   [](const MaintenanceVendor& v) { EXPECT_FALSE(v.supportsEmergencyJobs); }},
        VendorCase{"emergencyMissing", R"({})", false,
                   [](const MaintenanceVendor& v) { EXPECT_FALSE(v.supportsEmergencyJobs); }},
        VendorCase{"openJobsFraction", R"({"open_jobs_count":2.5,"completed_jobs_total":3.25})", false,
                   [](const MaintenanceVendor& v) {
                       // Fractional counts are dropped rather than cut: 2.5 doesn't become 2,
                       // unlike the maintenance id above.
                       EXPECT_FALSE(v.openJobsCount);
                       EXPECT_FALSE(v.completedJobsTotal);
                   }},
        VendorCase{"openJobsText", R"({"open_jobs_count":"2","completed_jobs_total":3})", false,
                   [](const MaintenanceVendor& v) {
                       EXPECT_EQ(v.openJobsCount, 2);
                       EXPECT_EQ(v.completedJobsTotal, 3);
                   }},
        VendorCase{"ratings", R"({"rating":4,"total_earnings":"4.5"})", false,
                   [](const MaintenanceVendor& v) {
                       EXPECT_EQ(v.rating, 4.0);
                       // Earnings given as text are compared as money, so "4.5" and "4.50" are the
                       // same amount.
                       EXPECT_EQ(v.totalEarnings, Money::parse("4.50"));
                   }},
        VendorCase{"ratingFlag", R"({"rating":true})", false, [](const MaintenanceVendor& v) { EXPECT_FALSE(v.rating); }},
        VendorCase{"totalJobsText", R"({"total_jobs":"3"})", true, nullptr},
        VendorCase{"updatedBad", R"({"updated_at":"never"})", true, nullptr},
        VendorCase{"idText", R"({"id":"9"})", true, nullptr},
        VendorCase{"serviceNotText", R"({"services":["Plumbing",3]})", true, nullptr},
        VendorCase{"services", R"({"id":9,"name":"Juma","services":["Plumbing","Electrical"]})", false,
                   [](const MaintenanceVendor& v) {
                       EXPECT_EQ(v.id, 9);
                       EXPECT_EQ(v.services, QStringList({"Plumbing", "Electrical"}));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
