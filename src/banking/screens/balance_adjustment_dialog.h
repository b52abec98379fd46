#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class BankingController;
class FormDialog;

// The balance adjustment of a bank account: bank and account, credit or
// debit, amount and description, checked in that order, then sent through
// the controller (which reloads the ledger, the accounts and the overview).
namespace BalanceAdjustmentDialog {
FormDialog* make(BankingController* controller, QWidget* context);
QCoro::Task<void> open(QWidget* context, BankingController* controller);
}
