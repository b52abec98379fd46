#include "foundation/list/alphabetical_groups.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace AlphabeticalGroups {

QString letterOf(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    return trimmed.left(1).toUpper();
}

QList<AlphabeticalEntry> build(const QStringList& displayNames)
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Keys and letters once per name, not once per comparison: a sort of
    // n names compares about n log n times.
    QList<int> order;
    QStringList keys;
    QStringList letters;
    order.reserve(displayNames.size());
    keys.reserve(displayNames.size());
    letters.reserve(displayNames.size());
    for (int i = 0; i < displayNames.size(); ++i) {
        order << i;
        keys << displayNames[i].trimmed();
        letters << letterOf(keys.last());
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool blankA = keys[a].isEmpty(), blankB = keys[b].isEmpty();
        if (blankA != blankB)
            return blankB;
        const int byLetter = letters[a] == letters[b] ? 0 : collator.compare(letters[a], letters[b]);
        if (byLetter != 0)
            return byLetter < 0;
        return collator.compare(keys[a], keys[b]) < 0;
    });
    QList<AlphabeticalEntry> out;
    QString previous;
    for (int i : order) {
        const QString& letter = letters[i];
        if (letter != previous) {
            out.append({letter, -1});
            previous = letter;
        }
        out.append({QString(), i});
    }
    return out;
}

const QStringList& indexLetters()
{
    static const QStringList letters = [] {
        QStringList l;
        for (char c = 'A'; c <= 'Z'; ++c)
            l << QString(QLatin1Char(c));
        l << QStringLiteral("#");
        return l;
    }();
    return letters;
}

int headerRow(const QList<AlphabeticalEntry>& entries, const QString& letter)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].isHeader() && entries[i].header == letter)
            return i;
    return -1;
}

} // namespace AlphabeticalGroups
