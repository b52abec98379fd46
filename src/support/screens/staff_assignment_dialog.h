#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

// The staff member a ticket goes to, with optional notes: a box of 460 by 560
// at every width that opens once the staff list has loaded, searches it 350 ms
// after the last change and asks before dropping a choice, a search or notes.
// Answers true once the ticket was assigned (its success dialog follows the
// dialog's close).
namespace StaffAssignmentDialog {
QCoro::Task<bool> open(QWidget* context, QString requestId, bool reassign);
}
