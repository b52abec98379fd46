/*
 * Tests for reading the envelopes that servers wrap their answers in. The free functions in
 * envelope find the data object, the rows and the page counts wherever an answer puts them, and
 * Paged reads a whole answer into typed rows and can write it back. How a value of the wrong kind
 * is treated depends on the reader: lenient ones read it as none or convert it, strict ones throw
 * JsonTypeError. The last test sets both families of field readers against the same object.
 */
#include "foundation/http/envelope.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/strict_json.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Text that does not parse, or whose top level is not an object, gives an empty object without any
// error, so a slip in a test's JSON looks like an answer with no members.
QJsonObject parseEnvelope(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A row without an id is listed as 0, so it still shows up in the comparison.
QList<qint64> rowIds(const QList<QJsonObject>& rows)
{
    QList<qint64> out;
    for (const auto& r : rows)
        out << r.value(QStringLiteral("id")).toInteger();
    return out;
}
} // namespace

TEST(Envelope, DataObjectReaders)
{
    // The inner id is 1 and the outer id 9, so the number read tells which of the two objects was
    // used.
    const QJsonObject withData = parseEnvelope(R"({"data":{"id":1},"id":9})");
    const QJsonObject withList = parseEnvelope(R"({"data":[1],"id":9})");
    const QJsonObject withNull = parseEnvelope(R"({"data":null,"id":9})");
    const QJsonObject without = parseEnvelope(R"({"id":9})");

    EXPECT_EQ(envelope::dataObject(withData).value("id").toInt(), 1);
    EXPECT_TRUE(envelope::dataObject(withList).isEmpty());
    EXPECT_FALSE(envelope::dataObjectIfAny(withNull).has_value());
    // With no data member the optional is empty, and the caller can fall back to the whole answer,
    // which gives 9.
    EXPECT_EQ(envelope::dataObjectIfAny(without).value_or(without).value("id").toInt(), 9);

    EXPECT_EQ(envelope::requireDataObject(withData).value("id").toInt(), 1);
    EXPECT_EQ(envelope::requireDataObject(without, without).value("id").toInt(), 9);
    // Null data uses the fallback just as absent data does, unless NullData::IsWrong is passed, as
    // in the next check. Data of another kind, such as a list or text, throws.
    EXPECT_EQ(envelope::requireDataObject(withNull, without).value("id").toInt(), 9);
    EXPECT_THROW(envelope::requireDataObject(withNull, {}, envelope::NullData::IsWrong), JsonTypeError);
    EXPECT_THROW(envelope::requireDataObject(withList), JsonTypeError);
    EXPECT_THROW(envelope::requireDataObject(parseEnvelope(R"({"data":"x"})")), JsonTypeError);
}

TEST(Envelope, ListRowsTakeTheFirstKeyPresent)
{
    struct Case {
        const char* data;
        QList<qint64> ids;
    };
    // A null key is passed over, so null data lets items supply the rows. A key that holds
    // something else settles the search even when it is no list: data as an object or as text
    // gives no rows, although items beside it has one. Entries that are not objects are dropped,
    // which leaves 1 and 3 of the first list.
    const Case cases[] = {
        {R"([{"id":1},2,"x",{"id":3}])", {1, 3}},
        {R"({"data":[{"id":1}]})", {1}},
        {R"({"data":null,"items":[{"id":2}]})", {2}},
        {R"({"items":null,"rows":[{"id":3}]})", {3}},
        {R"({"data":{"rows":[{"id":4}]},"items":[{"id":5}]})", {}},
        {R"({"data":"text","items":[{"id":5}]})", {}},
        {R"("text")", {}},
    };
    for (const auto& c : cases) {
        // The value under test may be a list or bare text, which parseEnvelope cannot return, so
        // it is wrapped under a key and taken out again.
        const QJsonObject wrapped = parseEnvelope((std::string(R"({"v":)") + c.data + "}").c_str());
        EXPECT_EQ(rowIds(envelope::listRows(wrapped.value("v"))), c.ids) << c.data;
    }
    EXPECT_EQ(rowIds(envelope::objectsOf(envelope::dataArray(parseEnvelope(R"({"data":[{"id":7},[]]})")))), QList<qint64>{7});
    EXPECT_TRUE(envelope::dataArray(parseEnvelope(R"({"data":{}})")).isEmpty());
}

// The shapes list answers come in.
TEST(Envelope, PagesInEveryShapeTheListsRead)
{
    struct Case {
        const char* name;
        const char* answer;
        QList<qint64> ids;
        // An empty optional means the answer gave no usable count, which must stay different from
        // a count of zero.
        std::optional<qint64> page, limit, total, totalPages;
    };
    // Counts may be numbers or numeric text, so "25" reads as 25. A pagination object replaces
    // loose counts as a whole: with page 9 loose and page 2 inside it, the page is 2. Where a
    // count is missing it stays empty and is not worked out from the others, so total 40 with
    // limit 10 gives no totalPages.
    const Case cases[] = {
        {"data list + pagination", R"({"success":true,"data":[{"id":1},{"id":2}],
            "pagination":{"page":2,"limit":10,"total":12,"totalPages":2}})", {1, 2}, 2, 10, 12, 2},
        {"data.data + pagination inside", R"({"data":{"data":[{"id":3}],
            "pagination":{"page":"1","limit":"25","total":"1","totalPages":"1"}}})", {3}, 1, 25, 1, 1},
        {"data.items + meta", R"({"data":{"items":[{"id":4}],"meta":{"page":3,"limit":5,"total":11,"totalPages":3}}})",
         {4}, 3, 5, 11, 3},
        {"data.items + top-level pagination", R"({"data":{"items":[{"id":5}]},"pagination":{"page":1,"total":1}})",
         {5}, 1, std::nullopt, 1, std::nullopt},
        {"top-level items and counts", R"({"items":[{"id":6}],"total":40,"page":4,"limit":10})", {6}, 4, 10, 40,
         std::nullopt},
        {"counts beside the rows in data", R"({"data":{"rows":[{"id":7}],"total":1,"page":1,"limit":20,"totalPages":1}})",
         {7}, 1, 20, 1, 1},
        {"pagination wins over loose counts", R"({"data":{"items":[],"page":9,"pagination":{"page":2}}})", {}, 2,
         std::nullopt, std::nullopt, std::nullopt},
        {"counts that are not integers are none", R"({"data":[],"pagination":{"page":"two","total":true,"limit":null}})",
         {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nothing usable", R"({"data":"x"})", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const envelope::Page p = envelope::page(parseEnvelope(c.answer));
        EXPECT_EQ(rowIds(p.items), c.ids) << c.name;
        EXPECT_EQ(p.page, c.page) << c.name;
        EXPECT_EQ(p.limit, c.limit) << c.name;
        EXPECT_EQ(p.total, c.total) << c.name;
        EXPECT_EQ(p.totalPages, c.totalPages) << c.name;
    }
}

namespace envelope_test {
// A row reader that refuses a row without an id, as a strict record does.
struct IdRow {
    qint64 id = 0;
    static IdRow fromJson(const QJsonObject& json)
    {
        // An absent id reads as none and is refused below; an id of the wrong kind already throws
        // here. Either way the caller sees a JsonTypeError.
        const std::optional<qint64> id = strictjson::integer(json, QStringLiteral("id"));
        if (!id)
            throw JsonTypeError("type error: no id");
        return {*id};
    }
    QJsonObject toJson() const { return {{"id", id}}; }
};
} // namespace envelope_test

// The two settings of PagedReading are independent: the first governs the success flag, the second
// the counts. The default form refuses "yes" as success but takes "2" as a page, while the other
// takes 1 as success and refuses that page.
TEST(Envelope, PagedAnswersInTheirStrictAndLenientForms)
{
    using envelope_test::IdRow;
    using Lenient = envelope::Paged<IdRow>;
    using Strict = envelope::Paged<IdRow, envelope::PagedReading{envelope::Reading::Lenient, envelope::Reading::Strict}>;
    // The counts test conversion: the text "2" becomes 2, 12.9 is cut to 12, and the hexadecimal
    // text "0x3" is read as 3.
    const QJsonObject full = parseEnvelope(
        R"({"success":true,"message":"ok","data":{"data":[{"id":1},{"id":2}],"pagination":{"page":"2","limit":5,"total":12.9,"totalPages":"0x3"}}})");
    const Lenient answer = Lenient::fromJson(full);
    ASSERT_TRUE(answer.succeeded());
    EXPECT_EQ(answer.rows().size(), 2);
    EXPECT_EQ(answer.data->pagination->page, 2);
    EXPECT_EQ(answer.data->pagination->total, 12);
    EXPECT_EQ(answer.data->pagination->totalPages, 3);
    const PageTotals totals = PageTotals::of(answer.data->pagination);
    EXPECT_EQ(totals.page, 2);
    EXPECT_EQ(totals.totalPages, 3);
    EXPECT_FALSE(PageTotals::of(std::optional<envelope::Pagination>()).page);
    // Written back: three keys, the nested pieces by their own writers; read again, the same answer.
    const QJsonObject written = answer.toJson();
    // QJsonObject keeps its keys sorted, so this order does not depend on the order of writing.
    EXPECT_EQ(written.keys(), (QStringList{"data", "message", "success"}));
    // The comparison is with the written form, not the original text, because the counts have been
    // converted by then.
    EXPECT_EQ(Lenient::fromJson(written).toJson(), written);
    // A missing key would read as undefined, so this shows that data is written as an explicit
    // null.
    EXPECT_EQ(Lenient{}.toJson().value("data"), QJsonValue(QJsonValue::Null));

    // What fails a whole answer in every form, and what only the strict counts refuse.
    const char* failing[] = {
        R"({"success":"yes"})",                          // (strict success) not a boolean
        R"({"message":3})",
        R"({"data":[]})",                                // data that is not an object
        R"({"data":{"data":[1]}})",                      // a row that is not an object
        R"({"data":{"data":[{"name":"no id"}]}})",       // a row its reader refuses
        R"({"data":{"data":[],"pagination":[]}})",
    };
    for (const char* json : failing)
        EXPECT_THROW(Lenient::fromJson(parseEnvelope(json)), JsonTypeError) << json;
    EXPECT_THROW(Strict::fromJson(parseEnvelope(R"({"data":{"pagination":{"page":"2"}}})")), JsonTypeError);
    EXPECT_EQ(Strict::fromJson(parseEnvelope(R"({"success":1})")).success, true);
    // An answer has succeeded only with a true flag and a data object together; either one alone
    // is not enough.
    EXPECT_FALSE(Lenient::fromJson(parseEnvelope(R"({"success":true,"data":null})")).succeeded());
    EXPECT_FALSE(Lenient::fromJson(parseEnvelope(R"({"success":false,"data":{}})")).succeeded());
}

TEST(Envelope, TheReaderSetsStrictAndLenientForms)
{
    // The member called object holds a list, and list holds a 2 beside its one object, so each
    // gives the two families something of the wrong kind.
    const QJsonObject json = parseEnvelope(
        R"({"text":"a","number":"12","flag":"TRUE","real":"2.5","date":"2024-05-01T08:30:00Z","object":[],"list":[{"id":1},2]})");
    // Lenient: the wrong kind reads as none, numbers, flags and dates may come as text.
    EXPECT_EQ(lenientjson::text(json, "text"), QString("a"));
    EXPECT_EQ(lenientjson::text(json, "number"), QString("12"));
    EXPECT_FALSE(lenientjson::text(json, "list"));
    EXPECT_EQ(lenientjson::integer(json, "number"), 12);
    EXPECT_EQ(lenientjson::flag(json, "flag"), true);
    EXPECT_EQ(lenientjson::real(json, "real"), 2.5);
    ASSERT_TRUE(lenientjson::timestamp(json, "date"));
    EXPECT_EQ(lenientjson::timestamp(json, "date")->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    EXPECT_FALSE(lenientjson::timestamp(json, "text"));
    EXPECT_FALSE(lenientjson::object(json, "object"));
    // The lenient reader drops the 2 and keeps the one object; the strict one below refuses the
    // whole list because of it.
    EXPECT_EQ(lenientjson::objects(json, "list")->size(), 1);
    EXPECT_FALSE(lenientjson::integer(json, "absent"));
    // Strict: the same values of the wrong kind fail the read.
    EXPECT_THROW(strictjson::integer(json, "number"), JsonTypeError);
    EXPECT_THROW(strictjson::flag(json, "flag"), JsonTypeError);
    EXPECT_THROW(strictjson::real(json, "real"), JsonTypeError);
    EXPECT_THROW(strictjson::object(json, "object"), JsonTypeError);
    EXPECT_THROW(strictjson::objects(json, "list"), JsonTypeError);
    // Strict concerns the kind of a value, not its presence: an absent key reads as none in both
    // families.
    EXPECT_FALSE(strictjson::integer(json, "absent"));
}
