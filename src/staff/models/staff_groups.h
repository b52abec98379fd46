#pragma once

#include "staff/models/staff.h"

#include <QList>
#include <QString>

// The narrow staff list: rows sorted by display name ignoring case (ties by
// the exact text), so each letter heads one group; a heading entry before each
// group. A blank name sorts first, under "#".
struct StaffGroupEntry {
    QString header; // set on heading entries
    int row = -1;   // index into the rows given, on row entries
    bool isHeader() const { return row < 0; }
};

namespace StaffGroups {
QString letterOf(const QString& displayName);
QList<StaffGroupEntry> build(const QList<StaffListItem>& rows);
// The card's line under the name: department, else roles, else "Staff Member".
QString subtitleOf(const StaffListItem& row);
}
