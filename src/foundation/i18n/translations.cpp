/*
 * Finds the text for a key and remembers which key each text came from, so that shown texts can
 * later be traced back. trKey asks lookUp for the text and passes a hit through handOut, which
 * records it under the current locale; trParams fills placeholders on top of that. All functions
 * share one state object, which has no lock.
 */
#include "foundation/i18n/translations.h"

#include "foundation/i18n/app_translations.h"

#include <QHash>

namespace {
struct LookupState {
    std::optional<QString> current = QStringLiteral("en_US");
    QString fallback = QStringLiteral("en_US");
    // Per locale: each text handed out (and its capitals) to its key.
    QHash<QString, QHash<QString, QString>> handedOut;
};

LookupState& state()
{
    static LookupState s;
    return s;
}

// A pointer lets the caller tell a missing key (null) from a translation that is an empty text.
const QString* find(const AppTranslations::Table& table, const QString& key)
{
    auto it = table.constFind(key);
    return it == table.constEnd() ? nullptr : &it.value();
}
}

namespace {
// Needs a current locale, which trKey checks first. If two keys share a text, the first one handed
// out keeps it. "Save" is also recorded as "SAVE", unless that text already belongs to a key.
QString handOut(const QString& key, const QString& text)
{
    LookupState& s = state();
    QHash<QString, QString>& texts = s.handedOut[*s.current];
    if (texts.contains(text))
        return text;
    texts.insert(text, key);
    const QString upper = text.toUpper();
    if (upper != text && !texts.contains(upper))
        texts.insert(upper, key);
    return text;
}

std::optional<QString> lookUp(const QString& key)
{
    const LookupState& s = state();
    const auto& all = AppTranslations::keys();
    const QString& code = *s.current;
    if (auto it = all.constFind(code); it != all.constEnd())
        if (const QString* text = find(it.value(), key))
            return *text;
    // With "sw_TZ" current there is no exact table, so the language part "sw" leads to "sw_KE".
    const QString language = code.section(QLatin1Char('_'), 0, 0);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().section(QLatin1Char('_'), 0, 0) == language)
            if (const QString* text = find(it.value(), key))
                return *text;
    }
    if (auto it = all.constFind(s.fallback); it != all.constEnd())
        if (const QString* text = find(it.value(), key))
            return *text;
    return std::nullopt;
}
} // namespace

QString trKey(const QString& key)
{
    if (!state().current)
        return key;
    const std::optional<QString> text = lookUp(key);
    return text ? handOut(key, *text) : key;
}

QString trParams(const QString& key, const TrParams& params)
{
    QString text = trKey(key);
    // Each replacement works on the result of the one before. With "id" = "7" listed ahead of
    // "idType", "@idType" would become "7Type", so a longer name must come before its own prefix.
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char('@') + name, value);
    return text;
}

namespace Translations {
void setCurrentLocale(std::optional<QString> code) { state().current = std::move(code); }
std::optional<QString> currentLocale() { return state().current; }
void setFallbackLocale(const QString& code) { state().fallback = code; }
QString fallbackLocale() { return state().fallback; }

std::optional<QString> keyOfShownText(const QString& locale, const QString& text)
{
    // The locale must be spelled as it was given to setCurrentLocale. constFind keeps a mere
    // question from adding an empty entry.
    const auto texts = state().handedOut.constFind(locale);
    if (texts == state().handedOut.constEnd())
        return std::nullopt;
    const auto key = texts->constFind(text);
    return key == texts->constEnd() ? std::nullopt : std::optional<QString>(*key);
}
}
