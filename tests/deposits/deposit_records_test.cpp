/*
 * Checks how a deposit record is read from JSON and written back, how its unpaid amount is worked
 * out, and how list answers of several shapes are brought to one page form. JSON literals pass
 * through parse and then into Deposit::fromJson or envelope::page, where a value of the wrong kind
 * has to end in JsonTypeError. Written output is compared as raw text where the order of keys
 * matters and as a QJsonObject where values do. Neither a server nor a user interface takes part.
 */
#include "deposits/models/deposit.h"
#include "foundation/http/envelope.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <functional>

namespace {
// Text that is not a JSON object comes out as an empty object without any error, so a slip in a
// test literal behaves like {}.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
} // namespace

TEST(DepositRecord, ReadsEachKindStrictlyAndFailsTheWholeRecordOtherwise)
{
    struct Case {
        const char* json;
        bool fails;
        // Failing rows leave this empty. Calling an empty std::function throws, so the loop has to
        // move on before it reaches the call.
        std::function<void(const Deposit&)> check;
    };
    const Case cases[] = {
        {R"({})", false, [](const Deposit& d) {
             EXPECT_FALSE(d.id);
             EXPECT_FALSE(d.amount);
             EXPECT_FALSE(d.createdAt);
         }},
        {R"({"lease_id": 7.9, "id": -3.7, "amount": 1500, "status": "held", "notes": "  kept as sent "})", false,
         [](const Deposit& d) {
             // Fractions are cut off, not rounded: 7.9 gives 7, and -3.7 gives -3 where rounding
             // down would give -4.
             EXPECT_EQ(d.leaseId, 7);
             EXPECT_EQ(d.id, -3); // toward zero
             ASSERT_TRUE(d.amount);
             EXPECT_EQ(*d.amount, Money::fromWhole(1500));
             EXPECT_EQ(d.notes, "  kept as sent ");
         }},
        {R"({"tenant_id": null, "currency": null})", false, [](const Deposit& d) {
             // An explicit null reads the same as a missing key.
             EXPECT_FALSE(d.tenantId);
             EXPECT_FALSE(d.currency);
         }},
        {R"({"payment_date": "2024-01-15"})", false, [](const Deposit& d) {
             ASSERT_TRUE(d.paymentDate);
             // A date without a zone is midnight in local time and must not be marked as UTC.
             EXPECT_FALSE(d.paymentDate->isUtc());
             EXPECT_EQ(d.paymentDate->at, QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime));
         }},
        {R"({"payment_date": "2024-01-15T08:30:00Z", "refund_date": "2024-01-15T11:30:00+03:00",
             "created_at": "2024-01-15 08:30", "updated_at": "2024-01-15T08"})", false, [](const Deposit& d) {
             EXPECT_TRUE(d.paymentDate->isUtc());
             EXPECT_EQ(d.paymentDate->at, QDateTime(QDate(2024, 1, 15), QTime(8, 30), Qt::UTC));
             EXPECT_TRUE(d.refundDate->isUtc()) << "an offset is a UTC instant";
             // 11:30 at +03:00 is 08:30 UTC, the same instant as the payment date.
             EXPECT_EQ(d.refundDate->at, d.paymentDate->at);
             EXPECT_FALSE(d.createdAt->isUtc());
             EXPECT_EQ(d.updatedAt->at.time(), QTime(8, 0));
         }},
        {R"({"amount": "1500"})", true, {}},
        {R"({"status": 3})", true, {}},
        {R"({"id": "7"})", true, {}},
        {R"({"tenant_name": ["Ann"]})", true, {}},
        {R"({"rent_amount": true})", true, {}},
        {R"({"payment_date": ""})", true, {}},
        {R"({"payment_date": "15/01/2024"})", true, {}},
        {R"({"archived_at": 20240115})", true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        // The failing rows hold one bad value apiece. Text is not turned into a number, so "1500"
        // fails as an amount, and an empty date string counts as unreadable, not as missing.
        if (k.fails) {
            EXPECT_THROW(Deposit::fromJson(parse(k.json)), JsonTypeError);
            continue;
        }
        const Deposit d = Deposit::fromJson(parse(k.json));
        k.check(d);
    }
}

TEST(DepositRecord, WritesAll35KeysInOrderWithNullsAndMilliseconds)
{
    // The order of keys is checked on the bytes because QJsonObject sorts its keys and would lose
    // it.
    const QByteArray empty = Deposit{}.toJsonText();
    const QJsonObject written = QJsonDocument::fromJson(empty).object();
    EXPECT_EQ(written.size(), 35);
    // A key that was not written gives an undefined value, for which isNull is false, so this loop
    // catches missing keys as well as non-null ones.
    for (const QString& key : Deposit::jsonKeys())
        EXPECT_TRUE(written.value(key).isNull()) << key.toStdString();
    EXPECT_TRUE(empty.startsWith(R"({"id":null,"agent_id":null,"tenant_id":null,"lease_id":null,"deposit_code":null)"));
    EXPECT_TRUE(empty.endsWith(R"("lease_code":null,"lease_status":null,"rent_amount":null})"));

    const Deposit d = Deposit::fromJson(parse(R"({"id": 4, "amount": 1500, "payment_date": "2024-01-15",
        "refund_date": "2024-01-15T08:30:00Z", "created_at": "2024-01-15T08:30:00.123456Z", "currency": "KES"})"));
    const QJsonObject back = d.toJson();
    // A local time is written without a Z and a UTC one with it, which lets the reader tell them
    // apart again. Milliseconds are filled up to three digits, while the six digits sent in
    // created_at survive.
    EXPECT_EQ(back.value("payment_date").toString(), "2024-01-15T00:00:00.000");
    EXPECT_EQ(back.value("refund_date").toString(), "2024-01-15T08:30:00.000Z");
    EXPECT_EQ(back.value("created_at").toString(), "2024-01-15T08:30:00.123456Z");
    EXPECT_EQ(back.value("id").toInteger(), 4);
    EXPECT_EQ(back.value("amount").toDouble(), 1500.0);
    EXPECT_TRUE(back.value("updated_at").isNull());
    // What is written reads back the same.
    EXPECT_EQ(Deposit::fromJson(back).toJsonText(), d.toJsonText());
}

// A sent balance wins even when it is 0. Otherwise the paid amount, taken as 0 when missing, is
// subtracted from the required amount, or from the plain amount if none is required: 4000 - 1000 =
// 3000 although the amount says 3000 as well. With neither there is no result, and overpaying 1000
// by 500 gives -500.
TEST(DepositRecord, UnpaidAmountPrefersTheSentBalance)
{
    struct Case {
        std::optional<Money> unpaid, required, amount, paid;
        std::optional<Money> expected;
    };
    const auto w = [](qint64 units) { return std::optional<Money>(Money::fromWhole(units)); };
    const Case cases[] = {
        {w(0), w(5000), std::nullopt, std::nullopt, w(0)},
        {std::nullopt, w(5000), std::nullopt, std::nullopt, w(5000)},
        {std::nullopt, std::nullopt, w(3000), w(1000), w(2000)},
        {std::nullopt, w(4000), w(3000), w(1000), w(3000)},
        {std::nullopt, std::nullopt, std::nullopt, w(1500), std::nullopt},
        {std::nullopt, w(1000), std::nullopt, w(1500), w(-500)},
    };
    for (const Case& k : cases) {
        Deposit d;
        d.unpaidBalance = k.unpaid;
        d.requiredAmount = k.required;
        d.amount = k.amount;
        d.paidAmount = k.paid;
        EXPECT_EQ(d.displayUnpaidAmount(), k.expected);
    }
}

TEST(DepositRecord, ResponseWritesItsNineKeysInOrder)
{
    DepositResponse r;
    r.success = true;
    r.items = {Deposit::fromJson(parse(R"({"id": 1})"))};
    r.total = 1;
    r.page = 1;
    r.limit = 5;
    const QByteArray text = r.toJsonText();
    EXPECT_TRUE(text.startsWith(R"({"success":true,"message":null,"data":null,"items":[{)"));
    EXPECT_TRUE(text.endsWith(R"(,"total":1,"page":1,"limit":5,"totalHeld":null,"totalUnpaid":null})")) << text.constData();
    r.totalHeld = Money::parse("2500.50");
    // A total set to zero is written as 0, unlike an unset one, which is written as null.
    r.totalUnpaid = Money();
    EXPECT_EQ(r.toJson().value("totalHeld").toDouble(), 2500.5);
    EXPECT_EQ(r.toJson().value("totalUnpaid").toDouble(), 0.0);
}

// The deposits desk's list shapes, read by the one envelope reader with its settings.
TEST(DepositListShapes, OneReaderWithTheDesksSettings)
{
    // With these settings a row that is not an object becomes an empty row, a count of the wrong
    // kind throws, and missing counts are worked out from the rows and the limit.
    envelope::PageRules rules;
    rules.otherRows = envelope::PageRules::OtherRows::Empty;
    rules.strictKinds = true;
    rules.workOutCounts = true;
    rules.defaultLimit = 5;
    struct Case {
        const char* name;
        const char* json;
        qint64 limit; // the default limit
        bool fails;
        int rows;
        std::optional<qint64> page, total, totalPages;
    };
    // Page counts round up: 12 rows at 5 give 3 pages, and 45 at the default of 20 give 3. Without
    // a total the rows are counted, so 4 items make total 4 and 1 page. A total of 0 gives 0
    // pages, but a limit of 0 gives 1, and a sent page count is taken as it is. The page number
    // stays unset unless sent.
    const Case cases[] = {
        {"nested with pagination", R"({"data":{"data":[{},{},{}],"pagination":{"total":12,"limit":5,"page":2}}})", 5, false, 3, 2, 12, 3},
        {"nested, no pagination", R"({"data":{"data":[]}})", 5, false, 0, std::nullopt, 0, 0},
        {"a limit of 0 gives one page", R"({"data":{"data":[],"pagination":{"limit":0}}})", 5, false, 0, std::nullopt, 0, 1},
        {"items with a total", R"({"items":[{},{}],"total":7})", 5, false, 2, std::nullopt, 7, 2},
        {"items without a total", R"({"items":[{},{},{},{}]})", 5, false, 4, std::nullopt, 4, 1},
        {"no data, total 0", R"({"total":0})", 5, false, 0, std::nullopt, 0, 0},
        {"no data at all", R"({})", 5, false, 0, std::nullopt, 0, 0},
        {"data a list, envelope counts", R"({"data":[{},{},{}],"total":30,"limit":10,"page":3})", 5, false, 3, 3, 30, 3},
        {"data a list, the page size as default", R"({"data":[{},{}],"total":45})", 20, false, 2, std::nullopt, 45, 3},
        {"rows under items in data", R"({"data":{"items":[{}],"pagination":{"total":1}}})", 5, false, 1, std::nullopt, 1, 1},
        {"a number among the rows is an empty row", R"({"data":{"data":[{"id":1},3,"x"]}})", 5, false, 3, std::nullopt, 3, 1},
        {"sent total pages win", R"({"data":{"data":[],"pagination":{"total":3,"limit":1,"totalPages":9}}})", 5, false, 0, std::nullopt, 3, 9},
        {"rows that are an object", R"({"data":{"data":{"id":1}}})", 5, true, 0, {}, {}, {}},
        {"a count that is text", R"({"data":{"data":[],"pagination":{"total":"12"}}})", 5, true, 0, {}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        rules.defaultLimit = k.limit;
        if (k.fails) {
            EXPECT_THROW(envelope::page(parse(k.json), rules), JsonTypeError);
            continue;
        }
        const envelope::Page p = envelope::page(parse(k.json), rules);
        EXPECT_EQ(p.items.size(), k.rows);
        EXPECT_EQ(p.page, k.page);
        EXPECT_EQ(p.total, k.total);
        EXPECT_EQ(p.totalPages, k.totalPages);
    }
    // The bad row keeps its place, so the rows after the read still match the positions in the
    // answer.
    const envelope::Page mixed = envelope::page(parse(R"({"data":{"data":[{"id":1},3]}})"), rules);
    EXPECT_EQ(mixed.items.at(0).value("id").toInt(), 1);
    EXPECT_TRUE(mixed.items.at(1).isEmpty());

    // The other settings: such a row skipped, or failing the page; without them the reader is as before.
    rules.otherRows = envelope::PageRules::OtherRows::Fail;
    EXPECT_THROW(envelope::page(parse(R"({"data":[{},3]})"), rules), JsonTypeError);
    // Without rules the reader is lenient: rows that are an object give no rows, the text "12" is
    // read as 12, and no page count is worked out.
    const envelope::Page plain = envelope::page(parse(R"({"data":{"data":{"id":1},"pagination":{"total":"12"}}})"));
    EXPECT_TRUE(plain.items.isEmpty());
    EXPECT_EQ(plain.total, 12);
    EXPECT_FALSE(plain.totalPages);
    EXPECT_EQ(envelope::page(parse(R"({"data":[{},3]})")).items.size(), 1);
}
