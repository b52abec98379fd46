#pragma once

#include "foundation/money/money.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class CashController;
class FormDialog;

// The cash adjustment form: the current cash balance (read from the newest
// unfiltered ledger row), the type and amount, the projected balance. It
// cannot be closed while its request runs; after a recorded adjustment the
// ledger rows shown are reloaded and the success is reported.
namespace CashAdjustmentDialog {
FormDialog* make(CashController* controller, QWidget* context);
// "KSh 1,234.50" (grouped, two decimals), a minus sign first.
QString money(const Money& value);
// Current balance plus or minus the amount ("credit" / "debit"); the current
// balance with no type; none while the balance is unknown.
std::optional<Money> projected(std::optional<Money> current, const QString& type, const QString& amountText);
QCoro::Task<void> open(QWidget* context, CashController* controller);
}
