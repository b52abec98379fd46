/*
 * Feeds small JSON texts to the tenant records' fromJson and checks the fields, the exceptions and
 * what toJson writes back. Reading is strict for kinds: a wrong one throws JsonTypeError, also
 * from inside nested lists and reply envelopes, while is_fully_paid alone is shown being read
 * leniently. Writing differs by type: Tenant leaves absent fields out, whereas TenantListItem
 * writes a fixed set of keys with nulls. The parameterised suites take their test suffix from each
 * case's name, so names must be unique within a suite and hold only letters, digits or
 * underscores.
 */
#include "foundation/strict_json.h"
#include "records/tenants/tenant.h"
#include "records/tenants/tenant_list.h"
#include "records/tenants/tenant_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Malformed text gives a null document and so an empty object, without an error. A typo in a
// literal therefore reads as a record with nothing set.
QJsonObject parseObject(const char* text) { return QJsonDocument::fromJson(text).object(); }

TEST(TenantRecordsTest, IdsAreNumbersOnly)
{
    // The fraction is cut off, not rounded: 7.9 gives 7, where rounding would give 8. Numeric text
    // such as "7" is refused instead of converted.
    EXPECT_EQ(Tenant::fromJson(parseObject(R"({"id": 7.9})")).id, 7);
    EXPECT_THROW(Tenant::fromJson(parseObject(R"({"id": "7"})")), JsonTypeError);
    EXPECT_EQ(TenantListItem::fromJson(parseObject(R"({"id": 7.9})")).id, 7);
    EXPECT_THROW(TenantListItem::fromJson(parseObject(R"({"id": "7"})")), JsonTypeError);
}

struct WrongKindCase {
    const char* name;
    const char* json;
};

class TenantWrongKindTest : public ::testing::TestWithParam<WrongKindCase> {};

// One bad field is enough to throw, so a caller gets no half-filled tenant.
TEST_P(TenantWrongKindTest, FailsTheWholeRead) { EXPECT_THROW(Tenant::fromJson(parseObject(GetParam().json)), JsonTypeError); }

INSTANTIATE_TEST_SUITE_P(
    Fields, TenantWrongKindTest,
    ::testing::Values(WrongKindCase{"numberInText", R"({"first_name": 5})"},
                      WrongKindCase{"textInReal", R"({"outstanding_balance": "100.50"})"},
                      WrongKindCase{"objectInList", R"({"leases": {"lease_id": 1}})"},
                      WrongKindCase{"unparsableDate", R"({"date_of_birth": "yesterday"})"},
                      WrongKindCase{"textInCount", R"({"units_count": "2"})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
    const char* name;
    // Held as a QJsonValue so that a case can supply text, a number, a bool or a list.
    QJsonValue value;
    // Empty means the value was not understood as a flag; the read still succeeds.
    std::optional<bool> expected;
};

class TenantFullyPaidTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(TenantFullyPaidTest, IsReadLeniently)
{
    const Tenant t = Tenant::fromJson(QJsonObject{{"is_fully_paid", GetParam().value}});
    EXPECT_EQ(t.isFullyPaid, GetParam().expected);
}

// Case is ignored for "TRUE", and 0 and "1" count as flags. "yes" and a list come out as unset,
// not as false and not as an exception.
INSTANTIATE_TEST_SUITE_P(Values, TenantFullyPaidTest,
                         ::testing::Values(FlagCase{"upperTrue", "TRUE", true}, FlagCase{"zero", 0, false},
                                           FlagCase{"yes", "yes", std::nullopt}, FlagCase{"one", "1", true},
                                           FlagCase{"boolFalse", false, false},
                                           FlagCase{"list", QJsonArray{1}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QJsonObject json;
    const char* fullName;
    // Differs from fullName only when no name is present: the email then stands in, and with no
    // email either the result is empty.
    const char* displayName;
};

class TenantNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TenantNameTest, JoinsThePresentNames)
{
    EXPECT_EQ(Tenant::fromJson(GetParam().json).fullName(), QString::fromUtf8(GetParam().fullName));
    EXPECT_EQ(TenantListItem::fromJson(GetParam().json).displayName(), QString::fromUtf8(GetParam().displayName));
}

// An empty middle name must be skipped like a missing one, or the join would give two spaces
// between "Jane" and "Doe". Parts are not trimmed: " Wanjiru" and "Kamau " keep their outer spaces
// around the single joining space.
INSTANTIATE_TEST_SUITE_P(
    Names, TenantNameTest,
    ::testing::Values(
        NameCase{"noMiddle", {{"first_name", "Jane"}, {"last_name", "Doe"}}, "Jane Doe", "Jane Doe"},
        NameCase{"emptyMiddle", {{"first_name", "Jane"}, {"middle_name", ""}, {"last_name", "Doe"}}, "Jane Doe", "Jane Doe"},
        NameCase{"allThree", {{"first_name", "Achieng"}, {"middle_name", "Awino"}, {"last_name", "Otieno"}},
                 "Achieng Awino Otieno", "Achieng Awino Otieno"},
        NameCase{"untrimmed", {{"first_name", " Wanjiru"}, {"last_name", "Kamau "}}, " Wanjiru Kamau ", " Wanjiru Kamau "},
        NameCase{"noneButEmail", {{"email", "jd@example.co.ke"}}, "", "jd@example.co.ke"},
        NameCase{"nothing", {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TenantRecordsTest, TenantWritesOnlyWhatIsPresent)
{
    // An explicit null reads as absent, so the key is gone from the output and does not come back
    // as null.
    EXPECT_EQ(Tenant::fromJson(parseObject(R"({"id": 1, "notes": null})")).toJson(), (QJsonObject{{"id", 1}}));

    // The nested lease and deposit carry only some of their keys. Comparing them whole below also
    // shows that nested records add no nulls for the rest.
    const QJsonObject full = parseObject(R"({
        "id": 3, "tenant_code": "TNT-0003", "first_name": "Amina", "status": "active", "is_fully_paid": "true",
        "outstanding_balance": 1500.5, "units_count": 2,
        "created_at": "2025-01-02T03:04:05.678Z",
        "leases": [{"lease_id": 9, "lease_status": "active", "unit_label": "C7"}],
        "deposits": [{"id": 4, "amount": 45000, "reference": "QK12ABC"}]
    })");
    const QJsonObject written = Tenant::fromJson(full).toJson();
    // Text "true" went in and a real bool comes out, so the output is not identical to the input.
    // That is why the final round trip starts from the written object.
    EXPECT_EQ(written.value("is_fully_paid"), QJsonValue(true));
    EXPECT_EQ(written.value("created_at").toString(), "2025-01-02T03:04:05.678Z");
    EXPECT_EQ(written.value("leases"), full.value("leases"));
    EXPECT_EQ(written.value("deposits"), full.value("deposits"));
    EXPECT_EQ(written.value("outstanding_balance").toDouble(), 1500.5);
    // QJsonObject returns its keys sorted, so the expected list must be alphabetical, whatever the
    // order in the input.
    EXPECT_EQ(written.keys(), (QStringList{"created_at", "deposits", "first_name", "id", "is_fully_paid", "leases",
                                           "outstanding_balance", "status", "tenant_code", "units_count"}));
    // What it writes reads back to the same record.
    EXPECT_EQ(Tenant::fromJson(written).toJson(), written);
}

TEST(TenantRecordsTest, ListRowWritesAllFifteenKeys)
{
    const QJsonObject written = TenantListItem::fromJson(parseObject(R"({"id": 1})")).toJson();
    // Unlike Tenant, a row keeps every key: with only the id set, 15 keys minus 1 leaves 14 nulls.
    EXPECT_EQ(written.size(), 15);
    int nulls = 0;
    for (const auto& v : written)
        nulls += v.isNull();
    EXPECT_EQ(nulls, 14);
    EXPECT_TRUE(written.contains("properties_count"));
    EXPECT_TRUE(written.contains("identification_number"));
    // Times stay the text that was read.
    const auto row = TenantListItem::fromJson(parseObject(R"({"created_at": "2025-13-45 not a date"})"));
    // No date parsing happens for this field, so even impossible text survives the round trip.
    // Tenant, by contrast, throws on a date_of_birth it cannot parse.
    EXPECT_EQ(row.toJson().value("created_at").toString(), "2025-13-45 not a date");
}

TEST(TenantRecordsTest, ListReplyShapes)
{
    const auto withPaging = TenantListResponse::fromJson(parseObject(R"({"success": true, "message": "ok",
        "data": {"data": [{"id": 1, "first_name": "Baraka"}], "pagination": {"page": 2, "limit": 5, "total": 6, "totalPages": 2}}})"));
    // The rows sit two levels down, under data.data. Each optional is checked in order with
    // ASSERT, because the lines below dereference them.
    ASSERT_TRUE(withPaging.data && withPaging.data->data && withPaging.data->pagination);
    EXPECT_EQ(withPaging.data->data->size(), 1);
    EXPECT_EQ(withPaging.data->pagination->totalPages, 2);
    EXPECT_EQ(withPaging.toJson().value("data").toObject().value("pagination").toObject().value("total").toInt(), 6);

    const auto noPaging = TenantListResponse::fromJson(parseObject(R"({"success": true, "data": {"data": []}})"));
    ASSERT_TRUE(noPaging.data);
    EXPECT_FALSE(noPaging.data->pagination);
    // A missing key would give an undefined value, for which isNull() is false. Passing therefore
    // means that the key is written, with null in it.
    EXPECT_TRUE(noPaging.toJson().value("data").toObject().value("pagination").isNull());

    // The envelope's success flag is strict, unlike is_fully_paid: the text "true" throws. Wrong
    // kinds inside the row list or the paging object also fail the whole reply.
    EXPECT_THROW(TenantListResponse::fromJson(parseObject(R"({"success": "true"})")), JsonTypeError);
    EXPECT_THROW(TenantListResponse::fromJson(parseObject(R"({"data": {"data": [1]}})")), JsonTypeError);
    EXPECT_THROW(TenantListResponse::fromJson(parseObject(R"({"data": {"pagination": {"page": "2"}}})")), JsonTypeError);
}

TEST(TenantRecordsTest, SingleReplyShapes)
{
    // One reply type carries both a single tenant in data and a list in items, and both can be
    // present at once.
    const auto r = TenantResponse::fromJson(parseObject(R"({"success": true, "message": "m",
        "data": {"id": 4, "first_name": "Kip"}, "items": [{"id": 5}], "total": 1, "page": 1, "limit": 5})"));
    ASSERT_TRUE(r.data && r.items);
    EXPECT_EQ(r.data->id, 4);
    EXPECT_EQ(r.items->at(0).id, 5);
    const QJsonObject w = r.toJson();
    EXPECT_EQ(w.keys(), (QStringList{"data", "items", "limit", "message", "page", "success", "total"}));
    EXPECT_EQ(w.value("data").toObject(), (QJsonObject{{"id", 4}, {"first_name", "Kip"}}));
    EXPECT_THROW(TenantResponse::fromJson(parseObject(R"({"data": [1]})")), JsonTypeError);
    // The fault lies inside the nested tenant, and its exception passes out through the reply's
    // own read.
    EXPECT_THROW(TenantResponse::fromJson(parseObject(R"({"data": {"leases": "none"}})")), JsonTypeError);
}

TEST(TenantRecordsTest, ActiveLeaseIsFoundInAnyCase)
{
    // The match is found in the second lease, so the search must go past the first, and "Active"
    // must match despite its capital.
    EXPECT_TRUE(Tenant::fromJson(parseObject(R"({"leases": [{"lease_status": "expired"}, {"lease_status": "Active"}]})"))
                    .hasActiveLease());
    EXPECT_FALSE(Tenant::fromJson(parseObject(R"({"leases": [{"lease_status": "terminated"}, {"lease_status": "expired"}]})"))
                     .hasActiveLease());
    // With no leases key at all the answer is plain false, not an error.
    EXPECT_FALSE(Tenant::fromJson(parseObject(R"({"id": 1})")).hasActiveLease());
}

} // namespace
