/*
 * Checks how PickEntries turns look-up rows into what a pick-list shows: the name of a chosen
 * filter, the display name and id of a row, and the chosen row remembered while a search narrows
 * the list. The filter name and the display name follow different rules on blank values, so each
 * has its own cases. The test of Kept is one sequence of steps in which each call depends on the
 * state left by the one before.
 */
#include "lookups/models/pick_entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, so a typo in a row would look like a row without
// fields.
QJsonObject pickRow(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

struct PickNameCase {
    const char* name;
    const char* options;
    std::optional<qint64> selected;
    const char* resolved;
};

class PickEntriesResolveFilterName : public ::testing::TestWithParam<PickNameCase> {};

TEST_P(PickEntriesResolveFilterName, SkipsBlankNamesAndUnknownIds)
{
    QList<QJsonObject> options;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(GetParam().options)).array())
        options << v.toObject();
    EXPECT_EQ(PickEntries::resolveFilterName("All landlords", PickEntries::nameKeys(PickEntries::Kind::Landlord), options,
                                                 GetParam().selected),
              QString(GetParam().resolved));
}

// Names are trimmed and blank ones skipped, first along the keys of an entry and then on to the
// next entry with the same id: with id 1 listed twice, the first nameless, the answer is "Second".
// An id given as the text "1" matches 1. The fallback word is used when nothing is chosen or
// found.
INSTANTIATE_TEST_SUITE_P(
    All, PickEntriesResolveFilterName,
    ::testing::Values(
        PickNameCase{"noneChosen", R"([{"id":1,"business_name":"A"}])", std::nullopt, "All landlords"},
        PickNameCase{"businessName", R"([{"id":1,"business_name":" Acme "}])", 1, "Acme"},
        PickNameCase{"blankBusinessGivesCompany", R"([{"id":1,"business_name":"  ","company_name":"Kamau Holdings Ltd"}])", 1,
                       "Kamau Holdings Ltd"},
        PickNameCase{"nullsSkipped", R"([{"id":"1","business_name":null,"company_name":null,"contact_name":"Peter"}])", 1, "Peter"},
        PickNameCase{"missingId", R"([{"business_name":"A"}])", 1, "All landlords"},
        PickNameCase{"noNameGoesToTheNextEntry", R"([{"id":1,"business_name":""},{"id":1,"contact_name":"Second"}])", 1, "Second"},
        PickNameCase{"notListed", R"([{"id":2,"business_name":"B"}])", 1, "All landlords"}),
    [](const auto& info) { return std::string(info.param.name); });

// The field shows the first name key holding a value, even an empty one; the fixed word without any.
TEST(PickEntries, DisplayNames)
{
    using PickEntries::Kind;
    EXPECT_EQ(PickEntries::displayName(pickRow(R"({"business_name":"","company_name":"C"})"), Kind::Landlord), QString(""));
    EXPECT_EQ(PickEntries::displayName(pickRow(R"({"business_name":null,"company_name":"C"})"), Kind::Landlord), QString("C"));
    EXPECT_EQ(PickEntries::displayName(pickRow(R"({})"), Kind::Landlord), QString("Landlord"));
    EXPECT_EQ(PickEntries::displayName(pickRow(R"({"name":"Court"})"), Kind::Property), QString("Court"));
    EXPECT_EQ(PickEntries::displayName(pickRow(R"({})"), Kind::Unit), QString("Unit"));
    // An id that is no number gives no value and not 0, while the text "12" is read as 12.
    EXPECT_FALSE(PickEntries::idOf(pickRow(R"({"id":"x"})")).has_value());
    EXPECT_EQ(PickEntries::idOf(pickRow(R"({"id":"12"})")), 12);
}

// A chosen entry keeps its name after a search left it out, and is let go once another id is chosen.
TEST(PickEntries, KeptEntryOutlivesANarrowedList)
{
    const QList<QJsonObject> listed{pickRow(R"({"id":1,"name":"Court"})"), pickRow(R"({"id":2,"name":"Gardens"})")};
    const QList<QJsonObject> narrowed{pickRow(R"({"id":2,"name":"Gardens"})")};
    PickEntries::Kept kept;
    kept.keep(listed, 1);
    EXPECT_EQ(kept.chosen(narrowed, 1).value_or(QJsonObject{}).value("name").toString(), QString("Court"));
    // The kept row is handed out for its own id alone; 3 is neither listed nor kept.
    EXPECT_FALSE(kept.chosen(narrowed, 3).has_value());
    // Following the same id with a list that lacks it must not drop the kept row.
    kept.follow(narrowed, 1);
    EXPECT_TRUE(kept.chosen(narrowed, 1).has_value());
    // Here the chosen id changes and is listed, so Gardens replaces Court.
    kept.follow(narrowed, 2);
    EXPECT_EQ(kept.chosen({}, 2).value_or(QJsonObject{}).value("name").toString(), QString("Gardens"));
    // Id 1 is new again but the list is empty: Gardens goes and nothing takes its place.
    kept.follow({}, 1);
    EXPECT_FALSE(kept.chosen({}, 1).has_value());
    // Keeping an id that the list does not contain stores nothing.
    kept.keep(narrowed, 1);
    EXPECT_FALSE(kept.chosen({}, 1).has_value());
}

} // namespace
