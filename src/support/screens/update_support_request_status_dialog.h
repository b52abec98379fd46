#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

// The status of a ticket with its resolution notes, which "resolved" needs.
// Answers true once the change went through (its success dialog follows the
// dialog's close); any other way out answers false.
namespace UpdateSupportRequestStatusDialog {
// `status`: the ticket's own; an empty one starts at "pending", one the
// dialog does not list is sent unchanged unless another is chosen.
QCoro::Task<bool> open(QWidget* context, QString requestId, QString status);
}
