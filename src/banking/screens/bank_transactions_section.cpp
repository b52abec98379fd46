#include "banking/screens/bank_transactions_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_format.h"
#include "banking/screens/view_bank_transaction_details_dialog.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "lookups/screens/bank_account_pickers.h"
#include "ui/forms/filter_dialog.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace {
const QString kTransactionsTag = QStringLiteral("banking");

QColor transactionSign(const BankTransactionRecord& t) { return t.isCredit() ? Material::green600 : Material::red600; }
} // namespace

QList<BankTransactionsModel::Column> BankTransactionsSection::columns()
{
    using Column = BankTransactionsModel::Column;
    Column description{.headerKey = QStringLiteral("description"), .width = 200};
    description.text = [](const BankTransactionRecord& t) { return t.description.value_or(QStringLiteral("N/A")); };
    description.cardText = [](const BankTransactionRecord& t) {
        return t.description.value_or(QStringLiteral("No Description"));
    };
    description.tooltip = [](const BankTransactionRecord& t) { return t.description.value_or(QString()); };
    Column account{.headerKey = QStringLiteral("account")};
    account.text = [](const BankTransactionRecord& t) { return t.accountName.value_or(QStringLiteral("N/A")); };
    Column date{.headerKey = QStringLiteral("date")};
    date.text = [](const BankTransactionRecord& t) { return BankingFormat::date(t.transactionDate); };
    Column type{.headerKey = QStringLiteral("type"), .badge = true};
    type.text = [](const BankTransactionRecord& t) { return t.transactionType.value_or(QString()).toUpper(); };
    type.color = transactionSign;
    type.cardText = [](const BankTransactionRecord& t) {
        return t.transactionType ? t.transactionType->toUpper() : QStringLiteral("UNKNOWN");
    };
    Column amount{.headerKey = QStringLiteral("amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                  .weight = QFont::DemiBold};
    amount.text = [](const BankTransactionRecord& t) { return BankingFormat::money(t.amount); };
    amount.color = transactionSign;
    Column balance{.headerKey = QStringLiteral("balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    balance.text = [](const BankTransactionRecord& t) { return BankingFormat::money(t.runningBalance); };
    return {description, account, date, type, amount, balance, BankTransactionsModel::actionsCell()};
}

BankTransactionsSection::BankTransactionsSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("BankTransactionsSection"));
    _model = new BankTransactionsModel(
        columns(), [](const BankTransactionRecord&) { return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details")}}; },
        this);
    ListPageScaffold::Options o;
    o.titleFromTablet = true;
    o.title = QStringLiteral("Bank Transactions");
    o.clearFilters = true;
    o.filters = true;
    o.download = true;
    o.primaryText = QStringLiteral("Adjust Balance");
    o.emptyTitle = QStringLiteral("No transactions yet");
    o.emptyMessage = QStringLiteral("Bank transactions will appear here once\ndeposits, withdrawals, or transfers are recorded.");
    _page = new ListPageScaffold(o, _model, c->balancesState(), this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    auto sync = [this, c] {
        _model->setRows(c->balances());
        _page->setFiltersActive(c->hasBalanceFilters());
    };
    connect(c, &BankingController::balancesChanged, this, sync);
    connect(c, &BankingController::balanceFiltersChanged, this, sync);
    sync();
    connect(_page, &ListPageScaffold::refreshRequested, c, [c] { fireAndForget(c->refreshBalancesPage(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::retryRequested, c, [c] { fireAndForget(c->loadBalances(false), kTransactionsTag); });
    connect(_page, &ListPageScaffold::clearFiltersRequested, c, [c] { fireAndForget(c->clearBalanceFilters(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::pageRequested, c, &BankingController::goToBalancesPage);
    connect(_page, &ListPageScaffold::pageSizeRequested, c, &BankingController::changeBalancesPageSize);
    connect(_page, &ListPageScaffold::loadMoreRequested, c, [c] { fireAndForget(c->loadNextBalancesPage(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilters(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::downloadRequested, this, [this] { fireAndForget(openExport(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openAdjustment(), kTransactionsTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        ViewBankTransactionDetailsDialog::show(_model->row(row), this);
    });
    if (!c->balancesState()->hasRequested() && !c->balancesState()->isLoading())
        fireAndForget(c->loadBalances(true), kTransactionsTag);
}

FilterDialog* BankTransactionsSection::makeFiltersDialog(BankingController* c, QWidget* context)
{
    const QVariantMap held = c->balanceFilters();
    FilterDialog::Options o;
    o.title = QStringLiteral("Filter Transactions");
    o.clearLabel = QStringLiteral("Clear");
    o.width = 500;
    auto* dialog = new FilterDialog(held, o, context);
    auto* pickers = new BankAccountPickers(&LookupsApiService::registered(), {QStringLiteral("All Banks"), QStringLiteral("All Accounts")}, dialog);
    dialog->addSection(QStringLiteral("Bank"), pickers->banks());
    dialog->addSection(QStringLiteral("Bank Account"), pickers->accounts());
    pickers->banks()->setAccessibleName(QStringLiteral("Bank"));
    pickers->accounts()->setAccessibleName(QStringLiteral("Bank Account"));
    auto id = [](const QVariant& v) -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
    };
    pickers->start(id(held.value(QStringLiteral("bank_id"))), id(held.value(QStringLiteral("account_id"))),
                   held.value(QStringLiteral("bank_name")).toString(), held.value(QStringLiteral("account_name")).toString());
    QObject::connect(pickers, &BankAccountPickers::changed, dialog, [dialog, pickers] {
        auto put = [dialog](const QString& key, std::optional<qint64> v) {
            dialog->setPending(key, v ? QVariant::fromValue<qint64>(*v) : QVariant());
        };
        put(QStringLiteral("bank_id"), pickers->bank());
        put(QStringLiteral("account_id"), pickers->account());
        // Names of listed entries; a held entry missing from the list keeps its stored name.
        if (const auto name = pickers->bankName())
            dialog->setPending(QStringLiteral("bank_name"), *name);
        else if (!pickers->bank())
            dialog->setPending(QStringLiteral("bank_name"), QVariant());
        if (const auto name = pickers->accountName())
            dialog->setPending(QStringLiteral("account_name"), *name);
        else if (!pickers->account())
            dialog->setPending(QStringLiteral("account_name"), QVariant());
    });
    dialog->addChoice(QStringLiteral("transaction_type"), QStringLiteral("Transaction Type"), QStringLiteral("All Types"),
                      {{QStringLiteral("Credit"), QStringLiteral("credit")}, {QStringLiteral("Debit"), QStringLiteral("debit")}});
    dialog->addChoice(QStringLiteral("reference_type"), QStringLiteral("Reference Type"), QStringLiteral("All References"),
                      {{QStringLiteral("Payment"), QStringLiteral("payment")},
                       {QStringLiteral("Expense"), QStringLiteral("expense")},
                       {QStringLiteral("Adjustment"), QStringLiteral("adjustment")},
                       {QStringLiteral("Reconciliation"), QStringLiteral("reconciliation")}});
    dialog->addDateRange(QStringLiteral("start_date"), QStringLiteral("end_date"), QString(), QDate(2000, 1, 1),
                         QDate::currentDate());
    return dialog;
}

QCoro::Task<void> BankTransactionsSection::openFilters()
{
    QPointer<BankTransactionsSection> self(this);
    QPointer<BankingController> c = _controller;
    if (!c)
        co_return;
    FilterDialog* dialog = makeFiltersDialog(c, this);
    const FilterDialog::Result result = co_await FilterDialog::open(dialog, this);
    if (!c)
        co_return;
    if (result.outcome == FilterDialog::Outcome::Cleared) {
        co_await c->clearBalanceFilters();
    } else if (result.outcome == FilterDialog::Outcome::Applied) {
        QVariantMap applied;
        for (const char* key : {"bank_id", "bank_name", "account_id", "account_name", "transaction_type",
                                "reference_type", "start_date", "end_date"})
            applied.insert(QLatin1String(key), result.values.value(QLatin1String(key)));
        co_await c->updateBalanceFilters(applied);
    }
}

QCoro::Task<void> BankTransactionsSection::openExport()
{
    QPointer<BankingController> c = _controller;
    if (!c || c->exportFlow()->isBusy())
        co_return;
    ExportFormatChooser::Options o;
    o.title = QStringLiteral("Export Transactions");
    o.appliedFilters = c->appliedFilterSummary();
    o.noFiltersText = QStringLiteral("No filters applied (all transactions)");
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, o);
    if (format && c)
        co_await c->exportTransactions(format->value);
}

FormDialog* BankTransactionsSection::makeAdjustmentDialog(BankingController* c, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Balance Adjustment");
    o.submitLabel = QStringLiteral("Create Adjustment");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("BalanceAdjustmentDialog");
    auto* dialog = new FormDialog(o, context);
    auto* pickers = new BankAccountPickers(&LookupsApiService::registered(), {}, dialog);
    auto* bankField = dialog->add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), pickers->banks()));
    auto* accountField =
        dialog->add(new FormField(QStringLiteral("accountPicker"), QStringLiteral("Bank Account *"), pickers->accounts()));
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
    type->setCurrentIndex(-1);
    dialog->add(new FormField(QStringLiteral("adjustmentType"), QStringLiteral("Adjustment Type *"), type));
    TextField::Options amountOptions;
    amountOptions.prefix = QStringLiteral("KES ");
    auto* amount = dialog->addText(QStringLiteral("amountField"), QStringLiteral("Amount *"), amountOptions);
    TextField::Options descriptionOptions;
    descriptionOptions.lines = 3;
    descriptionOptions.trim = false;
    auto* description = dialog->addText(QStringLiteral("descriptionField"), QStringLiteral("Description *"), descriptionOptions);
    pickers->start();

    // The checks run in this order and stop at the first that fails.
    dialog->setFormCheck([=] {
        auto refuse = [](const QString& text) {
            fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), kTransactionsTag);
            return false;
        };
        const QString required = QStringLiteral("Please fill in all required fields");
        if (!pickers->account() || type->currentIndex() < 0 || amount->text().trimmed().isEmpty() ||
            description->text().trimmed().isEmpty())
            return refuse(required);
        const std::optional<double> value = FormRules::parseAmount(amount->text());
        if (!value || *value <= 0)
            return refuse(QStringLiteral("Please enter a valid amount"));
        return true;
    });
    QPointer<BankingController> controller(c);
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        QJsonObject body{{QStringLiteral("bank_account_id"), QJsonValue(*pickers->account())},
                         {QStringLiteral("transaction_type"), type->currentData().toString()},
                         {QStringLiteral("amount"), *FormRules::parseAmount(amount->text())},
                         {QStringLiteral("description"), description->text()},
                         {QStringLiteral("reference_type"), QStringLiteral("adjustment")}};
        co_return co_await controller->createBalanceAdjustment(body);
    });
    return dialog;
}

QCoro::Task<void> BankTransactionsSection::openAdjustment()
{
    if (!_controller)
        co_return;
    co_await FormDialog::open(makeAdjustmentDialog(_controller, this), this);
}
