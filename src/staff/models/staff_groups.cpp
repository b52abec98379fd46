/*
 * Orders the narrow list by name and puts a heading in wherever the first letter changes. The rows
 * themselves are not moved: entries point to them by index, so they hold only for the list that
 * was passed in.
 */
#include "staff/models/staff_groups.h"

#include <algorithm>

namespace StaffGroups {

QString letterOf(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("#") : trimmed.left(1).toUpper();
}

QList<StaffGroupEntry> build(const QList<StaffListItem>& rows)
{
    QList<int> order;
    QStringList names;
    for (int i = 0; i < rows.size(); ++i) {
        order << i;
        names << rows[i].displayName();
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int folded = QString::compare(names[a], names[b], Qt::CaseInsensitive);
        if (folded != 0)
            return folded < 0;
        return names[a] < names[b];
    });
    QList<StaffGroupEntry> out;
    // Starts empty, and letterOf never returns an empty text, so the first row always gets a
    // heading.
    QString previous;
    for (int i : order) {
        const QString letter = letterOf(names[i]);
        if (letter != previous) {
            out.append({letter, -1});
            previous = letter;
        }
        out.append({QString(), i});
    }
    return out;
}

QString subtitleOf(const StaffListItem& row)
{
    if (row.department && !row.department->isEmpty())
        return *row.department;
    if (row.roles && !row.roles->isEmpty())
        return *row.roles;
    return QStringLiteral("Staff Member");
}

} // namespace StaffGroups
