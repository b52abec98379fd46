#pragma once

#include "foundation/i18n/translations.h"
#include "ui/theme/appearance_notifier.h"

#include <QString>

// Chooses a language for the rest of a test, announced as a switch in the
// settings is, and puts English back however the test ends.
class LanguageForTest {
public:
    explicit LanguageForTest(const QString& locale) { choose(locale); }
    ~LanguageForTest() { choose(QStringLiteral("en_US")); }
    LanguageForTest(const LanguageForTest&) = delete;
    LanguageForTest& operator=(const LanguageForTest&) = delete;

private:
    static void choose(const QString& locale)
    {
        Translations::setCurrentLocale(locale);
        AppearanceNotifier::instance().announce(AppearanceNotifier::Language);
    }
};
