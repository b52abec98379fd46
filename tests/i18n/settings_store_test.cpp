#include "foundation/i18n/language_controller.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"
#include "ui/theme/theme_controller.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Points the store at a file that cannot be written, even by root: its
// folder is a regular file.
struct UnwritableSettings {
    QString blocker = testDataDir() + QStringLiteral("/not-a-folder");
    QString path = blocker + QStringLiteral("/settings.ini");
    UnwritableSettings()
    {
        QFile file(blocker);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        LocalStore::useFileForTesting(path);
    }
    // The same file becomes writable.
    void unblock()
    {
        QFile::remove(blocker);
        QDir().mkpath(blocker);
    }
    // The blocker goes, file or folder, so the next case can put its own there.
    ~UnwritableSettings()
    {
        LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
        LocalStore::instance(); // lets go of the blocked file now
        QDir(blocker).removeRecursively();
        QFile::remove(blocker);
    }
};

} // namespace

TEST(SettingsStoreTest, ALanguageTheFileRefusesShowsButIsReportedAndNotKept)
{
    UnwritableSettings settings;
    LanguageController controller;
    LogCapture log;
    EXPECT_FALSE(runTask(controller.changeLanguage(QStringLiteral("sw_KE"))));
    // The new language shows for this run; only keeping it failed.
    EXPECT_EQ(controller.getCurrentLanguageCode(), QStringLiteral("sw_KE"));
    EXPECT_EQ(controller.languageName(), QStringLiteral("Swahili"));
    EXPECT_EQ(log.count(QStringLiteral("Error changing language: ")), 1);
    EXPECT_TRUE(log.contains(LocalStore::writeFailureText()));
    EXPECT_FALSE(QFile::exists(settings.path));
    // A switch that stores nothing does not touch the file.
    EXPECT_TRUE(runTask(controller.changeLanguage(QStringLiteral("en_US"), false)));

    // Once the file can be written, the next choice is stored and reported as such.
    settings.unblock();
    EXPECT_TRUE(runTask(controller.changeLanguage(QStringLiteral("sw_KE"))));
    EXPECT_EQ(QSettings(settings.path, QSettings::IniFormat).value(QStringLiteral("selected_language")).toString(),
              QStringLiteral("sw_KE"));
    EXPECT_EQ(log.count(QStringLiteral("Error changing language: ")), 1);
}

TEST(SettingsStoreTest, AThemeTheFileRefusesStaysForThisRunAndIsLogged)
{
    UnwritableSettings settings;
    ThemeController controller;
    LogCapture log;
    runTask(controller.setDarkTheme());
    EXPECT_EQ(controller.themeMode(), ThemeController::ThemeMode::Dark);
    EXPECT_EQ(log.count(QStringLiteral("Error saving theme mode: ")), 1);
    EXPECT_FALSE(QFile::exists(settings.path));

    settings.unblock();
    runTask(controller.setLightTheme());
    EXPECT_EQ(controller.themeMode(), ThemeController::ThemeMode::Light);
    EXPECT_EQ(log.count(QStringLiteral("Error saving theme mode: ")), 1);
    EXPECT_EQ(QSettings(settings.path, QSettings::IniFormat).value(QStringLiteral("theme_mode")).toInt(), 1);
}
