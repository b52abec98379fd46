/*
 * Shows the bank transactions as a table or cards and opens the filter, adjustment, details and
 * export dialogs. Rows flow one way, from the controller's balance list into the model whenever
 * the list reports a change. Page buttons start coroutines that are not awaited, and each of these
 * copes with a controller that has gone. Filters and adjustments act through the controller, so
 * this section does not edit its own rows.
 */
#include "banking/screens/bank_transactions_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_cards.h"
#include "banking/screens/balance_adjustment_dialog.h"
#include "banking/screens/bank_transaction_filters_dialog.h"
#include "banking/screens/banking_format.h"
#include "banking/screens/view_bank_transaction_details_dialog.h"
#include "foundation/async.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"

#include <QVBoxLayout>

namespace {
const QString kTransactionsTag = QStringLiteral("banking");

// Colours both the type badge and the amount, so the two agree within a row. Whatever isCredit()
// does not accept is red, including a record whose type it does not recognise.
QColor transactionSign(const BankTransactionRecord& t) { return t.isCredit() ? Material::green600 : Material::red600; }
} // namespace

// Describes the columns in display order. Where a value may be missing, each text function
// supplies its own substitute, and cardText gives the cards a different wording from the table
// where it is set.
QList<BankTransactionsModel::Column> BankTransactionsSection::columns()
{
    using Column = BankTransactionsModel::Column;
    Column description{.headerKey = QStringLiteral("description")};
    description.text = [](const BankTransactionRecord& t) { return t.description.value_or(QStringLiteral("N/A")); };
    description.cardText = [](const BankTransactionRecord& t) {
        return t.description.value_or(QStringLiteral("No Description"));
    };
    // The tooltip gives the stored description and stays empty, not "N/A", when there is none.
    description.tooltip = [](const BankTransactionRecord& t) { return t.description.value_or(QString()); };
    Column account{.headerKey = QStringLiteral("account")};
    account.text = [](const BankTransactionRecord& t) { return t.accountName.value_or(QStringLiteral("N/A")); };
    Column date{.headerKey = QStringLiteral("date")};
    date.text = [](const BankTransactionRecord& t) { return BankingFormat::date(t.transactionDate); };
    Column type{.headerKey = QStringLiteral("type"), .badge = true};
    // A missing type is left blank in the table, while the card text below says "unknown".
    type.text = [](const BankTransactionRecord& t) { return t.transactionType.value_or(QString()); };
    type.color = transactionSign;
    type.cardText = [](const BankTransactionRecord& t) {
        return t.transactionType.value_or(QStringLiteral("unknown"));
    };
    Column amount{.headerKey = QStringLiteral("amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                  .weight = QFont::DemiBold};
    amount.text = [](const BankTransactionRecord& t) { return BankingFormat::money(t.amount); };
    amount.color = transactionSign;
    Column balance{.headerKey = QStringLiteral("balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    balance.text = [](const BankTransactionRecord& t) { return BankingFormat::money(t.runningBalance); };
    return {description, account, date, type, amount, balance, BankTransactionsModel::actionsCell()};
}

// The controller must not be null at this point, since its balance list is read directly; later
// handlers go through the guarded member instead.
BankTransactionsSection::BankTransactionsSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("BankTransactionsSection"));
    _model = new BankTransactionsModel(
        columns(), [](const BankTransactionRecord&) { return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details")}}; },
        this);
    BalanceList* list = c->balanceList();
    _page = BankingCards::frame(
        this,
        {.title = QStringLiteral("Bank Transactions"), .clearFilters = true, .clearFiltersAlways = true, .filters = true,
         .download = true, .primaryText = QStringLiteral("Adjust Balance"), .emptyTitle = QStringLiteral("No transactions yet"),
         .emptyMessage = QStringLiteral("Bank transactions will appear here once\ndeposits, withdrawals, or transfers are recorded.")},
        _model, list);

    // Copies the list's rows into the model. The direct call after the connection shows rows that
    // were loaded before this section existed.
    auto sync = [this, list] { _model->setRows(list->rows()); };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    sync();
    // The guarded pointer is handed over as it is: open() returns at once when it is null, so no
    // test is needed here. The adjustment handler below works the same way.
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] {
        fireAndForget(BankTransactionFilters::open(this, _controller), kTransactionsTag);
    });
    connect(_page, &ListPageScaffold::downloadRequested, this, [this] { fireAndForget(openExport(), kTransactionsTag); });
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] {
        fireAndForget(BalanceAdjustmentDialog::open(this, _controller), kTransactionsTag);
    });
    // The key is ignored because the model offers a single action, "view". A second action would
    // need a test on it here.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        ViewBankTransactionDetailsDialog::show(_model->row(row), this);
    });
    // Asks for the first load unless one was already requested or is running, so building the
    // section again does not repeat it.
    if (!list->state()->hasRequested() && !list->state()->isLoading())
        fireAndForget(list->refresh(), kTransactionsTag);
}

// Lets the user choose a format, then exports through the controller. It does nothing while
// another export is busy.
QCoro::Task<void> BankTransactionsSection::openExport()
{
    // A local copy, because the section may be destroyed while the chooser is open. After the wait
    // below just this copy and the chosen format are used, not the members.
    QPointer<BankingController> c = _controller;
    if (!c || c->exportFlow()->isBusy())
        co_return;
    ExportFormatChooser::Options o;
    o.title = QStringLiteral("Export Transactions");
    o.appliedFilters = c->appliedFilterSummary();
    o.noFiltersText = QStringLiteral("No filters applied (all transactions)");
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, o);
    // No format means the chooser ended without a choice, and nothing is exported. The controller
    // is tested again because it may have gone during the wait.
    if (format && c)
        co_await c->exportTransactions(format->value);
}

