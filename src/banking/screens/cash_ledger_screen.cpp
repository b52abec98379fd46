/*
 * Shows cash transactions as a wide table and as narrow cards, both fed by one model that turns
 * ledger JSON rows into text and colours through the small helpers at the top. The rows and
 * filters live in the shared controller's ledger; the page copies the rows into the model when the
 * ledger signals a change. User actions travel the other way: clearing filters goes to the ledger,
 * a row action goes to the router, and the filter sheet, export and adjustment start as coroutines
 * that nobody awaits. The controller is held weakly, so openExport and openAdjustment test it
 * before use.
 */
#include "banking/screens/cash_ledger_screen.h"

#include "banking/controllers/cash_controller.h"
#include "banking/models/cash_rows.h"
#include "banking/screens/cash_adjustment_dialog.h"
#include "banking/screens/cash_filters.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/json_readers.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "ui/list/card_painter.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"

#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Goes with each coroutine this page hands to fireAndForget.
const QString kLedgerTag = QStringLiteral("cash");
// A type's colour and word: green "Credit", orange "Adjustment" (an adjustment
// reads as one, not as a debit), red "Debit" for anything else.
std::pair<QColor, QString> cashKind(const QJsonObject& row)
{
    // The match is exact: "credit" gives the green pair, while "Credit", an empty type or an
    // unknown word falls through to the red one.
    const QString type = CashRows::text(row, "transaction_type");
    if (type == QLatin1String("credit"))
        return {Material::green600, QStringLiteral("Credit")};
    if (type == QLatin1String("adjustment"))
        return {Material::orange, QStringLiteral("Adjustment")};
    return {Material::red600, QStringLiteral("Debit")};
}
QColor cashTypeColor(const QJsonObject& row) { return cashKind(row).first; }

// The clock time as sent, in the one display of a day and time.
QString cashDate(const QJsonObject& row)
{
    // A row without a readable timestamp gives "-", so the table and the card need no test of
    // their own.
    const std::optional<QDateTime> at = CashRows::timestamp(row.value(QStringLiteral("created_at")));
    return at ? DateUtils::formatDateTime(*at) : QStringLiteral("-");
}

QString cashAmount(const QJsonObject& row) { return CashRows::money(row.value(QStringLiteral("amount")), QStringLiteral("0")); }

// An empty result stands for no tenant: the table then prints "-", while the card leaves the line
// out and is shorter for it.
QString cashTenant(const QJsonObject& row) { return CashRows::joinedName(row, "tenant_first_name", "tenant_last_name"); }

// The list at the end sets the column order. The cell functions capture nothing and work from the
// row's JSON alone, so the columns can be built before the model they are passed to exists.
QList<CashRowsModel::Column> cashColumns()
{
    using Col = CashRowsModel::Column;
    Col date{.headerText = QStringLiteral("DATE")};
    date.text = [](const QJsonObject& r) {
        // The day over its time.
        return cashDate(r).replace(QLatin1Char(' '), QLatin1Char('\n'));
    };
    Col type{.headerText = QStringLiteral("TYPE"), .badge = true};
    type.text = [](const QJsonObject& r) { return cashKind(r).second; };
    // The badge's word and colour and the amount's colour all come from cashKind, so a row cannot
    // show an orange "Adjustment" beside a green amount.
    type.color = cashTypeColor;
    Col amount{.headerText = QStringLiteral("AMOUNT"), .weight = QFont::DemiBold};
    amount.text = cashAmount;
    amount.color = cashTypeColor;
    Col balance{.headerText = QStringLiteral("BALANCE AFTER")};
    balance.text = [](const QJsonObject& r) { return CashRows::money(r.value(QStringLiteral("balance_after")), QStringLiteral("-")); };
    Col tenant{.headerText = QStringLiteral("TENANT")};
    tenant.text = [](const QJsonObject& r) { return cashTenant(r).isEmpty() ? QStringLiteral("-") : cashTenant(r); };
    Col place{.headerText = QStringLiteral("PROPERTY / UNIT")};
    place.text = CashRows::propertyUnit;
    Col description{.headerText = QStringLiteral("DESCRIPTION")};
    description.text = [](const QJsonObject& r) { return CashRows::text(r, "description"); };
    description.tooltip = description.text;
    Col actions = CashRowsModel::actionsCell(QStringLiteral("ACTIONS"));
    return {date, type, amount, balance, tenant, place, description, actions};
}

// One narrow card: the badge and the amount, the tenant, the description
// (two lines at most) and the date.
class CashCardDelegate : public QStyledItemDelegate {
public:
    CashCardDelegate(CashRowsModel* model, QObject* parent) : QStyledItemDelegate(parent), _model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Uses the same cashTenant test as paint, so a card gets its 20 extra pixels exactly when
        // the tenant line is drawn. The row bound is tested first because row() is then asked for
        // that index.
        const bool tenant = index.row() < _model->rowCount() && !cashTenant(_model->row(index.row())).isEmpty();
        return {option.rect.width(), tenant ? 132 : 112};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= _model->rowCount())
            return;
        const QJsonObject& row = _model->row(index.row());
        // The 4 pixels taken off above and below leave an 8 pixel gap between neighbouring cards.
        // With a tenant, 132 pixels of height become a 124 pixel card and, after the padding of 10
        // on both sides, 104 pixels of content.
        const QRect card = option.rect.adjusted(0, 4, 0, -4);
        CardPainter::frame(p, card, option.state & QStyle::State_HasFocus, 12);
        const auto [color, badge] = cashKind(row);
        const QRect inner = card.adjusted(14, 10, -14, -10);
        // The pill is placed by its right edge, worked out as the left padding plus the pill's own
        // width, so the badge starts at the same place whatever its word. The amount takes the
        // space from 8 pixels after the badge to the right padding.
        const QRect pill = CardPainter::pill(p, inner.left() + CardPainter::pillWidth(p, badge), inner.top() + 2, badge, color);
        CardPainter::text(p, QRect(pill.right() + 8, inner.top(), inner.right() - pill.right() - 8, 24), cashAmount(row), 15,
                          QFont::Bold, color, Qt::AlignRight | Qt::AlignVCenter);
        // y runs down the card: the description starts 32 pixels below the content's top, or 54
        // (32 + 22) when a tenant line comes first, and its second line lies 18 lower.
        int y = inner.top() + 32;
        if (const QString tenant = cashTenant(row); !tenant.isEmpty()) {
            CardPainter::text(p, QRect(inner.left(), y, inner.width(), 20), tenant, 14, QFont::DemiBold,
                              ThemeController::current().textPrimary);
            y += 22;
        }
        // Two lines at most, the second cut with an ellipsis.
        QFont font = option.font;
        // The lines are measured at 13 pixels because they are drawn at 13 below; if one size
        // changes alone, the breaks no longer match the drawn text.
        font.setPixelSize(13);
        const QStringList lines = ElidedLabel::layoutLines(CashRows::text(row, "description"), font, inner.width(), 2);
        for (int i = 0; i < lines.size(); ++i)
            CardPainter::text(p, QRect(inner.left(), y + 18 * i, inner.width(), 18), lines.at(i), 13, QFont::Normal,
                              Material::grey600);
        // Measured from the bottom edge, so the date keeps its place whether the description has
        // no line, one or two.
        CardPainter::text(p, QRect(inner.left(), inner.bottom() - 16, inner.width(), 16),
                          cashDate(row), 12, QFont::Normal, Material::grey600);
    }

private:
    CashRowsModel* _model;
};
} // namespace

// ---------------------------------------------------------------- model

CashRowsModel::CashRowsModel(QObject* parent)
    : ColumnTableModel<QJsonObject>(
          cashColumns(), [](const QJsonObject&) { return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details")}}; },
          parent)
{
    setRowName([](int row) { return QStringLiteral("cash-row-%1").arg(row); });
}

// ---------------------------------------------------------------- page

CashLedgerScreen::CashLedgerScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CashLedgerScreen"));
    // The first lookup makes the controller, which loads page 1 and both pick-lists.
    _c = &CashController::shared();
    // The plain pointers serve the wiring below; the member stays weak, as the page does not own
    // the shared controller.
    CashController* c = _c;
    CashLedgerList* ledger = c->ledger();
    _model = new CashRowsModel(this);

    // The wide bar holds the filters, Download and the adjustment; narrow windows get Download, Filters and a sheet.
    ListPageScaffold::Options o{.title = QStringLiteral("Cash Management"), .refresh = false, .download = true,
                                .emptyIcon = QStringLiteral("cash"), .emptyTitle = QStringLiteral("No cash transactions found"),
                                .emptyMessage = QStringLiteral("Cash transactions will appear here when payments are made in cash."),
                                .emptyActionText = QStringLiteral("Clear Filters"), .narrowFiltersSheet = true};
    o.narrowHeading = QStringLiteral("Cash Ledger");
    o.downloadOnNarrowOnly = true;
    _page = new ListPageScaffold(o, _model, ledger, this);
    _page->cards()->setItemDelegate(new CashCardDelegate(_model, _page->cards()));
    _desktopBar = new CashDesktopFilterBar(c);
    _page->setToolbar(_desktopBar);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    // Runs on both signals: new rows refill the model, and a changed query can turn the "Clear
    // Filters" action on or off even when the rows stay the same.
    auto sync = [this, ledger] {
        _model->showRows(ledger->rows());
        _page->setEmptyActionVisible(ledger->hasFilters());
    };
    connect(ledger, &PagedListBase::rowsChanged, this, sync);
    connect(ledger, &PagedListBase::queryChanged, this, sync);
    // The shared controller may already hold rows from an earlier visit, for which no signal will
    // come, so the page fills itself once here.
    sync();
    connect(_page, &ListPageScaffold::emptyActionRequested, ledger, [ledger] { fireAndForget(ledger->clearFilters(), kLedgerTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(_desktopBar->openSheet(this), kLedgerTag); });
    // The scaffold and the wide bar each have a download signal; both lead to openExport.
    connect(_page, &ListPageScaffold::downloadRequested, this, [this] { fireAndForget(openExport(), kLedgerTag); });
    connect(_desktopBar, &CashDesktopFilterBar::downloadRequested, this, [this] { fireAndForget(openExport(), kLedgerTag); });
    connect(_desktopBar, &CashDesktopFilterBar::adjustmentRequested, this, [this] { fireAndForget(openAdjustment(), kLedgerTag); });
    // The action id is ignored because rows offer just "view". The row number is checked against
    // the model before it is used as an index, and without a root router nothing happens.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (RouterDelegate* router = RouterDelegate::root(); router && row >= 0 && row < _model->rowCount())
            router->toNamed(Routes::agentCashDetailsPath(json::str(_model->row(row).value(QStringLiteral("id")))));
    });
}

QCoro::Task<void> CashLedgerScreen::openExport()
{
    // A local weak pointer, because the controller can go away while the chooser is open. After
    // that wait just locals are used, so the rest does not rely on the page still existing.
    QPointer<CashController> c = _c;
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Cash Ledger");
    options.appliedFilters = c->appliedFilterSummary();
    options.noFiltersText = QStringLiteral("No filters applied (all transactions)");
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, options);
    // Without a chosen format nothing is exported.
    if (format && c)
        co_await c->exportTransactions(format->value);
}

QCoro::Task<void> CashLedgerScreen::openAdjustment()
{
    // Without a controller the call ends quietly and no dialog opens.
    if (_c)
        co_await CashAdjustmentDialog::open(this, _c);
}
