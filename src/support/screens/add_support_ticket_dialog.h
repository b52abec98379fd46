#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

// The new-ticket dialogs of the two portals: subject, request type (Dispute
// at first), priority (Medium at first) and description, checked on submit;
// every way out asks "Cancel Support Ticket" first; an outside click does
// nothing. Submit is off (with a spinner) while the create runs and while the
// portal's list loads; a failed create keeps the input.
namespace landlord {
class AddSupportTicketDialog {
public:
    // Completes when the dialog closes (after the success dialog on success).
    static QCoro::Task<void> open(QWidget* context);
};
} // namespace landlord

namespace tenant {
class AddSupportTicketDialog {
public:
    static QCoro::Task<void> open(QWidget* context);
};
} // namespace tenant
