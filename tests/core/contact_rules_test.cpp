/*
 * Checks two text rules with tables of input: a phone number is brought to its 254 form or
 * refused, and an e-mail address is accepted or rejected. Each table row runs as its own test and
 * prints its text on failure, so a new case needs only a new row.
 */
#include "foundation/formatting/contact_rules.h"

#include <gtest/gtest.h>

namespace {

struct KenyanPhoneCase {
    const char* typed;
    const char* expected; // nullptr: refused
};

class KenyanPhoneRuleTest : public ::testing::TestWithParam<KenyanPhoneCase> {};

TEST_P(KenyanPhoneRuleTest, AnswersThe254FormOrNothing)
{
    const auto& c = GetParam();
    const auto got = ContactRules::kenyanPhone(QString::fromUtf8(c.typed));
    // A refusal is an answer that tests false, which is why refused rows hold nullptr and not an
    // empty string.
    if (c.expected)
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.typed;
    else
        EXPECT_FALSE(got) << c.typed;
}

// A leading 0 gives way to 254 and punctuation is dropped, so (0712)-345-678 becomes 254712345678.
// Nine digits starting with 7 or 1 gain the prefix, while 812345678 is refused, as is 25471234567
// with eleven digits instead of twelve.
INSTANTIATE_TEST_SUITE_P(
    Numbers, KenyanPhoneRuleTest,
    ::testing::Values(KenyanPhoneCase{"0712 345 678", "254712345678"}, KenyanPhoneCase{"+254 712 345 678", "254712345678"},
                      KenyanPhoneCase{"712345678", "254712345678"}, KenyanPhoneCase{"110345678", "254110345678"},
                      KenyanPhoneCase{"254712345678", "254712345678"}, KenyanPhoneCase{"(0712)-345-678", "254712345678"},
                      KenyanPhoneCase{"071234", nullptr}, KenyanPhoneCase{"07123456789", nullptr},
                      KenyanPhoneCase{"812345678", nullptr}, KenyanPhoneCase{"25471234567", nullptr},
                      KenyanPhoneCase{"   ", nullptr}, KenyanPhoneCase{"phone", nullptr}, KenyanPhoneCase{"", nullptr}));

struct EmailCase {
    const char* text;
    bool valid;
};

class EmailRuleTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailRuleTest, MatchesTheWholeTrimmedText)
{
    EXPECT_EQ(ContactRules::isValidEmail(QString::fromUtf8(GetParam().text)), GetParam().valid) << GetParam().text;
}

// Spaces around an address are ignored, but one inside it makes it invalid.
INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailRuleTest,
    ::testing::Values(EmailCase{"grace.achieng@makaohomes.co.ke", true}, EmailCase{"\"odd name\"@example.com", true},
                      EmailCase{"ops@[192.168.1.10]", true}, EmailCase{"a-b@sub-domain.example.org", true},
                      EmailCase{" grace@example.com", true}, EmailCase{"grace@example.com ", true},
                      EmailCase{"grace@example", false}, EmailCase{"grace..x@example.com", false},
                      EmailCase{"gr(ace@example.com", false}, EmailCase{"grace@example.c", false},
                      EmailCase{"grace@@example.com", false}, EmailCase{"", false}, EmailCase{"   ", false},
                      EmailCase{"gr ace@example.com", false}));

} // namespace
