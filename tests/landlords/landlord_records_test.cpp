/*
 * Pins down how landlord JSON becomes records and how records are written back. Two attitudes meet
 * here: ids and counts go through LandlordIntConverter, which answers with no value when it cannot
 * read something, while text, dates, lists and envelope fields throw JsonTypeError on a wrong type
 * and so reject the whole answer. Missing or null pieces are accepted by both. The tests build
 * their input from JSON text through obj() and val(), then compare fields or the result of
 * toJson().
 */
#include "foundation/strict_json.h"
#include "landlords/models/landlord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that is not a JSON object yields an empty object instead of an error, so a typo in a test's
// JSON shows up as missing fields.
QJsonObject obj(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }
// Wrapped in an array and taken out again, since a QJsonDocument holds an object or an array at
// its top, not a bare value.
QJsonValue val(const QByteArray& text) { return QJsonDocument::fromJson("[" + text + "]").array().at(0); }

} // namespace

TEST(LandlordRecords, IntConverterIsLenientAndNeverFails)
{
    struct Case {
        const char* json;
        std::optional<qint64> expected;
    };
    // Numbers lose their fraction towards zero: 12.9 gives 12 and -3.7 gives -3. Text is trimmed
    // and may carry a sign or a 0x prefix, but a fraction in text ("12.5") gives no value.
    // Booleans, containers and null give none either.
    const Case cases[] = {
        {"\"12\"", 12},      {"12", 12},          {"12.0", 12},       {"12.9", 12},     {"-3.7", -3},
        {"\" 7 \"", 7},      {"\"0x1F\"", 31},    {"\"-0x10\"", -16}, {"\"12.5\"", {}}, {"\"abc\"", {}},
        {"true", {}},        {"{}", {}},          {"[]", {}},         {"null", {}},     {"\"\"", {}},
        {"\"1 2\"", {}},     {"\"+5\"", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LandlordIntConverter::fromJson(val(c.json)), c.expected) << c.json;
    // Every record reads its ids and counts through it.
    EXPECT_EQ(Landlord::fromJson(obj(R"({"id":"12","properties_count":" 7 "})")).propertiesCount, 7);
    EXPECT_EQ(LandlordListItem::fromJson(obj(R"({"id":12.0,"properties_count":null})")).id, 12);
    // A null count stays "no value", so it can be told apart from a real 0.
    EXPECT_FALSE(LandlordListItem::fromJson(obj(R"({"properties_count":null})")).propertiesCount);
    EXPECT_EQ(LandlordPaginationInfo::fromJson(obj(R"({"totalPages":"0x2"})")).totalPages, 2);
}

TEST(LandlordRecords, StrictReadsRejectTheWholeAnswer)
{
    // One bad element is enough: a single wrong row or field fails the list as a whole, not just
    // that entry.
    const char* failing[] = {
        R"({"success":true,"data":{"data":[{"email":5}]}})",         // a text field holding a number
        R"({"success":1,"data":{"data":[]}})",                       // success that is not a boolean
        R"({"success":"true"})",
        R"({"success":true,"data":{"data":["row"]}})",               // a row that is not an object
        R"({"success":true,"data":[]})",                             // data that is not an object
        R"({"success":true,"data":{"data":{}}})",                    // rows that are not a list
        R"({"success":true,"data":{"data":[],"pagination":[]}})",
        R"({"message":false})",
    };
    for (const char* json : failing)
        EXPECT_THROW(LandlordListResponse::fromJson(obj(json)), JsonTypeError) << json;

    // The single-landlord answer also reads "items" and "total" beside "data", and a wrong type
    // there fails it too. A date must be text that parses, so "yesterday" throws just as 12 does.
    const char* failingOne[] = {
        R"({"data":{"status":true}})",
        R"({"data":{"properties":{}}})",
        R"({"data":{"payment_details":"x"}})",
        R"({"data":{"created_at":12}})",
        R"({"data":{"created_at":"yesterday"}})",
        R"({"items":[3]})",
        R"({"total":"3"})",
        R"({"data":"x"})",
    };
    for (const char* json : failingOne)
        EXPECT_THROW(LandlordResponse::fromJson(obj(json)), JsonTypeError) << json;

    // Absent pieces read as no value; the rows stay.
    const auto noPaging = LandlordListResponse::fromJson(obj(R"({"success":true,"data":{"data":[{"id":1},{"id":2}]}})"));
    ASSERT_TRUE(noPaging.data);
    EXPECT_EQ(noPaging.data->data->size(), 2);
    EXPECT_FALSE(noPaging.data->pagination);
    EXPECT_FALSE(LandlordListResponse::fromJson(obj(R"({"success":true,"data":null})")).data);
    EXPECT_FALSE(LandlordResponse::fromJson(obj(R"({"total":3.7})")).data);
    // The total is cut to 3 when it is a fractional number, whereas the text "3" above is refused:
    // this field does not use the lenient converter.
    EXPECT_EQ(LandlordResponse::fromJson(obj(R"({"total":3.7})")).total, 3);
}

TEST(LandlordRecords, DisplayNameFallsThroughOnlyOnMissingValues)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    // Order is company, contact, email, then an empty string. Only an absent or null value moves
    // on: an empty company name ends the search and yields "", even with a contact present.
    // Nothing is trimmed.
    const Case cases[] = {
        {R"({"company_name":"Acme","contact_name":"Jo","email":"a@b.co"})", "Acme"},
        {R"({"contact_name":"Jo","email":"a@b.co"})", "Jo"},
        {R"({"company_name":null,"contact_name":null,"email":"a@b.co"})", "a@b.co"},
        {R"({"company_name":"","contact_name":"Jo"})", ""},
        {R"({"company_name":"  Acme  "})", "  Acme  "},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Landlord::fromJson(obj(c.json)).displayName(), QString::fromUtf8(c.expected)) << c.json;
        EXPECT_EQ(LandlordListItem::fromJson(obj(c.json)).displayName(), QString::fromUtf8(c.expected)) << c.json;
    }
}

TEST(LandlordRecords, DatesAndWriters)
{
    // Both times are the same instant, 11:30 at +03:00 being 08:30 UTC, so the two written values
    // below must be equal.
    const QJsonObject row = obj(R"({"id":3,"created_at":"2024-05-01T08:30:00Z","updated_at":"2024-05-01T11:30:00+03:00"})");
    // The list item keeps the date as the text it received; the full record parses it and holds it
    // in UTC.
    EXPECT_EQ(LandlordListItem::fromJson(row).createdAt, QStringLiteral("2024-05-01T08:30:00Z"));
    const Landlord l = Landlord::fromJson(row);
    ASSERT_TRUE(l.createdAt);
    EXPECT_EQ(l.createdAt->timeSpec(), Qt::UTC);
    const QJsonObject written = l.toJson();
    EXPECT_EQ(written.value("created_at").toString(), "2024-05-01T08:30:00.000Z");
    EXPECT_EQ(written.value("updated_at").toString(), "2024-05-01T08:30:00.000Z");
    EXPECT_TRUE(written.value("archived_at").isNull());
    // The row has three fields, yet all 21 are written, the absent ones as null.
    EXPECT_EQ(written.keys().size(), 21);
    // Read back, the written record is the same record.
    EXPECT_EQ(Landlord::fromJson(written).toJson(), written);

    EXPECT_EQ(LandlordListItem::fromJson(row).toJson().keys().size(), 13);
    const QJsonObject empty = LandlordListResponse{}.toJson();
    // Alphabetical because QJsonObject sorts its keys, not because the writer adds them in that
    // order.
    EXPECT_EQ(empty.keys(), (QStringList{"data", "message", "success"}));
    EXPECT_TRUE(empty.value("data").isNull());
    // The fields are given as page, limit, total and total pages: 45 entries at 5 a page make 9
    // pages.
    const QJsonObject paging = LandlordPaginationInfo{1, 5, 45, 9}.toJson();
    EXPECT_EQ(QJsonDocument(paging).toJson(QJsonDocument::Compact), R"({"limit":5,"page":1,"total":45,"totalPages":9})");
}
