/*
 * Configures the shared choice page for deposit transactions, filtered by type, and adds an export
 * to it. The constructor makes the download button, puts it in the strip and ties it to the
 * controller's export flow before start() fills the page. A click runs openExport() as a detached
 * coroutine, which asks for a format and then has the controller do the export; the flow's busy
 * signal disables the button meanwhile. Rows are JSON objects read by the column, card and route
 * helpers.
 */
#include "deposits/screens/deposit_transactions_screen.h"

#include "deposits/controllers/deposit_transactions_controller.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/list/export_flow.h"
#include "ui/list/choice_filters.h"
#include "ui/list/export_format_chooser.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QToolButton>

namespace {
using TransactionModel = ColumnTableModel<QJsonObject>;

QString transactionRowType(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("transaction_type"));
    return v.isString() ? v.toString() : QString();
}

AccentCard depositTransactionCard(const QJsonObject& r)
{
    return DepositsChoicePage::card(
        DepositsText::transactionAccent(transactionRowType(r)), DepositsText::transactionTenant(r),
        QStringLiteral("Type: ") + DepositsText::transactionType(r),
        {{QStringLiteral("Amount"), DepositsText::requestAmount(r.value(QStringLiteral("amount")))},
         {QStringLiteral("Balance After"), DepositsText::requestAmount(r.value(QStringLiteral("balance_after")))}},
        r);
}

DepositsChoicePage::Spec depositTransactionsPage()
{
    return {.objectName = QStringLiteral("DepositTransactionsScreen"),
            .section = DepositsSectionBar::Transactions,
            .title = QStringLiteral("Transactions"),
            .emptyTitle = QStringLiteral("No transactions found"),
            .prefix = QStringLiteral("transactions"),
            .titleName = QStringLiteral("transactionsTitle"),
            .totalName = QStringLiteral("transactionsTotal"),
            .totalText = QStringLiteral("%1 total transactions"),
            .choiceLabel = QStringLiteral("Type"),
            .choices = DepositTransactionsController::typeOptions(),
            .stripSpacing = 8,
            .columns = DepositTransactionsScreen::columns(),
            .tenant = DepositsText::transactionTenant,
            .card = depositTransactionCard,
            .detailsRoute = DepositTransactionsScreen::detailsRoute};
}
} // namespace

QList<TransactionModel::Column> DepositTransactionsScreen::columns()
{
    using Col = TransactionModel::Column;
    Col tenant{.headerKey = "tenant", .weight = QFont::DemiBold};
    tenant.text = DepositsText::ledgerTenant;
    Col type{.headerKey = "type"};
    type.text = DepositsText::transactionType;
    Col amount{.headerKey = "amount"};
    amount.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("amount"))); };
    Col balance{.headerKey = "balance_after"};
    balance.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("balance_after"))); };
    Col date{.headerKey = "date"};
    date.text = [](const QJsonObject& r) { return DepositsText::requestDay(r.value(QStringLiteral("created_at"))); };
    // The actions column has no text of its own and stays off the cards, where the eye icon set by
    // DepositsChoicePage::card() stands instead.
    Col actions{.headerKey = "actions", .onCard = false, .actions = true};
    actions.text = [](const QJsonObject&) { return QString(); };
    return {tenant, type, amount, balance, date, actions};
}

// A row whose id reads as 15 leads to /agent/financials/deposit-transactions/15.
QString DepositTransactionsScreen::detailsRoute(const QJsonObject& row)
{
    return QStringLiteral("/agent/financials/deposit-transactions/") + DepositsText::textOf(row.value(QStringLiteral("id")));
}

DepositTransactionsScreen::DepositTransactionsScreen(QWidget* parent)
    : DepositsChoicePage(depositTransactionsPage(), keep<DepositTransactionsController>(), parent)
{
    // The strip fits a tablet's width: the choice may be narrower than its longest label.
    typeBox()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under the policy set above, the box asks for room for about 8 characters and an icon instead
    // of its longest label.
    typeBox()->setMinimumContentsLength(8);
    _download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("Download"),
                                  ThemeController::current().primary, 20);
    _download->setObjectName(QStringLiteral("transactionsDownload"));
    // The button must exist before the strip is placed; it lands after "Reset", which placeStrip()
    // puts first.
    placeStrip({_download});
    connect(_download, &QToolButton::clicked, this, [this] { fireAndForget(openExport(), QStringLiteral("deposit-transactions")); });
    // One export at a time: the button rests while the flow runs.
    connect(controller()->exportFlow(), &ExportFlow::busyChanged, _download, [this](bool busy) { _download->setEnabled(!busy); });
    // Last, because it runs the first sync and, for a controller kept from an earlier visit, also
    // asks it to show its page again.
    start();
}

// The downcast relies on the controller type given to keep() in the constructor; the two must
// change together.
DepositTransactionsController* DepositTransactionsScreen::controller() const
{
    return static_cast<DepositTransactionsController*>(reg());
}

QComboBox* DepositTransactionsScreen::typeBox() const { return filters()->choiceBox(); }

QCoro::Task<void> DepositTransactionsScreen::openExport()
{
    QPointer<DepositTransactionsScreen> self(this);
    QPointer<DepositTransactionsController> c = controller();
    // openExport() is public, so the disabled button alone doesn't keep a second export out; a
    // busy flow ends the call here.
    if (!c || c->exportFlow()->isBusy())
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Deposit Transactions");
    options.showFilters = false;
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, options);
    // While the chooser was open the user may have cancelled, or the screen or the controller may
    // have been deleted. Any of the three ends the call before the export starts.
    if (!format || !self || !c)
        co_return;
    co_await c->exportTransactions(format->value);
}
