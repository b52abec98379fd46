#pragma once

#include "expenses/models/expense_models.h"
#include "foundation/registry.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AmountField;
class BankAccountPickers;
class CashApiService;
class DateTextField;
class DotSpinner;
class ExpenseBalanceBox;
class ExpensesController;
class FormDialog;
class FormField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QWidget;
class TextField;

// One payment against an expense, in full or in part, from a bank account or
// from cash: a FormDialog box (at most 560 wide at every width). The amount
// may not exceed what is pending (amount - paid, worked out at opening) nor
// the chosen source's balance; an unknown cash balance asks for a retry
// instead of refusing or paying unchecked. Owned by its dialog.
class ExpensePaymentDialog : public QObject {
    Q_OBJECT
public:
    // What runs after a successful payment, before the dialog closes (the
    // details page fetches the expense, then the list; the list page the list).
    using After = std::function<QCoro::Task<void>()>;

    ExpensePaymentDialog(ExpensesController* controller, GeneralExpense expense, After after, QWidget* context);

    static QCoro::Task<int> open(ExpensesController* controller, GeneralExpense expense, After after, QWidget* context);
    // The same for a page that holds `controller`: after a payment the expense is fetched
    // again first when `reloadsRecord` (the details page), then the list; nothing without an id.
    static QCoro::Task<void> openReloading(Held<ExpensesController> controller, GeneralExpense expense, bool reloadsRecord,
                                           QWidget* context);

    // What is pending: the amount (0 when none) less what was paid.
    static Money pendingOf(const GeneralExpense& expense);
    // The amount field's first text: the pending amount with two decimals, "0.00" when nothing is pending.
    static QString prefillOf(const GeneralExpense& expense);

    FormDialog* dialog() const { return _dialog; }
    AmountField* amountField() const { return _amount; }
    DateTextField* dateField() const { return _date; }
    QComboBox* methodBox() const { return _method; }
    TextField* referenceField() const { return _reference; }
    BankAccountPickers* pickers() const { return _pickers; }
    ExpenseBalanceBox* bankBox() const { return _bankBox; }
    ExpenseBalanceBox* cashBox() const { return _cashBox; }
    QWidget* cashSpinner() const { return _cashSpinner; }
    QWidget* cashUnknown() const { return _cashUnknown; }
    QPushButton* cashRetry() const { return _cashRetry; }
    // The chosen account's current balance (a number, or a text read as one; else 0).
    Money bankBalance() const;
    const std::optional<Money>& cashBalance() const { return _cash; }

private:
    void chooseMethod(const QString& method);
    void fetchCash();
    void sync();
    QCoro::Task<bool> submit();

    Held<ExpensesController> _c;
    GeneralExpense _expense;
    Money _pending;
    After _after;
    CashApiService* _cashApi;
    FormDialog* _dialog;
    AmountField* _amount;
    DateTextField* _date;
    QComboBox* _method;
    FormField* _bankField;
    FormField* _accountField;
    DotSpinner* _bankSpinner;
    DotSpinner* _accountSpinner;
    BankAccountPickers* _pickers;
    ExpenseBalanceBox* _bankBox;
    ExpenseBalanceBox* _cashBox;
    QWidget* _cashSpinner;
    QWidget* _cashUnknown;
    QPushButton* _cashRetry;
    TextField* _reference;
    QString _paymentMethod;
    std::optional<Money> _cash;
    bool _loadingCash = false;
    quint64 _cashRequest = 0;
};
