/*
 * Checks how staff JSON becomes the full record and the list row, and how both are written back.
 * The two readers take the same input but treat it differently: the full record parses roles,
 * dates and permissions, while the row keeps the text it was given. One table feeds each object to
 * both readers, and the later tests cover writing, display names, response envelopes and the
 * shared source for the edit form. Input of the wrong kind may be dropped quietly or may throw,
 * depending on the field.
 */
#include "foundation/strict_json.h"
#include "staff/models/staff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Text that does not parse, or is not an object, gives an empty object without an error. A typing
// slip in a test's JSON therefore shows up as absent fields, not as a parse failure.
QJsonObject staffJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// One JSON object read as both records: each side either reads or fails.
struct RecordCase {
    const char* name;
    const char* json;
    // When a fail flag is set, that reader has to throw and its check is not run, so the check can
    // be null.
    bool staffFails;
    bool itemFails;
    // A null check beside a false fail flag still tests something: the reader must accept the
    // input without throwing.
    std::function<void(const Staff&)> staffCheck;
    std::function<void(const StaffListItem&)> itemCheck;
};

} // namespace

TEST(StaffRecords, ReadingRulesOfBothRecords)
{
    // A broken piece inside a list is dropped and the rest is kept: "1, x ,3" gives 1 and 3.
    // Numbers may come as text, and fractions are cut, so 42.9 reads as 42. A boolean is no id.
    // Phone and last login are stricter, and a number in either makes both readers throw.
    const QList<RecordCase> cases = {
        {"roles text with a blank middle piece", R"({"roles":"Manager, ,Caretaker"})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.roles, (QStringList{"Manager", "Caretaker"})); },
         [](const StaffListItem& i) { EXPECT_EQ(i.roles, QString("Manager, ,Caretaker")); }},
        {"roles list holding a number", R"({"roles":["Manager",7]})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.roles, (QStringList{"Manager", "7"})); }, nullptr},
        {"empty roles text", R"({"roles":""})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.roles, QStringList()); }, nullptr},
        {"roles as a number", R"({"roles":5})", false, false,
         [](const Staff& s) { EXPECT_FALSE(s.roles); },
         [](const StaffListItem& i) { EXPECT_EQ(i.roles, QString("5")); }},
        {"role ids text", R"({"role_ids":"1, x ,3"})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.roleIds, (QList<qint64>{1, 3})); },
         [](const StaffListItem& i) {
             // The row keeps the text exactly as received, stray piece included, and parses it
             // when the list is asked for.
             EXPECT_EQ(i.roleIds, QString("1, x ,3"));
             EXPECT_EQ(i.roleIdsList(), (QList<qint64>{1, 3}));
         }},
        {"role ids list", R"({"role_ids":[1,"2","b"]})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.roleIds, (QList<qint64>{1, 2})); }, nullptr},
        {"id as text", R"({"id":"42"})", false, false, [](const Staff& s) { EXPECT_EQ(s.id, 42); },
         [](const StaffListItem& i) { EXPECT_EQ(i.id, 42); }},
        {"id as a fraction", R"({"id":42.9})", false, false, [](const Staff& s) { EXPECT_EQ(s.id, 42); },
         [](const StaffListItem& i) { EXPECT_EQ(i.id, 42); }},
        {"id as a boolean", R"({"id":true})", false, false, [](const Staff& s) { EXPECT_FALSE(s.id); },
         [](const StaffListItem& i) { EXPECT_FALSE(i.id); }},
        {"id as other text", R"({"id":"4x"})", false, false, [](const Staff& s) { EXPECT_FALSE(s.id); }, nullptr},
        {"is_active TRUE", R"({"is_active":"TRUE"})", false, false, [](const Staff& s) { EXPECT_FALSE(s.isActive); },
         [](const StaffListItem& i) { EXPECT_EQ(i.isActive, true); }},
        {"is_active 2", R"({"is_active":2})", false, false, [](const Staff& s) { EXPECT_FALSE(s.isActive); },
         [](const StaffListItem& i) { EXPECT_EQ(i.isActive, false); }},
        {"is_active absent", R"({})", false, false, [](const Staff& s) { EXPECT_FALSE(s.isActive); },
         [](const StaffListItem& i) { EXPECT_FALSE(i.isActive.has_value()); }},
        {"is_active 1 and true", R"({"is_active":1,"is_primary_contact":true})", false, false,
         [](const Staff& s) {
             // The full record takes 1 and true as set, but the rows above show that it reads 2
             // and the text "TRUE" as not set.
             EXPECT_TRUE(s.isActive);
             EXPECT_TRUE(s.isPrimaryContact);
         },
         [](const StaffListItem& i) {
             // The row's flags are optional, so absent stays apart from false. It also accepts
             // "TRUE", which the full record does not.
             EXPECT_EQ(i.isActive, true);
             EXPECT_EQ(i.isPrimaryContact, true);
         }},
        {"the role fallback", R"({"roles":null,"role":"Caretaker"})", false, false,
         [](const Staff& s) { EXPECT_FALSE(s.roles); },
         [](const StaffListItem& i) { EXPECT_EQ(i.roles, QString("Caretaker")); }},
        {"last login that is no date", R"({"last_login_at":"yesterday"})", false, false,
         [](const Staff& s) { EXPECT_FALSE(s.lastLoginAt); },
         [](const StaffListItem& i) { EXPECT_EQ(i.lastLoginAt, QString("yesterday")); }},
        {"last login as a number", R"({"last_login_at":1700000000})", true, true, nullptr, nullptr},
        {"a numeric phone", R"({"phone":254712345678})", true, true, nullptr, nullptr},
        {"permissions as a list", R"({"permissions_json":"[1,2]"})", false, false,
         [](const Staff& s) { EXPECT_FALSE(s.permissionsJson); }, nullptr},
        {"permissions that are no JSON", R"({"permissions_json":"{oops"})", false, false,
         [](const Staff& s) { EXPECT_FALSE(s.permissionsJson); }, nullptr},
        {"permissions as object text", R"({"permissions_json":"{\"staff\":true}"})", false, false,
         [](const Staff& s) {
             // Stops this check before the pointer access below if no object was read. The text
             // holds JSON inside a JSON string, so it has to be parsed a second time to reach the
             // value.
             ASSERT_TRUE(s.permissionsJson);
             EXPECT_EQ(s.permissionsJson->value("staff").toBool(), true);
         },
         nullptr},
        {"permissions as an object", R"({"permissions_json":{"a":1}})", false, false,
         [](const Staff& s) { EXPECT_EQ(s.permissionsJson, (QJsonObject{{"a", 1}})); }, nullptr},
    };
    for (const RecordCase& c : cases) {
        // Adds the row's name to failures raised inside the check functions too, where the table
        // row would otherwise be unknown.
        SCOPED_TRACE(c.name);
        const QJsonObject json = staffJson(c.json);
        if (c.staffFails) {
            EXPECT_THROW(Staff::fromJson(json), JsonTypeError);
        } else {
            const Staff s = Staff::fromJson(json);
            // Calling an empty std::function throws, so rows without a check have to be skipped
            // here.
            if (c.staffCheck)
                c.staffCheck(s);
        }
        if (c.itemFails) {
            EXPECT_THROW(StaffListItem::fromJson(json), JsonTypeError);
        } else {
            const StaffListItem i = StaffListItem::fromJson(json);
            if (c.itemCheck)
                c.itemCheck(i);
        }
    }
}

TEST(StaffRecords, WritersKeepTheTableOrderAndJoinRolesWithoutBlanks)
{
    // The input mixes forms: roles as text with a space after the comma, ids as a number and a
    // string, permissions as an object. The writer must bring all of them to one shape.
    const Staff s = Staff::fromJson(staffJson(
        R"({"id":3,"first_name":"Achieng","roles":"Manager, Accountant","role_ids":[2,"3"],
            "created_at":"2025-03-05T09:07:00","permissions_json":{"x":true},"is_active":1})"));
    const QJsonObject out = s.toJson();
    // The roles are split, trimmed and joined again with a bare comma, so the space from the input
    // is gone. The ids 2 and "3" become "2,3" in the same way.
    EXPECT_EQ(out.value("roles").toString(), "Manager,Accountant");
    EXPECT_EQ(out.value("role_ids").toString(), "2,3");
    // Permissions go out as compact JSON text, not as the nested object they were read from.
    EXPECT_EQ(out.value("permissions_json").toString(), R"({"x":true})");
    EXPECT_EQ(out.value("is_active"), QJsonValue(true));
    // A missing flag is written as false, while a missing date is written as null.
    EXPECT_EQ(out.value("email_verified"), QJsonValue(false));
    EXPECT_TRUE(out.value("last_login_at").isNull());
    // Compares the start alone, leaving the form of any fraction or time zone after the seconds
    // open.
    EXPECT_TRUE(out.value("created_at").toString().startsWith("2025-03-05T09:07:00"));
    // The equal sizes and the loop below work together: the loop finds keys the writer forgot, and
    // the size finds keys missing from the list.
    EXPECT_EQ(out.size(), 24);
    EXPECT_EQ(Staff::jsonKeys().size(), 24);
    EXPECT_EQ(Staff::jsonKeys().first(), "id");
    // Counting from 0, position 21 begins the last three of the 24 keys, which fixes the end of
    // the column order.
    EXPECT_EQ(Staff::jsonKeys().mid(21), (QStringList{"roles", "role_ids", "permissions_json"}));
    for (const QString& key : Staff::jsonKeys())
        EXPECT_TRUE(out.contains(key)) << key.toStdString();

    // Text for the id and the flag, and a single role in place of roles, so the row is written
    // from values that had to be converted first.
    const StaffListItem item = StaffListItem::fromJson(staffJson(R"({"id":"9","role":"Caretaker","is_active":"0"})"));
    const QJsonObject row = item.toJson();
    EXPECT_EQ(row.size(), 18);
    EXPECT_EQ(StaffListItem::jsonKeys().size(), 18);
    EXPECT_EQ(StaffListItem::jsonKeys().at(12), "roles");
    EXPECT_EQ(StaffListItem::jsonKeys().last(), "identification_number");
    EXPECT_EQ(row.value("roles").toString(), "Caretaker");
    EXPECT_EQ(row.value("is_active"), QJsonValue(false));
    // Unlike the full record, the row writes an absent flag as null, so reading and writing a row
    // does not turn unknown into false.
    EXPECT_TRUE(row.value("is_primary_contact").isNull());
    for (const QString& key : StaffListItem::jsonKeys())
        EXPECT_TRUE(row.contains(key)) << key.toStdString();
}

TEST(StaffRecords, DisplayNamesAndEnvelopes)
{
    struct Case {
        const char* json;
        const char* name;
    };
    // Empty parts are skipped, so an empty middle name leaves no double space. With no name at all
    // the email stands in, and with neither the result is an empty string, not a placeholder.
    const Case names[] = {
        {R"({"first_name":"Wanjiru","middle_name":"","last_name":"Kamau"})", "Wanjiru Kamau"},
        {R"({"first_name":"","email":"x@y.co"})", "x@y.co"},
        {R"({"first_name":""})", ""},
        {R"({"first_name":"A","middle_name":"B","last_name":"C"})", "A B C"},
    };
    for (const auto& c : names) {
        EXPECT_EQ(Staff::fromJson(staffJson(c.json)).displayName(), c.name) << c.json;
        EXPECT_EQ(StaffListItem::fromJson(staffJson(c.json)).displayName(), c.name) << c.json;
    }

    // Null and missing data both read as no record, which is a valid answer. A list in its place,
    // or a success flag that is text, is a broken answer and throws.
    EXPECT_FALSE(StaffResponse::fromJson(staffJson(R"({"success":true,"data":null})")).data);
    EXPECT_FALSE(StaffResponse::fromJson(staffJson(R"({"success":true})")).data);
    EXPECT_THROW(StaffResponse::fromJson(staffJson(R"({"success":true,"data":[1]})")), JsonTypeError);
    EXPECT_THROW(StaffResponse::fromJson(staffJson(R"({"success":"yes"})")), JsonTypeError);
    const StaffListResponse list =
        StaffListResponse::fromJson(staffJson(R"({"success":true,"data":{"data":[{"id":1},{"id":2}]}})"));
    // Stops here if the outer part is missing, because the next lines reach through it.
    ASSERT_TRUE(list.data);
    EXPECT_EQ(list.data->data->size(), 2);
    EXPECT_FALSE(list.data->pagination);
    // One entry that is not an object spoils the whole list; it is not skipped the way a bad role
    // id is.
    EXPECT_THROW(StaffListResponse::fromJson(staffJson(R"({"data":{"data":[1]}})")), JsonTypeError);
    EXPECT_THROW(StaffListResponse::fromJson(staffJson(R"({"data":{"data":{}}})")), JsonTypeError);
    // Page numbers follow the same lenient number rule as ids: "2" reads as 2 and 4.5 is cut to 4.
    // Null rows stay absent and do not become an empty list.
    const StaffListData paged = StaffListData::fromJson(staffJson(R"({"data":null,"pagination":{"page":"2","totalPages":4.5}})"));
    EXPECT_FALSE(paged.data);
    ASSERT_TRUE(paged.pagination);
    EXPECT_EQ(paged.pagination->page, 2);
    EXPECT_EQ(paged.pagination->totalPages, 4);
}

TEST(StaffRecords, TheFormSourceReadsBothRecordsAlike)
{
    // The same member in the two shapes: here the roles are a list, and below they are one text.
    // What the edit form needs has to come out equal from either.
    const char* json = R"({"id":7,"first_name":"Otieno","status":"Active","roles":["Manager","Caretaker"],
                           "role_ids":"4,5","phone":"0712345678"})";
    const StaffFormSource full = StaffFormSource::of(Staff::fromJson(staffJson(json)));
    const StaffFormSource row = StaffFormSource::of(StaffListItem::fromJson(staffJson(
        R"({"id":7,"first_name":"Otieno","status":"Active","roles":"Manager,Caretaker","role_ids":"4,5","phone":"0712345678"})")));
    EXPECT_EQ(full.id, row.id);
    EXPECT_EQ(full.displayName, row.displayName);
    EXPECT_EQ(full.roleIdsList, row.roleIdsList);
    // The one difference allowed between the two: the full record joins its list with a comma and
    // a space, while the row passes its text through unchanged.
    EXPECT_EQ(full.roles, QString("Manager, Caretaker"));
    EXPECT_EQ(row.roles, QString("Manager,Caretaker"));
    EXPECT_EQ(full.phone, row.phone);
}
