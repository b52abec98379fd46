/*
 * Checks how expense JSON becomes records and goes back to JSON. Short literals pass through obj()
 * into the fromJson functions, and the results are compared with tables of expected values; a
 * failing row prints its own JSON. Badly formed figures, ids and dates give an empty or default
 * value, while a text field of the wrong kind throws. The last test sends records through toJson
 * and, for an expense, back through fromJson.
 */
#include "expenses/models/expense_models.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Malformed text gives an empty object and no error, so a typo in a literal shows up as missing
// fields in the test that uses it.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
}

// The payment figures, flags, ids and dates of one expense as the back end
// may send them.
TEST(ExpenseRecords, ReadsEachFieldLeniently)
{
    struct Case {
        const char* json;
        // In cents.
        std::optional<qint64> amount, pending;
        qint64 paid;
    };
    // With an amount, pending is amount minus paid: 1500 - 500 gives 1000.00, or 100000 cents.
    // Nothing stops it at zero, so 100 with 150 paid gives -5000. An unreadable amount counts as
    // none, and then the 3 in pending_amount gives 300.
    const Case amounts[] = {
        {R"({"amount":"1500","paid_amount":"500"})", 150000, 100000, 50000},
        // The back end's pending amount counts only without an amount.
        {R"({"amount":1500,"pending_amount":7})", 150000, 150000, 0},
        {R"({"pending_amount":"200"})", std::nullopt, 20000, 0},
        {R"({"amount":100,"paid_amount":150})", 10000, -5000, 15000},
        {R"({"amount":"n/a","paid_amount":"x","pending_amount":3})", std::nullopt, 300, 0},
        // Exact where a double difference is not.
        {R"({"amount":333.33,"paid_amount":250.25})", 33333, 8308, 25025},
        {R"({"amount":"1000000.07","paid_amount":0.07})", 100000007, 100000000, 7},
    };
    const auto cents = [](const std::optional<Money>& m) { return m ? std::optional<qint64>(m->cents()) : std::nullopt; };
    for (const Case& c : amounts) {
        const GeneralExpense e = GeneralExpense::fromJson(obj(c.json));
        EXPECT_EQ(cents(e.amount), c.amount) << c.json;
        EXPECT_EQ(cents(e.pendingAmount), c.pending) << c.json;
        EXPECT_EQ(e.paidAmount.cents(), c.paid) << c.json;
    }

    // Only a missing key gives none; a present but unknown word such as "yes" gives false. Letter
    // case does not matter.
    const std::pair<const char*, std::optional<bool>> flags[] = {
        {R"({"paid":"TRUE"})", true}, {R"({"paid":"1"})", true},   {R"({"paid":1})", true},
        {R"({"paid":true})", true},   {R"({"paid":"yes"})", false}, {R"({"paid":"0"})", false},
        {R"({"paid":0})", false},     {R"({"paid":"false"})", false}, {R"({})", std::nullopt},
    };
    for (const auto& [json, paid] : flags)
        EXPECT_EQ(GeneralExpense::fromJson(obj(json)).paid, paid) << json;

    // The whole text must be an integer: "42a" is not cut to 42 and "12.5" is not rounded; both
    // give none.
    const std::pair<const char*, std::optional<qint64>> ids[] = {
        {R"({"id":"42"})", 42}, {R"({"id":42.0})", 42}, {R"({"id":"42a"})", std::nullopt}, {R"({"id":"12.5"})", std::nullopt}};
    for (const auto& [json, id] : ids)
        EXPECT_EQ(GeneralExpense::fromJson(obj(json)).id, id) << json;

    const GeneralExpense millis = GeneralExpense::fromJson(obj(R"({"expense_date":1741305600000,"paid_date":"soon"})"));
    ASSERT_TRUE(millis.expenseDate);
    // Equality compares instants, so it holds in whatever time zone the test runs.
    EXPECT_EQ(*millis.expenseDate, QDateTime::fromMSecsSinceEpoch(1741305600000, Qt::LocalTime));
    // An unreadable date empties its own field and leaves the rest of the record readable.
    EXPECT_FALSE(millis.paidDate);

    // A text field of another kind fails the whole record.
    EXPECT_THROW(GeneralExpense::fromJson(obj(R"({"description":12})")), JsonTypeError);
    EXPECT_THROW(ExpenseCategory::fromJson(obj(R"({"name":true})")), JsonTypeError);
    EXPECT_THROW(AggregatedExpenseTrend::fromJson(obj(R"({"period_label":[1]})")), JsonTypeError);
}

// One page: the figures' three names, the shapes "data" may take and the rows that are not objects.
TEST(ExpenseRecords, ReadsAPageOfEveryShape)
{
    struct Case {
        const char* json;
        QList<qint64> ids;
        std::optional<qint64> page, limit, total, totalPages; // none: no pagination at all
        bool paginated;
    };
    // The first name whose value is not null decides: a null current_page falls through to page 3,
    // but current_page 4 beats currentPage 5. An unreadable "x" in total_pages also ends the
    // search, so pages 2 is not used and the figure is none.
    const Case cases[] = {
        {R"({"data":{"expenses":[{"id":1}],"pagination":{"page":2,"pages":7,"total":33,"limit":5}}})", {1}, 2, 5, 33, 7, true},
        {R"({"data":{"expenses":[],"pagination":{"current_page":null,"page":3,"totalItems":"9","itemsPerPage":10}}})", {}, 3, 10,
         9, std::nullopt, true},
        {R"({"data":{"expenses":[],"pagination":{"current_page":4,"currentPage":5,"total_pages":"x","pages":2}}})", {}, 4,
         std::nullopt, std::nullopt, std::nullopt, true},
        {R"({"data":{"expenses":[{"id":1},"text",null,{"id":2}]}})", {1, 2}, {}, {}, {}, {}, false},
        {R"({"data":{"expenses":null,"pagination":[]}})", {}, {}, {}, {}, {}, false},
        {R"({"data":{"expenses":{"id":1}}})", {}, {}, {}, {}, {}, false},
        {R"({"data":[{"id":7},3,{"id":8}]})", {7, 8}, {}, {}, {}, {}, false},
        {R"({"data":12})", {}, {}, {}, {}, {}, false},
        {R"({"data":"text"})", {}, {}, {}, {}, {}, false},
        {R"({})", {}, {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        const GeneralExpensesResponse page = GeneralExpensesResponse::fromJson(obj(c.json));
        QList<qint64> ids;
        for (const GeneralExpense& e : page.expenses)
            ids << e.id.value_or(-1);
        EXPECT_EQ(ids, c.ids) << c.json;
        // Stops the test on a mismatch, since the checks below read through the optional.
        ASSERT_EQ(page.pagination.has_value(), c.paginated) << c.json;
        if (!c.paginated)
            continue;
        EXPECT_EQ(page.pagination->page, c.page) << c.json;
        EXPECT_EQ(page.pagination->limit, c.limit) << c.json;
        EXPECT_EQ(page.pagination->total, c.total) << c.json;
        EXPECT_EQ(page.pagination->totalPages, c.totalPages) << c.json;
    }
}

// The writers: every key, the calendar dates back as read, stamps as ISO text.
TEST(ExpenseRecords, WritesWhatItRead)
{
    const GeneralExpense e = GeneralExpense::fromJson(obj(R"({"id":5,"amount":1500,"expense_date":"2025-03-07",
        "paid_date":"2025-03-09T23:30:00+03:00","created_at":"2025-03-07T08:00:00Z","description":"Tokens"})"));
    const QJsonObject out = e.toJson();
    // Fields the input lacks are written too, so a key added to toJson changes this count.
    EXPECT_EQ(out.size(), 29);
    EXPECT_EQ(out.value("expense_date").toString(), QString("2025-03-07"));
    // The date part in the date-time's own zone (read as UTC: 20:30 on the 9th).
    EXPECT_EQ(out.value("paid_date").toString(), e.paidDate->date().toString("yyyy-MM-dd"));
    EXPECT_EQ(out.value("paid_amount").toDouble(), 0);
    EXPECT_EQ(out.value("pending_amount").toDouble(), 1500);
    EXPECT_TRUE(out.value("created_at").toString().startsWith("2025-03-07T08:00:00"));
    // A missing key would be undefined, for which isNull() is false, so this also proves that the
    // key is there.
    EXPECT_TRUE(out.value("bank_name").isNull());
    EXPECT_EQ(GeneralExpense::fromJson(out).expenseDate->date(), QDate(2025, 3, 7));

    const QJsonObject category =
        ExpenseCategory::fromJson(obj(R"({"id":"3","name":"Legal Fees","is_active":1,"usage_count":"4"})")).toJson();
    EXPECT_EQ(category.size(), 9);
    // toInteger() gives 0 for a string, so the id read from "3" must have been written as a
    // number.
    EXPECT_EQ(category.value("id").toInteger(), 3);
    EXPECT_TRUE(category.value("is_active").toBool());
    EXPECT_EQ(category.value("usage_count").toInteger(), 4);
}
