/*
 * Edits an expense in a form filled from a copy taken at opening. That copy stays as it was and
 * serves as the reference: for the paid state that is sent, for a category that has left the
 * active list, and for telling whether a tick is new. submit() updates the expense through the
 * controller, fetches it again and records both facts in a shared outcome, which open() completes
 * and returns once the form has closed.
 */
#include "expenses/screens/edit_expense_dialog.h"

#include "expenses/controllers/expenses_controller.h"
#include "expenses/models/expense_format.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <memory>

namespace {
FormDialog::Options editOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Expense");
    o.submitLabel = QStringLiteral("Update");
    o.objectName = QStringLiteral("EditExpenseDialog");
    o.alwaysBox = true;
    o.maxWidth = 560;
    return o;
}
} // namespace

// No amount gives an empty field, so the user is asked for one instead of being shown a made-up 0.
QString EditExpenseDialog::amountText(const std::optional<Money>& amount) { return amount ? amount->shortest() : QString(); }

EditExpenseDialog::EditExpenseDialog(ExpensesController* controller, GeneralExpense expense, QWidget* context)
    : _c(Registry::instance().hold<ExpensesController>()), _expense(std::move(expense)),
      _dialog(new FormDialog(editOptions(), context))
{
    setParent(_dialog);
    _dialog->closeButton()->hide();
    _category = _dialog->add(new ChoiceField(QStringLiteral("editCategoryField"), QStringLiteral("Category *"), {}));
    _category->comboBox()->setPlaceholderText(QStringLiteral("Please select category"));
    // The constructor sets null for an expense without a category, which this rule then reports.
    _category->addRule([this] {
        const QJsonValue v = _category->value();
        return v.isNull() || v.isUndefined() ? QStringLiteral("Category is required") : QString();
    });
    _description = _dialog->addText(QStringLiteral("editDescriptionField"), QStringLiteral("Description *"),
                                    {.requiredMessage = QStringLiteral("Description is required")});
    _description->setText(_expense.description.value_or(QString()));
    FormRules::AmountRules rules;
    rules.requiredMessage = QStringLiteral("Enter a valid amount");
    rules.invalidMessage = QStringLiteral("Enter a valid amount");
    rules.commasIgnored = true;
    _amount = _dialog->addAmount(QStringLiteral("editAmountField"), QStringLiteral("Amount (KES) *"), rules);
    _amount->setText(amountText(_expense.amount));

    // An expense without a date starts on today's.
    const QDate day = _expense.expenseDate ? _expense.expenseDate->date() : QDate::currentDate();
    DateTextField::Options dateOptions;
    dateOptions.firstDate = QDate(2000, 1, 1);
    dateOptions.lastDate = QDate::currentDate();
    dateOptions.pickerTitle = QStringLiteral("Expense Date");
    dateOptions.opensOnItsDay = true;
    _date = _dialog->add(new DateTextField(QStringLiteral("editDateField"), QStringLiteral("Expense Date *"), dateOptions));
    _date->setDate(day);

    _paid = new QCheckBox(QStringLiteral("Mark as paid"));
    _paid->setObjectName(QStringLiteral("editPaidBox"));
    _paid->setChecked(_expense.isPaid());
    _dialog->body()->addWidget(_paid);

    // The list is filled before the value is set, so that the held id has an entry to match.
    fillCategories();
    _category->setValue(_expense.categoryId ? QJsonValue(*_expense.categoryId) : QJsonValue(QJsonValue::Null));
    if (controller)
        connect(controller, &ExpensesController::expenseCategoriesChanged, this, &EditExpenseDialog::fillCategories);
    // Runs after the fields are prefilled, so that the expense's own values count as the starting
    // state and not as the user's edits.
    for (FormField* f : _dialog->fields())
        f->markPristine();
    _dialog->setReportedSubmit([this] { return submit(); });
}

QCoro::Task<EditExpenseDialog::Outcome> EditExpenseDialog::open(ExpensesController* controller, GeneralExpense expense,
                                                                 QWidget* context)
{
    auto* form = new EditExpenseDialog(controller, std::move(expense), context);
    // The pointer is copied before the wait because the form is freed with its dialog. submit()
    // fills in the updated expense and the payment request; the dialog's result is added here.
    const std::shared_ptr<Outcome> outcome = form->outcome();
    outcome->result = co_await FormDialog::open(form->dialog(), context);
    co_return *outcome;
}

void EditExpenseDialog::fillCategories()
{
    QList<ChoiceField::Choice> choices;
    bool listed = false;
    if (_c)
        for (const ExpenseCategory& c : _c->activeCategories())
            if (c.id) {
                choices.append({c.name.value_or(QStringLiteral("Category")), QJsonValue(*c.id)});
                // The id is known to be set at this point, so an expense without a category
                // matches none of the entries.
                listed = listed || c.id == _expense.categoryId;
            }
    // A category no longer active still shows under its own name.
    if (_expense.categoryId && !listed)
        choices.append({_expense.categoryName.value_or(QStringLiteral("Category")), QJsonValue(*_expense.categoryId)});
    _category->setChoices(choices);
}

// Commas are ignored as in the field's own rules, so "1,500" goes out as 1500. A missing category
// would become 0, which the category rule is there to prevent.
FormBody::Body EditExpenseDialog::body() const
{
    // `paid` as held: marking paid goes through a payment, never a flag.
    return {{QStringLiteral("category_id"), QJsonValue(_category->value().toInteger())},
            {QStringLiteral("description"), _description->text().trimmed()},
            {QStringLiteral("amount"), FormRules::parseAmount(_amount->text(), true).value_or(Money()).toJson()},
            {QStringLiteral("expense_date"), _date->text()},
            {QStringLiteral("paid"), _expense.isPaid()}};
}

QCoro::Task<bool> EditExpenseDialog::submit()
{
    Held<ExpensesController> c = _c;
    // Without an id there is nothing to update, and nothing is sent.
    if (!_expense.id || !c)
        co_return false;
    const qint64 id = *_expense.id;
    const QJsonObject request = FormBody::toObject(body());
    // Only a new tick asks for a payment: an expense already paid opens with the box ticked and
    // gives false here. Taken before the wait, so it reflects the box at the moment of submit.
    const bool askPayment = _paid->isChecked() && !_expense.isPaid();
    const bool updated = co_await c->updateGeneralExpense(id, request);
    if (!updated)
        co_return false;
    const std::shared_ptr<Outcome> outcome = _outcome;
    outcome->paymentRequested = askPayment;
    // The fetch may yield nothing although the update went through. The result is still true,
    // `updated` stays empty, and the details page then opens no payment dialog.
    if (c)
        outcome->updated = co_await c->getGeneralExpenseById(id);
    co_return true;
}
