/*
 * Feeds small JSON texts to the property, list item, unit and response records and checks what
 * fromJson reads and toJson writes. A table drives one field at a time through a read and a write
 * back, so each row states just the input and the JSON it must turn into, or that the read throws
 * JsonTypeError. The tests after it cover what a single field can't show: local dates, the lenient
 * success flag, the nesting of the list envelope, the number of written keys and the joined
 * address.
 */
#include "foundation/strict_json.h"
#include "properties/models/property.h"
#include "properties/models/property_list_response.h"
#include "properties/models/property_response.h"
#include "properties/models/property_unit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that doesn't parse, or isn't an object, gives an empty object here, so a slip in a raw
// string looks like a record with every key missing.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

// One field of one record given one JSON value: the value read, or a failed read.
struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* record; // "property", "item", "unit"
    const char* json;
    // The field's value after reading, as JSON; nullptr: the read must fail.
    const char* expected;
    // Looked up in the written record, not in the input: propertyMissingIsNull reads {} and then
    // asks for "city".
    const char* key;
};

// Reads the record and writes it again, so one comparison covers both directions. A refused value
// throws before the lookup. Any record name other than "property" and "item" is read as a unit.
QJsonValue readBack(const char* record, const QJsonObject& json, const char* key)
{
    const QString k = QString::fromLatin1(key);
    if (QLatin1String(record) == QLatin1String("property"))
        return Property::fromJson(json).toJson().value(k);
    if (QLatin1String(record) == QLatin1String("item"))
        return PropertyListItem::fromJson(json).toJson().value(k);
    return PropertyUnit::fromJson(json).toJson().value(k);
}

class PropertyReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PropertyReadTest, ReadsOrFailsTheWholeRecord)
{
    const auto& c = GetParam();
    const QJsonObject json = parsed(c.json);
    // A null pointer means the read must throw, while the text "null" means it must succeed and
    // write a null.
    if (!c.expected) {
        EXPECT_THROW(readBack(c.record, json, c.key), JsonTypeError);
        return;
    }
    // A bare 4 or null is no JSON document, so the expected text is parsed as a one-element list
    // and taken out again: "4" becomes [4], then 4. A key that isn't written reads as undefined,
    // which differs from null, so "null" also demands that the key is there.
    const QJsonValue want = QJsonDocument::fromJson(QByteArray("[") + c.expected + "]").array().at(0);
    EXPECT_EQ(readBack(c.record, json, c.key), want);
}

// The same text is judged differently by record: total_units "4" fails a property and a list item,
// while bedrooms "4" reads as 4 on a unit and rent "12,000" becomes null. Fractions of
// whole-number fields are cut, not rounded: 7.9 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Rules, PropertyReadTest,
    ::testing::Values(
        ReadCase{"propertyTotalUnitsNumber", "property", R"({"total_units": 4})", "4", "total_units"},
        ReadCase{"propertyTotalUnitsText", "property", R"({"total_units": "4"})", nullptr, "total_units"},
        ReadCase{"propertyIdTruncated", "property", R"({"id": 7.9})", "7", "id"},
        ReadCase{"propertyNameNumber", "property", R"({"property_name": 12})", nullptr, "property_name"},
        ReadCase{"propertyMissingIsNull", "property", R"({})", "null", "city"},
        ReadCase{"propertyLatitudeText", "property", R"({"gps_latitude": "-1.28"})", nullptr, "gps_latitude"},
        ReadCase{"propertyLatitudeNumber", "property", R"({"gps_latitude": -1.28})", "-1.28", "gps_latitude"},
        ReadCase{"propertyLongitudeWhole", "property", R"({"gps_longitude": 36})", "36.0", "gps_longitude"},
        ReadCase{"propertyAmenitiesRaw", "property", R"({"amenities": {"pool": true}})", R"({"pool": true})", "amenities"},
        ReadCase{"propertyUnitsRawList", "property", R"({"units": [1, {"a": 2}]})", R"([1, {"a": 2}])", "units"},
        ReadCase{"propertyUnitsNotAList", "property", R"({"units": {"a": 2}})", nullptr, "units"},
        ReadCase{"propertyCreatedNoDate", "property", R"({"created_at": "yesterday"})", nullptr, "created_at"},
        ReadCase{"propertyCreatedNumber", "property", R"({"created_at": 5})", nullptr, "created_at"},
        ReadCase{"propertyCreatedUtc", "property", R"({"created_at": "2025-03-07T10:15:00.000Z"})",
                 R"("2025-03-07T10:15:00.000Z")", "created_at"},
        ReadCase{"itemTotalUnitsText", "item", R"({"total_units": "4"})", nullptr, "total_units"},
        ReadCase{"itemCreatedKeptAsText", "item", R"({"created_at": "not a date"})", R"("not a date")", "created_at"},
        ReadCase{"itemLandlordText", "item", R"({"landlord_id": "3"})", nullptr, "landlord_id"},
        ReadCase{"unitBedroomsText", "unit", R"({"bedrooms": "4"})", "4", "bedrooms"},
        ReadCase{"unitRentText", "unit", R"({"rent_amount": "15000.50"})", "15000.5", "rent_amount"},
        ReadCase{"unitRentNoNumber", "unit", R"({"rent_amount": "12,000"})", "null", "rent_amount"},
        ReadCase{"unitSquareFeetTruncated", "unit", R"({"square_feet": 850.9})", "850", "square_feet"},
        ReadCase{"unitLabelNumber", "unit", R"({"unit_label": 4})", nullptr, "unit_label"},
        ReadCase{"unitHistoryNotAList", "unit", R"({"tenancy_history": {}})", nullptr, "tenancy_history"},
        ReadCase{"unitOccupantRaw", "unit", R"({"current_occupant": {"tenant_id": 3}})", R"({"tenant_id": 3})",
                 "current_occupant"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyRecords, DateWithoutTimeIsTheStartOfThatLocalDay)
{
    const Property p = Property::fromJson(parsed(R"({"created_at": "2025-03-07"})"));
    ASSERT_TRUE(p.createdAt);
    // Compared with startOfDay() and not with 00:00, because some time zones skip midnight when
    // the clocks change.
    EXPECT_EQ(*p.createdAt, QDate(2025, 3, 7).startOfDay());
}

TEST(PropertyRecords, SuccessReadsLeniently)
{
    struct Case {
        QJsonValue value;
        std::optional<bool> expected;
    };
    // Text in any case and numbers count; a value that is neither yes nor no leaves the flag unset
    // and doesn't fail the read, unlike the other fields.
    for (const auto& c : {Case{"1", true}, Case{"TRUE", true}, Case{1, true}, Case{"0", false}, Case{"false", false},
                          Case{0, false}, Case{"yes", std::nullopt}, Case{QJsonObject{}, std::nullopt}}) {
        EXPECT_EQ(PropertyListResponse::fromJson({{"success", c.value}}).success, c.expected) << c.value.toVariant().toString().toStdString();
        EXPECT_EQ(PropertyResponse::fromJson({{"success", c.value}}).success, c.expected);
    }
}

TEST(PropertyRecords, ListEnvelopeShapes)
{
    // A missing data key and a null one must both read as no payload.
    EXPECT_FALSE(PropertyListResponse::fromJson(parsed(R"({"success": true})")).data);
    EXPECT_FALSE(PropertyListResponse::fromJson(parsed(R"({"success": true, "data": null})")).data);

    const auto noRows = PropertyListResponse::fromJson(parsed(R"({"data": {"pagination": {"page": 1}}})"));
    ASSERT_TRUE(noRows.data);
    EXPECT_FALSE(noRows.data->data); // absent, not an empty list

    // Rows under data.data are not the paged list's rows.
    const auto misplaced = PropertyListResponse::fromJson(parsed(R"({"data": {"data": [{"id": 1}]}})"));
    ASSERT_TRUE(misplaced.data);
    EXPECT_FALSE(misplaced.data->data);

    const auto full = PropertyListResponse::fromJson(parsed(
        R"({"success": true, "message": "ok", "data": {"properties": [{"id": 1, "property_name": "A"}, {"id": 2}],
            "pagination": {"page": 2, "limit": 5, "total": 7, "totalPages": 2}}})"));
    ASSERT_TRUE(full.data && full.data->data && full.data->pagination);
    EXPECT_EQ(full.data->data->size(), 2);
    EXPECT_EQ(full.data->data->at(0).propertyName, "A");
    EXPECT_EQ(full.data->pagination->totalPages, 2);
    // Write, read and write again must give the same JSON, which shows that the reader understands
    // all that the writer puts out for this envelope.
    EXPECT_EQ(PropertyListResponse::fromJson(full.toJson()).toJson(), full.toJson());

    // A fault deep inside, such as one bad row or a page number in quotes, fails the whole
    // response; no partial list comes back.
    EXPECT_THROW(PropertyListResponse::fromJson(parsed(R"({"data": {"properties": [1]}})")), JsonTypeError);
    EXPECT_THROW(PropertyListResponse::fromJson(parsed(R"({"data": {"properties": [{"total_units": "4"}]}})")),
                 JsonTypeError);
    EXPECT_THROW(PropertyListResponse::fromJson(parsed(R"({"data": {"pagination": {"page": "1"}}})")), JsonTypeError);
    EXPECT_THROW(PropertyListResponse::fromJson(parsed(R"({"message": 3})")), JsonTypeError);
}

TEST(PropertyRecords, WritersCarryEveryKey)
{
    // An empty record still writes all its keys, with null for what is unset. Adding or dropping a
    // key in a writer changes these counts, which must then be updated here.
    EXPECT_EQ(Property{}.toJson().size(), 32);
    EXPECT_EQ(PropertyUnit{}.toJson().size(), 27);
    EXPECT_EQ(PropertyListItem{}.toJson().size(), 14);
    EXPECT_EQ(PropertyResponse{}.toJson().size(), 7);
    for (const QJsonValue& v : Property{}.toJson())
        EXPECT_TRUE(v.isNull());
}

TEST(PropertyRecords, FullAddress)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    // Missing and empty parts are left out with their comma, but a part of blanks is kept as it
    // is: "  " and "Kiambu" give "  , Kiambu". The last case fixes the order of all six parts.
    for (const auto& c : {
             Case{R"({"address_line1": "Plot 7", "address_line2": "", "city": "Nakuru", "postal_code": "20100",
                      "country": "Kenya"})",
                  "Plot 7, Nakuru, 20100, Kenya"},
             Case{R"({})", ""},
             Case{R"({"address_line1": "  ", "county": "Kiambu"})", "  , Kiambu"},
             Case{R"({"address_line1": "A", "address_line2": "B", "city": "C", "county": "D", "postal_code": "E",
                      "country": "F"})",
                  "A, B, C, D, E, F"},
         })
        EXPECT_EQ(Property::fromJson(parsed(c.json)).fullAddress(), QString::fromUtf8(c.expected)) << c.json;
}

TEST(PropertyRecords, PropertyResponseReadsItsRecord)
{
    const auto r = PropertyResponse::fromJson(parsed(
        R"({"success": true, "data": {"id": 9, "property_name": "Kilimani Heights", "units": [{"id": 1}]},
            "items": [{"id": 1}], "total": 1})"));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->id, 9);
    EXPECT_EQ(r.data->units->size(), 1);
    ASSERT_TRUE(r.items);
    EXPECT_EQ(r.items->size(), 1);
    // The strict reading of the record also holds inside the response, so an id in quotes fails
    // it.
    EXPECT_THROW(PropertyResponse::fromJson(parsed(R"({"data": {"id": "9"}})")), JsonTypeError);
    EXPECT_THROW(PropertyResponse::fromJson(parsed(R"({"items": [3]})")), JsonTypeError);
}

} // namespace
