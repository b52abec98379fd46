#pragma once

#include "foundation/list/export_flow.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;
class TenantBillingController;

// The billing page's two downloads, each one run of the controller's export
// flow over its raw download: a payment's PDF receipt after a confirmation,
// and the account statement in the format chosen, with the filters applied.
namespace TenantBillingDownloads {

// The applied statement filters as the chooser lists them ("Search", "Entry
// Type" capitalised, "Start Date", "End Date"), each only when not blank.
QList<QPair<QString, QString>> statementSummary(const TenantBillingController& controller);
// What a receipt and a statement say and how they are named without the answer's name.
ExportSpec receiptSpec(const QString& paymentId);
ExportSpec statementSpec();

// A row without a whole-number id shows "Payment ID is missing for this row." and sends nothing.
QCoro::Task<void> downloadReceipt(QWidget* context, TenantBillingController* controller, QJsonObject payment);
QCoro::Task<void> downloadStatement(QWidget* context, TenantBillingController* controller);

}
