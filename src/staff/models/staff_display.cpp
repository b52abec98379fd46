/*
 * Turns staff records into the short texts the pages show, each with a fixed fallback for an
 * absent value. The functions keep no state and only read what they are given.
 */
#include "staff/models/staff_display.h"

#include "foundation/formatting/string_format.h"

namespace StaffDisplay {

QString formatDateTime(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString accountStatus(const std::optional<QString>& status)
{
    if (!status)
        return QStringLiteral("N/A");
    if (status->trimmed().isEmpty())
        return *status;
    return valueInWords(*status);
}

QString lastLogin(const Staff& staff)
{
    return staff.lastLoginAt ? formatDateTime(*staff.lastLoginAt) : QStringLiteral("Never");
}

QString joinedDate(const Staff& staff)
{
    return staff.createdAt ? formatDateTime(*staff.createdAt) : QStringLiteral("N/A");
}

// Tests presence only, so a job title that is present but empty is returned as it is; cardSubtitle
// passes over empty texts.
QString currentRole(const Staff& staff)
{
    if (staff.jobTitle)
        return *staff.jobTitle;
    if (staff.department)
        return *staff.department;
    return QStringLiteral("Staff Member");
}

QString cardSubtitle(const StaffListItem& row)
{
    if (row.department && !row.department->isEmpty())
        return *row.department;
    if (row.roles && !row.roles->isEmpty())
        return *row.roles;
    return QStringLiteral("Staff Member");
}

} // namespace StaffDisplay
