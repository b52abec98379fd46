/*
 * Checks the two translation tables, the key lookup that reads them and the controller that
 * switches between languages. The lookup works on a static current locale, which the controller
 * changes too, so tests that leave English hold a LocaleGuard. The controller tests run each
 * change to its end with runTask, then look at the locale, the stored "selected_language" value
 * and the number of rebuild signals. Several of them expect that value to be absent, so they need
 * a store without an earlier test's choice.
 */
#include "foundation/i18n/app_translations.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Makes the Swahili table one key longer than the English one, and shows what a lookup does when
// English lacks a key.
const QString kOnlySwahili = QStringLiteral("download_functionality_coming_soon");

// Restoring in the destructor also covers a test that leaves early through a failed ASSERT or an
// exception.
struct LocaleGuard {
    ~LocaleGuard() { Translations::setCurrentLocale(QStringLiteral("en_US")); }
};
}

TEST(TranslationTables, HoldEveryKeyInOrderWithTheStatedTotals)
{
    const QStringList en = AppTranslations::orderedKeys(QStringLiteral("en_US"));
    const QStringList sw = AppTranslations::orderedKeys(QStringLiteral("sw_KE"));
    // These totals are literal, so adding or removing a key means changing them here. The ordered
    // list and the lookup table are counted separately: a key listed twice but stored once would
    // make the two differ.
    EXPECT_EQ(en.size(), 558);
    EXPECT_EQ(sw.size(), 559);
    EXPECT_EQ(AppTranslations::enUs().size(), 558);
    EXPECT_EQ(AppTranslations::swKe().size(), 559);
    EXPECT_EQ(AppTranslations::keys().keys(), (QStringList{"en_US", "sw_KE"}));

    // The Swahili-only key sits right after "download_statement"; otherwise both lists are the same.
    const qsizetype at = sw.indexOf(kOnlySwahili);
    // Stops the test here, because indexOf gives -1 for a missing key and the next line reads the
    // entry before it.
    ASSERT_GT(at, 0);
    EXPECT_EQ(sw.at(at - 1), "download_statement");
    QStringList swWithoutIt = sw;
    swWithoutIt.removeAt(at);
    // List equality includes the order, so a key added to both tables must go to the same place in
    // each.
    EXPECT_EQ(swWithoutIt, en);
    EXPECT_FALSE(AppTranslations::enUs().contains(kOnlySwahili));

    EXPECT_EQ(en.first(), "welcome_to_workspace");
    EXPECT_EQ(en.last(), "not_available");
    // The Swahili list is walked because it is the longer one. value() gives an empty string for a
    // missing key, so this finds missing and blank translations alike.
    for (const QString& key : sw) {
        EXPECT_FALSE(AppTranslations::swKe().value(key).isEmpty()) << key.toStdString();
        if (key != kOnlySwahili) {
            EXPECT_FALSE(AppTranslations::enUs().value(key).isEmpty()) << key.toStdString();
        }
    }
}

TEST(TranslationLookup, FollowsTheChainOfTables)
{
    LocaleGuard guard;
    struct Case {
        std::optional<QString> locale;
        QString key, expected;
    };
    // A locale without its own table falls back to one of the same language, then to English, and
    // at last to the key itself. The fallback does not run from English to Swahili: the
    // Swahili-only key comes back as it is under en_US. With no locale set even "welcome" stays a
    // key, although English has it.
    const QList<Case> cases = {
        {"en_US", "welcome", "Welcome!"},
        {"sw_KE", "welcome", "Karibu!"},
        {"sw_TZ", "welcome", "Karibu!"},            // same language, other country
        {"fr_FR", "welcome", "Welcome!"},           // not offered: the English fallback
        {"en_US", "hello_", "Hello "},              // trailing blank kept
        {"en_US", "settings_of_nothing", "settings_of_nothing"},  // in neither table
        {"sw_KE", "settings_of_nothing", "settings_of_nothing"},
        // Keys the pages use for their own headings and chips, in both tables.
        {"en_US", "app_settings", "App Settings"},
        {"sw_KE", "app_settings", "Mipangilio ya Programu"},
        {"sw_KE", "notifications", "Arifa"},
        {"sw_KE", "min_rating", "Ukadiriaji wa Chini"},
        {"sw_KE", "more_actions", "Vitendo zaidi"},
        {"sw_KE", "Blacklisted", "Ameorodheshwa Marufuku"},
        {"en_US", kOnlySwahili, kOnlySwahili},
        {"sw_KE", kOnlySwahili, "Huduma ya upakuaji inakuja hivi karibuni"},
        {"sw_KE", "previous_page", "Ukurasa Uliopita"},
        {"en_US", "General Repairs", "General Repairs"},
        {std::nullopt, "welcome", "welcome"},        // no locale set: the key
    };
    for (const Case& c : cases) {
        Translations::setCurrentLocale(c.locale);
        EXPECT_EQ(trKey(c.key), c.expected) << c.locale.value_or("none").toStdString() << " " << c.key.toStdString();
    }
}

TEST(TranslationLookup, FillsPlaceholdersByName)
{
    LocaleGuard guard;
    const TrParams entries{{"start", "6"}, {"end", "10"}, {"total", "23"}};
    struct Case {
        QString locale, key;
        TrParams params;
        QString expected;
    };
    // Placeholders are written as @name. One without a value stays in the text, so "page_of" with
    // just "current" keeps its @total, and a value without a placeholder is ignored. Values go in
    // character for character, signs such as & and < included.
    const QList<Case> cases = {
        {"en_US", "showing_entries", entries, "Showing 6 to 10 of 23 entries"},
        {"sw_KE", "showing_entries", entries, "Inaonyesha 6 hadi 10 kati ya 23"},
        {"en_US", "requests_found", {{"count", "3"}}, "3 requests found"},
        {"sw_KE", "requests_found", {{"count", "3"}}, "Maombi 3 yamepatikana"},
        {"en_US", "showing_entries", {}, "Showing @start to @end of @total entries"},
        {"en_US", "welcome", {{"count", "3"}}, "Welcome!"},
        {"en_US", "archive_vendor_confirmation", {{"name", "A+B & Sons <b>"}}, "Are you sure you want to archive A+B & Sons <b>?"},
        {"en_US", "page_of", {{"current", "2"}}, "Page 2 of @total"},
    };
    for (const Case& c : cases) {
        Translations::setCurrentLocale(c.locale);
        EXPECT_EQ(trParams(c.key, c.params), c.expected) << c.key.toStdString();
    }
}

TEST(LanguageController, FirstStartIsEnglishAndWritesNothing)
{
    auto* c = Registry::instance().put(new LanguageController());
    // Gives work started by the new controller time to run; otherwise the check for an untouched
    // store could pass too early.
    spinFor(10);
    EXPECT_EQ(c->locale(), "en_US");
    EXPECT_EQ(c->languageName(), "English");
    EXPECT_EQ(c->getCurrentLanguageCode(), "en_US");
    EXPECT_FALSE(LocalStore::instance().contains(QStringLiteral("selected_language")));
    // Guards the index 1 used below.
    ASSERT_EQ(c->languages().size(), 2);
    EXPECT_EQ(c->languages()[1].name, "Swahili");
    EXPECT_EQ(c->languages()[1].code, "sw_KE");
}

TEST(LanguageController, ChoosingSwahiliStoresItAndTheNextStartRestoresIt)
{
    LocaleGuard guard;
    {
        // The inner scope ends the first controller before the second one starts, as a restart
        // would.
        LanguageController c;
        QSignalSpy rebuilds(&c, &LanguageController::rebuildRequested);
        EXPECT_TRUE(runTask(c.changeLanguage(QStringLiteral("sw_KE"))));
        EXPECT_EQ(LocalStore::instance().string(QStringLiteral("selected_language")), "sw_KE");
        EXPECT_EQ(c.languageName(), "Swahili");
        EXPECT_EQ(trKey(QStringLiteral("welcome")), "Karibu!");
        EXPECT_EQ(rebuilds.count(), 1);
        // The language already shown: the whole change runs again.
        EXPECT_TRUE(runTask(c.changeLanguage(QStringLiteral("sw_KE"))));
        EXPECT_EQ(rebuilds.count(), 2);
    }
    // Back to English first, so that the Swahili seen below must come from the restore.
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    LocalStore::instance().setValue(QStringLiteral("selected_language"), QStringLiteral("sw_KE"));
    auto* restored = Registry::instance().put(new LanguageController());
    // The restore may finish after put() has returned, so the locale is polled.
    EXPECT_TRUE(spinUntil([&] { return restored->locale() == "sw_KE"; }));
    EXPECT_EQ(restored->languageName(), "Swahili");
    EXPECT_EQ(trKey(QStringLiteral("welcome")), "Karibu!");
}

TEST(LanguageController, RestoringDoesNotWriteTheStore)
{
    LocaleGuard guard;
    LanguageController c;
    // The second argument false applies the language without storing it.
    EXPECT_TRUE(runTask(c.changeLanguage(QStringLiteral("sw_KE"), false)));
    EXPECT_EQ(c.locale(), "sw_KE");
    EXPECT_FALSE(LocalStore::instance().contains(QStringLiteral("selected_language")));
}

TEST(LanguageController, CodesWithoutExactlyTwoPartsAreRefused)
{
    LocaleGuard guard;
    LanguageController c;
    QSignalSpy rebuilds(&c, &LanguageController::rebuildRequested);
    // One part, one part, three parts and an empty code. A refusal returns false and leaves the
    // locale, the store and the rebuild count as they were.
    for (const QString& code : {QStringLiteral("english"), QStringLiteral("en"), QStringLiteral("sw_KE_x"), QString()}) {
        EXPECT_FALSE(runTask(c.changeLanguage(code))) << code.toStdString();
        EXPECT_EQ(c.locale(), "en_US");
    }
    EXPECT_EQ(rebuilds.count(), 0);
    EXPECT_FALSE(LocalStore::instance().contains(QStringLiteral("selected_language")));
}

TEST(LanguageController, AnOfferedOrUnofferedTwoPartCodeIsApplied)
{
    LocaleGuard guard;
    LanguageController c;
    // Two parts are enough for a code to be accepted, even without a table for it; the shown name
    // and the texts then fall back to English.
    EXPECT_TRUE(runTask(c.changeLanguage(QStringLiteral("fr_FR"))));
    EXPECT_EQ(c.getCurrentLanguageCode(), "fr_FR");
    EXPECT_EQ(c.languageName(), "English");
    EXPECT_EQ(trKey(QStringLiteral("welcome")), "Welcome!");
    // Legacy subtags read in their current form.
    EXPECT_TRUE(runTask(c.changeLanguage(QStringLiteral("iw_ZR"), false)));
    // Both halves are replaced, iw by he and ZR by CD, while locale() keeps the code as it was
    // passed.
    EXPECT_EQ(c.getCurrentLanguageCode(), "he_CD");
    EXPECT_EQ(c.locale(), "iw_ZR");
}
