#pragma once

#include "landlords/models/landlord.h"

#include <QList>
#include <QString>

// The narrow register: rows sorted by their trimmed display name (case and
// accents folded, so each letter heads one group), with a header entry
// before each group. A blank name groups under "#".
struct LandlordGroupEntry {
    QString header;             // set on header entries
    int row = -1;               // index into the rows given, on row entries
    bool isHeader() const { return row < 0; }
};

namespace LandlordGroups {
// The group letter of a display name: its first character upper-cased, "#" when blank.
QString letterOf(const QString& displayName);
QList<LandlordGroupEntry> build(const QList<LandlordListItem>& rows);
// The letters of the index bar: "A" to "Z", then "#".
const QStringList& indexLetters();
}
