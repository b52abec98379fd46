/*
 * Checks the lookup table of Kenyan counties and towns against fixed expectations. The first test
 * pins the table's size and county order, the next two feed loosely typed names and expect the
 * stored spelling back, and the last reads a county's towns through the same loose matching. The
 * tests share no state, so their order doesn't matter.
 */
#include "properties/models/kenya_locations.h"

#include <gtest/gtest.h>

namespace {

TEST(KenyaLocations, CountsOfTheTable)
{
    EXPECT_EQ(KenyaLocations::counties().size(), 47);
    EXPECT_EQ(KenyaLocations::counties().first(), "Mombasa");
    EXPECT_EQ(KenyaLocations::counties().last(), "Nairobi");
    int entries = 0;
    for (const auto& [county, towns] : KenyaLocations::citiesByCounty())
        entries += towns.size();
    EXPECT_EQ(entries, 332);
    EXPECT_EQ(KenyaLocations::citiesByCounty().size(), 47);
}

TEST(KenyaLocations, CanonicalCounty)
{
    const QString curly = QStringLiteral("Murang") + QChar(0x2019) + QStringLiteral("a");
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // Matching ignores case, extra blanks, and a missing hyphen or apostrophe. A name that matches
    // no county comes back as given, as "Nairobi City" does, while blank text and no text both
    // give no value.
    for (const auto& c : {Case{" nairobi  ", "Nairobi"}, Case{"Muranga", "Murang'a"}, Case{curly, "Murang'a"},
                          Case{"Taita Taveta", "Taita-Taveta"}, Case{"Elgeyo   Marakwet", "Elgeyo-Marakwet"},
                          Case{"Nairobi City", "Nairobi City"}, Case{"   ", std::nullopt}, Case{std::nullopt, std::nullopt},
                          Case{"HOMA  BAY", "Homa Bay"}})
        EXPECT_EQ(KenyaLocations::canonicalCounty(c.in), c.out) << c.in.value_or("<none>").toStdString();
}

TEST(KenyaLocations, CanonicalCityName)
{
    const QString curly = QStringLiteral("Moi") + QChar(0x2019) + QStringLiteral("s Bridge");
    struct Case {
        QString in;
        QString out;
    };
    // An unknown city loses its outer blanks but keeps the inner ones, and its curly apostrophe
    // still becomes a plain one: "Ol’x " gives "Ol'x".
    for (const auto& c : {Case{"langata", "Lang'ata"}, Case{"KITALE", "Kitale"}, Case{" Far  Place ", "Far  Place"},
                          Case{curly, "Moi's Bridge"}, Case{"doldol", "Dol Dol"}, Case{"cbd", "CBD"},
                          Case{QStringLiteral("Ol") + QChar(0x2019) + "x ", "Ol'x"}})
        EXPECT_EQ(KenyaLocations::canonicalCityName(c.in), c.out) << c.in.toStdString();
}

TEST(KenyaLocations, CitiesForCounty)
{
    EXPECT_EQ(KenyaLocations::citiesForCounty(QStringLiteral("Laikipia")),
              (QStringList{"Dol Dol", "Nanyuki", "Nyahururu", "Rumuruti"}));
    EXPECT_EQ(KenyaLocations::citiesForCounty(QStringLiteral("uasin  gishu")),
              (QStringList{"Burnt Forest", "Cheptiret", "Eldoret", "Moi's Bridge", "Soy", "Turbo"}));

    const QStringList nairobi = KenyaLocations::citiesForCounty(QStringLiteral("Nairobi"));
    EXPECT_EQ(nairobi.size(), 50);
    // The two spellings count as one town, listed under the canonical one.
    EXPECT_EQ(nairobi.count("Lang'ata"), 1);
    EXPECT_FALSE(nairobi.contains("Langata"));
    EXPECT_EQ(nairobi.mid(0, 4), (QStringList{"Buruburu", "CBD", "Central Business District", "Dagoretti"}));
    // With 50 towns, mid(46) is the last four, so both ends of the sorted list are pinned.
    EXPECT_EQ(nairobi.mid(46), (QStringList{"Upper Hill", "Utawala", "Westlands", "Zimmerman"}));

    for (const auto& none : {std::optional<QString>("Nairobi City"), std::optional<QString>(""),
                             std::optional<QString>()})
        EXPECT_TRUE(KenyaLocations::citiesForCounty(none).isEmpty());
}

} // namespace
