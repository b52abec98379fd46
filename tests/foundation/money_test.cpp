/*
 * Checks an amount type that counts whole cents in a qint64, from reading to arithmetic to
 * printing. Amounts come in from JSON values, typed text, doubles or plain cent counts, and the
 * results are compared as cents or as exact text, so a rounding slip of one cent shows. Most tests
 * walk a table of cases. Two add a seeded random sweep, where a value built from known cents must
 * come back as the same cents.
 */
#include "foundation/money/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Goes straight to the cent count without any parsing, so arithmetic and format tests don't depend
// on the readers. It also reaches counts past the reading limit, which the overflow test needs.
Money c(qint64 cents) { return Money::fromCents(cents); }

// The body text a request carries for the amount.
QByteArray bodyOf(const Money& m)
{
    // A QJsonDocument holds an array or an object at its top, so the lone amount is wrapped in an
    // array. That is where the brackets in expected texts such as "[83.08]" come from.
    return QJsonDocument(QJsonArray{m.toJson()}).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(MoneyTest, ReadsNumbersAndTextsRoundingHalfAwayFromZero)
{
    struct Case {
        QJsonValue in;
        qint64 cents;
    };
    // Multiplying 1.005 by 100 as a double gives 100.49999999999999, which would round to 100 and
    // not 101. The limit itself is still accepted: 1000000000000000 units are exactly maxCents.
    // Leading zeros don't count towards the size of a text.
    const QList<Case> cases = {
        {QJsonValue(83.08), 8308},
        {QJsonValue(1.005), 101},   // read as written, not as 1.00499...
        {QJsonValue(-1.005), -101}, // away from zero
        {QJsonValue(2.675), 268},
        {QJsonValue(0.004), 0},
        {QJsonValue(0.005), 1},
        {QJsonValue(-0.005), -1},
        {QJsonValue(qint64(1500)), 150000},
        {QJsonValue(0.1 + 0.2), 30},
        {QJsonValue("1500.50"), 150050},
        {QJsonValue("  -12.345 "), -1235},
        {QJsonValue(".5"), 50},
        {QJsonValue("7."), 700},
        {QJsonValue("1e3"), 100000},
        {QJsonValue("999999999999999.99"), 99'999'999'999'999'999LL},
        {QJsonValue("-999999999999999.99"), -99'999'999'999'999'999LL},
        {QJsonValue("1000000000000000"), Money::maxCents},
        {QJsonValue(1e15), Money::maxCents},
        {QJsonValue("0000000000000000000001.10"), 110},
    };
    for (const Case& k : cases) {
        const std::optional<Money> m = Money::read(k.in);
        // Stops the test at a refused value, because the next line dereferences the optional.
        ASSERT_TRUE(m.has_value()) << QJsonDocument(QJsonArray{k.in}).toJson().toStdString();
        EXPECT_EQ(m->cents(), k.cents) << QJsonDocument(QJsonArray{k.in}).toJson().toStdString();
    }
}

TEST(MoneyTest, RefusesWhatNoLedgerCanKeep)
{
    struct Case {
        QJsonValue in;
        const char* why;
    };
    // Doubles just above 1e15 lie 0.125 apart, so 1e15 + 0.125 is the very next one after the
    // limit. The text ending in .005 passes the limit by half a cent and is refused too, not
    // rounded down onto it.
    const QList<Case> cases = {
        {QJsonValue(std::numeric_limits<double>::quiet_NaN()), "not a number"},
        {QJsonValue(std::numeric_limits<double>::infinity()), "infinite"},
        {QJsonValue(-std::numeric_limits<double>::infinity()), "infinite"},
        {QJsonValue(1e308), "beyond"},
        {QJsonValue(1e15 + 0.125), "beyond"},
        {QJsonValue(-1e16), "beyond"},
        {QJsonValue("1000000000000000.005"), "beyond"},
        {QJsonValue("10000000000000000"), "beyond"},
        {QJsonValue("nan"), "not an amount"},
        {QJsonValue("inf"), "not an amount"},
        {QJsonValue("1,500"), "not an amount"},
        {QJsonValue("12abc"), "not an amount"},
        {QJsonValue(""), "not an amount"},
        {QJsonValue(true), "not a number"},
        {QJsonValue(QJsonValue::Null), "missing"},
    };
    for (const Case& k : cases) {
        // JSON has no NaN or infinity and Qt writes them as null, so the first three cases look
        // alike in a failure message.
        const QByteArray shown = QJsonDocument(QJsonArray{k.in}).toJson(QJsonDocument::Compact);
        EXPECT_FALSE(Money::read(k.in).has_value()) << shown.toStdString();
        try {
            // read reports a refusal as an empty optional and fromJson as a MoneyError, so each
            // case goes through both. The line after the call is reached only if nothing was
            // thrown.
            Money::fromJson(k.in);
            ADD_FAILURE() << "accepted " << shown.toStdString();
        } catch (const MoneyError& e) {
            EXPECT_NE(std::string(e.what()).find(k.why), std::string::npos) << e.what();
        }
    }
    // The JSON integer form is bounded too.
    EXPECT_TRUE(Money::read(QJsonValue(qint64(1'000'000'000'000'000LL))).has_value());
    // One whole unit above the limit, given as an integer so that no rounding to a double can blur
    // the boundary.
    EXPECT_FALSE(Money::read(QJsonValue(qint64(1'000'000'000'000'001LL))).has_value());
}

TEST(MoneyTest, TypedTextsFollowTheAmountRule)
{
    EXPECT_EQ(Money::readText(" 83.08 ")->cents(), 8308);
    // The second argument lets grouping commas through; without it the same text is refused on the
    // next line.
    EXPECT_EQ(Money::readText("1,500.50", true)->cents(), 150050);
    EXPECT_FALSE(Money::readText("1,500.50").has_value());
    // Stricter than read, which takes the JSON text "1e3" as 100000 cents.
    EXPECT_FALSE(Money::readText("1e3").has_value());
    EXPECT_FALSE(Money::readText("1 000").has_value());
    EXPECT_FALSE(Money::readText("1.2.3").has_value());
    EXPECT_FALSE(Money::readText("-").has_value());
    EXPECT_FALSE(Money::readText(".").has_value());
}

TEST(MoneyTest, ArithmeticIsExactWhereDoublesAreNot)
{
    struct Case {
        const char* a;
        const char* b;
        const char* difference;
    };
    // With doubles, 0.3 - 0.1 gives 0.19999999999999998. In cents it is 30 - 10 = 20, which
    // plain() writes with both decimals as "0.20".
    const QList<Case> cases = {
        {"333.33", "250.25", "83.08"},
        {"0.3", "0.1", "0.20"},
        {"1000000.07", "0.07", "1000000.00"},
        {"0.1", "0.3", "-0.20"},
    };
    for (const Case& k : cases) {
        const Money d = Money::parse(k.a) - Money::parse(k.b);
        EXPECT_EQ(d.plain(), QString::fromLatin1(k.difference));
        EXPECT_EQ(d, Money::parse(k.difference));
        EXPECT_EQ(d + Money::parse(k.b), Money::parse(k.a));
    }
    EXPECT_EQ(Money::parse("0.1") + Money::parse("0.2"), Money::parse("0.3"));
    EXPECT_LT(c(8307), c(8308));
    EXPECT_GT(-c(1), c(-2));
    EXPECT_EQ(Money::sum({c(10), c(20), c(-5)}), c(25));

    // A seeded sweep: every difference of two cent amounts is exact.
    std::mt19937_64 rng(69);
    // The last two digits of the upper bound are cents, so amounts run up to 100,000,000.00.
    std::uniform_int_distribution<qint64> cents(0, 100'000'000'00LL);
    for (int i = 0; i < 20000; ++i) {
        const qint64 a = cents(rng), b = cents(rng);
        // Dividing by 100.0 gives only the nearest double, so fromDouble has to round back to the
        // cent it came from: 8308 becomes 83.08 and must be 8308 again.
        const Money ma = Money::fromDouble(double(a) / 100.0), mb = Money::fromDouble(double(b) / 100.0);
        ASSERT_EQ((ma - mb).cents(), a - b);
    }
}

TEST(MoneyTest, OverflowThrowsInsteadOfWrapping)
{
    // fromCents takes the full qint64 range, well past maxCents, so these sums really reach the
    // edge of the integer type.
    const Money big = c(std::numeric_limits<qint64>::max());
    EXPECT_THROW(big + c(1), MoneyError);
    EXPECT_THROW(c(std::numeric_limits<qint64>::min()) - c(1), MoneyError);
    // The lowest qint64 has no positive counterpart, so even a negation can overflow.
    EXPECT_THROW(-c(std::numeric_limits<qint64>::min()), MoneyError);
    EXPECT_THROW(big.times(2), MoneyError);
}

TEST(MoneyTest, RatesRoundOnceHalfAwayFromZero)
{
    struct Case {
        qint64 cents;
        double rate;
        bool percent;
        qint64 expected;
    };
    const QList<Case> cases = {
        {1000000, 7.5, true, 75000},  // 7.5 % of 10,000.00
        {333, 10, true, 33},          // 0.333 -> 0.33
        {335, 10, true, 34},          // 0.335 -> 0.34 (a double product gives 0.33)
        {-335, 10, true, -34},
        {105, 0.5, false, 53},        // 0.525 -> 0.53
        {12345, 0.1, false, 1235},    // 12.345 -> 12.35
        {100, 1e-30, false, 0},
        {100, 0, false, 0},
    };
    for (const Case& k : cases) {
        // percentOf has to divide by 100 within its single rounding: 335 cents at 10 % are 33.5
        // cents, which become 34.
        const Money r = k.percent ? c(k.cents).percentOf(k.rate) : c(k.cents).times(k.rate);
        EXPECT_EQ(r.cents(), k.expected) << k.cents << " x " << k.rate;
    }
    // A NaN rate gives no amount at all, so it throws, whereas the tiny rate above simply rounds
    // to 0.
    EXPECT_THROW(c(100).times(std::nan("")), MoneyError);
}

TEST(MoneyTest, WritesBodiesWithTheCentsShown)
{
    // The amount is written as a JSON number without quotes, and trailing zeros go: 150000 cents
    // are 1500, not 1500.00.
    EXPECT_EQ(bodyOf(Money::parse("333.33") - Money::parse("250.25")), QByteArray("[83.08]"));
    EXPECT_EQ(bodyOf(Money::parse("0.1") + Money::parse("0.2")), QByteArray("[0.3]"));
    EXPECT_EQ(bodyOf(c(150000)), QByteArray("[1500]"));
    EXPECT_EQ(bodyOf(c(-1)), QByteArray("[-0.01]"));
    // Every cent amount of up to 15 digits writes back exactly.
    std::mt19937_64 rng(7);
    // A double gives back any decimal of up to 15 significant digits. With more digits,
    // neighbouring cent amounts could share one double and the round trip would fail.
    std::uniform_int_distribution<qint64> cents(-999'999'999'999'999LL, 999'999'999'999'999LL);
    for (int i = 0; i < 20000; ++i) {
        const Money m = c(cents(rng));
        const QJsonDocument back = QJsonDocument::fromJson(bodyOf(m));
        ASSERT_EQ(Money::fromJson(back.array().at(0)).cents(), m.cents()) << bodyOf(m).toStdString();
        const QByteArray text = bodyOf(m);
        const qsizetype point = text.indexOf('.');
        // Counts the digits between the point and the closing bracket: "[83.08]" has 7 characters
        // with the point at index 3, so 7 - 3 - 2 = 2. A whole amount has no point and passes by
        // the first condition.
        ASSERT_TRUE(point < 0 || text.size() - point - 2 <= 2) << text.toStdString();
    }
}

TEST(MoneyTest, FormatsShowEveryValueWhole)
{
    struct Case {
        qint64 cents;
        QString prefix;
        int decimals;
        bool grouping;
        QString shown;
    };
    // With 0 decimals the amount is rounded half away from zero, so 12,500.50 shows as 12,501, and
    // -0.40 shows as 0 without its minus sign. The 17-digit case can't go through a double, whose
    // nearest value would print as 1,000,000,000,000,000.00.
    const QList<Case> cases = {
        {123456, "KSh ", 2, true, "KSh 1,234.56"},
        {20850000, "KES ", 2, false, "KES 208500.00"},
        {-22410000, "KSh ", 2, true, "-KSh 224,100.00"},
        {-22410000, "KSh ", 0, true, "-KSh 224,100"},
        {1250050, "KES ", 0, true, "KES 12,501"},
        {-40, "KSh ", 0, true, "KSh 0"},
        {-1, "KSh ", 2, true, "-KSh 0.01"},
        {0, "KSh ", 2, true, "KSh 0.00"},
        {99'999'999'999'999'999LL, "", 2, true, "999,999,999,999,999.99"},
        {100000000, "", 2, true, "1,000,000.00"},
        {99999, "", 2, true, "999.99"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c(k.cents).format(k.prefix, k.decimals, k.grouping), k.shown) << k.cents;
    // The minus sign stands before the prefix unless afterPrefix moves it next to the digits.
    EXPECT_EQ(c(-22410000).format("KSh ", 2, false, Money::Sign::afterPrefix), QStringLiteral("KSh -224100.00"));
    // The one display of every page, and a summary card's lone figure.
    EXPECT_EQ(c(4396750).shown(), QStringLiteral("KSh 43,967.50"));
    EXPECT_EQ(c(-22410000).shown(), QStringLiteral("-KSh 224,100.00"));
    EXPECT_EQ(Money::shown(std::nullopt, QStringLiteral("N/A")), QStringLiteral("N/A"));
    EXPECT_EQ(c(1250050).shownWhole(), QStringLiteral("KSh 12,501"));
    // Parts shown with their cents add up to the sum shown.
    const Money gross = c(98236540), commission = c(982365), expenses = c(8841287);
    // In cents, 98236540 - 982365 - 8841287 = 88412888. Shown in whole units the parts would give
    // 982,365 - 9,824 - 88,413 = 884,128, while the result itself would round to 884,129.
    EXPECT_EQ((gross - commission - expenses).shown(), QStringLiteral("KSh 884,128.88"));
    EXPECT_EQ(c(-150).plain(), QStringLiteral("-1.50"));
    // shortest() keeps at least one decimal and drops only a zero in the second place.
    EXPECT_EQ(c(1250000).shortest(), QStringLiteral("12500.0"));
    EXPECT_EQ(c(1250050).shortest(), QStringLiteral("12500.5"));
    EXPECT_EQ(c(1250025).shortest(), QStringLiteral("12500.25"));
    EXPECT_EQ(c(-1).shortest(), QStringLiteral("-0.01"));
    // Rounds half away from zero like the readers: -1.50 gives -2, and 1.49 gives 1.
    EXPECT_EQ(c(-150).wholeUnits(), -2);
    EXPECT_EQ(c(149).wholeUnits(), 1);
}

TEST(MoneyTest, KeepsTheRecordsCurrency)
{
    const Money m = Money::fromJson(QJsonValue(12.5), QStringLiteral("KES"));
    EXPECT_EQ(m.currency(), QStringLiteral("KES"));
    // A sum keeps the label of its left operand.
    EXPECT_EQ((m + c(50)).currency(), QStringLiteral("KES"));
    EXPECT_EQ(m, c(1250)); // the currency is a label, not part of the value
}
