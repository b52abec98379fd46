#include "deposits/screens/deposit_transactions_screen.h"

#include "deposits/controllers/deposit_transactions_controller.h"
#include "deposits/screens/deposits_register_parts.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/list/export_flow.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTransactionsPageTag = QStringLiteral("deposit-transactions");
using TransactionModel = ColumnTableModel<QJsonObject>;

QString rowTypeOf(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("transaction_type"));
    return v.isString() ? v.toString() : QString();
}

QList<RowAction> transactionActions(const QJsonObject& row)
{
    RowAction view{.key = QStringLiteral("view"), .text = QStringLiteral("View details")};
    view.accessibleName = QStringLiteral("View details for ") + DepositsText::transactionTenant(row);
    view.icon = QStringLiteral("eye");
    return {view};
}

DelayedSearchField* transactionSearchField(const QString& name)
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search...");
    so.objectName = name;
    auto* field = new DelayedSearchField(so);
    field->setAccessibleName(QStringLiteral("Search"));
    return field;
}

QComboBox* typeBoxNamed(const QString& name)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(QStringLiteral("Type"));
    DepositTransactionsScreen::fillTypeBox(box);
    return box;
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
    Col actions{.headerKey = "actions", .onCard = false, .actions = true};
    actions.text = [](const QJsonObject&) { return QString(); };
    return {tenant, type, amount, balance, date, actions};
}

void DepositTransactionsScreen::fillTypeBox(QComboBox* box)
{
    box->addItem(QStringLiteral("Select"), QVariant());
    for (const ChoiceOption& o : DepositTransactionsController::typeOptions())
        box->addItem(o.label, o.value);
}

QString DepositTransactionsScreen::detailsRoute(const QJsonObject& row)
{
    return QStringLiteral("/agent/financials/deposit-transactions/") + DepositsText::textOf(row.value(QStringLiteral("id")));
}

DepositTransactionsScreen::DepositTransactionsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DepositTransactionsScreen"));
    followTheme(this);
    // The page registers its controller and keeps it between visits; the
    // first lookup loads page 1, a kept one shows its page again.
    Registry& registry = Registry::instance();
    const bool kept = registry.isMade<DepositTransactionsController>();
    registry.lazyPut<DepositTransactionsController>();
    registry.find<DepositTransactionsController>();
    _c = registry.hold<DepositTransactionsController>();
    DepositTransactionsController* c = _c.get();
    const AppTheme theme = ThemeController::current();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _bar = new DepositsSectionBar(DepositsSectionBar::Transactions);
    col->addWidget(_bar);

    _model = new TransactionModel(columns(), transactionActions, this);
    const ListPageScaffold::Options o =
        DepositsRegister::scaffoldOptions(DepositsSectionBar::Transactions, QStringLiteral("No transactions found"));
    _page = new ListPageScaffold(o, _model, c->list(), this);
    col->addWidget(_page, 1);

    _total = DepositsRegister::addHeading(_page, QStringLiteral("Transactions"), QStringLiteral("transactionsTitle"),
                                          QStringLiteral("transactionsTotal"));

    auto* cards = new AccentCardDelegate(
        [this](int row) {
            AccentCard card;
            if (row < 0 || row >= _model->rowCount())
                return card;
            const QJsonObject& r = _model->row(row);
            card.accent = DepositsText::transactionAccent(rowTypeOf(r));
            card.title = DepositsText::transactionTenant(r);
            card.subtitle = QStringLiteral("Type: ") + DepositsText::transactionType(r);
            card.panel = {{QStringLiteral("Amount"), DepositsText::requestAmount(r.value(QStringLiteral("amount")))},
                          {QStringLiteral("Balance After"), DepositsText::requestAmount(r.value(QStringLiteral("balance_after")))}};
            card.rows = {{QStringLiteral("Date"), DepositsText::requestDay(r.value(QStringLiteral("created_at")))}};
            card.trailingIcon = QStringLiteral("eye");
            return card;
        },
        _page->cards());
    _page->cards()->setItemDelegate(cards);

    // The 620 px strip of the wide header: search, type, reset, download.
    auto* strip = new QWidget();
    strip->setObjectName(QStringLiteral("transactionsFilterStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _search = transactionSearchField(QStringLiteral("transactionsSearch"));
    FilterWidgets::fitBarField(_search); // the strip's height, its text whole
    _type = typeBoxNamed(QStringLiteral("transactionsType"));
    // The strip fits a tablet's width: the choice may be narrower than its longest label.
    _type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _type->setMinimumContentsLength(8);
    _reset = DepositsRegister::resetButton(QStringLiteral("transactionsReset"));
    _download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("Download"), theme.primary, 20);
    _download->setObjectName(QStringLiteral("transactionsDownload"));
    row->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), _search), 1, Qt::AlignBottom);
    row->addWidget(FilterWidgets::labelledField(QStringLiteral("Type"), _type), 1, Qt::AlignBottom);
    row->addWidget(_reset, 0, Qt::AlignBottom);
    row->addWidget(_download, 0, Qt::AlignBottom);
    DepositsRegister::setStrip(_page, strip);
    _page->setSearchField(_search);

    // Typing is kept for the next request; it sends nothing itself.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_c)
            _c->setSearchQuery(text);
    });
    connect(_type, &QComboBox::activated, this, [this](int index) { chooseType(_type, index); });
    connect(_reset, &QPushButton::clicked, this, [this] {
        if (!_c)
            return;
        fireAndForget(_c->clearFilters(), kTransactionsPageTag);
        _search->clear();
    });
    connect(_download, &QToolButton::clicked, this, [this] { fireAndForget(openExport(), kTransactionsPageTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kTransactionsPageTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    connect(c, &DepositTransactionsController::transactionsChanged, this, &DepositTransactionsScreen::sync);
    connect(c, &DepositTransactionsController::pagingChanged, this, &DepositTransactionsScreen::sync);
    connect(c, &DepositTransactionsController::filtersChanged, this, &DepositTransactionsScreen::sync);
    // One export at a time: the button rests while the flow runs.
    connect(c->exportFlow(), &ExportFlow::busyChanged, _download, [this](bool busy) { _download->setEnabled(!busy); });
    _search->setTextQuietly(c->searchQuery());
    sync();
    if (kept)
        fireAndForget(c->reenter(), kTransactionsPageTag);
}

void DepositTransactionsScreen::sync()
{
    DepositTransactionsController* c = _c.get();
    if (!c)
        return;
    _model->showRows(c->transactions()); // a next page keeps the cards' scroll
    _total->setText(QStringLiteral("%1 total transactions").arg(c->totalRecords()));
    _page->setFiltersActive(c->hasActiveFilters());
    const int index = c->selectedTransactionType() ? _type->findData(*c->selectedTransactionType()) : 0;
    _type->setCurrentIndex(index < 0 ? 0 : index);
    if (_sheetType)
        _sheetType->setCurrentIndex(index < 0 ? 0 : index);
}

void DepositTransactionsScreen::chooseType(QComboBox* box, int index)
{
    if (!_c)
        return;
    const QVariant value = box->itemData(index);
    fireAndForget(_c->selectTransactionType(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt),
                  kTransactionsPageTag);
}

void DepositTransactionsScreen::openRow(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(detailsRoute(_model->row(row)));
}

QCoro::Task<void> DepositTransactionsScreen::openExport()
{
    QPointer<DepositTransactionsScreen> self(this);
    QPointer<DepositTransactionsController> c = _c.get();
    if (!c || c->exportFlow()->isBusy())
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Deposit Transactions");
    options.showFilters = false;
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, options);
    if (!format || !self || !c)
        co_return;
    co_await c->exportTransactions(format->value);
}

QCoro::Task<void> DepositTransactionsScreen::openFilterSheet()
{
    if (_sheet || !_c)
        co_return;
    auto* search = transactionSearchField(QStringLiteral("transactionsSheetSearch"));
    search->setTextQuietly(_search->text());
    auto* type = typeBoxNamed(QStringLiteral("transactionsSheetType"));
    _sheetType = type;
    SlideUpPanel* panel = DepositsRegister::filterSheet(QStringLiteral("transactions"), search, QStringLiteral("Type"), type, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kTransactionsPageTag);
        _search->clear();
    });
    _sheet = panel;
    sync();
    // One text for both fields: what is typed in the sheet is the list's search.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_search->text() != text)
            _search->setTextQuietly(text);
        if (_c)
            _c->setSearchQuery(text);
    });
    connect(type, &QComboBox::activated, this, [this, type](int index) { chooseType(type, index); });
    co_await SlideUpPanel::open(panel, this);
}
