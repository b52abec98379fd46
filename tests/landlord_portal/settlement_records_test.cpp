/*
 * Checks how settlement replies are read from JSON and written back: which wrong values throw
 * JsonTypeError, which turn into none, and how a nested list reply is flattened into items and
 * counts. Two parameterised suites send JSON text through srJson and SettlementResponse::fromJson.
 * The first either expects the throw or hands the result to the case's own check; the second
 * expects one and the same result from each pagination form. The other tests cover absent
 * pagination, the flat list form, writing and rereading, and the choice between paired fields.
 */
#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "landlord_portal/models/settlement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Text that doesn't parse records a failure but doesn't stop the test: the caller then gets an
// empty object.
QJsonObject srJson(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

enum class Outcome { Reads, TypeError };

struct SettlementReadCase {
    // Becomes part of the gtest name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* name;
    const char* json;
    Outcome outcome;
    // Called only for Outcome::Reads and must be set there, since calling an empty std::function
    // throws. TypeError cases leave it empty.
    std::function<void(const SettlementResponse&)> check;
};

class SettlementReadTest : public ::testing::TestWithParam<SettlementReadCase> {};

TEST_P(SettlementReadTest, ReadsOrFailsWithTypeError)
{
    const SettlementReadCase& c = GetParam();
    const QJsonObject json = srJson(c.json);
    if (c.outcome == Outcome::TypeError) {
        // A type error, not a worded AppException: the controllers word it.
        EXPECT_THROW(SettlementResponse::fromJson(json), JsonTypeError) << c.json;
        // EXPECT_THROW would also accept a JsonTypeError derived from AppException. Parsing a
        // second time and catching AppException first rules that out.
        try {
            SettlementResponse::fromJson(json);
        } catch (const AppException&) {
            ADD_FAILURE() << "an AppException for " << c.json;
        } catch (...) {
        }
        // Leaves before the check, which is empty for these cases.
        return;
    }
    const SettlementResponse r = SettlementResponse::fromJson(json);
    c.check(r);
}

// Gives none both for a reply without data and for an amount that could not be read, so a check
// needn't test data before reading the amount.
std::optional<Money> srNet(const SettlementResponse& r) { return r.data ? r.data->netAmount : std::nullopt; }

INSTANTIATE_TEST_SUITE_P(
    Cases, SettlementReadTest,
    ::testing::Values(
        SettlementReadCase{"successAsText", R"({"success":"true","data":{"id":7}})", Outcome::TypeError, {}},
        SettlementReadCase{"idAsText", R"({"success":true,"data":{"id":"7"}})", Outcome::TypeError, {}},
        SettlementReadCase{"countAsText", R"({"success":true,"data":{"id":7,"units_count":"3"}})", Outcome::TypeError, {}},
        SettlementReadCase{"dayMonthYearDate", R"({"success":true,"data":{"id":7,"paid_at":"31/03/2025"}})",
                           Outcome::TypeError, {}},
        SettlementReadCase{"dateAsNumber", R"({"success":true,"data":{"created_at":20250331}})", Outcome::TypeError, {}},
        SettlementReadCase{"statusAsNumber", R"({"success":true,"data":{"status":3}})", Outcome::TypeError, {}},
        SettlementReadCase{"messageAsNumber", R"({"success":true,"message":5})", Outcome::TypeError, {}},
        SettlementReadCase{"dataAsList", R"({"success":true,"data":[1]})", Outcome::TypeError, {}},
        SettlementReadCase{"rowNoObject", R"({"success":true,"data":{"data":[{"id":1},3]}})", Outcome::TypeError, {}},
        SettlementReadCase{"paginationNoObject", R"({"success":true,"data":{"data":[]},"pagination":[1]})",
                           Outcome::TypeError, {}},
        SettlementReadCase{"pageAsText", R"({"success":true,"data":{"data":[],"pagination":{"page":"2"}}})",
                           Outcome::TypeError, {}},
        SettlementReadCase{"realIdTruncated", R"({"success":true,"data":{"id":7.9}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(r.data->id, 7); }},
        SettlementReadCase{"moneyInteger", R"({"data":{"net_amount":1500}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), Money::parse("1500")); }},
        SettlementReadCase{"moneyPlainDecimalText", R"({"data":{"net_amount":"1500.50"}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), Money::parse("1500.50")); }},
        SettlementReadCase{"moneyGroupedText", R"({"data":{"net_amount":"1,500"}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), std::nullopt); }},
        SettlementReadCase{"moneyExponentText", R"({"data":{"net_amount":"1e3"}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), std::nullopt); }},
        SettlementReadCase{"moneyWords", R"({"data":{"net_amount":"lots"}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), std::nullopt); }},
        SettlementReadCase{"moneyBoolean", R"({"data":{"net_amount":true}})", Outcome::Reads,
                           [](const SettlementResponse& r) { EXPECT_EQ(srNet(r), std::nullopt); }},
        SettlementReadCase{"nullDateIsNone", R"({"data":{"paid_at":null,"approved_at":"2025-03-31"}})", Outcome::Reads,
                           [](const SettlementResponse& r) {
                               // A null date means none, whereas a number in a date field throws.
                               EXPECT_EQ(r.data->paidAt, std::nullopt);
                               // Stops this lambda before the dereference below if the date is
                               // none.
                               ASSERT_TRUE(r.data->approvedAt);
                               EXPECT_EQ(r.data->approvedAt->date(), QDate(2025, 3, 31));
                           }},
        SettlementReadCase{"detailReply", R"({"success":true,"data":{"id":7,"status":"paid"}})", Outcome::Reads,
                           [](const SettlementResponse& r) {
                               EXPECT_EQ(r.success, true);
                               EXPECT_EQ(r.data->id, 7);
                               EXPECT_EQ(r.data->status, QStringLiteral("paid"));
                               // An object without an inner "data" list is one settlement: it goes
                               // to data, and both list members stay none.
                               EXPECT_EQ(r.items, std::nullopt);
                               EXPECT_EQ(r.settlementData, std::nullopt);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlatteningCase {
    const char* name;
    const char* json;
    // False when the pagination stands beside "data" at the top level: the counts are still read
    // from there, but settlementData gets no copy.
    bool innerPagination; // settlementData keeps a pagination of its own
};

class SettlementFlatteningTest : public ::testing::TestWithParam<FlatteningCase> {};

// The expected values are fixed here and not in the cases, so the JSON of a new case must also
// yield ids 1 and 2, page 2, limit 10, total 12 and 2 pages.
TEST_P(SettlementFlatteningTest, RowsAndCountsFromEveryPaginationForm)
{
    const FlatteningCase& c = GetParam();
    const SettlementResponse r = SettlementResponse::fromJson(srJson(c.json));
    EXPECT_EQ(r.success, true);
    EXPECT_EQ(r.message, QStringLiteral("ok"));
    // The assertion must come before the rows are read, since dereferencing an empty optional is
    // undefined.
    ASSERT_TRUE(r.items);
    ASSERT_EQ(r.items->size(), 2);
    EXPECT_EQ(r.items->at(0).id, 1);
    EXPECT_EQ(r.items->at(1).id, 2);
    EXPECT_EQ(r.page, 2);
    EXPECT_EQ(r.limit, 10);
    EXPECT_EQ(r.total, 12);
    EXPECT_EQ(r.totalPages, 2);
    // The reverse of a detail reply: with a list inside "data", the single settlement stays none.
    EXPECT_EQ(r.data, std::nullopt);
    // The rows are kept twice, flattened in items and nested in settlementData.
    ASSERT_TRUE(r.settlementData);
    ASSERT_TRUE(r.settlementData->data);
    EXPECT_EQ(r.settlementData->data->size(), 2);
    EXPECT_EQ(r.settlementData->data->at(1).id, 2);
    EXPECT_EQ(r.settlementData->pagination.has_value(), c.innerPagination);
}

// With pagination in both places the inner one wins, so the outer page 9, limit 50 and total 99
// are ignored. Each count has several accepted keys, and a null doesn't end the search:
// "page":null is passed over and "currentPage":2 is used.
INSTANTIATE_TEST_SUITE_P(
    Forms, SettlementFlatteningTest,
    ::testing::Values(
        FlatteningCase{"inner",
                       R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}],
                           "pagination":{"page":2,"limit":10,"total":12,"totalPages":2}}})",
                       true},
        FlatteningCase{"topLevel",
                       R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}]},
                           "pagination":{"page":2,"limit":10,"total":12,"totalPages":2}})",
                       false},
        FlatteningCase{"innerWinsOverTopLevel",
                       R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}],
                           "pagination":{"page":2,"limit":10,"total":12,"totalPages":2}},
                           "pagination":{"page":9,"limit":50,"total":99,"totalPages":9}})",
                       true},
        FlatteningCase{"alternativeKeys",
                       R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}],
                           "pagination":{"current_page":2,"page_size":10,"total_items":12,"pages":2}}})",
                       true},
        FlatteningCase{"camelAlternativesAfterNulls",
                       R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}],
                           "pagination":{"page":null,"currentPage":2,"pageSize":10,"count":12,"total_pages":2}}})",
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettlementRecords, NoPaginationLeavesCountsNone)
{
    const SettlementResponse r = SettlementResponse::fromJson(srJson(R"({"success":false,"data":{"data":[]}})"));
    // A false flag is only recorded; the list beside it is still read.
    EXPECT_EQ(r.success, false);
    // An empty list is present but empty, which differs from the none of a detail reply.
    ASSERT_TRUE(r.items);
    EXPECT_TRUE(r.items->isEmpty());
    // Missing counts stay none and don't become 0, so a caller can tell "not sent" from "no rows".
    EXPECT_EQ(r.total, std::nullopt);
    EXPECT_EQ(r.page, std::nullopt);
    EXPECT_EQ(r.limit, std::nullopt);
    EXPECT_EQ(r.totalPages, std::nullopt);
}

TEST(SettlementRecords, FlatListFormIsReadAsItStands)
{
    // Rows and counts stand at the top level here, with no "data" object to unwrap.
    const SettlementResponse r =
        SettlementResponse::fromJson(srJson(R"({"success":true,"items":[{"id":4}],"total":1,"page":1,"limit":5,"totalPages":1})"));
    ASSERT_TRUE(r.items);
    EXPECT_EQ(r.items->at(0).id, 4);
    EXPECT_EQ(r.total, 1);
    EXPECT_EQ(r.limit, 5);
}

TEST(SettlementRecords, WriterRoundTripKeepsEveryKeyAndNull)
{
    Settlement s;
    s.id = 17;
    s.settlementCode = QStringLiteral("STL-0017");
    // One date is UTC and the other local on purpose, because the writer marks them differently:
    // UTC ends in "Z" and local time has no suffix.
    s.periodEnd = QDateTime(QDate(2025, 3, 31), QTime(21, 0), Qt::UTC);
    s.settlementDate = QDateTime(QDate(2025, 4, 2), QTime(9, 30, 15, 250), Qt::LocalTime);
    s.netPayable = Money::parse("98500.5");
    s.unitsCount = 3;
    const QJsonObject json = s.toJson();
    // Unset fields are written too, so the size is 30 however few are filled. A field added to the
    // writer changes this number.
    EXPECT_EQ(json.size(), 30);
    // The size alone would miss a renamed key; this loop finds any listed key that is absent.
    for (const QString& key : Settlement::keys())
        EXPECT_TRUE(json.contains(key)) << key.toStdString();
    EXPECT_TRUE(json.value(QStringLiteral("paid_at")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("notes")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("period_end")).toString(), QStringLiteral("2025-03-31T21:00:00.000Z"));
    // Milliseconds are kept: 15 seconds and 250 ms are written as 15.250.
    EXPECT_EQ(json.value(QStringLiteral("settlement_date")).toString(), QStringLiteral("2025-04-02T09:30:15.250"));

    const Settlement back = Settlement::fromJson(json);
    EXPECT_EQ(back.id, 17);
    EXPECT_EQ(back.settlementCode, s.settlementCode);
    // Equality holds only if the "Z" is read as UTC and the bare time below as local; mixing them
    // up would shift the instant wherever local time isn't UTC.
    EXPECT_EQ(back.periodEnd, s.periodEnd);
    EXPECT_EQ(back.settlementDate, s.settlementDate);
    EXPECT_EQ(back.netPayable, Money::parse("98500.5"));
    // The null written for an unset date comes back as none, so writing and rereading adds no
    // value.
    EXPECT_EQ(back.paidAt, std::nullopt);
    EXPECT_EQ(back.unitsCount, 3);

    // Message, data and the top-level counts are left unset to see how the writer treats them.
    SettlementResponse r;
    r.success = true;
    r.items = QList<Settlement>{s};
    r.settlementData = SettlementData{QList<Settlement>{s}, SettlementPagination{1, 5, 1, 1}};
    const QJsonObject written = r.toJson();
    for (const char* key : {"success", "message", "data", "settlementData", "items", "total", "page", "limit", "totalPages"})
        EXPECT_TRUE(written.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(written.value(QStringLiteral("data")).isNull());
    // The pagination inside settlementData has a total, but the writer doesn't copy it up: the
    // top-level count is written as it stands in the object.
    EXPECT_TRUE(written.value(QStringLiteral("total")).isNull());
    const QJsonObject page = written.value(QStringLiteral("settlementData")).toObject();
    EXPECT_EQ(page.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("totalPages")).toInt(), 1);
    EXPECT_EQ(page.value(QStringLiteral("data")).toArray().size(), 1);
    // As "data" is null in the written reply, it is read back like the flat list form, with its
    // rows under "items".
    const SettlementResponse reread = SettlementResponse::fromJson(written);
    ASSERT_TRUE(reread.items);
    EXPECT_EQ(reread.items->at(0).netPayable, Money::parse("98500.5"));
}

TEST(SettlementRecords, PairedFieldsPreferTheShownMemberZeroIncluded)
{
    // Each pair holds a preferred key and a fallback. Zero is a real value, so net_payable 0 beats
    // net_amount 500, and total_collected 0 beats 500. Null is no value, so the commission falls
    // through to agent_commission, 40.
    const Settlement s = Settlement::fromJson(
        srJson(R"({"net_payable":0,"net_amount":500,"total_collected":0,"total_rent_collected":500,
                   "total_commission":null,"agent_commission":40,"settlement_period_start":"2025-03-01"})"));
    EXPECT_EQ(s.netOf(), Money());
    EXPECT_EQ(s.collectedOf(), Money());
    EXPECT_EQ(s.commissionOf(), Money::fromWhole(40));
    ASSERT_TRUE(s.periodStartOf());
    // settlement_period_start alone is enough to give a start; with no end key, the end is none.
    EXPECT_EQ(s.periodStartOf()->date(), QDate(2025, 3, 1));
    EXPECT_EQ(s.periodEndOf(), std::nullopt);
    // An absent preferred key falls back just as a null one does.
    EXPECT_EQ(Settlement::fromJson(srJson(R"({"net_amount":12500})")).netOf(), Money::fromWhole(12500));
}

} // namespace
