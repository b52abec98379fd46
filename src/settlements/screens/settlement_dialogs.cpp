/*
 * Builds and runs two modal dialogs for landlord settlements: one approves a settlement, the other
 * pays it out by bank or in cash. In both, a make function assembles the FormDialog and an open
 * coroutine shows it, then adds a success message once it ends as accepted. The payout form keeps
 * its state in the chosen method, the pickers and the last cash balance read. Changes to these end
 * in sync(), which derives what is visible and enabled from that state. On submit, failedCheck()
 * names the first obstacle, and the controller is called with the settlement id, method, account
 * and notes.
 */
#include "settlements/screens/settlement_dialogs.h"

#include "banking/api/cash_api_service.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "lookups/bank_picker_source.h"
#include "settlements/api/agent_landlord_settlements_api_service.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/models/settlement_rows.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kDialogsTag = QStringLiteral("settlements");

// Registers the cash service on first use and hands out the registered instance afterwards, so a
// service that was put in the registry earlier is the one the payout form gets.
CashApiService* settleCashService()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<CashApiService>())
        registry.put(new CashApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    return &registry.find<CashApiService>();
}

// The field keeps the text exactly as typed because trim is off; both submit handlers pass it
// through trimmedNotes, which yields an optional.
TextField::Options settleNotesOptions()
{
    TextField::Options o;
    o.lines = 3;
    o.trim = false;
    return o;
}

} // namespace

// ---------------------------------------------------------------- approve

FormDialog* SettlementApproveDialog::make(LandlordSettlementsController* controller, qint64 settlementId, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Approve Settlement");
    o.submitLabel = QStringLiteral("Approve");
    o.objectName = QStringLiteral("SettlementApproveDialog");
    o.maxWidth = 480;
    o.boxOnTablet = true;
    auto* dialog = new FormDialog(o, context);
    const AppTheme theme = ThemeController::current();
    dialog->body()->addWidget(PlainLabel::make(QStringLiteral("Approve settlement #%1?").arg(settlementId), 14, 400,
                                               theme.textPrimary, QStringLiteral("approveQuestion"))
                                  ->wrapped());
    TextField* notes = dialog->addText(QStringLiteral("approveNotes"), QStringLiteral("Notes (Optional)"), settleNotesOptions());
    // The dialog can outlive the controller, so the submit handler holds a guarded pointer and
    // returns false once the controller is gone.
    QPointer<LandlordSettlementsController> c(controller);
    // The controller shows a refusal itself; false keeps the dialog and its notes.
    dialog->setReportedSubmit([c, settlementId, notes]() -> QCoro::Task<bool> {
        if (!c)
            co_return false;
        const std::optional<QString> text = AgentLandlordSettlementsApiService::trimmedNotes(notes->text());
        co_return co_await c->approveSettlement(settlementId, text);
    });
    return dialog;
}

QCoro::Task<void> SettlementApproveDialog::open(QWidget* context, LandlordSettlementsController* controller, qint64 settlementId)
{
    FormDialog* dialog = make(controller, settlementId, context);
    // The result is taken from the awaited call and the dialog pointer is not used after it, so
    // nothing here depends on the dialog still existing once it has closed.
    const int result = co_await FormDialog::open(dialog, context);
    if (result == ModalHost::Accepted)
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Settlement approved successfully."), QStringLiteral("Success"));
}

// ---------------------------------------------------------------- payout

SettlementPayoutForm::SettlementPayoutForm(FormDialog* dialog, LandlordSettlementsController* controller, QJsonObject row)
    : QObject(dialog), _dialog(dialog), _c(controller), _row(std::move(row)), _cashApi(settleCashService())
{
    // The net payable is read from the form's own copy of the row once, so the bank verdict, the
    // cash line and failedCheck all compare against the same amount.
    _net = SettlementRows::amountOf(_row, QStringLiteral("net_payable"));
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* body = dialog->body();
    const QString shownId = SettlementRows::textOr(_row, QStringLiteral("id"));
    body->addWidget(PlainLabel::make(QStringLiteral("Settlement #") + shownId, 14, 600, theme.textPrimary,
                                     QStringLiteral("payoutSettlementId")));

    _method = new QComboBox();
    _method->setObjectName(QStringLiteral("payoutMethod"));
    _method->setPlaceholderText(QStringLiteral("Select"));
    _method->addItem(QStringLiteral("Bank"), QStringLiteral("bank"));
    _method->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    // No method is preselected: index -1 agrees with the empty _chosenMethod, for which
    // failedCheck asks the user to select one.
    _method->setCurrentIndex(-1);
    _method->setStyleSheet(UiKit::fieldStyle());
    dialog->add(new FormField(QStringLiteral("payoutMethod"), QStringLiteral("Settlement Method *"), _method));
    // activated fires on a user's choice even when the same entry is picked again, which is what
    // makes "Choose Cash again to retry" work. It does not fire for setCurrentIndex, so
    // chooseMethod can set the box without calling itself.
    connect(_method, &QComboBox::activated, this, [this](int index) { chooseMethod(_method->itemData(index).toString()); });

    BankAccountPickers::Options po;
    po.bankFallbackName = QStringLiteral("Bank");
    po.banksFailure = QStringLiteral("Failed to load banks.");
    po.accountsFailure = QStringLiteral("Failed to load bank accounts.");
    po.accountLabel = [](const QJsonObject& a) {
        // Only a missing or null account_name falls back to name, and then to "Account". A row
        // with name "Main" and account_number "123" is labelled "Main - 123".
        QString name = SettlementRows::textOr(a, QStringLiteral("account_name"), QString());
        if (a.value(QStringLiteral("account_name")).isUndefined() || a.value(QStringLiteral("account_name")).isNull())
            name = SettlementRows::textOr(a, QStringLiteral("name"), QStringLiteral("Account"));
        return name + QStringLiteral(" - ") + SettlementRows::textOr(a, QStringLiteral("account_number"), QString());
    };
    _pickers = new BankAccountPickers(bankPickerSource(), po, this);
    _pickers->banks()->setObjectName(QStringLiteral("payoutBank"));
    _pickers->accounts()->setObjectName(QStringLiteral("payoutAccount"));
    _pickers->banks()->setStyleSheet(UiKit::fieldStyle());
    _pickers->accounts()->setStyleSheet(UiKit::fieldStyle());
    _pickers->banks()->setPlaceholderText(QStringLiteral("Select"));
    _pickers->accounts()->setPlaceholderText(QStringLiteral("Select"));
    // besideField receives the address of the spinner member, here and for the accounts below.
    // sync() dereferences both spinners, so these fields must be built before it first runs.
    auto* bankField = new FormField(QStringLiteral("payoutBank"), QStringLiteral("Bank *"),
                                    DotSpinner::besideField(_pickers->banks(), &_bankSpinner));
    auto* accountField = new FormField(QStringLiteral("payoutAccount"), QStringLiteral("Bank Account *"),
                                       DotSpinner::besideField(_pickers->accounts(), &_accountSpinner));
    _pickers->banks()->setAccessibleName(QStringLiteral("Bank *"));
    _pickers->accounts()->setAccessibleName(QStringLiteral("Bank Account *"));
    _bankField = bankField;
    _accountField = accountField;
    dialog->add(bankField);
    dialog->add(accountField);
    // Choices and loading states of the pickers reach the form through this signal; sync() then
    // reads them back from the pickers instead of keeping copies.
    connect(_pickers, &BankAccountPickers::changed, this, &SettlementPayoutForm::sync);

    _balance = PlainLabel::make(QString(), 13, 600, theme.textPrimary, QStringLiteral("payoutAccountBalance"));
    _verdict = PlainLabel::make(QString(), 13, 400, Material::green600, QStringLiteral("payoutAccountVerdict"));
    _verdict->setWordWrap(true);
    body->addWidget(_balance);
    body->addWidget(_verdict);

    auto* spin = new DotSpinner(theme.primary, 24);
    spin->setObjectName(QStringLiteral("payoutCashSpinner"));
    spin->setAccessibleName(QStringLiteral("Loading cash balance"));
    _cashSpinner = spin;
    body->addWidget(spin, 0, Qt::AlignHCenter);
    _cashBox = new QWidget();
    _cashBox->setObjectName(QStringLiteral("payoutCashBox"));
    _cashBox->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the box itself, so the labels inside do not inherit
    // the rule.
    _cashBox->setStyleSheet(QStringLiteral("#payoutCashBox { background: %1; border-radius: 8px; }")
                                .arg(UiKit::css(theme.dark ? Material::withOpacity(Material::blue, 0.18) : Material::blue50)));
    auto* cashRow = new QHBoxLayout(_cashBox);
    cashRow->setContentsMargins(12, 10, 12, 10);
    cashRow->addWidget(PlainLabel::make(QStringLiteral("Available Cash Balance"), 13, 500, theme.textPrimary), 1);
    _cashValue = PlainLabel::make(QString(), 14, 700, theme.textPrimary, QStringLiteral("payoutCashValue"));
    cashRow->addWidget(_cashValue);
    body->addWidget(_cashBox);
    _cashLine = PlainLabel::make(QString(), 13, 700, Material::red600, QStringLiteral("payoutCashLine"));
    _cashLine->setWordWrap(true);
    body->addWidget(_cashLine);

    _notes = dialog->addText(QStringLiteral("payoutNotes"), QStringLiteral("Notes (Optional)"), settleNotesOptions());

    // A failed check shows its message without waiting for it to be dismissed, and returns false
    // at once. The same failedCheck() text is what a caller can read directly.
    dialog->setFormCheck([this] {
        const QString failed = failedCheck();
        if (failed.isEmpty())
            return true;
        fireAndForget(DialogBridge::showErrorDialog(failed, QStringLiteral("Error")), kDialogsTag);
        return false;
    });
    QPointer<LandlordSettlementsController> c(controller);
    dialog->setReportedSubmit([this, c]() -> QCoro::Task<bool> {
        if (!c)
            co_return false;
        // The dereference relies on the form check: failedCheck() tests the id first and refuses a
        // row that has none.
        const qint64 id = *SettlementRows::idOf(_row);
        const QString method = _chosenMethod;
        // An account is sent for a bank payout only; for cash the argument is nullopt whatever the
        // pickers hold.
        const std::optional<qint64> account = method == QLatin1String("bank") ? _pickers->account() : std::nullopt;
        const std::optional<QString> notes = AgentLandlordSettlementsApiService::trimmedNotes(_notes->text());
        co_return co_await c->markSettlementPaid(id, method, account, notes);
    });
    // Must stay last in the constructor, since it touches the fields, spinners, labels and cash
    // widgets created above. It gives the dialog its first state, with the bank and cash parts
    // hidden because no method is chosen.
    sync();
}

Money SettlementPayoutForm::accountBalanceOf(const std::optional<QJsonObject>& account)
{
    if (!account)
        return {};
    // The first key that is present and not null wins, even when its value is zero. With
    // current_balance null and available_balance 120 the result is 120; with current_balance 0 and
    // available_balance 120 it is 0.
    for (const char* key : {"current_balance", "available_balance", "balance"}) {
        const QJsonValue v = account->value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return Money::of(json::number(v));
    }
    return {};
}

Money SettlementPayoutForm::accountBalance() const { return accountBalanceOf(_pickers->accountRow()); }

QString SettlementPayoutForm::failedCheck() const
{
    // The order decides which message the user sees: the id, then the method, then bank before
    // account, or the cash balance. An account with too little money is not refused here; the
    // verdict line in sync() only informs.
    if (!SettlementRows::idOf(_row))
        return QStringLiteral("Invalid settlement id");
    if (_chosenMethod.isEmpty())
        return QStringLiteral("Please select a settlement method.");
    if (_chosenMethod == QLatin1String("bank") && !_pickers->bank())
        return QStringLiteral("Please select a bank.");
    if (_chosenMethod == QLatin1String("bank") && !_pickers->account())
        return QStringLiteral("Please select a bank account.");
    if (_chosenMethod == QLatin1String("cash")) {
        // An empty optional means the last read gave no balance, which is different from a balance
        // of zero: zero goes on to the comparison below and is refused there if the net payable is
        // higher.
        if (!_cash)
            return QStringLiteral("The cash balance could not be loaded. Choose Cash again to retry.");
        // Equal amounts pass: with 500 payable, a balance of 500 is accepted and 499.99 is
        // refused.
        if (*_cash < _net)
            return QStringLiteral("The settlement amount exceeds the available cash balance.");
    }
    return {};
}

void SettlementPayoutForm::chooseMethod(const QString& method)
{
    _chosenMethod = method;
    // Brings the box in line when the method is set from code; after a user's choice it already
    // shows this entry.
    _method->setCurrentIndex(_method->findData(method));
    if (method == QLatin1String("bank")) {
        ++_cashRequest; // a cash read still under way no longer counts
        // The outdated read returns before it clears this flag, so it has to be cleared here.
        // Otherwise the form would still count as loading when the method is no longer cash.
        _cashLoading = false;
        // The bank list is read once per opening, again only while it stayed empty.
        if (_pickers->banks()->count() == 0)
            _pickers->reloadBanks();
        else
            _pickers->clearChoice();
    } else {
        _pickers->clearChoice();
        if (method == QLatin1String("cash"))
            loadCash();
    }
    sync();
}

void SettlementPayoutForm::loadCash()
{
    // Each read takes a new number, and choosing Bank also raises the counter. If read 1 is
    // running, Bank makes it 2 and Cash again makes it 3; the answer to read 1 then no longer
    // matches and is dropped.
    const quint64 request = ++_cashRequest;
    _cashLoading = true;
    // Shows the spinner and disables the submit button before the read starts, while _cash still
    // holds the value of the previous read.
    sync();
    QPointer<SettlementPayoutForm> self(this);
    // Everything the coroutine needs is passed as a parameter and copied into its frame. The
    // lambda object is a temporary that is gone after this statement, so captures would dangle
    // once the coroutine resumed.
    fireAndForget([](QPointer<SettlementPayoutForm> self, CashApiService* api, quint64 request) -> QCoro::Task<void> {
        const std::optional<Money> balance = co_await api->fetchCurrentCashBalance();
        // The dialog closed, or a newer read (or another method) came meanwhile.
        if (!self || request != self->_cashRequest)
            co_return;
        // An empty result replaces an earlier balance too, so after a failed reread the payout is
        // refused instead of being checked against the old figure.
        self->_cash = balance;
        self->_cashLoading = false;
        self->sync();
    }(self, _cashApi, request), kDialogsTag);
}

// Recomputes the whole view from the current state and starts no reads, so it can be called after
// any change and as often as needed.
void SettlementPayoutForm::sync()
{
    const bool bank = _chosenMethod == QLatin1String("bank");
    const bool cash = _chosenMethod == QLatin1String("cash");
    _bankField->setVisible(bank);
    _accountField->setVisible(bank);
    _bankSpinner->setVisible(_pickers->loadingBanks());
    _accountSpinner->setVisible(_pickers->loadingAccounts());
    _pickers->banks()->setEnabled(!_pickers->loadingBanks());
    _pickers->accounts()->setEnabled(!_pickers->loadingAccounts());

    // The balance and verdict need both the bank method and a chosen account; they disappear as
    // soon as the choice is cleared.
    const bool account = bank && _pickers->account().has_value();
    _balance->setVisible(account);
    _verdict->setVisible(account);
    if (account) {
        const Money balance = accountBalance();
        _balance->setText(QStringLiteral("Account balance: ") + SettlementRows::amountText(balance));
        // Same boundary as the cash check: a balance equal to the net payable counts as enough.
        const bool enough = balance >= _net;
        _verdict->setText(enough ? QStringLiteral("This account has enough funds to process the settlement.")
                                 : QStringLiteral("This account does not have enough funds for the settlement."));
        _verdict->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(enough ? Material::green600 : Material::red600)));
    }

    _cashSpinner->setVisible(cash && _cashLoading);
    _cashBox->setVisible(cash && !_cashLoading && _cash.has_value());
    if (_cash)
        _cashValue->setText(SettlementRows::amountText(*_cash));
    QString cashText;
    // The branch order matters: this one takes the case without a balance, so the next can
    // dereference _cash. With 450 in cash and 500 payable the second message appears; with 500 the
    // text stays empty and the line is hidden.
    if (cash && !_cashLoading && !_cash)
        cashText = QStringLiteral("The cash balance could not be loaded. Choose Cash again to retry.");
    else if (cash && !_cashLoading && *_cash < _net)
        cashText = QStringLiteral("Available cash is not enough for this settlement.");
    _cashLine->setText(cashText);
    _cashLine->setVisible(!cashText.isEmpty());
    // A cash payout waits for the balance it is checked against.
    if (_dialog && _dialog->submitButton() && !_dialog->isBusy())
        _dialog->submitButton()->setEnabled(!(cash && _cashLoading));
}

FormDialog* SettlementPayoutForm::make(LandlordSettlementsController* controller, const QJsonObject& row, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Process Settlement Payout");
    o.submitLabel = QStringLiteral("Process Payout");
    o.objectName = QStringLiteral("SettlementPayoutDialog");
    o.maxWidth = 520;
    o.boxOnTablet = true;
    auto* dialog = new FormDialog(o, context);
    // The form is a QObject child of the dialog and is deleted with it, so the pointer need not be
    // kept. Callers receive only the dialog.
    auto* form = new SettlementPayoutForm(dialog, controller, row);
    form->setObjectName(QStringLiteral("settlementPayoutForm"));
    return dialog;
}

// The row is taken by value because the coroutine runs on after the caller's statement; its frame
// holds its own copy.
QCoro::Task<void> SettlementPayoutForm::open(QWidget* context, LandlordSettlementsController* controller, QJsonObject row)
{
    FormDialog* dialog = make(controller, row, context);
    const int result = co_await FormDialog::open(dialog, context);
    if (result == ModalHost::Accepted)
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Settlement payout processed successfully."),
                                                 QStringLiteral("Success"));
}
