#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

struct TranslationRow {
    const char* key{};
    const char* en{}; // nullptr: the key is only in the Swahili table
    const char* sw{};
};

namespace AppTranslationsData {
extern const TranslationRow rows[];
extern const int rowCount;
}

// The two compiled-in translation tables, built once on first use.
class AppTranslations {
public:
    using Table = QHash<QString, QString>;

    // Locale code ("en_US", "sw_KE") to table.
    static const QMap<QString, Table>& keys();
    static const Table& enUs();
    static const Table& swKe();
    // The keys of a table in table order (empty for an unknown code).
    static const QStringList& orderedKeys(const QString& localeCode);
};
