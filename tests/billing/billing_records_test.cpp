/*
 * Checks how billing and unmapped-payment records are read from JSON and written back. Two small
 * helpers turn literals into Qt JSON values, which go through a reader or a record's fromJson, and
 * the resulting fields, or the keys of toJson, are compared with what is expected. Two kinds of
 * bad input are kept apart: a lenient field that can't be read comes out empty, while a value of
 * the wrong kind in a strictly read answer throws JsonTypeError. The tests share no state, so
 * their order does not matter.
 */
#include "billing/models/billing_records.h"
#include "billing/models/unmapped_payment.h"
#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON gives an empty array, and at(0) then returns an undefined value
// instead of failing. A typo in a case therefore looks like a missing value.
QJsonValue recValue(const char* json)
{
    // Wrapped so that scalars parse too.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// A literal that does not parse becomes an empty object, so a broken literal reads as a record
// with no fields.
QJsonObject recObject(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// An amount as written ("1500.50").
std::optional<Money> recMoney(const char* text) { return Money::parse(QString::fromLatin1(text)); }

struct IntCase {
    const char* json;
    std::optional<qint64> expected;
};

TEST(BillingReaders, LenientInteger)
{
    // JSON numbers are cut toward zero (42.9 gives 42, -3.9 gives -3), but a text with a fraction
    // is refused. Text may have spaces around it, a sign or a hex prefix: 0x2A is 2*16 + 10 = 42.
    // A leading zero does not mean octal, so "012" is 12. Digits beyond the 64-bit range give an
    // empty result, not a clamped one.
    const IntCase cases[] = {
        {R"("42")", 42},   {R"(" 42 ")", 42}, {"42.9", 42},         {R"("0x2A")", 42},  {R"("012")", 12},
        {R"("12.5")", {}}, {"true", {}},      {"null", {}},         {"-3.9", -3},       {R"("-7")", -7},
        {R"("+7")", 7},    {R"("abc")", {}},  {R"("")", {}},        {R"("0x")", {}},    {R"({"a":1})", {}},
        {R"("99999999999999999999")", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Billing::_toInt(recValue(c.json)), c.expected) << c.json;
}

struct RealCase {
    const char* json;
    std::optional<double> expected;
};

TEST(BillingReaders, LenientReal)
{
    // An exponent is accepted in text, a thousands comma is not. Exact comparison works here
    // because values such as 1500.5 and -0.25 have an exact binary form.
    const RealCase cases[] = {
        {R"("1500.50")", 1500.5}, {"1500", 1500.0}, {R"("")", {}},     {R"("n/a")", {}}, {R"("1e3")", 1000.0},
        {R"(" 2.5 ")", 2.5},      {"null", {}},     {"false", {}},     {R"("1,500")", {}}, {R"("-0.25")", -0.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Billing::_toDouble(recValue(c.json)), c.expected) << c.json;
}

struct DateCase {
    const char* json;
    std::optional<QDateTime> expected;
    // QDateTime stops at milliseconds, so the digits after them are expected separately: .123456
    // is 123 ms in the date and 456 here.
    int micros = 0;
};

TEST(BillingReaders, LenientDate)
{
    const QDateTime localMidnight(QDate(2025, 3, 31), QTime(0, 0), Qt::LocalTime);
    const QDateTime utcTen(QDate(2025, 3, 31), QTime(10, 0), Qt::UTC);
    // A text without a zone is local time, and one with an offset is turned into UTC: 13:00 at
    // +03:00 and 07:30 at -02:30 are both 10:00 UTC. Unlike the number readers, this one refuses
    // spaces around the text. An impossible day such as 30 February is refused too, not rolled
    // over into March.
    const DateCase cases[] = {
        {R"("2025-03-31")", localMidnight},
        {R"("20250331")", localMidnight},
        {R"("2025-03-31T10:00:00Z")", utcTen},
        {R"("2025-03-31T13:00:00+03:00")", utcTen},
        {R"("2025-03-31T07:30-0230")", utcTen},
        {R"("2025-03-31 10:00:00.123456Z")", QDateTime(QDate(2025, 3, 31), QTime(10, 0, 0, 123), Qt::UTC), 456},
        {R"("2025-03-31T10:15")", QDateTime(QDate(2025, 3, 31), QTime(10, 15), Qt::LocalTime)},
        {R"("+002025-03-31")", localMidnight},
        {R"(" 2025-03-31")", {}},
        {R"("2025-03-31 ")", {}},
        {R"("   ")", {}},
        {R"("")", {}},
        {"20250331", {}},
        {R"("31/03/2025")", {}},
        {R"("2025-02-30")", {}},
    };
    for (const auto& c : cases) {
        const auto got = Billing::_toDateTime(recValue(c.json));
        // Must stop the test on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.json;
        if (!got)
            continue;
        EXPECT_EQ(got->at, *c.expected) << c.json;
        // QDateTime equality compares moments, so on a machine set to UTC a local and a UTC date
        // could pass as equal. The time spec is checked on its own for that reason.
        EXPECT_EQ(got->at.timeSpec(), c.expected->timeSpec()) << c.json;
        EXPECT_EQ(got->extraMicros, c.micros) << c.json;
    }
}

TEST(BillingRecords, FallbackKeysCountOnlyWhenTheFirstIsAbsentOrNull)
{
    // In the third case "abc" and "x" are present but unreadable, so both amounts stay empty and
    // the second keys' 300 and 5 are not used. Zero in the last case is a real amount, not a
    // missing one.
    struct Case {
        const char* json;
        std::optional<Money> paid, outstanding;
    } cases[] = {
        {R"({"paid_amount":null,"total_paid":300,"outstanding_balance":"50"})", recMoney("300"), recMoney("50")},
        {R"({"total_paid":300})", recMoney("300"), {}},
        {R"({"paid_amount":"abc","total_paid":300,"outstanding_amount":"x","outstanding_balance":5})", {}, {}},
        {R"({"paid_amount":100,"total_paid":300,"outstanding_amount":0})", recMoney("100"), recMoney("0")},
    };
    for (const auto& c : cases) {
        const Billing b = Billing::fromJson(recObject(c.json));
        EXPECT_EQ(b.paidAmount, c.paid) << c.json;
        EXPECT_EQ(b.outstandingAmount, c.outstanding) << c.json;
    }
    // A value read from the second key is written under the first one, so total_paid does not
    // survive a round trip.
    const QJsonObject written = Billing::fromJson(recObject(R"({"total_paid":300})")).toJson();
    EXPECT_EQ(written.value("paid_amount").toDouble(), 300.0);
    EXPECT_FALSE(written.contains("total_paid"));
}

TEST(BillingRecords, BillingWritesEveryMemberWithDateTexts)
{
    const Billing b = Billing::fromJson(recObject(R"({"id":"7","bill_code":"B-1001","due_date":"2025-03-31",
        "created_at":"2025-03-01T08:00:00.5Z","updated_at":"2025-03-02T08:00:00.123456Z","amount":"1500.50"})"));
    EXPECT_EQ(b.billCode, QString("B-1001"));
    const QJsonObject j = b.toJson();
    // The input has six keys, yet all 24 are written: members without a value go out as null and
    // are not dropped.
    EXPECT_EQ(j.size(), 24);
    EXPECT_EQ(j.value("id").toInteger(), 7);
    // The form of a written date follows how it was read: local time has no Z, UTC has one.
    // Fractions take three digits (.5 becomes .500) and grow to six only when there are extra
    // microseconds.
    EXPECT_EQ(j.value("due_date").toString(), "2025-03-31T00:00:00.000");
    EXPECT_EQ(j.value("created_at").toString(), "2025-03-01T08:00:00.500Z");
    EXPECT_EQ(j.value("updated_at").toString(), "2025-03-02T08:00:00.123456Z");
    EXPECT_TRUE(j.value("archived_at").isNull());
    EXPECT_TRUE(j.value("notes").isNull());
    EXPECT_EQ(j.value("amount").toDouble(), 1500.5);
    // Written and read again, the record stays the same.
    const QJsonObject again = Billing::fromJson(j).toJson();
    EXPECT_EQ(again, j);
}

TEST(BillingRecords, BillsPageReadsNumbersLenientlyAndWritesNullsForMissingParts)
{
    // Every unreadable value here is one the reader tolerates: "n/a" as an amount and a date in
    // another order are still texts, so only their own fields are empty and the rest of the row is
    // kept.
    const BillListResponse r = BillListResponse::fromJson(recObject(R"({"success":true,"message":null,
        "data":{"data":[{"id":"1","bill_code":"B-55","due_date":"31/03/2025","amount":"n/a","total_paid":"10"}]}})"));
    EXPECT_EQ(r.success, true);
    ASSERT_TRUE(r.data && r.data->data);
    ASSERT_EQ(r.data->data->size(), 1);
    const BillListItem& row = r.data->data->first();
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.billCode, QString("B-55"));
    EXPECT_FALSE(row.dueDate); // a text that is no date
    EXPECT_FALSE(row.amount);
    EXPECT_EQ(row.totalPaid, recMoney("10"));
    EXPECT_FALSE(r.data->pagination);
    // A missing pagination block is still written, as an explicit null.
    EXPECT_TRUE(r.data->toJson().value("pagination").isNull());
    EXPECT_EQ(row.toJson().size(), 15);

    // A null data member is an answer without data, not an error.
    EXPECT_FALSE(BillListResponse::fromJson(recObject(R"({"success":true,"data":null})")).data);
    const PaymentListItem p = PaymentListItem::fromJson(recObject(R"({"id":3,"paid_on":"2025-01-02","amount":5})"));
    EXPECT_EQ(p.toJson().size(), 23);
    EXPECT_EQ(p.toJson().value("paid_on").toString(), "2025-01-02T00:00:00.000");
}

TEST(BillingRecords, AValueOfTheWrongKindFailsTheWholeAnswer)
{
    // One fault per answer, so a case that stops throwing points at a single rule. A bad row is
    // not skipped: the good row {"id":1} is lost along with "junk".
    const char* bills[] = {
        R"({"success":"true","data":{"data":[]}})",                               // success as a text
        R"({"success":1,"data":{"data":[]}})",                                    // success as a number
        R"({"success":true,"message":5,"data":{"data":[]}})",                     // message as a number
        R"({"success":true,"data":[]})",                                          // data not an object
        R"({"success":true,"data":{"data":{}}})",                                 // rows not a list
        R"({"success":true,"data":{"data":[{"id":1},"junk"]}})",                  // a row that is no object
        R"({"success":true,"data":{"data":[{"id":1,"bill_code":55}]}})",          // a number where text belongs
        R"({"success":true,"data":{"data":[{"id":1,"due_date":12}]}})",           // a number as a date text
        R"({"success":true,"data":{"data":[],"pagination":[1]}})",                // pagination not an object
    };
    for (const char* json : bills)
        EXPECT_THROW(BillListResponse::fromJson(recObject(json)), JsonTypeError) << json;
    EXPECT_THROW(PaymentListResponse::fromJson(recObject(R"({"success":true,"data":{"data":[{"paid_on":20250102}]}})")),
                 JsonTypeError);
    EXPECT_THROW(PaymentListResponse::fromJson(recObject(R"({"success":true,"data":{"data":[{"notes":true}]}})")), JsonTypeError);
    EXPECT_THROW(Billing::fromJson(recObject(R"({"id":7,"bill_code":1001})")), JsonTypeError);
    // The wrong value sits two levels below data's parent, which shows that the error passes up
    // through the nested records unchanged.
    EXPECT_THROW(BillingOverviewResponse::fromJson(recObject(R"({"success":true,"data":{"payments":{"last_payment_date":1}}})")),
                 JsonTypeError);
    // A bill's own dates stay lenient: a number there is an empty field, not a failure.
    EXPECT_FALSE(Billing::fromJson(recObject(R"({"id":7,"due_date":12})")).dueDate);
}

TEST(BillingRecords, OverviewReadsItsThreeParts)
{
    // Counts and amounts come partly as texts and partly as numbers, and both are accepted.
    const BillingOverviewResponse r = BillingOverviewResponse::fromJson(recObject(R"({"success":true,"data":{
        "bills":{"total_bills":"12","paid":3,"pending":4,"partial":1,"overdue":2,"total_amount":"1234567.8",
                 "paid_amount":10,"outstanding_amount":5},
        "payments":{"total":9,"total_collected":"500","first_payment_date":"2025-01-01","last_payment_date":null},
        "overdue":{"count":2,"total_amount":99.5}}})"));
    ASSERT_TRUE(r.data && r.data->bills && r.data->payments && r.data->overdue);
    EXPECT_EQ(r.data->bills->totalBills, 12);
    // Amounts are equal by value, so "1234567.8" matches "1234567.80".
    EXPECT_EQ(r.data->bills->totalAmount, recMoney("1234567.80"));
    EXPECT_EQ(r.data->payments->totalCollected, recMoney("500"));
    EXPECT_TRUE(r.data->payments->firstPaymentDate);
    EXPECT_FALSE(r.data->payments->lastPaymentDate);
    EXPECT_EQ(r.data->overdue->count, 2);
    EXPECT_EQ(r.data->toJson().value("bills").toObject().size(), 8);
}

TEST(UnmappedPaymentRecords, PaginationAndStrictTexts)
{
    // The page count is the total divided by the limit, rounded up: 21 at 5 a page is 4.2, so 5
    // pages, and 12 at 5 is 3. A limit of zero or less gives the same 3 pages as no limit at all,
    // which keeps it from being used as a divisor. A total that can't be read counts as 0.
    struct Case {
        const char* json;
        qint64 total, pages;
    } cases[] = {
        {R"({"total":0})", 0, 0},
        {R"({"total":21})", 21, 3},
        {R"({"total":21,"limit":5})", 21, 5},
        {R"({"total":"12","limit":"5"})", 12, 3},
        {R"({"total":"many"})", 0, 0},
        {R"({"total":21,"limit":0})", 21, 3},
        {R"({"total":21,"limit":-5})", 21, 3},
    };
    for (const auto& c : cases) {
        const auto p = UnmappedPaymentPagination::fromJson(recObject(c.json));
        EXPECT_EQ(p.total, c.total) << c.json;
        EXPECT_EQ(p.pageCount, c.pages) << c.json;
    }

    const auto ok = UnmappedPaymentListResponse::fromJson(recObject(R"({"success":true,"data":{
        "data":[{"inbox_payment_id":"9","transaction_amount":"1500.50","provider_transaction_code":"SGK4H7Q2LM"}],
        "pagination":{"total":1,"limit":10,"page":1}}})"));
    // The rows sit at data.data in the JSON but directly in the response's data member, with
    // pagination beside them.
    ASSERT_TRUE(ok.data);
    EXPECT_EQ(ok.data->first().inboxPaymentId, 9);
    EXPECT_EQ(ok.data->first().transactionAmount, recMoney("1500.50"));
    EXPECT_EQ(ok.pagination->pageCount, 1);
    // Numbers may come as texts, as the id "9" above does, but a text field does not take a
    // number.
    EXPECT_THROW(UnmappedPaymentListResponse::fromJson(recObject(R"({"data":{"data":[{"narration":5}]}})")),
                 JsonTypeError);
}

} // namespace
