/*
 * Builds and runs the form that records one payment against a bill, from the first layout to the
 * request and the refresh afterwards. open() creates the form and waits on its dialog; submit()
 * checks the amount, may ask for a confirmation, then sends what body() gathers from the fields.
 * The chosen method is held in _paymentMethod, which the field rules, syncBanks() and body() read,
 * so a change has to go through chooseMethod() to keep the combo box and the bank pickers in step.
 * The form object is not a QObject: it lives exactly as long as its dialog and deletes itself with
 * it.
 */
#include "billing/screens/record_payment_screen.h"

#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_values.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "lookups/bank_picker_source.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/forms/posting_notice.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const QString kRecordPaymentTag = QStringLiteral("RecordPaymentScreen");

}

// Compares the whole word without regard to case: "bank" and "BANK" match, "bank_transfer" does
// not. The field rules, syncBanks() and chooseMethod() all rely on this one test, so a second
// bank-like method has to be added here.
bool RecordPaymentScreen::isBankPaymentMethod(const QString& method) { return method.toLower() == QLatin1String("bank"); }

// The order of the steps matters: the two sync calls at the end use the balance label, the
// pickers, both bank fields and both rings, so these have to be built before them. The lambdas
// capture the form itself and use the dialog as their context, which drops them when the dialog
// dies.
RecordPaymentScreen::RecordPaymentScreen(BillingController* c, LookupsApiService* lookups, QString billId,
                                         QWidget* context, bool isFullScreen)
    : _c(c), _billId(std::move(billId))
{
    Q_UNUSED(isFullScreen); // a page on mobile widths, a box from tablets up
    FormDialog::Options o;
    o.title = QStringLiteral("Record Payment");
    o.submitLabel = QStringLiteral("Record Payment");
    o.objectName = QStringLiteral("RecordPaymentScreen");
    o.boxOnTablet = true;
    // Half the screen, but at most 600: a screen 1000 wide gives 500, one 1400 wide gives 600.
    o.maxWidth = std::min(600.0, Responsive::screenWidth(context) / 2);
    o.outsideClickCloses = false;
    o.fallbackMessage = QStringLiteral("An error occurred while recording payment.");
    // Every way out asks first; none works while the payment is recorded (a
    // user who left could think it cancelled and record it again).
    o.confirmLeave = []() -> QCoro::Task<bool> {
        const std::optional<bool> leave = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
            QStringLiteral("Cancel Payment"), QStringLiteral("No, Continue"));
        // Only a clear yes leaves. The answer is optional, and an empty one counts as staying, so
        // a confirmation that ends without a choice keeps the entered data.
        co_return leave == true;
    };
    _dialog = new FormDialog(o, context);
    UiKit::styleFilledButton(_dialog->submitButton(), Material::green600, 10, 14);
    _dialog->cancelButton()->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(UiKit::css(Material::red600)));

    auto* panel = new QFrame();
    // The name is also the selector of the style sheet below, which keeps the grey background and
    // the rounded corners on the panel and off the labels inside it. Rename both together.
    panel->setObjectName(QStringLiteral("recordPaymentBalancePanel"));
    panel->setStyleSheet(QStringLiteral("#recordPaymentBalancePanel { background: %1; border-radius: 12px; }")
                             .arg(UiKit::css(Material::grey100)));
    auto* pcol = new QVBoxLayout(panel);
    pcol->setContentsMargins(16, 12, 16, 12);
    pcol->addWidget(PlainLabel::make(QStringLiteral("Outstanding Balance"), 13, 500, Material::grey600));
    _balance = PlainLabel::make(QStringLiteral("Loading..."), 22, 800, Material::grey600,
                                QStringLiteral("recordPaymentBalance"));
    pcol->addWidget(_balance);
    _dialog->body()->addWidget(panel);

    _method = new QComboBox();
    _method->setObjectName(QStringLiteral("recordPaymentMethod"));
    _method->setStyleSheet(UiKit::fieldStyle());
    for (const BillingOption& opt : BillingController::paymentMethodOptions())
        _method->addItem(opt.label, opt.value);
    // Shows the starting method, "cash", which _paymentMethod already holds. No handler is
    // connected yet, and the one below listens to activated, which Qt emits for a user's choice
    // and not for a call from code.
    _method->setCurrentIndex(_method->findData(_paymentMethod));
    auto* methodField = _dialog->add(new FormField(QStringLiteral("recordPaymentMethod"), QStringLiteral("Payment Method *"), _method));
    methodField->addRule([this] {
        return _paymentMethod.isEmpty() ? QStringLiteral("Please select a payment method") : QString();
    });
    // A choice counts even when it is the method already chosen: the bank choices start again.
    QObject::connect(_method, qOverload<int>(&QComboBox::activated), _dialog,
                     [this](int i) { chooseMethod(_method->itemData(i).toString()); });

    BankAccountPickers::Options po;
    po.bankFallbackName = QStringLiteral("Bank");
    po.banksFailure = QStringLiteral("Failed to load banks.");
    po.accountsFailure = QStringLiteral("Failed to load bank accounts.");
    po.keepBanksOnFailure = true;
    _pickers = new BankAccountPickers(bankPickerSource(lookups), po, _dialog);
    _pickers->banks()->setObjectName(QStringLiteral("recordPaymentBank"));
    _pickers->accounts()->setObjectName(QStringLiteral("recordPaymentAccount"));
    _pickers->banks()->setAccessibleName(QStringLiteral("Bank *"));
    _pickers->accounts()->setAccessibleName(QStringLiteral("Bank Account *"));
    _pickers->banks()->setPlaceholderText(QStringLiteral("Bank *"));
    _pickers->accounts()->setPlaceholderText(QStringLiteral("Bank Account *"));
    // The spinner's address goes out through the last argument, and nothing else sets _bankRing.
    // syncBanks() uses that pointer, so it may not run before this field and the account field
    // exist.
    _bankField = _dialog->add(new FormField(QStringLiteral("recordPaymentBank"), QStringLiteral("Bank *"),
                                            DotSpinner::besideField(_pickers->banks(), &_bankRing)));
    // An empty string means the rule passes. The method is tested first because the field stays in
    // the form while hidden: with cash chosen, a missing bank must not block the submit. The
    // account rule works the same way.
    _bankField->addRule([this] {
        return isBankPaymentMethod(_paymentMethod) && !_pickers->bank() ? QStringLiteral("Please select a bank") : QString();
    });
    _accountField = _dialog->add(new FormField(QStringLiteral("recordPaymentAccount"), QStringLiteral("Bank Account *"),
                                               DotSpinner::besideField(_pickers->accounts(), &_accountRing)));
    _accountField->addRule([this] {
        return isBankPaymentMethod(_paymentMethod) && !_pickers->account() ? QStringLiteral("Please select a bank account")
                                                                          : QString();
    });
    QObject::connect(_pickers, &BankAccountPickers::changed, _dialog, [this] { syncBanks(); });

    DateTextField::Options dateOptions;
    dateOptions.firstDate = QDate(2000, 1, 1);
    dateOptions.lastDate = QDate::currentDate();
    dateOptions.pickerTitle = QStringLiteral("Payment Date");
    dateOptions.placeholder = QStringLiteral("Payment Date *");
    // The layout choices below follow what the dialog itself decided, not the constructor's
    // argument, so that the fields and the frame around them agree.
    const bool mobile = _dialog->isFullScreen();
    dateOptions.calendarButton = !mobile;
    dateOptions.opensOnItsDay = true;
    _date = _dialog->add(new DateTextField(QStringLiteral("recordPaymentDate"), QStringLiteral("Payment Date *"), dateOptions));
    // Starts on today, which is also the last date offered, so a payment made today needs no
    // change here. The rule below only asks that the text is not blank.
    _date->setDate(QDate::currentDate());
    _date->addRule([this] { return _date->text().trimmed().isEmpty() ? QStringLiteral("Please select payment date") : QString(); });

    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Please enter payment amount");
    amountRules.invalidMessage = QStringLiteral("Please enter a valid amount");
    _amount = _dialog->addAmount(QStringLiteral("recordPaymentAmount"), QStringLiteral("Payment Amount *"), amountRules,
                                 {.placeholder = QStringLiteral("Payment Amount *"), .suffix = QStringLiteral("KES")});
    QObject::connect(_amount, &TextField::textChanged, _dialog, [this](const QString& text) {
        // "max" becomes the balance, once the bill is here.
        if (text.compare(QLatin1String("max"), Qt::CaseInsensitive) != 0)
            return;
        // With a balance of 1500 held, typing "max" or "MAX" puts that figure in the field as
        // plain text. Should setting it raise textChanged again, the new text is no longer "max"
        // and the handler returns at once, so this does not loop.
        if (const std::optional<Money> balance = outstanding())
            _amount->setText(balance->plain());
    });
    _reference = _dialog->addText(QStringLiteral("recordPaymentReference"), QStringLiteral("Reference Number *"),
                                  {.placeholder = QStringLiteral("Reference Number *"),
                                   .requiredMessage = QStringLiteral("Please enter a reference number")});
    _notes = _dialog->addText(QStringLiteral("recordPaymentNotes"), QStringLiteral("Notes (Optional)"),
                              {.placeholder = QStringLiteral("Notes (Optional)"), .lines = 3});

    // Mobile: "Record Payment" above "Cancel", both the full width; wider: an icon before each field.
    if (mobile) {
        _dialog->stackButtonsInBody(48);
    } else {
        const std::pair<FormField*, const char*> icons[] = {
            {methodField, "credit-card"}, {_bankField, "building-bank"}, {_accountField, "wallet"}, {_date, "calendar"},
            {_amount, "receipt-2"},       {_reference, "receipt"},       {_notes, "file-text"}};
        for (const auto& [field, icon] : icons)
            field->setLeadingIcon(QLatin1String(icon));
    }
    // submit() runs as a coroutine on the form and can outlast the dialog, which is why it takes
    // guarded pointers before its first wait.
    _dialog->setReportedSubmit([this] { return submit(); });
    PostingNotice::add(_dialog);
    if (c) {
        // Two signals lead to the same refresh: the controller may switch to another bill, or the
        // detail state of the current one may change. syncBill() works out the balance afresh each
        // time, so extra calls do no harm.
        QObject::connect(c, &BillingController::selectedBillChanged, _dialog, [this] { syncBill(); });
        QObject::connect(c->billDetailState(), &DetailState::changed, _dialog, [this] { syncBill(); });
        // Fetches only when the controller does not hold this bill yet. The constructor does not
        // wait for the reply; the connections above bring the balance in when it lands, so they
        // are made first.
        if (!c->holdsBill(_billId))
            fireAndForget(c->fetchBillDetails(_billId), kRecordPaymentTag);
    }
    // Ties the form's life to the dialog, as no parent owns it. Nobody else may delete the form,
    // and a pointer to it is dead once the dialog is gone.
    QObject::connect(_dialog, &QObject::destroyed, [this] { delete this; });
    syncBill();
    syncBanks();
}

std::optional<Money> RecordPaymentScreen::outstanding() const
{
    // Both checks come before the dereference below: the controller is a guarded pointer that can
    // turn null, and the selected bill may be a different one.
    if (!_c || !_c->holdsBill(_billId))
        return std::nullopt;
    return BillDetailsValues::outstanding(*_c->selectedBill());
}

void RecordPaymentScreen::syncBill()
{
    const std::optional<Money> balance = outstanding();
    if (balance) {
        _balance->setText(BillDetailsValues::money(*balance));
        // Red while something is owed; zero or a negative balance shows green.
        _balance->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(balance->isPositive() ? Material::red600 : Material::green600)));
    } else {
        _balance->setText(QStringLiteral("Loading..."));
    }
}

// Brings the bank part of the form in line with the method and the loading state. Each picker is
// disabled while its own list loads, with its ring shown beside it. It only reads state, so it can
// be called after any change.
void RecordPaymentScreen::syncBanks()
{
    const bool bank = isBankPaymentMethod(_paymentMethod);
    _bankField->setVisible(bank);
    _accountField->setVisible(bank);
    _pickers->banks()->setEnabled(!_pickers->loadingBanks());
    _pickers->accounts()->setEnabled(!_pickers->loadingAccounts());
    _bankRing->setVisible(_pickers->loadingBanks());
    _accountRing->setVisible(_pickers->loadingAccounts());
}

void RecordPaymentScreen::chooseMethod(const QString& value)
{
    _paymentMethod = value;
    // The value may come from code as well as from the combo box, so the box is moved to match. A
    // value that is not among the options gives -1 and leaves the box where it was, though
    // _paymentMethod has already taken it.
    const int at = _method->findData(value);
    if (at >= 0 && _method->currentIndex() != at)
        _method->setCurrentIndex(at);
    // Leaving the bank method has to drop the earlier choice: body() adds whatever bank and
    // account the pickers hold without looking at the method, so a cash payment could otherwise
    // carry a bank id.
    if (isBankPaymentMethod(value))
        _pickers->reloadBanks();
    else
        _pickers->clearChoice();
    syncBanks();
}

QJsonObject RecordPaymentScreen::body(const Money& amount) const
{
    // Blank text is sent as a JSON null and not as an empty string: notes of "  " trim to nothing
    // and become null, while " paid " is sent as "paid".
    const QString notes = _notes->text().trimmed();
    const QString reference = _reference->text().trimmed();
    QJsonObject b{{"bill_id", _billId},
                  {"amount", amount.toJson()},
                  {"payment_method", _paymentMethod.isEmpty() ? QStringLiteral("cash") : _paymentMethod},
                  {"paid_on", _date->text().trimmed()},
                  {"notes", notes.isEmpty() ? QJsonValue() : QJsonValue(notes)},
                  {"reference_number", reference.isEmpty() ? QJsonValue() : QJsonValue(reference)}};
    // The two ids are left out entirely when nothing is picked, unlike the notes and the
    // reference, whose keys are present even when null.
    if (const auto bank = _pickers->bank())
        b.insert(QStringLiteral("bank_id"), *bank);
    if (const auto account = _pickers->account())
        b.insert(QStringLiteral("bank_account_id"), *account);
    return b;
}

QCoro::Task<bool> RecordPaymentScreen::submit()
{
    // Taken as local copies because the form may be deleted during a wait, and its members with
    // it. The balance and the amount below are locals for the same reason.
    QPointer<FormDialog> dialog = _dialog;
    QPointer<BillingController> c = _c;
    // Until this bill is here its balance counts as 0, so any amount is confirmed first.
    const Money balance = outstanding().value_or(Money());
    const std::optional<Money> amount = FormRules::parseAmount(_amount->text().trimmed());
    // Without a controller, a readable amount or a value above zero, nothing is sent and the
    // submit reports false.
    if (!c || !amount || !amount->isPositive())
        co_return false;
    // Strictly greater: with 1000 outstanding, paying 1000 goes straight through and 1200 asks
    // first. The question is a check, not a limit, so the user may still overpay.
    if (*amount > balance) {
        const QString text = QStringLiteral("The payment amount (KSh %1) exceeds the outstanding balance (KSh %2). "
                                            "Do you want to proceed?")
                                 .arg(amount->plain(), balance.plain());
        const std::optional<bool> proceed = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Proceed"), text, QStringLiteral("Amount Exceeds Outstanding"), QStringLiteral("Cancel"));
        // The dialog is tested because its end also deletes this form, and body() below reads the
        // form's fields. An empty answer counts as a refusal.
        if (!dialog || proceed != true)
            co_return false;
    }
    const QJsonObject sent = body(*amount);
    // From here on only locals of the coroutine are used, so the request no longer depends on the
    // form being alive.
    co_return co_await c->recordPayment(sent);
}

QCoro::Task<void> RecordPaymentScreen::open(QWidget* context, BillingController* controller, QString billId,
                                            bool isFullScreen)
{
    // Guards the controller across the waits below, as it may be gone by the time the user closes
    // the notice. The form pointer is not used after the dialog has been awaited, since the form
    // goes with the dialog.
    QPointer<BillingController> c = controller;
    auto* form = new RecordPaymentScreen(controller, &LookupsApiService::registered(), billId, context,
                                         isFullScreen);
    const int result = co_await FormDialog::open(form->dialog(), context);
    // Any result but an accepted one ends here, with neither the notice nor the new fetch.
    if (result != ModalHost::Accepted)
        co_return;
    co_await DialogBridge::showSuccessDialog(QStringLiteral("Payment recorded successfully"), QStringLiteral("Success"));
    if (c)
        co_await c->fetchBillDetails(billId);
}
