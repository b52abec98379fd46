#pragma once

#include "staff/models/staff.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The staff pages' texts, widget-free.
namespace StaffDisplay {
// "5/3/2025 9:07": day, month and hour without leading zeros, as held (no zone change).
QString formatDateTime(const QDateTime& at);
// First character upper, the rest lower; blank unchanged; "N/A" when absent.
QString accountStatus(const std::optional<QString>& status);
QString lastLogin(const Staff& staff);   // "Never" when absent
QString joinedDate(const Staff& staff);  // "N/A" when absent
// The "Current role" chip: job title, else department, else "Staff Member".
QString currentRole(const Staff& staff);
// A narrow list card's line under the name: department, else roles, else "Staff Member".
QString cardSubtitle(const StaffListItem& row);
}
