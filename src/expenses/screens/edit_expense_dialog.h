#pragma once

#include "expenses/models/expense_models.h"
#include "foundation/formatting/contact_rules.h"
#include "foundation/registry.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AmountField;
class ChoiceField;
class DateTextField;
class ExpensesController;
class FormDialog;
class QCheckBox;
class QWidget;
class TextField;

// Changes the category, description, amount and date of an unpaid expense:
// a FormDialog box (at most 560 wide at every width, no close button). Its
// "Mark as paid" never sends the flag: the body keeps `paid` as held, and a
// ticked box asks for the payment once the update has succeeded (the page
// then opens the payment dialog on the updated expense). Owned by its dialog.
class EditExpenseDialog : public QObject {
    Q_OBJECT
public:
    // How it closed: ModalHost's result and, after a successful update, the
    // expense as fetched again and whether the box asked for the payment.
    struct Outcome {
        int result = 0;
        std::optional<GeneralExpense> updated{};
        bool paymentRequested = false;
    };

    EditExpenseDialog(ExpensesController* controller, GeneralExpense expense, QWidget* context);

    // Opens it over `context`; done once it has closed.
    static QCoro::Task<Outcome> open(ExpensesController* controller, GeneralExpense expense, QWidget* context);

    // The amount as the shortest text that reads back to it, ".0" after a whole number (1500 -> "1500.0").
    static QString amountText(const std::optional<Money>& amount);

    FormDialog* dialog() const { return _dialog; }
    ChoiceField* categoryField() const { return _category; }
    TextField* descriptionField() const { return _description; }
    AmountField* amountField() const { return _amount; }
    DateTextField* dateField() const { return _date; }
    QCheckBox* paidBox() const { return _paid; }
    FormBody::Body body() const;
    // Filled by a successful update (it outlives the dialog).
    const std::shared_ptr<Outcome>& outcome() const { return _outcome; }

private:
    void fillCategories();
    QCoro::Task<bool> submit();

    Held<ExpensesController> _c;
    GeneralExpense _expense;
    FormDialog* _dialog;
    ChoiceField* _category;
    TextField* _description;
    AmountField* _amount;
    DateTextField* _date;
    QCheckBox* _paid;
    std::shared_ptr<Outcome> _outcome = std::make_shared<Outcome>();
};
