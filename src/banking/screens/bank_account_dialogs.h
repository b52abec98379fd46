#pragma once

#include "banking/models/banking_records.h"

#include <QString>

class BankingController;
class FormDialog;
class QWidget;

// The create and edit forms of a bank account (the accounts section's and
// the banking page's "Add Account").
namespace BankAccountDialogs {
// The amount rule of both forms: empty passes; not a number, negative, or
// above 10^15 is refused with its message.
QString amountRule(const QString& text);
// "500.0" for 500: at least one fractional digit.
QString plainNumber(const Money& value);
FormDialog* makeCreate(BankingController* controller, QWidget* context);
FormDialog* makeEdit(BankingController* controller, const BankAccount& account, QWidget* context);
} // namespace BankAccountDialogs
