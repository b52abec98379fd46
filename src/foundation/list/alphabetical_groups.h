#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The grouped card lists of the narrow registers: rows sorted by their
// trimmed display name (case and accents folded, so each letter heads one
// group), a header entry before each group, blank names last under "#".
struct AlphabeticalEntry {
    QString header; // set on header entries
    int row = -1;   // index into the names given, on row entries
    bool isHeader() const { return row < 0; }
};

namespace AlphabeticalGroups {
// The group letter of a display name: its first character upper-cased, "#" when blank.
QString letterOf(const QString& displayName);
QList<AlphabeticalEntry> build(const QStringList& displayNames);
// The letters of the index bar: "A" to "Z", then "#".
const QStringList& indexLetters();
// The entry index of a letter's header, -1 when the letter has no group.
int headerRow(const QList<AlphabeticalEntry>& entries, const QString& letter);
}
