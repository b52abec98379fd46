#include "banking/screens/cash_ledger_screen.h"

#include "banking/controllers/cash_controller.h"
#include "banking/models/cash_rows.h"
#include "banking/screens/cash_adjustment_dialog.h"
#include "banking/screens/cash_filters.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
const QString kLedgerTag = QStringLiteral("cash");

QString cashType(const QJsonObject& row) { return CashRows::text(row, "transaction_type"); }

QColor cashTypeColor(const QJsonObject& row)
{
    const QString type = cashType(row);
    if (type == QLatin1String("credit"))
        return Material::green600;
    if (type == QLatin1String("adjustment"))
        return Material::orange;
    return Material::red600;
}

// An adjustment reads as one, not as a debit.
QString cashBadge(const QJsonObject& row)
{
    const QString type = cashType(row);
    if (type == QLatin1String("credit"))
        return QStringLiteral("Credit");
    if (type == QLatin1String("adjustment"))
        return QStringLiteral("Adjustment");
    return QStringLiteral("Debit");
}

QString cashDate(const QJsonObject& row, const QString& format)
{
    const std::optional<QDateTime> at = CashRows::timestamp(row.value(QStringLiteral("created_at")));
    return at ? QLocale(QStringLiteral("en_US")).toString(*at, format) : QStringLiteral("-");
}

QString cashAmount(const QJsonObject& row) { return CashRows::money(row.value(QStringLiteral("amount")), QStringLiteral("0")); }

QString cashTenant(const QJsonObject& row) { return CashRows::joinedName(row, "tenant_first_name", "tenant_last_name"); }

QList<CashRowsModel::Column> cashColumns()
{
    using Col = CashRowsModel::Column;
    Col date;
    date.headerKey = "date";
    date.text = [](const QJsonObject& r) {
        const QString d = cashDate(r, QStringLiteral("MMM d, yyyy"));
        return d == QLatin1String("-") ? d : d + QLatin1Char('\n') + cashDate(r, QStringLiteral("h:mm AP"));
    };
    Col type;
    type.headerKey = "type";
    type.badge = true;
    type.text = cashBadge;
    type.color = cashTypeColor;
    Col amount;
    amount.headerKey = "amount";
    amount.weight = QFont::DemiBold;
    amount.text = cashAmount;
    amount.color = cashTypeColor;
    Col balance;
    balance.headerText = QStringLiteral("BALANCE AFTER");
    balance.text = [](const QJsonObject& r) { return CashRows::money(r.value(QStringLiteral("balance_after")), QStringLiteral("-")); };
    Col tenant;
    tenant.headerText = QStringLiteral("TENANT");
    tenant.text = [](const QJsonObject& r) {
        const QString name = cashTenant(r);
        return name.isEmpty() ? QStringLiteral("-") : name;
    };
    Col place;
    place.headerText = QStringLiteral("PROPERTY / UNIT");
    place.text = CashRows::propertyUnit;
    Col description;
    description.headerKey = "description";
    description.width = 220;
    description.text = [](const QJsonObject& r) { return CashRows::text(r, "description"); };
    description.tooltip = [](const QJsonObject& r) { return CashRows::text(r, "description"); };
    return {date, type, amount, balance, tenant, place, description, CashRowsModel::actionsCell(QStringLiteral("ACTIONS"))};
}

// One narrow card: the badge and the amount, the tenant, the description
// (two lines at most) and the date.
class CashCardDelegate : public QStyledItemDelegate {
public:
    CashCardDelegate(CashRowsModel* model, QObject* parent) : QStyledItemDelegate(parent), _model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool tenant = index.row() < _model->rowCount() && !cashTenant(_model->row(index.row())).isEmpty();
        return {option.rect.width(), tenant ? 132 : 112};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= _model->rowCount())
            return;
        const QJsonObject& row = _model->row(index.row());
        const AppTheme theme = ThemeController::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(0, 4, 0, -4);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        p->fillPath(path, theme.cardColor);
        p->setPen(QPen(option.state & QStyle::State_HasFocus ? theme.primary : theme.divider, 1));
        p->drawPath(path);

        const QColor color = cashTypeColor(row);
        const QRectF inner = card.adjusted(14, 10, -14, -10);
        QFont font = option.font;
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        p->setFont(font);
        const QString badge = cashBadge(row);
        const QRectF pill(inner.left(), inner.top(), QFontMetricsF(font).horizontalAdvance(badge) + 20, 24);
        QColor tint = color;
        tint.setAlphaF(0.12);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 12, 12);
        p->fillPath(pillPath, tint);
        p->setPen(color);
        p->drawText(pill, Qt::AlignCenter, badge);

        font.setPixelSize(15);
        font.setWeight(QFont::Bold);
        p->setFont(font);
        p->drawText(QRectF(pill.right() + 8, inner.top(), inner.right() - pill.right() - 8, 24),
                    Qt::AlignRight | Qt::AlignVCenter, cashAmount(row));

        qreal y = pill.bottom() + 8;
        font.setWeight(QFont::DemiBold);
        font.setPixelSize(14);
        p->setFont(font);
        p->setPen(theme.textPrimary);
        const QString tenant = cashTenant(row);
        if (!tenant.isEmpty()) {
            p->drawText(QRectF(inner.left(), y, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(font).elidedText(tenant, Qt::ElideRight, int(inner.width())));
            y += 22;
        }
        font.setWeight(QFont::Normal);
        font.setPixelSize(13);
        p->setFont(font);
        p->setPen(Material::grey600);
        const QString description = CashRows::text(row, "description");
        const QFontMetrics fm(font);
        // Two lines at most, the second cut with an ellipsis.
        QString first = description, second;
        if (fm.horizontalAdvance(description) > inner.width()) {
            int cut = int(description.size());
            while (cut > 0 && fm.horizontalAdvance(description.left(cut)) > inner.width())
                --cut;
            const int space = int(description.left(cut).lastIndexOf(QLatin1Char(' ')));
            if (space > 0)
                cut = space;
            first = description.left(cut);
            second = fm.elidedText(description.mid(cut).trimmed(), Qt::ElideRight, int(inner.width()));
        }
        p->drawText(QRectF(inner.left(), y, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, first);
        if (!second.isEmpty())
            p->drawText(QRectF(inner.left(), y + 18, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, second);
        font.setPixelSize(12);
        p->setFont(font);
        p->drawText(QRectF(inner.left(), inner.bottom() - 16, inner.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                    cashDate(row, QStringLiteral("MMM d, yyyy • h:mm AP")));
        p->restore();
    }

private:
    CashRowsModel* _model;
};
} // namespace

// ---------------------------------------------------------------- model

CashRowsModel::CashRowsModel(QObject* parent)
    : ColumnTableModel<QJsonObject>(
          cashColumns(), [](const QJsonObject&) { return QList<RowAction>{RowAction{QStringLiteral("view"), QStringLiteral("View Details"), QColor(), false}}; },
          parent)
{
}

QVariant CashRowsModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::AccessibleDescriptionRole && index.isValid())
        return QStringLiteral("cash-row-%1").arg(index.row());
    return ColumnTableModel<QJsonObject>::data(index, role);
}

void CashRowsModel::showRows(const QList<QJsonObject>& rows)
{
    const QList<QJsonObject>& held = this->rows();
    if (!held.isEmpty() && rows.size() > held.size() && rows.mid(0, held.size()) == held) {
        appendRows(rows.mid(held.size()));
        return;
    }
    if (rows != held)
        setRows(rows);
}

// ---------------------------------------------------------------- page

CashLedgerScreen::CashLedgerScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CashLedgerScreen"));
    // The first lookup makes the controller, which loads page 1 and both pick-lists.
    _c = &CashController::shared();
    _model = new CashRowsModel(this);

    ListPageScaffold::Options o;
    o.title = QStringLiteral("Cash Management");
    o.refresh = false;
    o.emptyIcon = QStringLiteral("cash");
    o.emptyTitle = QStringLiteral("No cash transactions found");
    o.emptyMessage = QStringLiteral("Cash transactions will appear here when payments are made in cash.");
    o.emptyActionText = QStringLiteral("Clear Filters");
    _page = new ListPageScaffold(o, _model, _c->listState(), this);
    _page->cards()->setItemDelegate(new CashCardDelegate(_model, _page->cards()));

    auto* toolbar = new QWidget();
    auto* bars = new QVBoxLayout(toolbar);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(8);
    _desktopBar = new CashDesktopFilterBar(_c, toolbar);
    // Shown from the desktop width only: its width never holds a narrow window open.
    _desktopBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _mobileBar = new CashMobileActionBar(_c, toolbar);
    _cardsHeading = new PlainLabel(QStringLiteral("Cash Ledger"));
    _cardsHeading->setObjectName(QStringLiteral("cashLedgerHeading"));
    _cardsHeading->styled(16, 700, ThemeController::current().textPrimary);
    bars->addWidget(_desktopBar);
    bars->addWidget(_mobileBar);
    bars->addWidget(_cardsHeading);
    _page->setToolbar(toolbar);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    CashController* c = _c;
    connect(c, &CashController::transactionsChanged, this, &CashLedgerScreen::sync);
    connect(c, &CashController::filtersChanged, this, &CashLedgerScreen::sync);
    connect(_page, &ListPageScaffold::pageRequested, c, [c](int page) { c->onPageChanged(qBound(1, page, 9999)); });
    connect(_page, &ListPageScaffold::pageSizeRequested, c, &CashController::onPageSizeChanged);
    connect(_page, &ListPageScaffold::loadMoreRequested, c, [c] { fireAndForget(c->fetchTransactions(false), kLedgerTag); });
    connect(_page, &ListPageScaffold::emptyActionRequested, c, [c] { fireAndForget(c->clearFilters(), kLedgerTag); });
    connect(_desktopBar, &CashDesktopFilterBar::downloadRequested, this, [this] { fireAndForget(openExport(), kLedgerTag); });
    connect(_mobileBar, &CashMobileActionBar::downloadRequested, this, [this] { fireAndForget(openExport(), kLedgerTag); });
    connect(_desktopBar, &CashDesktopFilterBar::adjustmentRequested, this, [this] { fireAndForget(openAdjustment(), kLedgerTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (row < 0 || row >= _model->rowCount())
            return;
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(Routes::agentCashDetailsPath(json::str(_model->row(row).value(QStringLiteral("id")))));
    });
    sync();
    updateWidthClass();
    followWidth(this, [this] { updateWidthClass(); });
}

void CashLedgerScreen::sync()
{
    if (!_c)
        return;
    _model->showRows(_c->transactions());
    _page->setEmptyActionVisible(_c->hasFiltersApplied());
}

void CashLedgerScreen::updateWidthClass()
{
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    _desktopBar->setVisible(wide);
    _mobileBar->setVisible(!wide);
    _cardsHeading->setVisible(!wide);
}

QCoro::Task<void> CashLedgerScreen::openExport()
{
    QPointer<CashLedgerScreen> self(this);
    QPointer<CashController> c = _c;
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Cash Ledger");
    options.appliedFilters = c->appliedFilterSummary();
    options.noFiltersText = QStringLiteral("No filters applied (all transactions)");
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, options);
    if (!format || !self || !c)
        co_return;
    co_await c->exportTransactions(format->value);
}

QCoro::Task<void> CashLedgerScreen::openAdjustment()
{
    if (!_c)
        co_return;
    co_await CashAdjustmentDialog::open(this, _c);
}
