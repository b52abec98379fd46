/*
 * Turns the compiled-in rows into one hash per locale plus a list of keys in row order, since a
 * hash keeps no order. The first call to an accessor that needs them builds everything, and later
 * calls return references into the same unchanging object.
 */
#include "foundation/i18n/app_translations.h"

namespace {
struct Tables {
    QMap<QString, AppTranslations::Table> byLocale;
    QStringList enOrder, swOrder;
};

const Tables& tables()
{
    static const Tables built = [] {
        Tables t;
        AppTranslations::Table en, sw;
        en.reserve(AppTranslationsData::rowCount);
        sw.reserve(AppTranslationsData::rowCount);
        for (int i = 0; i < AppTranslationsData::rowCount; ++i) {
            const TranslationRow& row = AppTranslationsData::rows[i];
            const QString key = QString::fromUtf8(row.key);
            // A row without English text goes into the Swahili table and order alone, so the two
            // lists can differ in length.
            if (row.en) {
                en.insert(key, QString::fromUtf8(row.en));
                t.enOrder << key;
            }
            sw.insert(key, QString::fromUtf8(row.sw));
            t.swOrder << key;
        }
        t.byLocale.insert(QStringLiteral("en_US"), en);
        t.byLocale.insert(QStringLiteral("sw_KE"), sw);
        return t;
    }();
    return built;
}
}

const QMap<QString, AppTranslations::Table>& AppTranslations::keys() { return tables().byLocale; }

const AppTranslations::Table& AppTranslations::enUs()
{
    // Dereferenced without a check, which holds because tables() inserts this exact code.
    static const Table& t = *tables().byLocale.find(QStringLiteral("en_US"));
    return t;
}

const AppTranslations::Table& AppTranslations::swKe()
{
    static const Table& t = *tables().byLocale.find(QStringLiteral("sw_KE"));
    return t;
}

const QStringList& AppTranslations::orderedKeys(const QString& localeCode)
{
    static const QStringList none;
    if (localeCode == QLatin1String("en_US"))
        return tables().enOrder;
    if (localeCode == QLatin1String("sw_KE"))
        return tables().swOrder;
    return none;
}
