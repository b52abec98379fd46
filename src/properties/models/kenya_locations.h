#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Kenya's 47 counties and their towns, with the spellings the forms and the
// guest listings turn every typed or received name into. Compiled in; pure.
class KenyaLocations {
public:
    static const QStringList& counties();
    // County to its towns, in table order (a town may repeat within a county in two spellings).
    static const QList<QPair<QString, QStringList>>& citiesByCounty();

    // The comparison form: trimmed, lower case, curly apostrophes plain, blanks folded.
    static QString _normalize(const QString& text);
    // The table's spelling, else the trimmed input; none for none or blank.
    static std::optional<QString> canonicalCounty(const std::optional<QString>& name);
    // The table's spelling, else the trimmed input with plain apostrophes.
    static QString canonicalCityName(const QString& name);
    // The distinct towns of a county in the table's spelling, sorted.
    static QStringList citiesForCounty(const std::optional<QString>& county);
};
