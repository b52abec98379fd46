#include "landlords/models/landlord_groups.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace LandlordGroups {

QString letterOf(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    return trimmed.left(1).toUpper();
}

QList<LandlordGroupEntry> build(const QList<LandlordListItem>& rows)
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i)
        order << i;
    QStringList keys;
    for (const auto& r : rows)
        keys << r.displayName().trimmed();
    // Blank names last, under "#"; the rest by name.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool blankA = keys[a].isEmpty(), blankB = keys[b].isEmpty();
        if (blankA != blankB)
            return blankB;
        const int byLetter = collator.compare(letterOf(keys[a]), letterOf(keys[b]));
        if (byLetter != 0)
            return byLetter < 0;
        return collator.compare(keys[a], keys[b]) < 0;
    });
    QList<LandlordGroupEntry> out;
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

} // namespace LandlordGroups
