#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/money/money.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class BankAccountPickers;
class DateTextField;
class DotSpinner;
class ExpenseBalanceBox;
class ExpensesController;
class FormDialog;
class FormField;
class PlainLabel;
class QCheckBox;
class QComboBox;
class QWidget;
class TextField;
class AmountField;

// Records one expense, unpaid or paid in full from a bank account or from
// cash: a FormDialog (the whole window as a page below the desktop width
// class, a box from it up) whose checks run on "Create". A bank payment
// above the chosen account's balance is refused before anything is sent.
// Owned by its dialog.
class CreateExpenseDialog : public QObject {
    Q_OBJECT
public:
    CreateExpenseDialog(ExpensesController* controller, QWidget* context);

    // Opens it over `context`; done once it has closed (ModalHost's result).
    static QCoro::Task<int> open(ExpensesController* controller, QWidget* context);

    FormDialog* dialog() const { return _dialog; }
    QComboBox* categoryBox() const { return _category; }
    TextField* descriptionField() const { return _description; }
    AmountField* amountField() const { return _amount; }
    DateTextField* dateField() const { return _date; }
    TextField* notesField() const { return _notes; }
    QCheckBox* paidBox() const { return _paid; }
    QComboBox* methodBox() const { return _method; }
    BankAccountPickers* pickers() const { return _pickers; }
    QWidget* categoryCard() const { return _categoryCard; }
    PlainLabel* categoryText() const { return _categoryText; }
    ExpenseBalanceBox* balanceBox() const { return _balanceBox; }

    // The chosen account's balance: current_balance, else available_balance
    // (a number, or a text read as one), else 0.
    Money accountBalance() const;
    // What "Create" would send now.
    FormBody::Body body() const;

private:
    void fillCategories();
    void chooseMethod(const QString& method);
    void needBanks();
    void sync();
    QCoro::Task<bool> submit();

    Held<ExpensesController> _c;
    FormDialog* _dialog;
    QComboBox* _category;
    QWidget* _categoryCard;
    PlainLabel* _categoryText;
    TextField* _description;
    AmountField* _amount;
    DateTextField* _date;
    TextField* _notes;
    QCheckBox* _paid;
    QComboBox* _method;
    FormField* _methodField;
    BankAccountPickers* _pickers;
    FormField* _bankField;
    FormField* _accountField;
    DotSpinner* _bankSpinner;
    DotSpinner* _accountSpinner;
    ExpenseBalanceBox* _balanceBox;
    QString _paymentMethod;
};
