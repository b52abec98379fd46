/*
 * Builds the form that credits or debits one bank account and sends it through the controller.
 * Label updates, messages beside the fields and the submit check are lambdas tied to the dialog,
 * sharing the widgets and one "tried" flag. A submit attempt first refreshes the messages, then
 * runs the blocking checks. The submit coroutine reads the widgets again and relies on those
 * checks for a chosen account.
 */
#include "banking/screens/balance_adjustment_dialog.h"

#include "banking/controllers/banking_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "lookups/bank_picker_source.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QJsonObject>
#include <QPointer>
#include <memory>

namespace {
const QString kAdjustmentTag = QStringLiteral("banking");
}

FormDialog* BalanceAdjustmentDialog::make(BankingController* c, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Balance Adjustment");
    o.submitLabel = QStringLiteral("Create Adjustment");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("BalanceAdjustmentDialog");
    auto* dialog = new FormDialog(o, context);
    // The bank and account boxes belong together: this one object supplies both widgets, their
    // loading state and the chosen account id.
    auto* pickers = new BankAccountPickers(bankPickerSource(), {}, dialog);
    auto* bankField = dialog->add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), pickers->banks()));
    auto* accountField =
        dialog->add(new FormField(QStringLiteral("accountPicker"), QStringLiteral("Bank Account *"), pickers->accounts()));
    // Connected before pickers->start() below, so a change signalled while loading begins already
    // reaches the labels. With the dialog as context, the connection ends when the dialog is
    // destroyed.
    QObject::connect(pickers, &BankAccountPickers::changed, dialog, [=] {
        bankField->label()->setText(pickers->loadingBanks() ? QStringLiteral("Loading banks...") : QStringLiteral("Bank *"));
        accountField->label()->setText(pickers->loadingAccounts() ? QStringLiteral("Loading accounts...")
                                                                  : QStringLiteral("Bank Account *"));
    });
    auto* type = new QComboBox();
    type->setObjectName(QStringLiteral("adjustmentType"));
    type->setStyleSheet(UiKit::fieldStyle());
    type->addItem(QStringLiteral("Credit (Add Money)"), QStringLiteral("credit"));
    type->addItem(QStringLiteral("Debit (Remove Money)"), QStringLiteral("debit"));
    // QComboBox selects its first item as soon as one is added. Without this reset the form would
    // open on "credit", and the check for a missing type could not catch a user who skipped the
    // field.
    type->setCurrentIndex(-1);
    auto* typeField = dialog->add(new FormField(QStringLiteral("adjustmentType"), QStringLiteral("Adjustment Type *"), type));
    TextField::Options amountOptions;
    amountOptions.prefix = QStringLiteral("KSh ");
    auto* amount = dialog->addText(QStringLiteral("amountField"), QStringLiteral("Amount *"), amountOptions);
    TextField::Options descriptionOptions;
    descriptionOptions.lines = 3;
    descriptionOptions.trim = false;
    auto* description = dialog->addText(QStringLiteral("descriptionField"), QStringLiteral("Description *"), descriptionOptions);
    pickers->start();

    // Each field's own message, shown beside it once a submit was tried and
    // kept up to date from then on; the amount's upper bound also refuses.
    FormRules::AmountRules amountRules;
    amountRules.notPositiveMessage = QStringLiteral("Amount must be greater than 0");
    // 99,999,999,999,999,999 cents are 999,999,999,999,999.99, the figure named in the message
    // below; change both together.
    amountRules.max = Money::fromCents(99'999'999'999'999'999LL);
    amountRules.maxMessage = QStringLiteral("Must not exceed 999999999999999.99");
    // Held through a shared pointer because the lambdas capture by copy: each copy of showMessages
    // and the form check must see the same flag.
    auto tried = std::make_shared<bool>(false);
    // Recomputes the three messages together, whichever field changed, and an empty string clears
    // one. Bank and account have no message here; a missing account is reported by the error
    // dialog of the form check.
    auto showMessages = [=] {
        if (!*tried)
            return;
        amount->setMessage(FormRules::amount(amount->text(), amountRules));
        description->setMessage(description->text().trimmed().isEmpty() ? QStringLiteral("Description is required") : QString());
        typeField->setMessage(type->currentIndex() < 0 ? QStringLiteral("Please select adjustment type") : QString());
    };
    QObject::connect(amount, &TextField::textChanged, dialog, showMessages);
    QObject::connect(description, &TextField::textChanged, dialog, showMessages);
    QObject::connect(type, &QComboBox::currentIndexChanged, dialog, showMessages);

    // The checks run in this order and stop at the first that fails.
    dialog->setFormCheck([=] {
        *tried = true;
        showMessages();
        // Returns false so that a check can show its error and refuse in one statement. The error
        // dialog is not awaited, since this check returns a plain bool.
        auto refuse = [](const QString& text) {
            fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), kAdjustmentTag);
            return false;
        };
        const QString required = QStringLiteral("Please fill in all required fields");
        if (!pickers->account() || type->currentIndex() < 0 || amount->text().trimmed().isEmpty() ||
            description->text().trimmed().isEmpty())
            return refuse(required);
        // Text that does not parse and an amount such as 0 or -5 end here with the same message.
        const std::optional<Money> value = FormRules::parseAmount(amount->text());
        if (!value || !value->isPositive())
            return refuse(QStringLiteral("Please enter a valid amount"));
        // The upper bound is recognised by its message, which showMessages() has just refreshed
        // above, so that call must stay first. An amount over the limit is refused without an
        // error dialog, as the text already stands beside the field.
        return amount->message() != amountRules.maxMessage;
    });
    // The submit may run long after make() has returned; the QPointer turns null if the controller
    // is destroyed meanwhile.
    QPointer<BankingController> controller(c);
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // The account is dereferenced untested, which depends on the form check having refused an
        // empty choice. The description goes out as typed; trimming serves just the test for
        // emptiness.
        QJsonObject body{{QStringLiteral("bank_account_id"), QJsonValue(*pickers->account())},
                         {QStringLiteral("transaction_type"), type->currentData().toString()},
                         {QStringLiteral("amount"), FormRules::parseAmount(amount->text()).value_or(Money()).toJson()},
                         {QStringLiteral("description"), description->text()},
                         {QStringLiteral("reference_type"), QStringLiteral("adjustment")}};
        co_return co_await controller->createBalanceAdjustment(body);
    });
    return dialog;
}

// Without a controller it ends before a dialog is built; otherwise it finishes when the dialog's
// own open task does.
QCoro::Task<void> BalanceAdjustmentDialog::open(QWidget* context, BankingController* controller)
{
    if (!controller)
        co_return;
    co_await FormDialog::open(make(controller, context), context);
}
