#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class FormDialog;
class QWidget;
class TenantDepositsController;

// The combined vacate-and-refund request: a reason form whose submission goes
// through TenantDepositsController::submitRefundRequest. While it runs the
// red "Submit Request" spins and Cancel, Esc and outside clicks do nothing;
// on success the form closes itself before "Request Submitted" shows; a
// refusal or failure keeps it open with the reason. A typed reason is asked
// about before an outside click or Esc drops it.
namespace VacateRefund {

struct Request {
    std::optional<qint64> leaseId{}; // none: nothing is sent (the caller's own message shows)
    Money amount;
    QString missingLeaseText{}; // shown, titled "Error", for a request without a lease
};

// The form, made for `context`'s window; `objectName` names its layer.
FormDialog* make(QWidget* context, TenantDepositsController* controller, Request request, const QString& objectName);
// Opens it and completes when it has closed.
QCoro::Task<void> open(QWidget* context, TenantDepositsController* controller, Request request, QString objectName);

// The lease row's lease id: `id`, else `lease_id`, each a whole number or its text; none otherwise.
std::optional<qint64> leaseIdOf(const QJsonObject& lease);
// The lease's deposit_amount read leniently (a number or its text), else 0.
Money depositAmountOf(const QJsonObject& lease);
// "You are about to terminate the lease for <property> / <unit>." and what follows.
QString terminationMessage(const QJsonObject& lease);

}
namespace VacateAndRefundDialog = VacateRefund;

// A lease row's "Terminate lease": the confirmation ("Terminate Lease", red
// "Proceed"); Proceed closes it and then opens the vacate-and-refund form for
// the lease, asking for its deposit_amount.
namespace TerminateLeaseConfirmationDialog {
QCoro::Task<void> open(QWidget* context, QJsonObject lease);
}
