/*
 * Checks how loosely typed JSON from the banking API becomes typed values and records, and how
 * records are written back. Cases are JSON snippets run through Qt's parser, mostly in tables
 * whose failure output names the case. The value readers come first, since the records depend on
 * the same conversions: an unreadable value usually gives an empty optional, while a text field of
 * the wrong kind throws JsonTypeError. The record tests then cover fallback keys, envelopes and
 * written output.
 */
#include "banking/models/banking_readers.h"
#include "banking/models/banking_records.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object and no error, so a typo in a case behaves like
// {}.
QJsonObject recordsObject(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// Wraps the snippet in an object so that a bare number, text or null can be parsed as a document.
// A text value therefore needs its own quotes inside the snippet: "\"42\"" is text, "42" is a
// number.
QJsonValue recordsValue(const char* json) { return recordsObject((QByteArray("{\"v\":") + json + "}").constData()).value("v"); }

// An empty expected value means that the reader must refuse the input.
struct IntCase {
    const char* json;
    std::optional<qint64> expected;
};

// Numbers lose their fraction toward zero, so -42.9 gives -42. Text is trimmed and may carry a
// sign or a 0x prefix ("-0x10" gives -16), but a leading zero does not mean octal: "010" is 10.
// Text with a fraction is refused although the number 42.9 is accepted.
TEST(BankingReaders, IntegersTruncateReadTextAndHex)
{
    const IntCase cases[] = {
        {"42", 42},          {"42.9", 42},           {"-42.9", -42},       {"\"42\"", 42},
        {"\" 42 \"", 42},    {"\"-7\"", -7},         {"\"+7\"", 7},        {"\"0x1F\"", 31},
        {"\"-0x10\"", -16},  {"\"010\"", 10},        {"\"42.9\"", std::nullopt},
        {"\"abc\"", std::nullopt}, {"\"\"", std::nullopt}, {"true", std::nullopt},
        {"[1]", std::nullopt}, {"{}", std::nullopt},  {"null", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankingjson::parseInt(recordsValue(c.json)), c.expected) << c.json;
    EXPECT_EQ(bankingjson::parseInt(QJsonValue()), std::nullopt);
}

struct RealCase {
    const char* json;
    std::optional<double> expected;
};

// Text may have spaces around it and an exponent, so " 3e2 " gives 300. A thousands comma makes it
// unreadable instead of being skipped, and true is not taken as 1.
TEST(BankingReaders, RealsReadNumbersAndNumericText)
{
    const RealCase cases[] = {
        {"12", 12.0},         {"12.5", 12.5},  {"\"12.50\"", 12.5}, {"\" 3e2 \"", 300.0},
        {"\"1,000\"", std::nullopt}, {"\"\"", std::nullopt}, {"true", std::nullopt}, {"null", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankingjson::_parseDouble(recordsValue(c.json)), c.expected) << c.json;
}

struct FlagCase {
    const char* json;
    std::optional<bool> expected;
};

// Numbers are true unless zero, so 2.5 counts as true. Text is true only for "1" or "true" in
// either case; other text is false, not empty. Text is not trimmed here, unlike in the number
// readers, so " 1" is false. Lists, objects and null give no value.
TEST(BankingReaders, FlagsAreTrueOnlyForTrueTextOrOne)
{
    const FlagCase cases[] = {
        {"1", true},        {"\"1\"", true},     {"\"TRUE\"", true},  {"true", true},     {"2.5", true},
        {"0", false},       {"\"0\"", false},    {"\"yes\"", false},  {"\"false\"", false},
        {"\"\"", false},    {"\" 1\"", false},   {"false", false},
        {"[1]", std::nullopt}, {"{}", std::nullopt}, {"null", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankingjson::_parseBool(recordsValue(c.json)), c.expected) << c.json;
}

// The time spec is checked beside the clock time because it decides how a date is shown:
// milliseconds and text without a zone become local time, text with a zone becomes UTC.
TEST(BankingReaders, DatesFromMillisecondsAndIsoText)
{
    const auto ms = bankingjson::_parseDate(recordsValue("1700000000000"));
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(ms->timeSpec(), Qt::LocalTime);

    // A date without a time means local midnight, so the calendar day stays the one that was
    // written.
    const auto day = bankingjson::_parseDate(recordsValue("\"2024-03-01\""));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(day->date(), QDate(2024, 3, 1));
    EXPECT_EQ(day->time(), QTime(0, 0));

    const auto spaced = bankingjson::_parseDate(recordsValue("\"2024-03-01 14:30:00\""));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->time(), QTime(14, 30));
    EXPECT_EQ(spaced->timeSpec(), Qt::LocalTime);

    const auto utc = bankingjson::_parseDate(recordsValue("\"2024-03-01T14:30:00.000Z\""));
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->timeSpec(), Qt::UTC);
    EXPECT_EQ(utc->time(), QTime(14, 30));

    // The offset is applied and not kept: 14:30 at +03:00 becomes 11:30 UTC.
    const auto offset = bankingjson::_parseDate(recordsValue("\"2024-03-01T14:30:00+03:00\""));
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->timeSpec(), Qt::UTC);
    EXPECT_EQ(offset->time(), QTime(11, 30));

    // A number with a fraction is not read as milliseconds, so 12.5 gives no date.
    for (const char* none : {"\"\"", "12.5", "\"soon\"", "true", "null", "[]"})
        EXPECT_EQ(bankingjson::_parseDate(recordsValue(none)), std::nullopt) << none;
    // A whole number too large for a date throws instead of giving an empty value, so callers see
    // two kinds of failure.
    EXPECT_THROW(bankingjson::_parseDate(recordsValue("8640000000000001")), JsonTypeError);
}

// Text fields do not convert: a number or a flag in their place throws. The error also passes up
// through the envelope, so one bad row rejects the whole response.
TEST(BankingRecords, ATextFieldOfAnotherKindRejectsTheRecord)
{
    EXPECT_THROW(BankAccount::fromJson(recordsObject(R"({"account_name": 5})")), JsonTypeError);
    EXPECT_THROW(Bank::fromJson(recordsObject(R"({"name": true})")), JsonTypeError);
    EXPECT_THROW(BankBalancesResponse::fromJson(recordsObject(R"({"data":{"balances":[{"description":{}}]}})")),
                 JsonTypeError);
}

// The fallback depends on whether the key holds a value, not on whether that value can be read. An
// empty text is a value, so the date stays empty even though created_at is valid.
TEST(BankingRecords, TransactionDateFallsBackToCreatedAtOnlyWhenAbsentOrNull)
{
    const auto absent = BankTransactionRecord::fromJson(recordsObject(R"({"created_at":"2024-01-02"})"));
    EXPECT_EQ(absent.transactionDate->date(), QDate(2024, 1, 2));
    const auto null = BankTransactionRecord::fromJson(
        recordsObject(R"({"transaction_date":null,"created_at":"2024-01-02"})"));
    EXPECT_EQ(null.transactionDate->date(), QDate(2024, 1, 2));
    // A date that does not parse is not replaced by the other key.
    const auto bad = BankTransactionRecord::fromJson(
        recordsObject(R"({"transaction_date":"","created_at":"2024-01-02"})"));
    EXPECT_FALSE(bad.transactionDate);
}

struct NameCase {
    const char* json;
    const char* expected;
};

// First and last name together win over the full name that was sent. If one of them is missing,
// the sent full name is used, and without that the result is empty: "Amina" alone is not promoted
// to a full name.
TEST(BankingRecords, CreatedByFullName)
{
    const NameCase cases[] = {
        {R"({"created_by_name":"Amina","created_by_last_name":"Otieno","created_by_full_name":"X"})", "Amina Otieno"},
        {R"({"created_by_name":"Amina","created_by_full_name":"Amina W."})", "Amina W."},
        {R"({"created_by_name":"Amina"})", ""},
        {R"({"created_by_last_name":"Otieno","created_by_full_name":"Dr Otieno"})", "Dr Otieno"},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        const auto t = BankTransactionRecord::fromJson(recordsObject(c.json));
        EXPECT_EQ(t.createdByFullName, QString(c.expected)) << c.json;
    }
    const auto t = BankTransactionRecord::fromJson(recordsObject(R"({"created_by_name":"Amina"})"));
    EXPECT_EQ(t.createdByLastName, QString(""));
}

// A value of the wrong kind where a list or an object belongs counts as missing and does not
// throw, in contrast to text fields.
TEST(BankingRecords, BankListsAndSummaryReadOnlyTheirKinds)
{
    const Bank nulls = Bank::fromJson(recordsObject(R"({"accounts":null,"summary":[1]})"));
    EXPECT_TRUE(nulls.accounts.isEmpty());
    EXPECT_FALSE(nulls.summary);
    const Bank object = Bank::fromJson(recordsObject(R"({"accounts":{"id":1}})"));
    EXPECT_TRUE(object.accounts.isEmpty());
    // List entries that are not objects are skipped: of the three accounts the 4 is dropped and
    // two remain, and "x" disappears from the transactions in the same way. Numbers sent as text
    // are converted, so "10.5" becomes 1050 cents.
    const Bank full = Bank::fromJson(recordsObject(
        R"({"id":"3","is_active":"1","summary":{"total_accounts":"2","total_current_balance":"10.5"},
            "accounts":[{"id":1,"recent_transactions":[{"id":9},"x"]}, 4, {"id":2}]})"));
    EXPECT_EQ(full.id, 3);
    EXPECT_EQ(full.isActive, true);
    EXPECT_EQ(full.summary->totalAccounts, 2);
    EXPECT_EQ(full.summary->totalCurrentBalance, Money::fromCents(1050));
    ASSERT_EQ(full.accounts.size(), 2);
    ASSERT_EQ(full.accounts.first().recentTransactions.size(), 1);
    EXPECT_EQ(full.accounts.first().recentTransactions.first().id, 9);
}

// The snake_case key wins when it has a value, so current_page 2 beats currentPage 9. A null there
// lets the camelCase key through, which gives 4 pages.
TEST(BankingRecords, PaginationReadsCamelCaseFallbacks)
{
    const auto snake = banking::Pagination::fromJson(recordsObject(R"({"total_pages":3,"total_items":12})"));
    const auto camel = banking::Pagination::fromJson(recordsObject(R"({"totalPages":3,"totalItems":"12"})"));
    const auto both = banking::Pagination::fromJson(recordsObject(R"({"total_pages":null,"totalPages":4,"current_page":2,"currentPage":9})"));
    EXPECT_EQ(snake.totalPages, camel.totalPages);
    EXPECT_EQ(snake.totalItems, camel.totalItems);
    EXPECT_EQ(both.totalPages, 4);
    EXPECT_EQ(both.currentPage, 2);
}

// Expected row count, and whether the response should carry pagination at all.
struct EnvelopeCase {
    const char* name;
    const char* body;
    int rows;
    bool pagination;
};

// Rows are read from the data object or from data as a bare list, which has no pagination. A
// second data level is not opened, so its rows are not found. Pagination that is not an object
// counts as absent.
TEST(BankingRecords, TransactionEnvelopeDoesNotUnwrapNestedData)
{
    const EnvelopeCase cases[] = {
        {"object", R"({"data":{"balances":[{"id":1},{"id":2}],"pagination":{"total_pages":2}}})", 2, true},
        {"list", R"({"data":[{"id":1},3]})", 1, false},
        {"nested", R"({"data":{"data":{"balances":[{"id":1}],"pagination":{}}}})", 0, false},
        {"text", R"({"data":"x"})", 0, false},
        {"missing", R"({})", 0, false},
        {"paginationNotObject", R"({"data":{"balances":[],"pagination":[1]}})", 0, false},
    };
    for (const auto& c : cases) {
        const auto r = BankBalancesResponse::fromJson(recordsObject(c.body));
        EXPECT_EQ(r.balances.size(), c.rows) << c.name;
        EXPECT_EQ(r.pagination.has_value(), c.pagination) << c.name;
    }
}

// Here one extra data level is opened, unlike for transactions, but a second one is not: "twice"
// gives no rows.
TEST(BankingRecords, ReconciliationEnvelopeUnwrapsOneLevel)
{
    const EnvelopeCase cases[] = {
        {"object", R"({"data":{"reconciliations":[{"id":1}],"pagination":{"total_pages":2}}})", 1, true},
        {"nested", R"({"data":{"data":{"reconciliations":[{"id":1}],"pagination":{"total_pages":2}}}})", 1, true},
        {"twice", R"({"data":{"data":{"data":{"reconciliations":[{"id":1}]}}}})", 0, false},
        {"list", R"({"data":[{"id":1},{"id":2}]})", 2, false},
        {"null", R"({"data":null})", 0, false},
    };
    for (const auto& c : cases) {
        const auto r = ReconciliationsResponse::fromJson(recordsObject(c.body));
        EXPECT_EQ(r.reconciliations.size(), c.rows) << c.name;
        EXPECT_EQ(r.pagination.has_value(), c.pagination) << c.name;
    }
}

// Pending and in_progress count as open, and a record without a status counts as closed.
TEST(BankingRecords, OpenReconciliationsIgnoreCase)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"reconciliation_status":"pending"})", true},  {R"({"reconciliation_status":"PENDING"})", true},
        {R"({"reconciliation_status":"in_progress"})", true}, {R"({"reconciliation_status":"completed"})", false},
        {R"({"reconciliation_status":"discrepancy"})", false}, {R"({})", false},
    };
    for (const auto& [json, open] : cases)
        EXPECT_EQ(ReconciliationRecord::fromJson(recordsObject(json)).isOpen(), open) << json;
}

// Writing is not a mirror of the input: fallbacks are already resolved and missing values become
// explicit nulls.
TEST(BankingRecords, WritersUseTheSameKeysWithNullsAndIsoDates)
{
    const auto t = BankTransactionRecord::fromJson(recordsObject(
        R"({"id":5,"created_at":"2024-03-01T10:00:00Z","created_by_name":"Amina","created_by_last_name":"Otieno"})"));
    const QJsonObject out = t.toJson();
    // The date came from created_at but is written as transaction_date, in UTC with milliseconds;
    // created_at itself is not written.
    EXPECT_EQ(out.value("transaction_date").toString(), QString("2024-03-01T10:00:00.000Z"));
    EXPECT_FALSE(out.contains("created_at"));
    EXPECT_TRUE(out.value("amount").isNull());
    EXPECT_EQ(out.value("created_by_full_name").toString(), QString("Amina Otieno"));
    // Reading the output and writing it again must change nothing, so each written value has to be
    // readable under its own key.
    EXPECT_EQ(BankTransactionRecord::fromJson(out).toJson(), out);

    const Bank b = Bank::fromJson(recordsObject(R"({"id":1,"name":"KCB","accounts":[{"id":2}]})"));
    const QJsonObject bank = b.toJson();
    EXPECT_TRUE(bank.value("summary").isNull());
    EXPECT_EQ(bank.value("accounts").toArray().first().toObject().value("id").toInt(), 2);
    EXPECT_TRUE(bank.value("accounts").toArray().first().toObject().value("recent_transactions").isArray());

    const BankAccount a = BankAccount::fromJson(recordsObject(R"({"id":1,"can_go_overdraft":"true"})"));
    EXPECT_EQ(a.toJson().value("can_go_overdraft").toBool(), true);
    // Absent fields are written too, so two input keys give 17. Adding or removing a written field
    // means changing this number.
    EXPECT_EQ(a.toJson().size(), 17);
    EXPECT_EQ(BankSummary{}.toJson().size(), 6);
}

// The total sent as text becomes 10050 cents, and a null list is read as an empty one.
TEST(BankingRecords, OverviewReadsItsLists)
{
    const auto o = CompanyBalanceOverview::fromJson(recordsObject(
        R"({"total_balance":"100.5","total_accounts":2,"banks_summary":[{"bank_name":"KCB","accounts":[{"id":1}]}],
            "account_details":null})"));
    EXPECT_EQ(o.totalBalance, Money::fromCents(10050));
    ASSERT_EQ(o.banksSummary.size(), 1);
    EXPECT_EQ(o.banksSummary.first().accounts.size(), 1);
    EXPECT_TRUE(o.accountDetails.isEmpty());
}

} // namespace
