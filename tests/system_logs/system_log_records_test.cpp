/*
 * Checks which system log bodies can be read and what missing fields turn into. A complete entry
 * in kEntry is the base: entryWithout() drops one key, replace() spoils one value, and withEntry()
 * wraps the result in a full response. SystemLogResponse::fromJson() then either reads it or
 * throws JsonTypeError. The second test covers defaults, time zones and writing back.
 */
#include "foundation/strict_json.h"
#include "system_logs/models/system_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace systemlog;

namespace {

// Broken JSON text turns into an empty object, and that reads without an error. A mistyped body in
// the table would therefore count as readable.
QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// The cases below replace exact pieces of this text, such as "id":7 without a space. Change the
// spacing or a value here and those replacements no longer match.
const char* kEntry = R"({"id":7,"company_id":2,"entity_type":"bank-account","entity_id":12,"user_id":3,
  "user_name":"Grace Wanjiru","severity_name":"warning","action":"Reconciled","created_at":"2025-03-05T09:07:00+03:00"})";

// The entry is pasted in as it stands, so it may be something other than an object, such as the 3
// used below.
QByteArray withEntry(const QByteArray& entry, const QByteArray& pagination = R"({"total":1,"totalPages":1,"page":1,"limit":5})")
{
    return R"({"success":true,"message":"ok","data":{"data":[)" + entry + R"(],"pagination":)" + pagination + "}}";
}

QByteArray entryWithout(const char* key)
{
    QJsonObject o = parse(kEntry);
    o.remove(QLatin1String(key));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

TEST(SystemLogRecords, BodiesThatReadOrFail)
{
    // Each row changes one thing, so a failure names its cause. The ids of the entity and the user
    // may be missing, the other removed keys may not. An id of 7.5 fails here, unlike in the
    // support ticket, where 7.9 reads as 7.
    struct Case {
        const char* name;
        QByteArray body;
        bool reads;
    } cases[] = {
        {"full", withEntry(kEntry), true},
        {"without id", withEntry(entryWithout("id")), false},
        {"without company_id", withEntry(entryWithout("company_id")), false},
        {"without entity_type", withEntry(entryWithout("entity_type")), false},
        {"without action", withEntry(entryWithout("action")), false},
        {"without created_at", withEntry(entryWithout("created_at")), false},
        {"without entity_id", withEntry(entryWithout("entity_id")), true},
        {"without user_id", withEntry(entryWithout("user_id")), true},
        {"bad created_at", withEntry(QByteArray(kEntry).replace("2025-03-05T09:07:00+03:00", "yesterday")), false},
        {"id as text", withEntry(QByteArray(kEntry).replace(R"("id":7)", R"("id":"7")")), false},
        {"id as fraction", withEntry(QByteArray(kEntry).replace(R"("id":7)", R"("id":7.5)")), false},
        {"success as text", R"({"success":"true"})", false},
        {"success as number", R"({"success":1})", false},
        {"only success", R"({"success":true})", true},
        {"data without pagination", R"({"success":true,"data":{"data":[]}})", false},
        {"data without rows", R"({"success":true,"data":{"pagination":{}}})", false},
        {"pagination without limit", withEntry(kEntry, R"({"total":1,"totalPages":1,"page":1})"), true},
        {"pagination page as text", withEntry(kEntry, R"({"page":"1"})"), false},
        {"entry not an object", withEntry("3"), false},
        {"data as list", R"({"success":true,"data":[]})", false},
    };
    for (const Case& c : cases) {
        bool read = true;
        try {
            SystemLogResponse::fromJson(parse(c.body));
        } catch (const JsonTypeError&) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.name;
    }
}

TEST(SystemLogRecords, DefaultsAndZones)
{
    const SystemLogResponse only = SystemLogResponse::fromJson(parse(R"({"success":true})"));
    EXPECT_TRUE(only.success);
    EXPECT_FALSE(only.data.has_value());
    EXPECT_EQ(only.message, "");
    EXPECT_FALSE(SystemLogResponse::fromJson({}).success);

    // Zero totals, page 1 and a limit of 10 are the defaults. The limit differs from the 5 that
    // the server answers carry, so a lost limit would be noticed.
    EXPECT_EQ(Pagination::fromJson({}), (Pagination{0, 0, 1, 10}));
    EXPECT_EQ(Pagination::fromJson(parse(R"({"total":3,"totalPages":1,"page":1})")).limit, 10);

    QJsonObject bare = parse(kEntry);
    bare.remove("user_name");
    bare.remove("severity_name");
    const SystemLog l = SystemLog::fromJson(bare);
    EXPECT_EQ(l.userName, "Unknown User");
    EXPECT_EQ(l.severityName, "info");
    // The offset and the clock time stay as written; nothing is converted to local time on
    // reading.
    EXPECT_EQ(l.createdAt.offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(l.createdAt.time().hour(), 9);
    bare["created_at"] = "2025-03-05T06:07:00Z";
    EXPECT_EQ(SystemLog::fromJson(bare).createdAt.timeSpec(), Qt::UTC);

    const SystemLogResponse full = SystemLogResponse::fromJson(parse(withEntry(kEntry)));
    // Compares the whole record after writing and reading it, so a field left out of toJson()
    // shows up if its value in kEntry is not the default.
    EXPECT_EQ(SystemLogResponse::fromJson(full.toJson()), full);
    // Absent data is written as null.
    EXPECT_TRUE(only.toJson().value("data").isNull());
}

} // namespace
