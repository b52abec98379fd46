/*
 * Keeps the chosen language and country, passes them to the translation lookup and tells listeners
 * about a switch. onInit starts loadSavedLanguage, which feeds a stored code to changeLanguage,
 * the same path a user's choice takes. Exceptions on either path are logged and end there, so a
 * failed load leaves the defaults in force.
 */
#include "foundation/i18n/language_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/log.h"
#include "foundation/storage/local_store.h"

#include <exception>

namespace {
const QString kSelectedLanguageKey = QStringLiteral("selected_language");

}

LanguageController::LanguageController(QObject* parent) : QObject(parent)
{
    _languages = {{QStringLiteral("English"), QStringLiteral("en_US")},
                  {QStringLiteral("Swahili"), QStringLiteral("sw_KE")}};
}

void LanguageController::onInit()
{
    // Not awaited, so start-up can go on before the stored language has been applied.
    fireAndForget(loadSavedLanguage(), QStringLiteral("LanguageController.loadSavedLanguage"));
}

QCoro::Task<void> LanguageController::loadSavedLanguage()
{
    QString saved;
    try {
        const QVariant value = LocalStore::instance().value(kSelectedLanguageKey);
        if (value.isValid())
            saved = value.toString();
    } catch (...) {
        logLine(QStringLiteral("Error loading saved language: ") + describeFailure(std::current_exception()));
        co_return;
    }
    // Null means nothing was stored. The lambda takes its values as parameters because those are
    // kept in the coroutine, whereas captures would die with the temporary lambda. The QPointer
    // covers a controller destroyed before the body runs. Passing false avoids writing back what
    // was just read.
    if (!saved.isNull())
        fireAndForget([](QPointer<LanguageController> self, QString code) -> QCoro::Task<void> {
            if (self)
                co_await self->changeLanguage(code, false);
        }(this, saved), QStringLiteral("LanguageController.changeLanguage"));
}

QCoro::Task<bool> LanguageController::changeLanguage(QString code, bool saveToPrefs)
{
    // Only the number of parts is checked: "en" and "en_US_x" are refused before anything changes,
    // while a code absent from _languages is accepted and shown under the name "English".
    const QStringList parts = code.split(QLatin1Char('_'));
    if (parts.size() != 2)
        co_return false;
    try {
        const bool changed = parts[0] != _languageCode || parts[1] != _countryCode;
        _languageCode = parts[0];
        _countryCode = parts[1];
        // Set before the signals go out, so a slot that looks up a text already gets the new
        // language. The lookup receives the canonical form: for "in_ID" it gets "id_ID", while
        // locale() still answers "in_ID".
        Translations::setCurrentLocale(getCurrentLanguageCode());
        if (changed)
            Q_EMIT localeChanged(locale());
        Q_EMIT rebuildRequested();

        QString name = QStringLiteral("English");
        for (const Language& l : _languages) {
            if (l.code == code) {
                name = l.name;
                break;
            }
        }
        setLanguageName(name);

        // The store receives the code as given, not its canonical form. If the write throws, the
        // result is false although the new language is already in force.
        if (saveToPrefs)
            LocalStore::instance().write(kSelectedLanguageKey, code);
    } catch (...) {
        logLine(QStringLiteral("Error changing language: ") + describeFailure(std::current_exception()));
        co_return false;
    }
    co_return true;
}

QString LanguageController::getCurrentLanguageCode() const
{
    return canonicalLanguage(_languageCode) + QLatin1Char('_') + canonicalCountry(_countryCode);
}

void LanguageController::setLanguageName(const QString& name)
{
    if (name == _languageName)
        return;
    _languageName = name;
    Q_EMIT languageNameChanged(name);
}

QString LanguageController::canonicalLanguage(const QString& language)
{
    // A code not listed comes back unchanged. The match is case-sensitive, so "iw" becomes "he"
    // but "IW" stays.
    static const QHash<QString, QString> legacy = {
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return legacy.value(language, language);
}

QString LanguageController::canonicalCountry(const QString& country)
{
    static const QHash<QString, QString> legacy = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return legacy.value(country, country);
}
