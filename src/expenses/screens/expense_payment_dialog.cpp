/*
 * Takes one payment against an expense: the constructor builds the form, sync redraws whatever
 * depends on the method, the amount and the balances, and submit checks the funds again and pays
 * through the controller. Typing, a choice of method, a change in the pickers and a finished cash
 * read all end in sync. A bank balance comes from the chosen account's row, while cash is read on
 * demand and may stay unknown. The object is a child of its dialog and can go while a coroutine
 * waits, so code after an await works from local copies or tests a QPointer first.
 */
#include "expenses/screens/expense_payment_dialog.h"

#include "banking/api/cash_api_service.h"
#include "expenses/controllers/expenses_controller.h"
#include "expenses/models/expense_format.h"
#include "expenses/screens/expense_form_parts.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "lookups/bank_picker_source.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPaymentDialogTag = QStringLiteral("ExpensePaymentDialog");

FormDialog::Options paymentOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Process Payment");
    o.submitLabel = QStringLiteral("Process");
    o.objectName = QStringLiteral("ExpensePaymentDialog");
    o.alwaysBox = true;
    o.maxWidth = 560;
    return o;
}

QString kes(const Money& v) { return v.shown(); }

// The cash service the registry holds, registered here when none is.
CashApiService* registeredCash()
{
    Registry& r = Registry::instance();
    if (CashApiService* found = r.tryFind<CashApiService>())
        return found;
    return r.put(new CashApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}
} // namespace

// An expense without an amount counts as 0. An amount of 12,500 with 5,000 paid leaves 7,500; if
// more was paid than the amount, the result is negative.
Money ExpensePaymentDialog::pendingOf(const GeneralExpense& e) { return e.amount.value_or(Money()) - e.paidAmount; }

QString ExpensePaymentDialog::prefillOf(const GeneralExpense& e)
{
    const Money pending = pendingOf(e);
    // A zero or negative pending amount is shown as "0.00", so an overpaid expense does not open
    // with a negative figure.
    return pending.isPositive() ? ExpenseFormat::plain(pending) : QStringLiteral("0.00");
}

// The pending amount is worked out from the _expense member, not from the parameter, which has
// been moved from by then. This needs _expense to stay declared before _pending in the class, as
// members are initialised in declaration order.
ExpensePaymentDialog::ExpensePaymentDialog(ExpensesController* controller, GeneralExpense expense, After after,
                                           QWidget* context)
    : _c(Registry::instance().hold<ExpensesController>()), _expense(std::move(expense)), _pending(pendingOf(_expense)),
      _after(std::move(after)), _cashApi(registeredCash()), _dialog(new FormDialog(paymentOptions(), context))
{
    Q_UNUSED(controller);
    // The dialog owns this object from here on, so both are deleted together and the QPointers
    // used in the coroutines turn null.
    setParent(_dialog);
    const AppTheme theme = ThemeController::current();

    FormRules::AmountRules rules;
    rules.requiredMessage = QStringLiteral("Enter a valid amount");
    rules.invalidMessage = QStringLiteral("Enter a valid amount");
    // The limit is fixed when the dialog is built; a payment recorded elsewhere while it is open
    // does not change it.
    rules.max = _pending;
    rules.maxMessage = QStringLiteral("Cannot exceed pending amount (%1)").arg(ExpenseFormat::plain(_pending));
    rules.commasIgnored = true;
    _amount = _dialog->addAmount(QStringLiteral("paymentAmountField"), QStringLiteral("Payment Amount *"), rules,
                                 {.prefix = QStringLiteral("KSh "), .initialText = prefillOf(_expense)});
    // The text is set before textChanged is connected: sync uses the pickers, fields and boxes,
    // which the constructor has not created yet.
    _amount->setText(prefillOf(_expense));
    // The boxes follow the amount as it is typed.
    connect(_amount, &TextField::textChanged, this, [this] { sync(); });

    DateTextField::Options dateOptions;
    dateOptions.firstDate = QDate(2000, 1, 1);
    dateOptions.lastDate = QDate::currentDate();
    dateOptions.openingDate = [] { return QDate::currentDate(); };
    dateOptions.pickerTitle = QStringLiteral("Payment Date");
    _date = _dialog->add(new DateTextField(QStringLiteral("paymentDateField"), QStringLiteral("Payment Date *"), dateOptions));
    _date->setDate(QDate::currentDate());

    _method = ExpenseFormParts::methodBox(QStringLiteral("paymentMethodField"));
    auto* methodField = _dialog->add(new FormField(QStringLiteral("paymentMethodField"), QStringLiteral("Payment Method *"), _method));
    methodField->addRule([this] { return _paymentMethod.isEmpty() ? QStringLiteral("Payment method is required") : QString(); });
    // activated fires only for the user's own choice, and also when the same item is picked again.
    // Picking Cash a second time therefore reads the balance anew.
    connect(_method, &QComboBox::activated, this, [this](int i) { chooseMethod(_method->itemData(i).toString()); });

    BankAccountPickers::Options po;
    po.bankFallbackName = QStringLiteral("Bank");
    po.accountLabel = &ExpenseFormParts::accountLabel;
    _pickers = new BankAccountPickers(bankPickerSource(), po, this);
    _pickers->banks()->setObjectName(QStringLiteral("paymentBankField"));
    _pickers->accounts()->setObjectName(QStringLiteral("paymentAccountField"));
    _pickers->banks()->setPlaceholderText(QStringLiteral("Please select bank"));
    _pickers->accounts()->setPlaceholderText(QStringLiteral("Please select bank account"));
    _bankField = _dialog->add(new FormField(QStringLiteral("paymentBankField"), QStringLiteral("Bank *"),
                                            ExpenseFormParts::pickRow(_pickers->banks(), &_bankSpinner)));
    // The bank and account rules hold only for the bank method. Without that condition a cash
    // payment would be stopped by fields that sync has hidden.
    _bankField->addRule([this] {
        return _paymentMethod == QLatin1String("bank") && !_pickers->bank() ? QStringLiteral("Bank is required") : QString();
    });
    _accountField = _dialog->add(new FormField(QStringLiteral("paymentAccountField"), QStringLiteral("Bank Account *"),
                                               ExpenseFormParts::pickRow(_pickers->accounts(), &_accountSpinner)));
    _accountField->addRule([this] {
        return _paymentMethod == QLatin1String("bank") && !_pickers->account() ? QStringLiteral("Bank account is required")
                                                                              : QString();
    });
    connect(_pickers, &BankAccountPickers::changed, this, [this] { sync(); });
    _bankBox = new ExpenseBalanceBox(QStringLiteral("paymentBankBox"));
    _dialog->body()->addWidget(_bankBox);
    _cashBox = new ExpenseBalanceBox(QStringLiteral("paymentCashBox"));
    _dialog->body()->addWidget(_cashBox);
    auto* spinner = new DotSpinner(theme.primary, 24);
    spinner->setObjectName(QStringLiteral("paymentCashSpinner"));
    spinner->setAccessibleName(QStringLiteral("Loading"));
    _cashSpinner = spinner;
    _dialog->body()->addWidget(_cashSpinner, 0, Qt::AlignHCenter);
    // An unknown balance is not zero: it asks for another read.
    _cashUnknown = new QWidget();
    _cashUnknown->setObjectName(QStringLiteral("paymentCashUnknown"));
    auto* unknownRow = new QHBoxLayout(_cashUnknown);
    unknownRow->setContentsMargins(0, 0, 0, 0);
    unknownRow->addWidget(PlainLabel::make(QStringLiteral("Cash balance unavailable"), 13, 600, Material::orange,
                                           QStringLiteral("paymentCashUnknownText")),
                          1);
    _cashRetry = new QPushButton(QStringLiteral("Retry"));
    _cashRetry->setObjectName(QStringLiteral("paymentCashRetry"));
    connect(_cashRetry, &QPushButton::clicked, this, &ExpensePaymentDialog::fetchCash);
    unknownRow->addWidget(_cashRetry);
    _dialog->body()->addWidget(_cashUnknown);

    _reference = _dialog->addText(QStringLiteral("paymentReferenceField"), QStringLiteral("Payment Reference (optional)"));
    _dialog->setReportedSubmit([this] { return submit(); });
    // The first pass hides the bank fields, both balance boxes, the cash spinner and the retry
    // row, since no method is chosen yet.
    sync();
}

QCoro::Task<int> ExpensePaymentDialog::open(ExpensesController* controller, GeneralExpense expense, After after,
                                            QWidget* context)
{
    // The raw pointer needs no delete here: the constructor made the form a child of the dialog
    // that is opened next.
    auto* form = new ExpensePaymentDialog(controller, std::move(expense), std::move(after), context);
    co_return co_await FormDialog::open(form->dialog(), context);
}

QCoro::Task<void> ExpensePaymentDialog::openReloading(Held<ExpensesController> c, GeneralExpense expense, bool reloadsRecord,
                                                     QWidget* context)
{
    if (!c || !expense.id)
        co_return;
    // The id is copied out before the expense is moved into open, and the callback keeps its own
    // copy along with the controller.
    const qint64 id = *expense.id;
    // Before the dialog closes.
    After after = [c, id, reloadsRecord]() -> QCoro::Task<void> {
        if (c && reloadsRecord)
            co_await c->getGeneralExpenseById(id);
        if (c)
            co_await c->loadGeneralExpenses(true);
    };
    co_await open(c.get(), std::move(expense), after, context);
}

Money ExpensePaymentDialog::bankBalance() const
{
    const std::optional<QJsonObject> row = _pickers->accountRow();
    // No chosen account, or a current balance that does not read, counts as 0, so submit refuses
    // any positive amount from that account. available_balance is deliberately not consulted, as
    // the second argument is false.
    return row ? ExpenseFormParts::balanceOf(*row, false).value_or(Money()) : Money();
}

void ExpensePaymentDialog::chooseMethod(const QString& method)
{
    _paymentMethod = method;
    // Earlier bank and account choices are dropped at every choice of method, so going from Bank
    // to Cash and back means picking them again.
    _pickers->clearChoice();
    // The banks once, on the first need; the cash balance at every choice of Cash.
    if (method == QLatin1String("bank") && _pickers->banks()->count() == 0 && !_pickers->loadingBanks())
        _pickers->reloadBanks();
    if (method == QLatin1String("cash"))
        fetchCash();
    sync();
}

void ExpensePaymentDialog::fetchCash()
{
    // Each read takes a new number, and only the latest may store its result. If read 1 answers
    // after read 2 has started, 1 no longer equals 2 and the late balance is dropped.
    const quint64 request = ++_cashRequest;
    // The balance of an earlier read stays in _cash meanwhile, but this flag hides it in sync and
    // makes submit refuse to rely on it.
    _loadingCash = true;
    sync();
    QPointer<ExpensePaymentDialog> self(this);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would be gone with the temporary lambda once this
    // statement ends.
    fireAndForget([](QPointer<ExpensePaymentDialog> self, CashApiService* api, quint64 request) -> QCoro::Task<void> {
        const std::optional<Money> balance = co_await api->fetchCurrentCashBalance();
        // The dialog went, or Cash was chosen again meanwhile.
        if (!self || request != self->_cashRequest)
            co_return;
        // An empty result is stored as it is, replacing any older balance, and makes sync offer
        // the Retry row.
        self->_cash = balance;
        self->_loadingCash = false;
        self->sync();
    }(self, _cashApi, request), kPaymentDialogTag);
}

void ExpensePaymentDialog::sync()
{
    const bool bank = _paymentMethod == QLatin1String("bank");
    const bool cash = _paymentMethod == QLatin1String("cash");
    _bankField->setVisible(bank);
    _accountField->setVisible(bank);
    _bankSpinner->setVisible(_pickers->loadingBanks());
    _accountSpinner->setVisible(_pickers->loadingAccounts());
    // Text that does not parse counts as 0 here, so a half-typed amount raises no balance warning.
    // submit parses the same way, so both judge the same figure.
    const Money amount = FormRules::parseAmount(_amount->text(), true).value_or(Money());
    const bool bankShown = bank && _pickers->account().has_value();
    _bankBox->setVisible(bankShown);
    if (bankShown) {
        const Money balance = bankBalance();
        // An amount equal to the balance is covered. With 5,000 in the account, 5,000 gives an
        // empty warning and a blue box, while 7,500 gives the warning and a red one.
        _bankBox->setState(QStringLiteral("Current Balance"), kes(balance),
                           amount > balance ? QStringLiteral("Insufficient balance. Available: %1, Required: %2")
                                                  .arg(kes(balance), kes(amount))
                                            : QString());
    }
    // For cash exactly one of three shows: the spinner while reading, the retry row when no
    // balance came back, or the balance box.
    _cashSpinner->setVisible(cash && _loadingCash);
    _cashUnknown->setVisible(cash && !_loadingCash && !_cash);
    const bool cashShown = cash && !_loadingCash && _cash.has_value();
    _cashBox->setVisible(cashShown);
    if (cashShown)
        _cashBox->setState(QStringLiteral("Available Cash Balance"), kes(*_cash),
                           amount > *_cash ? QStringLiteral("Insufficient cash. Available: %1, Required: %2")
                                                 .arg(kes(*_cash), kes(amount))
                                           : QString());
}

QCoro::Task<bool> ExpensePaymentDialog::submit()
{
    if (!_expense.id)
        co_return false;
    QPointer<ExpensePaymentDialog> self(this);
    const Money amount = FormRules::parseAmount(_amount->text(), true).value_or(Money());
    const bool bank = _paymentMethod == QLatin1String("bank");
    // The warning box only informs; this check is what stops the payment. It uses the balance in
    // the loaded account row and does not fetch it again.
    if (bank && amount > bankBalance()) {
        co_await DialogBridge::showErrorDialog(
            QStringLiteral("The payment amount exceeds the available balance in the selected bank account."),
            QStringLiteral("Insufficient Funds"));
        co_return false;
    }
    // Any method other than "bank" is held to the cash balance. A read still running or without a
    // result stops the payment, as an unknown balance cannot be compared with the amount.
    if (!bank) {
        if (_loadingCash || !_cash) {
            co_await DialogBridge::showErrorDialog(
                QStringLiteral("The cash balance could not be read. Retry reading it before processing the payment."),
                QStringLiteral("Cash Balance Unavailable"));
            co_return false;
        }
        if (amount > *_cash) {
            co_await DialogBridge::showErrorDialog(QStringLiteral("The payment amount exceeds the available cash balance."),
                                                   QStringLiteral("Insufficient Cash"));
            co_return false;
        }
    }
    Held<ExpensesController> c = _c;
    if (!self || !c)
        co_return false;
    // All that the payment needs is copied from the members before the await below. Nothing after
    // it touches this object, which may be gone by then.
    const qint64 id = *_expense.id;
    const QDate day = _date->date().value_or(QDate::currentDate());
    // An account goes along only with a bank payment; cash passes none.
    const std::optional<qint64> account = bank ? _pickers->account() : std::nullopt;
    const std::optional<QString> method = _paymentMethod;
    const QString typed = _reference->text().trimmed();
    const std::optional<QString> reference = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    // The copy must live in this frame: a callback that is a coroutine lambda, like the one in
    // openReloading, reads its captures from the function object until it finishes.
    const After after = _after;
    // On a failed payment the callback is skipped and false is returned, so nothing is reloaded.
    const bool paid = co_await c->markExpenseAsPaid(id, amount, day, account, method, reference);
    if (!paid)
        co_return false;
    // What the page shows again, before the dialog closes.
    if (after)
        co_await after();
    co_return true;
}
