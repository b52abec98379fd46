#include "banking/screens/bank_accounts_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_cards.h"
#include "banking/screens/banking_format.h"
#include "foundation/async.h"
#include "lookups/screens/bank_account_pickers.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kAccountsTag = QStringLiteral("banking");

const QList<QPair<QString, QString>>& accountTypes()
{
    static const QList<QPair<QString, QString>> types{{QStringLiteral("Current"), QStringLiteral("current")},
                                                      {QStringLiteral("Savings"), QStringLiteral("savings")},
                                                      {QStringLiteral("Business"), QStringLiteral("business")}};
    return types;
}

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

QJsonValue trimmedOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

double amountOrZero(const QString& text) { return FormRules::parseAmount(text).value_or(0); }

TextField* accountAmountField(FormDialog* dialog, const QString& name, const QString& label, const QString& initial = {})
{
    TextField::Options o;
    o.prefix = QStringLiteral("KES ");
    o.initialText = initial;
    auto* field = dialog->addText(name, label, o);
    field->addRule([field] { return BankAccountsSection::amountRule(field->text()); });
    return field;
}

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

QString BankAccountsSection::amountRule(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> v = FormRules::parseAmount(text);
    if (!v)
        return QStringLiteral("Please enter a valid amount");
    if (*v < 0)
        return QStringLiteral("Cannot be negative");
    if (*v > 1e15)
        return QStringLiteral("Must not exceed 999999999999999.99");
    return {};
}

QString BankAccountsSection::plainNumber(double value)
{
    QString s = QString::number(value, 'f', 10);
    while (s.endsWith(QLatin1Char('0')) && !s.endsWith(QLatin1String(".0")))
        s.chop(1);
    return s;
}

BankAccountsSection::BankAccountsSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("BankAccountsSection"));
    using Column = BankAccountsModel::Column;
    Column name{.headerKey = QStringLiteral("account_name"), .weight = QFont::DemiBold};
    name.text = [](const BankAccount& a) { return a.accountName.value_or(QStringLiteral("N/A")); };
    Column number{.headerKey = QStringLiteral("account_number")};
    number.text = [](const BankAccount& a) { return a.accountNumber.value_or(QStringLiteral("N/A")); };
    Column bank{.headerKey = QStringLiteral("bank")};
    bank.text = [](const BankAccount& a) { return a.bankName.value_or(QStringLiteral("N/A")); };
    Column type{.headerKey = QStringLiteral("type")};
    type.text = [](const BankAccount& a) { return a.accountType.value_or(QStringLiteral("N/A")); };
    Column balance{.headerKey = QStringLiteral("balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                   .weight = QFont::DemiBold};
    balance.text = [](const BankAccount& a) { return BankingFormat::money(a.currentBalance); };
    balance.color = [](const BankAccount& a) { return BankingFormat::balanceColor(a.currentBalance); };
    Column status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const BankAccount& a) { return a.active() ? QStringLiteral("Active") : QStringLiteral("Inactive"); };
    status.color = [](const BankAccount& a) { return a.active() ? Material::green600 : Material::grey600; };
    _model = new BankAccountsModel({name, number, bank, type, balance, status, BankAccountsModel::actionsCell(QStringLiteral("ACTIONS"))},
                                   [](const BankAccount& a) {
                                       return QList<RowAction>{
                                           {QStringLiteral("edit"), QStringLiteral("Edit"), Material::blue},
                                           {QStringLiteral("toggle"), a.active() ? QStringLiteral("Deactivate") : QStringLiteral("Activate"),
                                            a.active() ? Material::green600 : Material::grey600}};
                                   },
                                   this);
    BankAccountList* list = c->accountList();
    _page = BankingCards::frame(
        this,
        {.title = QStringLiteral("Bank Accounts"), .primaryText = QStringLiteral("Add Account"),
         .emptyIcon = QStringLiteral("credit-card"), .emptyTitle = QStringLiteral("No bank accounts yet"),
         .emptyMessage = QStringLiteral("Create a bank account linked to one of\nyour banks to track balances and transactions."),
         .emptyActionText = QStringLiteral("Add Account"), .primaryOnWideOnly = true},
        _model, list);
    PaintedCardDelegate::install(_page->cards(), [this](int row, std::optional<double> windowWidth) {
        return BankingCards::accountCard(_model->row(row), windowWidth);
    });

    auto* toolbar = new QWidget();
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    // The drop-down's label stands above it, in sight.
    auto* filterBox = new QWidget();
    auto* filterColumn = new QVBoxLayout(filterBox);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->setSpacing(4);
    filterColumn->addWidget(PlainLabel::make(QStringLiteral("Filter by bank"), 12, QFont::Medium,
                                             Material::grey700, QStringLiteral("bankFilterLabel")));
    _bankFilter = new QComboBox();
    _bankFilter->setObjectName(QStringLiteral("bankFilter"));
    _bankFilter->setAccessibleName(QStringLiteral("Filter by bank"));
    _bankFilter->setStyleSheet(UiKit::fieldStyle());
    filterColumn->addWidget(_bankFilter);
    bar->addWidget(filterBox, 1);
    _inactive = new QPushButton(QStringLiteral("Include inactive"));
    _inactive->setObjectName(QStringLiteral("includeInactiveChip"));
    _inactive->setCheckable(true);
    bar->addWidget(_inactive, 0, Qt::AlignBottom);
    _page->setToolbar(toolbar);

    auto sync = [this, c] {
        _model->setRows(c->bankAccounts());
        _inactive->setChecked(c->includeInactiveAccounts());
        // The per-bank list has no inactive switch.
        _inactive->setEnabled(!c->selectedBankFilter());
        _inactive->setToolTip(c->selectedBankFilter() ? QStringLiteral("Shows every account of the chosen bank")
                                                      : QStringLiteral("Include inactive"));
    };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    connect(list, &PagedListBase::queryChanged, this, sync);
    sync();
    connect(_inactive, &QPushButton::clicked, c, [c](bool on) { c->setIncludeInactiveAccounts(on); });
    connect(_bankFilter, &QComboBox::activated, this, [this](int index) {
        if (!_controller)
            return;
        const QVariant v = _bankFilter->itemData(index);
        fireAndForget(_controller->setBankFilter(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt),
                      kAccountsTag);
    });
    fillBankFilter();

    auto create = [this] {
        if (_controller)
            fireAndForget(FormDialog::open(makeCreateDialog(_controller, this), this), kAccountsTag);
    };
    connect(_page, &ListPageScaffold::primaryRequested, this, create);
    connect(_page, &ListPageScaffold::emptyActionRequested, this, create);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        const BankAccount account = _model->row(row);
        QTimer::singleShot(0, this, [this, account, key] {
            if (!_controller)
                return;
            if (key == QLatin1String("edit"))
                fireAndForget(FormDialog::open(makeEditDialog(_controller, account, this), this), kAccountsTag);
            else if (key == QLatin1String("toggle"))
                fireAndForget(_controller->toggleAccountStatus(account), kAccountsTag);
        });
    });
    if (!list->state()->hasRequested() && !list->state()->isLoading())
        fireAndForget(list->refresh(), kAccountsTag);
}

// The banks come from the pick-list read, so every bank can be chosen, not
// only those of the banks section's page.
void BankAccountsSection::fillBankFilter()
{
    QPointer<BankAccountsSection> self(this);
    auto refill = [](QPointer<BankAccountsSection> self, QList<QJsonObject> rows) {
        if (!self || !self->_controller)
            return;
        QComboBox* box = self->_bankFilter;
        box->clear();
        box->addItem(QStringLiteral("All banks"), QVariant());
        const std::optional<qint64> chosen = self->_controller->selectedBankFilter();
        bool listed = false;
        QSet<qint64> seen;
        for (const QJsonObject& r : rows) {
            const std::optional<qint64> id = BankAccountPickers::rowId(r);
            if (!id || seen.contains(*id))
                continue;
            seen.insert(*id);
            const QJsonValue name = r.value(QStringLiteral("name"));
            box->addItem(name.isString() ? name.toString() : QStringLiteral("Bank %1").arg(*id), QVariant::fromValue<qint64>(*id));
            listed = listed || id == chosen;
        }
        if (chosen && !listed)
            box->addItem(QStringLiteral("Bank %1").arg(*chosen), QVariant::fromValue<qint64>(*chosen));
        box->setCurrentIndex(chosen ? box->findData(QVariant::fromValue<qint64>(*chosen)) : 0);
    };
    refill(self, {});
    LookupsApiService* api = &LookupsApiService::registered();
    fireAndForget([](QPointer<BankAccountsSection> self, LookupsApiService* api,
                     std::function<void(QPointer<BankAccountsSection>, QList<QJsonObject>)> refill) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        try {
            rows = co_await api->banks();
        } catch (...) {
            co_return;
        }
        refill(self, rows);
    }(self, api, refill), kAccountsTag);
}

FormDialog* BankAccountsSection::makeCreateDialog(BankingController* c, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Create Bank Account");
    o.submitLabel = QStringLiteral("Create Account");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("CreateBankAccountDialog");
    auto* dialog = new FormDialog(o, context);
    auto* pickers = new BankAccountPickers(&LookupsApiService::registered(), {}, dialog);
    auto* bankField = dialog->add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), pickers->banks()));
    bankField->addRule([pickers] { return pickers->bank() ? QString() : QStringLiteral("Please select a bank"); });
    auto* name = accountTextField(dialog, QStringLiteral("accountNameField"), QStringLiteral("Account Name *"), 255, true,
                                  QStringLiteral("Account name is required"));
    auto* number = accountTextField(dialog, QStringLiteral("accountNumberField"), QStringLiteral("Account Number *"), 50, true,
                                    QStringLiteral("Account number is required"));
    auto* type = accountTypeBox(std::nullopt);
    auto* typeField = dialog->add(new FormField(QStringLiteral("accountTypeField"), QStringLiteral("Account Type *"), type));
    typeField->addRule([type] { return type->currentIndex() < 0 ? QStringLiteral("Please select account type") : QString(); });
    auto* branch = accountTextField(dialog, QStringLiteral("branchNameField"), QStringLiteral("Branch Name"), 255, false, {});
    auto* code = accountTextField(dialog, QStringLiteral("branchCodeField"), QStringLiteral("Branch Code"), 20, false, {});
    auto* opening = accountAmountField(dialog, QStringLiteral("openingBalanceField"), QStringLiteral("Opening Balance"));
    auto* minimum = accountAmountField(dialog, QStringLiteral("minimumBalanceField"), QStringLiteral("Minimum Balance"));
    auto* overdraft = new QCheckBox(QStringLiteral("Allow Overdraft"));
    overdraft->setObjectName(QStringLiteral("allowOverdraft"));
    dialog->body()->addWidget(overdraft);
    pickers->start();
    QPointer<BankingController> controller(c);
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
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

FormDialog* BankAccountsSection::makeEditDialog(BankingController* c, const BankAccount& account, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Bank Account");
    o.submitLabel = QStringLiteral("Update Account");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("EditBankAccountDialog");
    auto* dialog = new FormDialog(o, context);
    auto* name = accountTextField(dialog, QStringLiteral("accountNameField"), QStringLiteral("Account Name *"), 255, true,
                                  QStringLiteral("Account name is required"), account.accountName.value_or(QString()));
    auto* numberLine = PlainLabel::make(QStringLiteral("Account Number: ") + account.accountNumber.value_or(QStringLiteral("N/A")),
                                        QStringLiteral("accountNumberLine"));
    QFont italic = numberLine->font();
    italic.setItalic(true);
    numberLine->setFont(italic);
    dialog->body()->addWidget(numberLine);
    auto* type = accountTypeBox(account.accountType);
    dialog->add(new FormField(QStringLiteral("accountTypeField"), QStringLiteral("Account Type *"), type));
    auto* branch = accountTextField(dialog, QStringLiteral("branchNameField"), QStringLiteral("Branch Name"), 255, false, {},
                                    account.branchName.value_or(QString()));
    auto* code = accountTextField(dialog, QStringLiteral("branchCodeField"), QStringLiteral("Branch Code"), 20, false, {},
                                  account.branchCode.value_or(QString()));
    auto* minimum = accountAmountField(dialog, QStringLiteral("minimumBalanceField"), QStringLiteral("Minimum Balance"),
                                       account.minimumBalance ? plainNumber(*account.minimumBalance) : QStringLiteral("0"));
    auto* overdraft = new QCheckBox(QStringLiteral("Allow Overdraft"));
    overdraft->setObjectName(QStringLiteral("allowOverdraft"));
    overdraft->setChecked(account.canGoOverdraft.value_or(false));
    dialog->body()->addWidget(overdraft);
    QPointer<BankingController> controller(c);
    const std::optional<qint64> id = account.id;
    const std::optional<QString> storedType = account.accountType;
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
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
