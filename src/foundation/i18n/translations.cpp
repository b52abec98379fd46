#include "foundation/i18n/translations.h"

#include "foundation/i18n/app_translations.h"

namespace {
struct LookupState {
    std::optional<QString> current = QStringLiteral("en_US");
    QString fallback = QStringLiteral("en_US");
};

LookupState& state()
{
    static LookupState s;
    return s;
}

const QString* find(const AppTranslations::Table& table, const QString& key)
{
    auto it = table.constFind(key);
    return it == table.constEnd() ? nullptr : &it.value();
}
}

QString trKey(const QString& key)
{
    const LookupState& s = state();
    if (!s.current)
        return key;
    const auto& all = AppTranslations::keys();
    const QString& code = *s.current;
    if (auto it = all.constFind(code); it != all.constEnd())
        if (const QString* text = find(it.value(), key))
            return *text;
    const QString language = code.section(QLatin1Char('_'), 0, 0);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().section(QLatin1Char('_'), 0, 0) == language)
            if (const QString* text = find(it.value(), key))
                return *text;
    }
    if (auto it = all.constFind(s.fallback); it != all.constEnd())
        if (const QString* text = find(it.value(), key))
            return *text;
    return key;
}

QString trParams(const QString& key, const TrParams& params)
{
    QString text = trKey(key);
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char('@') + name, value);
    return text;
}

namespace Translations {
void setCurrentLocale(std::optional<QString> code) { state().current = std::move(code); }
std::optional<QString> currentLocale() { return state().current; }
void setFallbackLocale(const QString& code) { state().fallback = code; }
QString fallbackLocale() { return state().fallback; }
}
