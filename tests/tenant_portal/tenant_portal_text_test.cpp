/*
 * Pins the display text that two sets of free functions make from loosely typed JSON values:
 * money, dates, labels, tones, ids and file names. Each test feeds literals straight in and
 * compares the result, with no server, window or state shared between tests, so their order does
 * not matter. Unusable input has to end in a fixed fallback. The two namespaces differ there: for
 * an unreadable date the billing side gives "-", while the dashboard side gives the text back.
 */
#include "tenant_portal/models/tenant_portal_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

namespace T = TenantBillingText;
namespace D = TenantDashboardText;

// Text that is not a JSON object comes back as an empty object, so a slip in a literal acts like a
// row without keys instead of failing by itself.
QJsonObject tptJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(TenantBillingText, AmountsShowAsEveryPageShowsMoneyWithTheMinusFirst)
{
    struct Case {
        QJsonValue value;
        const char* money;
        const char* signedMoney;
    };
    // Numeric strings count as amounts and blanks around them are ignored, but a thousands comma
    // makes the text unreadable: "1,500" becomes 0.00, not 1,500.00. Negative zero must lose its
    // sign.
    const QList<Case> cases{
        {99.6, "KSh 99.60", "KSh 99.60"},
        {-500, "-KSh 500.00", "-KSh 500.00"},
        {"1500.6", "KSh 1,500.60", "KSh 1,500.60"},
        {"1,500", "KSh 0.00", "KSh 0.00"},
        {" 250 ", "KSh 250.00", "KSh 250.00"},
        {QJsonValue::Null, "KSh 0.00", "KSh 0.00"},
        {QJsonValue(), "KSh 0.00", "KSh 0.00"},
        {"abc", "KSh 0.00", "KSh 0.00"},
        {-0.0, "KSh 0.00", "KSh 0.00"},
        {-2500, "-KSh 2,500.00", "-KSh 2,500.00"},
        {1234567.5, "KSh 1,234,567.50", "KSh 1,234,567.50"},
    };
    for (const Case& c : cases) {
        const Money v = T::amountOf(c.value);
        EXPECT_EQ(T::money(v), c.money) << c.money;
        EXPECT_EQ(T::signedMoney(v), c.signedMoney) << c.signedMoney;
    }
}

TEST(TenantBillingText, DatesShowAsTheStampCarriesThem)
{
    // The clock time is taken as written: 10:15 with a Z stays 10:15 and is not moved to the local
    // zone.
    EXPECT_EQ(T::formatDateTime("2025-03-01T10:15:00Z"), "01/03/2025 10:15");
    EXPECT_EQ(T::formatDate("2025-03-01T10:15:00Z"), "01/03/2025");
    EXPECT_EQ(T::formatDate("2025-12-09"), "09/12/2025");
    EXPECT_EQ(T::formatDateTime("2025-07-04T23:30:00"), "04/07/2025 23:30");
    for (const QJsonValue& bad : {QJsonValue(QJsonValue::Null), QJsonValue("soon"), QJsonValue(5), QJsonValue()})
        EXPECT_EQ(T::formatDate(bad), "-");
}

TEST(TenantBillingText, CapitalizeAndStatusTones)
{
    EXPECT_EQ(T::capitalize(QJsonValue("partially_paid")), "Partially Paid");
    EXPECT_EQ(T::capitalize(QJsonValue("")), "-");
    EXPECT_EQ(T::capitalize(QJsonValue::Null), "-");
    EXPECT_EQ(T::capitalize(QJsonValue("late_fee")), "Late Fee");
    // Tones are looked up without regard to case or surrounding blanks.
    EXPECT_EQ(T::statusTone("Partially_Paid"), T::Tone::Orange);
    EXPECT_EQ(T::statusTone(" PAID "), T::Tone::Green);
    EXPECT_EQ(T::statusTone("active"), T::Tone::Green);
    EXPECT_EQ(T::statusTone("overdue"), T::Tone::Red);
    EXPECT_EQ(T::statusTone("unpaid"), T::Tone::Red);
    EXPECT_EQ(T::statusTone("terminated"), T::Tone::Grey);
}

TEST(TenantBillingText, EntryTypeOptionsAreTheDistinctTypesSortedCaseSensitively)
{
    // Seven rows leave three options. The empty, null and absent types drop out and the second
    // "payment" merges with the first. "Charge" and "charge" stay apart, capitals sorting first.
    const QList<QJsonObject> rows{tptJson(R"({"entry_type":"payment"})"), tptJson(R"({"entry_type":"charge"})"),
                                  tptJson(R"({"entry_type":""})"),        tptJson(R"({"entry_type":null})"),
                                  tptJson(R"({"entry_type":"Charge"})"),  tptJson(R"({"entry_type":"payment"})"),
                                  tptJson(R"({})")};
    EXPECT_EQ(T::entryTypeOptions(rows), (QStringList{"Charge", "charge", "payment"}));
}

TEST(TenantBillingText, MetadataIsAMapAJsonTextOrEmpty)
{
    const QJsonObject meta = tptJson(R"({"allocations":[{"bill_id":12,"amount":1500},"junk",{"amount":"99.6"}]})");
    EXPECT_EQ(T::parseEntryMetadata(meta), meta);
    EXPECT_EQ(T::parseEntryMetadata(QString::fromUtf8(QJsonDocument(meta).toJson())), meta);
    EXPECT_TRUE(T::parseEntryMetadata("{not json").isEmpty());
    // Valid JSON is not enough: the top level has to be an object, whether it arrives as text or
    // as a value.
    EXPECT_TRUE(T::parseEntryMetadata("[1,2]").isEmpty());
    EXPECT_TRUE(T::parseEntryMetadata(QJsonArray{1}).isEmpty());
    EXPECT_TRUE(T::parseEntryMetadata(7).isEmpty());
    // The "junk" entry is skipped because it is no object. The last entry has no bill_id, so it
    // shows "-", and its amount is read from a string.
    EXPECT_EQ(T::allocationLines(meta), (QStringList{"Bill #12: KSh 1,500.00", "Bill #-: KSh 99.60"}));
    EXPECT_TRUE(T::allocationLines({}).isEmpty());
}

TEST(TenantBillingText, PaymentIdsAreWholeNumbersOnly)
{
    EXPECT_EQ(T::paymentIdOf(tptJson(R"({"id":42})")), std::optional<QString>("42"));
    EXPECT_EQ(T::paymentIdOf(tptJson(R"({"id":"42"})")), std::optional<QString>("42"));
    // Only a whole number or a string of digits makes an id; a fraction, a slash or a boolean
    // gives no value.
    for (const char* row : {R"({})", R"({"id":null})", R"({"id":4.5})", R"({"id":"4/2"})", R"({"id":"x"})", R"({"id":true})"})
        EXPECT_FALSE(T::paymentIdOf(tptJson(row)).has_value()) << row;
    // The label falls back in order: payment_reference, payment_code, then the id passed in.
    // paymentReference has no id to fall back on and ends in "-".
    EXPECT_EQ(T::paymentLabel(tptJson(R"({"payment_reference":"SGK4H7Q2LM","payment_code":"PAY-1"})"), "1"), "SGK4H7Q2LM");
    EXPECT_EQ(T::paymentLabel(tptJson(R"({"payment_code":"PAY-1"})"), "1"), "PAY-1");
    EXPECT_EQ(T::paymentLabel(tptJson(R"({})"), "9"), "9");
    EXPECT_EQ(T::paymentReference(tptJson(R"({"payment_code":"PAY-1"})")), "PAY-1");
    EXPECT_EQ(T::paymentReference(tptJson(R"({})")), "-");
    EXPECT_TRUE(T::hasBillCode(tptJson(R"({"bill_code":"BIL-7"})")));
    // The placeholder "-" counts as no code, just like an empty string.
    EXPECT_FALSE(T::hasBillCode(tptJson(R"({"bill_code":"-"})")));
    EXPECT_FALSE(T::hasBillCode(tptJson(R"({"bill_code":""})")));
}

TEST(TenantBillingText, FileBaseNamesKeepSafeCharactersOnly)
{
    EXPECT_EQ(T::sanitizeFileBaseName("payment_receipt_42"), "payment_receipt_42");
    // Each run of dots, slashes, blanks or underscores shrinks to one underscore, and none is left
    // at the start. When nothing remains, the name is "download".
    EXPECT_EQ(T::sanitizeFileBaseName("../../etc/passwd"), "etc_passwd");
    EXPECT_EQ(T::sanitizeFileBaseName("a  b__c"), "a_b_c");
    EXPECT_EQ(T::sanitizeFileBaseName("///"), "download");
}

TEST(TenantDashboardText, MoneyTimesDatesAndBadges)
{
    EXPECT_EQ(D::money(83500), "KSh 83,500.00");
    EXPECT_EQ(D::money("12499.6"), "KSh 12,499.60");
    EXPECT_EQ(D::money("n/a"), "KSh 0.00");
    // A fixed present keeps the ages exact. Units are cut off, not rounded: 49 hours is "2 days
    // ago" and 25 hours is "1 day ago".
    const QDateTime now = QDateTime::fromString("2025-03-10T12:00:00Z", Qt::ISODate);
    EXPECT_EQ(D::formatTimestamp("2025-03-08T11:00:00Z", now), "2 days ago");
    EXPECT_EQ(D::formatTimestamp("2025-03-09T11:00:00Z", now), "1 day ago");
    EXPECT_EQ(D::formatTimestamp("2025-03-10T09:00:00Z", now), "3 hours ago");
    EXPECT_EQ(D::formatTimestamp("2025-03-10T11:59:00Z", now), "1 minute ago");
    EXPECT_EQ(D::formatTimestamp("2025-03-10T11:59:30Z", now), "Just now");
    // A stamp twelve hours ahead reads as "Just now" rather than as a negative age.
    EXPECT_EQ(D::formatTimestamp("2025-03-11T00:00:00Z", now), "Just now");
    EXPECT_EQ(D::formatTimestamp("yesterday", now), "yesterday");
    EXPECT_EQ(D::formatDate("2025-03-05"), "05/03/2025");
    EXPECT_EQ(D::formatDate("later"), "later");
    EXPECT_EQ(D::statusBadge(QString("in_progress")), "In Progress");
    EXPECT_EQ(D::statusBadge(std::nullopt), "Unknown");
    EXPECT_EQ(D::statusTone(QString("pending")), D::StatusTone::Orange);
    EXPECT_EQ(D::statusTone(QString("in_progress")), D::StatusTone::Blue);
    EXPECT_EQ(D::statusTone(QString("completed")), D::StatusTone::Green);
    EXPECT_EQ(D::statusTone(QString("cancelled")), D::StatusTone::Grey);
}

} // namespace
