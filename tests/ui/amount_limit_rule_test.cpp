#include "support/money_limit_cases.h"
#include "ui/forms/form_rules.h"

#include <gtest/gtest.h>

// The rule the amount fields share for "cannot exceed": the exact limit is
// allowed and one cent more is refused, whatever the two amounts the limit is
// worked out from.
TEST(AmountLimitRule, ExactLimitPassesOneCentMoreFails)
{
    const auto ruleFor = [](const Money& limit) {
        FormRules::AmountRules rules;
        rules.max = limit;
        rules.maxMessage = QStringLiteral("Cannot exceed pending amount (%1)").arg(limit.plain());
        rules.commasIgnored = true;
        return rules;
    };
    for (const MoneyLimitCases::Case& k : MoneyLimitCases::cases()) {
        const FormRules::AmountRules rules = ruleFor(k.total - k.paid);
        const QString message = FormRules::amount(k.typed.plain(), rules);
        EXPECT_EQ(message.isEmpty(), k.allowed) << k.name.toStdString() << ": " << message.toStdString();
    }

    // As a person types them: grouped, with fewer decimals, with blanks around.
    const FormRules::AmountRules eightyThree = ruleFor(Money::parse("333.33") - Money::parse("250.25"));
    for (const char* typed : {"83.08", "83.080", " 83.08 ", "83.075", "0083.08"})
        EXPECT_EQ(FormRules::amount(typed, eightyThree), QString()) << typed;
    for (const char* typed : {"83.09", "83.085", "83.1"})
        EXPECT_EQ(FormRules::amount(typed, eightyThree), QStringLiteral("Cannot exceed pending amount (83.08)")) << typed;
    const FormRules::AmountRules million = ruleFor(Money::parse("1000000.07") - Money::parse("0.07"));
    EXPECT_EQ(FormRules::amount("1,000,000.00", million), QString());
    EXPECT_EQ(FormRules::amount("1,000,000.01", million), QStringLiteral("Cannot exceed pending amount (1000000.00)"));

    // A seeded sweep over many pairs of cent amounts.
    int refusedAtTheLimit = 0, allowedOver = 0;
    for (const auto& [total, paid] : MoneyLimitCases::sweep(50000)) {
        const Money limit = total - paid;
        const FormRules::AmountRules rules = ruleFor(limit);
        if (limit.isPositive() && !FormRules::amount(limit.plain(), rules).isEmpty())
            ++refusedAtTheLimit;
        if (FormRules::amount((limit + Money::fromCents(1)).plain(), rules).isEmpty())
            ++allowedOver;
    }
    EXPECT_EQ(refusedAtTheLimit, 0);
    EXPECT_EQ(allowedOver, 0);
}

// Digits beyond what any ledger holds are above every limit, not "not an amount".
TEST(AmountLimitRule, DigitsBeyondTheMoneyBoundAreOverTheLimit)
{
    FormRules::AmountRules rules;
    rules.max = Money::fromCents(99'999'999'999'999'999LL);
    rules.maxMessage = QStringLiteral("Must not exceed 999999999999999.99");
    EXPECT_EQ(FormRules::amount("999999999999999.99", rules), QString());
    EXPECT_EQ(FormRules::amount("1000000000000000", rules), QStringLiteral("Must not exceed 999999999999999.99"));
    EXPECT_EQ(FormRules::amount("999999999999999.995", rules), QStringLiteral("Must not exceed 999999999999999.99"));
    EXPECT_EQ(FormRules::amount(QString(400, QLatin1Char('9')), rules), QStringLiteral("Must not exceed 999999999999999.99"));
    EXPECT_TRUE(FormRules::beyondMoney(QStringLiteral("10000000000000000")));
    EXPECT_FALSE(FormRules::beyondMoney(QStringLiteral("1000000000000000")));
    EXPECT_FALSE(FormRules::beyondMoney(QStringLiteral("1e20")));
    EXPECT_FALSE(FormRules::beyondMoney(QStringLiteral("12")));
}
