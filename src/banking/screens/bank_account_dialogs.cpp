/*
 * Builds the create and edit forms of a bank account from shared helpers for text fields, amount
 * fields and the type box. Rules attached to the fields judge the input, and the submit coroutine
 * then reads the widgets into a JSON body and returns the controller's result. Create needs a bank
 * and a type, while edit starts from the stored record and leaves out bank, account number,
 * opening balance and currency. In both, a controller destroyed while the form is open makes the
 * submit return false.
 */
#include "banking/screens/bank_account_dialogs.h"

#include "banking/controllers/banking_controller.h"
#include "lookups/bank_picker_source.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Pairs of shown label and sent value, in display order. The list is built on the first call and
// lives until the program ends, so the returned reference stays valid.
const QList<QPair<QString, QString>>& accountTypes()
{
    static const QList<QPair<QString, QString>> types{{QStringLiteral("Current"), QStringLiteral("current")},
                                                      {QStringLiteral("Savings"), QStringLiteral("savings")},
                                                      {QStringLiteral("Business"), QStringLiteral("business")}};
    return types;
}

// Makes the type box with the given value selected: "savings" selects index 1. No value leaves the
// box unselected, and so does a value outside the list, because findData() returns -1 for it.
// makeEdit counts on that to recognise a stored type it cannot show.
QComboBox* accountTypeBox(const std::optional<QString>& current)
{
    auto* box = new QComboBox();
    box->setObjectName(QStringLiteral("accountTypeField"));
    box->setStyleSheet(UiKit::fieldStyle());
    for (const auto& [label, value] : accountTypes())
        box->addItem(label, value);
    box->setCurrentIndex(current ? box->findData(*current) : -1);
    return box;
}

// Turns an optional text into its JSON value: " Main " becomes "Main", while "" or "   " becomes
// null. An emptied branch field is thus sent as an explicit null instead of being left out of the
// body.
QJsonValue trimmedOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

// Text that yields no amount is sent as a default Money. This matters because amountRule lets an
// empty field pass, so the submit must still have a value to send.
QJsonValue amountOrZero(const QString& text) { return FormRules::parseAmount(text).value_or(Money()).toJson(); }

// Adds an optional amount field. The rule reads the field's text each time it runs, so it judges
// the current input and not the initial text.
TextField* accountAmountField(FormDialog* dialog, const QString& name, const QString& label, const QString& initial = {})
{
    TextField::Options o;
    o.prefix = QStringLiteral("KSh ");
    o.initialText = initial;
    auto* field = dialog->addText(name, label, o);
    field->addRule([field] { return BankAccountDialogs::amountRule(field->text()); });
    return field;
}

// Adds a text field with a length limit and, if required, a message for missing input. The limit
// is also written into its message, so 50 gives "Must not exceed 50 characters". For an optional
// field requiredMessage is ignored, and callers pass {}.
TextField* accountTextField(FormDialog* dialog, const QString& name, const QString& label, int max, bool required,
                            const QString& requiredMessage, const QString& initial = {})
{
    TextField::Options o;
    if (required)
        o.requiredMessage = requiredMessage;
    o.maxLength = max;
    o.maxLengthMessage = QStringLiteral("Must not exceed %1 characters").arg(max);
    o.initialText = initial;
    return dialog->addText(name, label, o);
}
} // namespace

// Returns the message to show, or an empty string when the text is accepted. Empty input passes
// because both forms treat their amounts as optional.
QString BankAccountDialogs::amountRule(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<Money> v = FormRules::parseAmount(text);
    // Text beyond what Money can hold does not parse, so it would otherwise be called invalid;
    // this test must come before the general one to name the limit instead. With a leading minus
    // it falls through to "Please enter a valid amount".
    if (!v && FormRules::beyondMoney(text) && !text.trimmed().startsWith(QLatin1Char('-')))
        return QStringLiteral("Must not exceed 999999999999999.99");
    if (!v)
        return QStringLiteral("Please enter a valid amount");
    // Reached for amounts that parsed, so -5 gets this message and not the one for invalid text.
    if (v->isNegative())
        return QStringLiteral("Cannot be negative");
    if (*v > Money::fromWhole(1'000'000'000'000'000LL))
        return QStringLiteral("Must not exceed 999999999999999.99");
    return {};
}

QString BankAccountDialogs::plainNumber(const Money& value) { return value.shortest(); }

// Builds the empty form for a new account. Field rules cover the bank, name, number, type and
// amounts; the submit does no checking of its own beyond the controller still being there.
FormDialog* BankAccountDialogs::makeCreate(BankingController* c, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Create Bank Account");
    o.submitLabel = QStringLiteral("Create Account");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("CreateBankAccountDialog");
    auto* dialog = new FormDialog(o, context);
    auto* pickers = new BankAccountPickers(bankPickerSource(), {}, dialog);
    auto* bankField = dialog->add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), pickers->banks()));
    // This rule is what allows the submit to dereference pickers->bank() without testing it.
    bankField->addRule([pickers] { return pickers->bank() ? QString() : QStringLiteral("Please select a bank"); });
    auto* name = accountTextField(dialog, QStringLiteral("accountNameField"), QStringLiteral("Account Name *"), 255, true,
                                  QStringLiteral("Account name is required"));
    auto* number = accountTextField(dialog, QStringLiteral("accountNumberField"), QStringLiteral("Account Number *"), 50, true,
                                    QStringLiteral("Account number is required"));
    // No type is preselected, so the user has to choose one, and the rule below refuses index -1.
    auto* type = accountTypeBox(std::nullopt);
    auto* typeField = dialog->add(new FormField(QStringLiteral("accountTypeField"), QStringLiteral("Account Type *"), type));
    typeField->addRule([type] { return type->currentIndex() < 0 ? QStringLiteral("Please select account type") : QString(); });
    auto* branch = accountTextField(dialog, QStringLiteral("branchNameField"), QStringLiteral("Branch Name"), 255, false, {});
    auto* code = accountTextField(dialog, QStringLiteral("branchCodeField"), QStringLiteral("Branch Code"), 20, false, {});
    auto* opening = accountAmountField(dialog, QStringLiteral("openingBalanceField"), QStringLiteral("Opening Balance"));
    auto* minimum = accountAmountField(dialog, QStringLiteral("minimumBalanceField"), QStringLiteral("Minimum Balance"));
    auto* overdraft = new QCheckBox(QStringLiteral("Allow Overdraft"));
    overdraft->setObjectName(QStringLiteral("allowOverdraft"));
    // The check box brings its own caption, so it goes straight into the body instead of into a
    // FormField.
    dialog->body()->addWidget(overdraft);
    pickers->start();
    QPointer<BankingController> controller(c);
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // Name and number are trimmed here, blank branch fields become null, and the currency is
        // fixed, as the form has no field for it.
        QJsonObject body{{QStringLiteral("bank_id"), QJsonValue(*pickers->bank())},
                         {QStringLiteral("account_name"), name->text().trimmed()},
                         {QStringLiteral("account_number"), number->text().trimmed()},
                         {QStringLiteral("account_type"), type->currentData().toString()},
                         {QStringLiteral("branch_name"), trimmedOrNull(branch->text())},
                         {QStringLiteral("branch_code"), trimmedOrNull(code->text())},
                         {QStringLiteral("opening_balance"), amountOrZero(opening->text())},
                         {QStringLiteral("minimum_balance"), amountOrZero(minimum->text())},
                         {QStringLiteral("can_go_overdraft"), overdraft->isChecked()},
                         {QStringLiteral("currency"), QStringLiteral("KES")}};
        co_return co_await controller->createBankAccount(body);
    });
    return dialog;
}

// Builds the form for an existing account, filled from the record passed in. Later changes to that
// record do not reach the open form.
FormDialog* BankAccountDialogs::makeEdit(BankingController* c, const BankAccount& account, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Bank Account");
    o.submitLabel = QStringLiteral("Update Account");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("EditBankAccountDialog");
    auto* dialog = new FormDialog(o, context);
    auto* name = accountTextField(dialog, QStringLiteral("accountNameField"), QStringLiteral("Account Name *"), 255, true,
                                  QStringLiteral("Account name is required"), account.accountName.value_or(QString()));
    // The account number is shown as a plain label, since it cannot be edited here and is not part
    // of the update body.
    auto* numberLine = PlainLabel::make(QStringLiteral("Account Number: ") + account.accountNumber.value_or(QStringLiteral("N/A")),
                                        QStringLiteral("accountNumberLine"));
    // font() gives a read-only reference, so a copy is changed and set back, keeping the label's
    // other font settings.
    QFont italic = numberLine->font();
    italic.setItalic(true);
    numberLine->setFont(italic);
    dialog->body()->addWidget(numberLine);
    auto* type = accountTypeBox(account.accountType);
    // Unlike in makeCreate, no rule demands a selection: a stored type missing from the list
    // leaves the box empty, and the submit must still go through.
    dialog->add(new FormField(QStringLiteral("accountTypeField"), QStringLiteral("Account Type *"), type));
    auto* branch = accountTextField(dialog, QStringLiteral("branchNameField"), QStringLiteral("Branch Name"), 255, false, {},
                                    account.branchName.value_or(QString()));
    auto* code = accountTextField(dialog, QStringLiteral("branchCodeField"), QStringLiteral("Branch Code"), 20, false, {},
                                  account.branchCode.value_or(QString()));
    // An account without a stored minimum balance starts at "0" and not at an empty field.
    auto* minimum = accountAmountField(dialog, QStringLiteral("minimumBalanceField"), QStringLiteral("Minimum Balance"),
                                       account.minimumBalance ? plainNumber(*account.minimumBalance) : QStringLiteral("0"));
    auto* overdraft = new QCheckBox(QStringLiteral("Allow Overdraft"));
    overdraft->setObjectName(QStringLiteral("allowOverdraft"));
    overdraft->setChecked(account.canGoOverdraft.value_or(false));
    dialog->body()->addWidget(overdraft);
    QPointer<BankingController> controller(c);
    // The id and the stored type are copied out so that the submit closure, which runs after this
    // function has returned, keeps these two values and not the whole record.
    const std::optional<qint64> id = account.id;
    const std::optional<QString> storedType = account.accountType;
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // A selection wins, then the stored type, then null. A stored "fixed", which the box
        // cannot show, is sent back as "fixed" when the user picks nothing, so saving another
        // field does not wipe it.
        const QJsonValue chosenType = type->currentIndex() >= 0 ? QJsonValue(type->currentData().toString())
                                      : storedType                ? QJsonValue(*storedType)
                                                                  : QJsonValue(QJsonValue::Null);
        QJsonObject body{{QStringLiteral("account_name"), name->text().trimmed()},
                         {QStringLiteral("account_type"), chosenType},
                         {QStringLiteral("branch_name"), trimmedOrNull(branch->text())},
                         {QStringLiteral("branch_code"), trimmedOrNull(code->text())},
                         {QStringLiteral("minimum_balance"), amountOrZero(minimum->text())},
                         {QStringLiteral("can_go_overdraft"), overdraft->isChecked()}};
        co_return co_await controller->updateBankAccount(id, body);
    });
    return dialog;
}
