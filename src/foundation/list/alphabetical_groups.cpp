/*
 * Turns a list of display names into the rows of a grouped list: a header entry for a letter, then
 * the indexes of the names under it. The names are never reordered; the sort moves only their
 * indexes, so a row entry still points into the caller's list. The index bar's letters can be
 * looked up in the result to find the row to jump to.
 */
#include "foundation/list/alphabetical_groups.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace AlphabeticalGroups {

QString letterOf(const QString& displayName)
{
    // Trimming comes first so that " bob" gives "B" and a name of spaces only counts as blank.
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    return trimmed.left(1).toUpper();
}

QList<AlphabeticalEntry> build(const QStringList& displayNames)
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "Room 2" before "Room 10".
    collator.setNumericMode(true);
    // Each name's collation key and its letter's rank are made once, so the
    // n log n comparisons of the sort compare bytes and integers, not
    // strings through the collator (a register of 100,000 names).
    const qsizetype n = displayNames.size();
    QList<int> order;
    QStringList keys;
    QStringList letters;
    QList<QCollatorSortKey> sortKeys;
    order.reserve(n);
    keys.reserve(n);
    letters.reserve(n);
    sortKeys.reserve(n);
    for (int i = 0; i < n; ++i) {
        order << i;
        keys << displayNames[i].trimmed();
        letters << letterOf(keys.last());
        sortKeys << collator.sortKey(keys.last());
    }
    // The letters in collation order; letters the collator finds equal share a rank.
    QStringList distinct = letters;
    distinct.removeDuplicates();
    std::sort(distinct.begin(), distinct.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QHash<QString, int> rankOf;
    int rank = 0;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (i > 0 && collator.compare(distinct[i - 1], distinct[i]) != 0)
            ++rank;
        rankOf.insert(distinct[i], rank);
    }
    QList<int> letterRank;
    letterRank.reserve(n);
    for (const QString& letter : letters)
        letterRank << rankOf.value(letter);
    // Blank names go last, then the letter's rank decides, then the whole name; names that tie
    // keep their input order. For "bob", "" and "Al" the order becomes 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool blankA = keys[a].isEmpty(), blankB = keys[b].isEmpty();
        if (blankA != blankB)
            return blankB;
        if (letterRank[a] != letterRank[b])
            return letterRank[a] < letterRank[b];
        return sortKeys[a].compare(sortKeys[b]) < 0;
    });
    QList<AlphabeticalEntry> out;
    // A group letter is never empty, so the first name always gets a header.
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
    // The match is exact, and the first header wins.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].isHeader() && entries[i].header == letter)
            return i;
    return -1;
}

} // namespace AlphabeticalGroups
