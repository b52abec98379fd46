/*
 * Feeds short JSON literals to the report records' fromJson readers and checks the fields that
 * come out, then goes the other way through toJson. Reading is checked in three steps: single
 * fields of one ledger entry, the lenient numbers of the summary, and failures deep inside a
 * nested report. Writing is checked by counting keys, by exact date text and by reading the
 * written object back into an equal record. The tests share no state, and parsing goes through one
 * small helper.
 */
#include "foundation/json_readers.h"
#include "foundation/strict_json.h"
#include "reports/models/report_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Text that is not a JSON object gives an empty object here and no error. A typo in a literal
// therefore shows up as absent fields, not as a parse failure.
QJsonObject recordsParse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

} // namespace

// One table over how each kind of field reads: a bad number is simply absent,
// a bad text, date or list fails the whole read.
TEST(ReportRecordsTest, EachKindOfFieldReadsByItsOwnRule)
{
    // A row either throws or runs its check. The throwing rows leave check empty, and calling an
    // empty std::function would itself throw.
    struct Case {
        const char* json;
        bool fails;
        std::function<void(const LedgerEntry&)> check;
    };
    const QList<Case> cases{
        {R"({"id": 42, "reference_id": "B-7"})", false,
         [](const LedgerEntry& e) {
             EXPECT_EQ(e.id, QString("42"));
             EXPECT_EQ(e.referenceId, QString("B-7"));
         }},
        {R"({"id": "abc"})", false, [](const LedgerEntry& e) { EXPECT_EQ(e.id, QString("abc")); }},
        {R"({"id": null, "amount": null})", false,
         [](const LedgerEntry& e) {
             // A null reads as absent, the same result as an amount that cannot be parsed.
             EXPECT_FALSE(e.id);
             EXPECT_FALSE(e.amount);
         }},
        {R"({"amount": "1500.50", "balance_after": -200})", false,
         [](const LedgerEntry& e) {
             // An amount may come as text or as a number, and both end up as Money.
             EXPECT_EQ(e.amount, Money::parse("1500.50"));
             EXPECT_EQ(e.balanceAfter, Money::fromWhole(-200));
         }},
        {R"({"amount": "lots"})", false, [](const LedgerEntry& e) { EXPECT_FALSE(e.amount); }},
        {R"({"created_at": "2026-03-15T09:30:00.250Z"})", false,
         [](const LedgerEntry& e) {
             // The assertion guards the dereferences below it. It leaves this lambda, not the
             // whole test.
             ASSERT_TRUE(e.createdAt);
             EXPECT_TRUE(e.createdAt->isUtc());
             EXPECT_EQ(e.createdAt->at, QDateTime(QDate(2026, 3, 15), QTime(9, 30, 0, 250), Qt::UTC));
         }},
        {R"({"created_at": "2026-03-15T12:30:00+03:00"})", false,
         [](const LedgerEntry& e) { EXPECT_EQ(e.createdAt->at, QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::UTC)); }},
        {R"({"created_at": "2026-03-15T09:30:00"})", false,
         [](const LedgerEntry& e) {
             // QDateTime compares instants, so on a machine running in UTC the equality below
             // would hold for a UTC value too. The time spec is therefore checked on its own.
             EXPECT_EQ(e.createdAt->at.timeSpec(), Qt::LocalTime);
             EXPECT_EQ(e.createdAt->at, QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::LocalTime));
         }},
        {R"({"created_at": "2026-03-15"})", false,
         [](const LedgerEntry& e) { EXPECT_EQ(e.createdAt->at, QDate(2026, 3, 15).startOfDay()); }},
        {R"({"created_at": "15/03/2026"})", true, {}},
        {R"({"created_at": 1773566400})", true, {}},
        {R"({"created_at": "2026-02-30"})", true, {}},
        {R"({"description": 12})", true, {}},
        {R"({"entry_type": ["charge"]})", true, {}},
        {R"({"description": null, "entry_type": "charge"})", false,
         [](const LedgerEntry& e) {
             EXPECT_FALSE(e.description);
             EXPECT_EQ(e.entryType, QString("charge"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject json = recordsParse(c.json);
        // The throw must be JsonTypeError itself or a type derived from it. Another exception
        // fails the row.
        if (c.fails) {
            EXPECT_THROW(LedgerEntry::fromJson(json), JsonTypeError);
            continue;
        }
        c.check(LedgerEntry::fromJson(json));
    }
}

TEST(ReportRecordsTest, TheSummaryReadsIntegersAndDecimalsLeniently)
{
    // Text holding a number counts as that number, so "12" gives 12, while "x" and null both leave
    // the field absent and the rest of the read goes on.
    const ReportSummary s = ReportSummary::fromJson(recordsParse(
        R"({"total_amount": "125000.5", "payment_count": "12", "occupied_units": 7.9, "total_units": "x",
            "paid_percentage": 87.5, "total_staff": null})"));
    EXPECT_EQ(s.totalAmount, Money::parse("125000.5"));
    EXPECT_EQ(s.paymentCount, 12);
    EXPECT_EQ(s.occupiedUnits, 7) << "a real is truncated";
    EXPECT_FALSE(s.totalUnits);
    EXPECT_DOUBLE_EQ(*s.paidPercentage, 87.5);
    EXPECT_FALSE(s.totalStaff);
}

TEST(ReportRecordsTest, AFailureInsideEndsTheOutermostRead)
{
    // A ledger holding a non-object, an entry with a bad date, a tenant with a numeric name.
    for (const char* json : {R"({"ledger": [{"id": 1}, 5]})", R"({"ledger": [{"id": 1}, {"created_at": "soon"}]})",
                             R"({"tenant": {"first_name": 7}})", R"({"tenant": "Grace"})", R"({"ledger": {"id": 1}})"}) {
        SCOPED_TRACE(json);
        // The last two literals are wrong one level higher: text where the tenant object belongs,
        // and an object where the ledger list belongs.
        EXPECT_THROW(TenantStatementReport::fromJson(recordsParse(json)), JsonTypeError);
    }
    EXPECT_THROW(OutstandingRentReport::fromJson(recordsParse(R"({"bills": [{"due_date": "never"}]})")), JsonTypeError);
    const TenantStatementReport ok = TenantStatementReport::fromJson(recordsParse(
        R"({"tenant": {"id": 8, "first_name": "Grace", "last_name": "Achieng"}, "current_balance": "-1500",
            "statement_period": {"start": "2026-03-01", "end": null}, "ledger": [{"id": 1}, {"id": 2}]})"));
    // The id arrives as the number 8 and is held as text.
    EXPECT_EQ(ok.tenant->id, QString("8"));
    EXPECT_EQ(ok.currentBalance, Money::fromWhole(-1500));
    EXPECT_EQ(ok.statementPeriod->start->at, QDate(2026, 3, 1).startOfDay());
    // A null end leaves just that side absent; the period itself is still there with its start.
    EXPECT_FALSE(ok.statementPeriod->end);
    ASSERT_EQ(ok.ledger->size(), 2);
    EXPECT_EQ(ok.ledger->at(1).id, QString("2"));
}

TEST(ReportRecordsTest, TheFullNameJoinsTheNamesPresent)
{
    struct Case {
        std::optional<QString> first;
        std::optional<QString> last;
        const char* expected;
    };
    // Absent and empty are different: two absent names give "N/A", two empty ones give an empty
    // text. The last row shows that the joined text is trimmed at both ends.
    const Case cases[] = {
        {QString("Grace"), QString("Achieng"), "Grace Achieng"},
        {QString("Grace"), std::nullopt, "Grace"},
        {std::nullopt, QString("Achieng"), "Achieng"},
        {std::nullopt, std::nullopt, "N/A"},
        {QString(""), QString(""), ""},
        {QString(" Grace"), QString(""), "Grace"},
    };
    for (const Case& c : cases) {
        TenantSummary t;
        t.firstName = c.first;
        t.lastName = c.last;
        EXPECT_EQ(t.fullName(), QString(c.expected)) << c.expected;
    }
}

TEST(ReportRecordsTest, WritingGivesEveryKeyWithUtcMilliseconds)
{
    const QJsonObject summary = ReportSummary{}.toJson();
    // A blank summary still writes its 51 keys, with null for what is absent. A new field changes
    // this count and the one below.
    EXPECT_EQ(summary.size(), 51);
    EXPECT_EQ(ReportSummary::keys().size(), 51);
    for (const QString& key : ReportSummary::keys()) {
        EXPECT_TRUE(summary.contains(key)) << key.toStdString();
        EXPECT_TRUE(summary.value(key).isNull()) << key.toStdString();
    }
    ReportSummary s;
    s.totalAmount = Money::parse("1234.5");
    s.occupiedUnits = 7;
    // The round trip compares whole records, so the fields left absent must come back absent as
    // well.
    EXPECT_EQ(ReportSummary::fromJson(s.toJson()), s);

    LedgerEntry e = LedgerEntry::fromJson(recordsParse(R"({"id": 3, "created_at": "2026-03-15T12:30:00+03:00"})"));
    const QJsonObject written = e.toJson();
    EXPECT_EQ(written.size(), 8);
    // 12:30 at +03:00 is 09:30 in UTC, and the milliseconds are written even when they are zero.
    EXPECT_EQ(written.value("created_at").toString(), "2026-03-15T09:30:00.000Z");
    EXPECT_EQ(LedgerEntry::fromJson(written), e);
    const LedgerEntry local = LedgerEntry::fromJson(recordsParse(R"({"created_at": "2026-03-15T09:30:00"})"));
    // The expected text is worked out through toUTC because it depends on the time zone of the
    // machine running the test.
    EXPECT_EQ(local.toJson().value("created_at").toString(),
              QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::LocalTime).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    for (const QJsonObject& o : {RentCollectionReport{}.toJson(), OutstandingRentReport{}.toJson(),
                                 MaintenanceCostReport{}.toJson(), TenantStatementReport{}.toJson()})
        for (auto it = o.begin(); it != o.end(); ++it)
            EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
    EXPECT_EQ(RentCollectionReport{}.toJson().size(), 13);
    EXPECT_EQ(OutstandingRentReport{}.toJson().size(), 9);
    EXPECT_EQ(TenantStatementReport{}.toJson().size(), 4);
}
