/*
 * Checks how SettlementRows turns the raw JSON of a settlement into display text and decides which
 * actions a row allows. No server or controller takes part: values and small JSON rows go straight
 * into its functions, and the results are compared. Labels and actions run as tables of named
 * cases, while amounts, dates and plain texts share one row in a single test.
 */
#include "settlements/models/settlement_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON gives an empty object without an error, so a slip in a literal shows
// up as missing fields.
QJsonObject settleRow(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// One raw unit value and the label shown for it. The value is a QJsonValue so that absent, null,
// numeric and text values can all be given.
struct SettleUnitCase {
    const char* name;
    QJsonValue value;
    const char* shown;
};

class SettlementUnitLabel : public ::testing::TestWithParam<SettleUnitCase> {};

TEST_P(SettlementUnitLabel, ReadsGeneratedKeysAndPlainLabels)
{
    EXPECT_EQ(SettlementRows::formatUnitLabel(GetParam().value), QString(GetParam().shown));
}

// Blank values and a lone dash are shown as "-", and plain labels are trimmed. In generated keys
// the number after "_l_" comes first: "_l_3_x9" gives Unit 3, not 9. Failing that, the digits at
// the end are used, so "_7" gives Unit 7, and with neither the label is just "Unit".
INSTANTIATE_TEST_SUITE_P(
    All, SettlementUnitLabel,
    ::testing::Values(SettleUnitCase{"missing", QJsonValue(QJsonValue::Undefined), "-"},
                      SettleUnitCase{"null", QJsonValue(QJsonValue::Null), "-"},
                      SettleUnitCase{"empty", QJsonValue(""), "-"},
                      SettleUnitCase{"spaces", QJsonValue("   "), "-"},
                      SettleUnitCase{"dash", QJsonValue(" - "), "-"},
                      SettleUnitCase{"plainTrimmed", QJsonValue("  B4 "), "B4"},
                      SettleUnitCase{"number", QJsonValue(12), "12"},
                      SettleUnitCase{"level", QJsonValue("property_units_unit_label_l_12_b"), "Unit 12"},
                      SettleUnitCase{"levelWinsOverTrailing", QJsonValue("property_units_unit_label_l_3_x9"), "Unit 3"},
                      SettleUnitCase{"trailingDigits", QJsonValue("property_units_unit_label_7"), "Unit 7"},
                      SettleUnitCase{"neither", QJsonValue("property_units_unit_label_abc"), "Unit"},
                      SettleUnitCase{"levelWithoutClosingUnderscore", QJsonValue("property_units_unit_label_l_12"), "Unit 12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettlementRows, AmountsDatesAndTexts)
{
    const QJsonObject row = settleRow(R"({"a":1500,"b":"1500","c":"abc","d":null,"e":"12.345","f":-3.5,
        "start":"2026-03-01T00:00:00.000Z","end":"2026-03-31","name":null})");
    // Numbers and numeric text read alike, and what can't be read, is null or is absent counts as
    // zero. "12.345" rounds to 12.35, and a minus sign goes before the currency.
    const struct {
        const char* key;
        const char* text;
    } amounts[] = {{"a", "KSh 1,500.00"}, {"b", "KSh 1,500.00"}, {"c", "KSh 0.00"}, {"d", "KSh 0.00"}, {"missing", "KSh 0.00"}, {"e", "KSh 12.35"}, {"f", "-KSh 3.50"}};
    for (const auto& a : amounts)
        EXPECT_EQ(SettlementRows::amountText(row, a.key), QString(a.text)) << a.key;
    // A full timestamp and a bare date are both shown as day/month/year, with the time dropped.
    EXPECT_EQ(SettlementRows::datePart(row, "start"), QString("01/03/2026"));
    EXPECT_EQ(SettlementRows::datePart(row, "end"), QString("31/03/2026"));
    EXPECT_EQ(SettlementRows::datePart(row, "missing"), QString("-"));
    // A null and an absent key must look the same to the user.
    EXPECT_EQ(SettlementRows::textOr(row, "name"), QString("-"));
    EXPECT_EQ(SettlementRows::textOr(row, "missing"), QString("-"));
}

// A settlement row as JSON and whether it may be approved or paid out; no case expects both.
struct SettleActionCase {
    const char* name;
    const char* row;
    bool approve;
    bool payout;
};

class SettlementActions : public ::testing::TestWithParam<SettleActionCase> {};

TEST_P(SettlementActions, FollowTheStatusAndAWholeId)
{
    const QJsonObject row = settleRow(GetParam().row);
    EXPECT_EQ(SettlementRows::canApprove(row), GetParam().approve);
    EXPECT_EQ(SettlementRows::canPayOut(row), GetParam().payout);
}

// Both actions need an id that is a whole number, which may come as text: "2" passes, while "abc",
// 2.5 and a missing id block the row whatever its status. Draft and pending rows can be approved
// and approved rows paid out, with the case of the status ignored. Other statuses, or none, allow
// neither.
INSTANTIATE_TEST_SUITE_P(All, SettlementActions,
                         ::testing::Values(SettleActionCase{"draft", R"({"id":1,"status":"draft"})", true, false},
                                           SettleActionCase{"pendingCapital", R"({"id":1,"status":"Pending"})", true, false},
                                           SettleActionCase{"approvedShouting", R"({"id":"2","status":"APPROVED"})", false, true},
                                           SettleActionCase{"paid", R"({"id":3,"status":"paid"})", false, false},
                                           SettleActionCase{"onHold", R"({"id":3,"status":"on_hold"})", false, false},
                                           SettleActionCase{"noStatus", R"({"id":3})", false, false},
                                           SettleActionCase{"idNotAWholeNumber", R"({"id":"abc","status":"pending"})", false, false},
                                           SettleActionCase{"idFraction", R"({"id":2.5,"status":"approved"})", false, false},
                                           SettleActionCase{"noId", R"({"status":"approved"})", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
