/*
 * Opens the app shell as the primary admin, visits a few business pages in English and switches
 * the language while each one is on screen. The visible texts are collected from the widget tree
 * before and after the switch and compared with what the translation table gives for both locales.
 * The table's current locale is global state, so the lookup helper puts it back each time.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "ui/theme/appearance_notifier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Every text of a widget under `root` that a switch could re-translate.
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is judged relative to `root`, so a page hidden in a stack adds nothing even
        // though its widgets still exist.
        if (!w->isVisibleTo(root))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        else if (auto* box = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
    }
    return texts;
}

// The text of `key` in `locale`, the lookup left as it was.
QString textIn(const QString& locale, const QString& key)
{
    // trKey() reads the global locale. Without the restore, polling for an English text could
    // leave the running app looking up another language.
    const auto was = Translations::currentLocale();
    Translations::setCurrentLocale(locale);
    const QString text = trKey(key);
    Translations::setCurrentLocale(was);
    return text;
}

struct Page {
    const char* location;
    QStringList keys;
};

} // namespace

// A language switch while a business page is on screen turns the page's
// translated texts to Swahili in place; its plain literals stay.
TEST(LanguageSwitchE2e, BusinessPagesTurnSwahiliInPlace)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    auto* language = app.app().languageController();
    const QList<Page> pages = {
        {"/agent/maintenance", {"search"}},
        {"/agent/maintenance/vendors", {"search_vendors", "trade", "all_trades"}},
        {"/agent/financials/tenant-payments", {"all_properties"}},
    };
    for (const Page& page : pages) {
        // The previous round ended in Swahili, so each page has to start from English again.
        ASSERT_TRUE(runTask(language->changeLanguage(QStringLiteral("en_US"))));
        app.app().router()->toNamed(QString::fromLatin1(page.location));
        ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QString::fromLatin1(page.location)); }));
        QWidget* window = app.app().window();
        for (const QString& key : page.keys)
            ASSERT_TRUE(spinUntil([&] { return shownTexts(window).contains(textIn("en_US", key)); }))
                << page.location << " " << key.toStdString();

        // Counted before the switch, so the wait below ends on an announcement made after this
        // point and not on an earlier one.
        const int announced = AppearanceNotifier::instance().announcements();
        ASSERT_TRUE(runTask(language->changeLanguage(QStringLiteral("sw_KE"))));
        ASSERT_TRUE(spinUntil([&] { return AppearanceNotifier::instance().announcements() > announced; }));
        const QStringList after = shownTexts(window);
        for (const QString& key : page.keys) {
            const QString english = textIn("en_US", key);
            const QString swahili = textIn("sw_KE", key);
            // With equal texts the two expectations below would contradict each other.
            ASSERT_NE(english, swahili) << key.toStdString();
            EXPECT_TRUE(after.contains(swahili)) << page.location << " " << key.toStdString();
            EXPECT_FALSE(after.contains(english)) << page.location << " " << key.toStdString();
        }
    }
}
