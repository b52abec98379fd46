#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class BankingController;
class FilterDialog;

// The bank transactions' filter dialog: bank and account pick-lists, the
// transaction and reference types and the date range over the controller's
// filters. "Apply" merges what it holds into them, "Clear" empties them.
namespace BankTransactionFilters {
FilterDialog* make(BankingController* controller, QWidget* context);
QCoro::Task<void> open(QWidget* context, BankingController* controller);
}
