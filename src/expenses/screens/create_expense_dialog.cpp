/*
 * Builds the form for a new expense, checks it and sends it. The widgets and `_paymentMethod` hold
 * the state, and the change handlers all end in sync(), which works out from them what is visible.
 * Ticking the paid box brings up the payment method, and the method "bank" brings up the bank and
 * account pickers, whose banks are loaded on demand. On submit the account balance is compared
 * with the amount, body() turns the fields into the request, and the controller creates the
 * expense and then reloads its list.
 */
#include "expenses/screens/create_expense_dialog.h"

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

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QVBoxLayout>

namespace {
const QString kCreateExpenseTag = QStringLiteral("CreateExpenseDialog");
// Shared by the description and the notes. Both messages spell out 5000 on their own, so a new
// limit has to be changed there as well.
constexpr int kTextLimit = 5000;

FormDialog::Options createExpenseOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Create Expense");
    o.submitLabel = QStringLiteral("Create");
    o.objectName = QStringLiteral("CreateExpenseDialog");
    o.pageWhenFullScreen = true;
    return o;
}
} // namespace

// Calls go to the controller held from the registry; the `controller` argument serves only to
// connect the category signal and may be null. Some handlers connected here use widgets made
// further down, so nothing may trigger them before the constructor has created them all.
CreateExpenseDialog::CreateExpenseDialog(ExpensesController* controller, QWidget* context)
    : _c(Registry::instance().hold<ExpensesController>()), _dialog(new FormDialog(createExpenseOptions(), context))
{
    // Parenting to the dialog ties both lifetimes together, so the lambdas that capture `this` go
    // away with the form they serve.
    setParent(_dialog);
    const AppTheme theme = ThemeController::current();

    _category = new QComboBox();
    _category->setObjectName(QStringLiteral("expenseCategoryField"));
    _category->setStyleSheet(UiKit::fieldStyle());
    _category->setPlaceholderText(QStringLiteral("Please select category"));
    auto* categoryField = _dialog->add(new FormField(QStringLiteral("expenseCategoryField"), QStringLiteral("Category *"), _category));
    // An empty string means the rule passes. With nothing selected the index is -1, currentData()
    // is invalid and the message comes back.
    categoryField->addRule([this] {
        return _category->currentData().isValid() ? QString() : QStringLiteral("Category is required");
    });
    // activated comes only from the user's pick, not from setCurrentIndex, which is why
    // fillCategories() has to call sync() itself.
    connect(_category, &QComboBox::activated, this, [this] { sync(); });
    // The chosen category's description, when it has one.
    _categoryCard = new QFrame();
    _categoryCard->setObjectName(QStringLiteral("expenseCategoryCard"));
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    // The selector uses the frame's object name, so the tint stays off the labels inside. Renaming
    // one without the other loses the background.
    _categoryCard->setStyleSheet(QStringLiteral("#expenseCategoryCard { background: %1; border-radius: 8px; }").arg(UiKit::css(tint)));
    auto* cardRow = new QHBoxLayout(_categoryCard);
    cardRow->setContentsMargins(12, 10, 12, 10);
    cardRow->addWidget(UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("alert-circle"), theme.primary, 18), 0,
                       Qt::AlignTop);
    _categoryText = PlainLabel::make(QString(), 13, 400, theme.textPrimary, QStringLiteral("expenseCategoryDescription"));
    _categoryText->setWordWrap(true);
    cardRow->addWidget(_categoryText, 1);
    _dialog->body()->addWidget(_categoryCard);

    _description = _dialog->addText(QStringLiteral("expenseDescriptionField"), QStringLiteral("Description *"),
                                    {.requiredMessage = QStringLiteral("Description is required"),
                                     .maxLength = kTextLimit,
                                     .maxLengthMessage = QStringLiteral("Must not exceed 5000 characters")});
    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Amount is required");
    amountRules.invalidMessage = QStringLiteral("Enter a valid amount");
    // Counted in cents: 99,999,999,999,999,999 / 100 = 999,999,999,999,999.99, the same figure the
    // message below gives.
    amountRules.max = Money::fromCents(99'999'999'999'999'999LL);
    amountRules.maxMessage = QStringLiteral("Must not exceed 999999999999999.99");
    amountRules.commasIgnored = true;
    _amount = _dialog->addAmount(QStringLiteral("expenseAmountField"), QStringLiteral("Amount (KES) *"), amountRules,
                                 {.prefix = QStringLiteral("KSh ")});
    // The balance box follows the amount as it is typed.
    connect(_amount, &TextField::textChanged, this, [this] { sync(); });

    DateTextField::Options dateOptions;
    dateOptions.firstDate = QDate(2000, 1, 1);
    // The last allowed day is fixed when the form is built, whereas openingDate is a function that
    // gives the current day at each call.
    dateOptions.lastDate = QDate::currentDate();
    dateOptions.openingDate = [] { return QDate::currentDate(); };
    dateOptions.pickerTitle = QStringLiteral("Expense Date");
    _date = _dialog->add(new DateTextField(QStringLiteral("expenseDateField"), QStringLiteral("Expense Date *"), dateOptions));
    _date->setDate(QDate::currentDate());

    _notes = _dialog->addText(QStringLiteral("expenseNotesField"), QStringLiteral("Notes (optional)"),
                              {.lines = 3,
                               .maxLength = kTextLimit,
                               .maxLengthMessage = QStringLiteral("Must not exceed 5000 characters")});

    _paid = new QCheckBox(QStringLiteral("Mark as paid"));
    _paid->setObjectName(QStringLiteral("expensePaidBox"));
    _dialog->body()->addWidget(_paid);
    // Ticking starts the bank load before a method is chosen, so the list may be ready by the time
    // "bank" is picked.
    connect(_paid, &QCheckBox::toggled, this, [this](bool paid) {
        if (paid)
            needBanks();
        sync();
    });

    _method = ExpenseFormParts::methodBox(QStringLiteral("expenseMethodField"));
    _methodField = _dialog->add(new FormField(QStringLiteral("expenseMethodField"), QStringLiteral("Payment Method *"), _method));
    // The tick is tested inside the rule because the method outlives it: unticking hides this
    // field but leaves `_paymentMethod` as it was.
    _methodField->addRule([this] {
        return _paid->isChecked() && _paymentMethod.isEmpty() ? QStringLiteral("Payment method is required for paid expenses")
                                                              : QString();
    });
    connect(_method, &QComboBox::activated, this, [this](int i) { chooseMethod(_method->itemData(i).toString()); });

    BankAccountPickers::Options po;
    po.bankFallbackName = QStringLiteral("Bank");
    po.accountLabel = &ExpenseFormParts::accountLabel;
    _pickers = new BankAccountPickers(bankPickerSource(), po, this);
    _pickers->banks()->setObjectName(QStringLiteral("expenseBankField"));
    _pickers->accounts()->setObjectName(QStringLiteral("expenseAccountField"));
    _pickers->banks()->setPlaceholderText(QStringLiteral("Please select bank"));
    _pickers->accounts()->setPlaceholderText(QStringLiteral("Please select bank account"));
    _bankField = _dialog->add(new FormField(QStringLiteral("expenseBankField"), QStringLiteral("Bank *"),
                                            ExpenseFormParts::pickRow(_pickers->banks(), &_bankSpinner)));
    // Bank and account are required under the same condition that makes sync() show them, paid and
    // "bank", so a hidden picker cannot block the form.
    _bankField->addRule([this] {
        return _paid->isChecked() && _paymentMethod == QLatin1String("bank") && !_pickers->bank() ? QStringLiteral("Bank is required")
                                                                                                  : QString();
    });
    _accountField = _dialog->add(new FormField(QStringLiteral("expenseAccountField"), QStringLiteral("Bank Account *"),
                                               ExpenseFormParts::pickRow(_pickers->accounts(), &_accountSpinner)));
    _accountField->addRule([this] {
        return _paid->isChecked() && _paymentMethod == QLatin1String("bank") && !_pickers->account()
                   ? QStringLiteral("Bank account is required")
                   : QString();
    });
    connect(_pickers, &BankAccountPickers::changed, this, [this] { sync(); });
    _balanceBox = new ExpenseBalanceBox(QStringLiteral("expenseBalanceBox"));
    _dialog->body()->addWidget(_balanceBox);

    // Comes after all the widgets exist, since it ends in sync(), which touches the spinners, the
    // pickers and the balance box.
    fillCategories();
    if (controller)
        connect(controller, &ExpensesController::expenseCategoriesChanged, this, &CreateExpenseDialog::fillCategories);
    _dialog->setReportedSubmit([this] { return submit(); });
    sync();
}

QCoro::Task<int> CreateExpenseDialog::open(ExpensesController* controller, QWidget* context)
{
    // The form is a child of its dialog and is freed with it, so nothing here touches `form` after
    // the wait.
    auto* form = new CreateExpenseDialog(controller, context);
    co_return co_await FormDialog::open(form->dialog(), context);
}

void CreateExpenseDialog::fillCategories()
{
    // Only active categories; the one chosen stays chosen.
    const QVariant chosen = _category->currentData();
    // Clearing and refilling would otherwise announce index changes for a choice the user has not
    // touched.
    const QSignalBlocker quiet(_category);
    _category->clear();
    if (_c)
        for (const ExpenseCategory& c : _c->activeCategories())
            if (c.id)
                _category->addItem(c.name.value_or(QStringLiteral("Category")), QVariant::fromValue<qint64>(*c.id));
    // findData gives -1 when the chosen category is no longer active; the box then shows its
    // placeholder and the required rule fails until a new pick.
    _category->setCurrentIndex(chosen.isValid() ? _category->findData(chosen) : -1);
    sync();
}

// Called on ticking the paid box and on choosing "bank". An empty list that is not loading is the
// sign that a load is due, so repeated calls during one load start no second one.
void CreateExpenseDialog::needBanks()
{
    // Loaded on first need; a failed load is tried again on the next one.
    if (_pickers->banks()->count() == 0 && !_pickers->loadingBanks())
        _pickers->reloadBanks();
}

// Runs on each pick, even of the method already chosen, because activated fires then too. The bank
// choice is dropped each time, so going to another method and back means picking bank and account
// again.
void CreateExpenseDialog::chooseMethod(const QString& method)
{
    _paymentMethod = method;
    _pickers->clearChoice();
    if (method == QLatin1String("bank"))
        needBanks();
    sync();
}

// Zero stands both for no chosen account and for an account without a readable balance. In the
// second case an expense of 1 is already above the balance, and the bank payment is refused.
Money CreateExpenseDialog::accountBalance() const
{
    const std::optional<QJsonObject> row = _pickers->accountRow();
    return row ? ExpenseFormParts::balanceOf(*row, true).value_or(Money()) : Money();
}

// Derives the visible state from scratch out of the widgets, `_paymentMethod` and the pickers, so
// after construction it can be called at any time and as often as needed.
void CreateExpenseDialog::sync()
{
    // The chosen category's description card.
    QString description;
    // Searches the controller's full category list, not just the active ones that fill the box,
    // and compares ids as the same qint64 variant that fillCategories() stored.
    if (_c && _category->currentData().isValid())
        for (const ExpenseCategory& c : _c->expenseCategories())
            if (c.id && QVariant::fromValue<qint64>(*c.id) == _category->currentData())
                description = c.description.value_or(QString()).trimmed();
    _categoryText->setText(description);
    _categoryCard->setVisible(!description.isEmpty());

    const bool paid = _paid->isChecked();
    // `_paymentMethod` may still say "bank" after the box is unticked, so both parts are needed.
    const bool bank = paid && _paymentMethod == QLatin1String("bank");
    _methodField->setVisible(paid);
    _bankField->setVisible(bank);
    _accountField->setVisible(bank);
    _bankSpinner->setVisible(_pickers->loadingBanks());
    _accountSpinner->setVisible(_pickers->loadingAccounts());
    const bool boxShown = bank && _pickers->account().has_value();
    _balanceBox->setVisible(boxShown);
    // A hidden box keeps its old figures; the call that shows it again also overwrites them.
    if (!boxShown)
        return;
    const Money balance = accountBalance();
    // Text that does not parse counts as 0. The comparison below is strict: with a balance of 500,
    // an amount of 500 passes and 500.01 brings the warning.
    const Money amount = FormRules::parseAmount(_amount->text(), true).value_or(Money());
    const QString warning = amount > balance ? QStringLiteral("Insufficient balance! Available: %1, Expense: %2")
                                                   .arg(ExpenseFormat::money(balance), ExpenseFormat::money(amount))
                                             : QString();
    _balanceBox->setState(QStringLiteral("Account Balance"), ExpenseFormat::money(balance), warning);
}

// Takes the fields as they stand without checking them: with no category picked the id is 0, and
// an unreadable amount becomes 0 too.
FormBody::Body CreateExpenseDialog::body() const
{
    const QJsonValue amount = FormRules::parseAmount(_amount->text(), true).value_or(Money()).toJson();
    FormBody::Body b{{QStringLiteral("category_id"), QJsonValue(_category->currentData().toLongLong())},
                     {QStringLiteral("description"), _description->text().trimmed()},
                     {QStringLiteral("amount"), amount},
                     {QStringLiteral("expense_date"), _date->text()},
                     {QStringLiteral("paid"), _paid->isChecked()}};
    // The payment keys exist only for a paid expense. It is paid in full on the expense's own
    // date: an amount of 1500 goes out as both `amount` and `paid_amount`.
    if (_paid->isChecked()) {
        b.append({QStringLiteral("payment_method"), _paymentMethod});
        if (_paymentMethod == QLatin1String("bank") && _pickers->account())
            b.append({QStringLiteral("bank_account_id"), QJsonValue(*_pickers->account())});
        b.append({QStringLiteral("paid_amount"), amount});
        b.append({QStringLiteral("paid_date"), _date->text()});
    }
    const QString notes = _notes->text().trimmed();
    // Blank notes leave the key out instead of sending an empty text.
    if (!notes.isEmpty())
        b.append({QStringLiteral("notes"), notes});
    return b;
}

// Gives true only once the expense has been created; a refused balance, an absent controller and a
// failed creation all give false.
QCoro::Task<bool> CreateExpenseDialog::submit()
{
    // The form may be closed during the waits below, and `self` tells afterwards whether it still
    // exists.
    QPointer<CreateExpenseDialog> self(this);
    const Money amount = FormRules::parseAmount(_amount->text(), true).value_or(Money());
    // A bank payment must be covered by the account; cash is checked by the back end.
    if (_paid->isChecked() && _paymentMethod == QLatin1String("bank") && _pickers->account()) {
        const Money balance = accountBalance();
        if (amount > balance) {
            co_await DialogBridge::showErrorDialog(QStringLiteral("Account balance (%1) is insufficient for expense (%2)")
                                                       .arg(ExpenseFormat::money(balance), ExpenseFormat::money(amount)),
                                                   QStringLiteral("Insufficient Balance"));
            co_return false;
        }
    }
    // A local hold keeps the later steps off the members, which are gone if the form dies during
    // the wait.
    Held<ExpensesController> c = _c;
    if (!c)
        co_return false;
    const QJsonObject request = FormBody::toObject(body());
    const bool created = co_await c->createGeneralExpense(request);
    if (!created)
        co_return false;
    // The list is reloaded only while both form and controller remain. How that goes does not
    // change the result, as the expense already exists.
    if (self && c)
        co_await c->loadGeneralExpenses(true);
    co_return true;
}
