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
    QList<int> order;
    QStringList keys;
    for (int i = 0; i < displayNames.size(); ++i) {
        order << i;
        keys << displayNames[i].trimmed();
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool blankA = keys[a].isEmpty(), blankB = keys[b].isEmpty();
        if (blankA != blankB)
            return blankB;
        const int byLetter = collator.compare(letterOf(keys[a]), letterOf(keys[b]));
        if (byLetter != 0)
            return byLetter < 0;
        return collator.compare(keys[a], keys[b]) < 0;
    });
    QList<AlphabeticalEntry> out;
    QString previous;
    for (int i : order) {
        const QString letter = letterOf(keys[i]);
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
