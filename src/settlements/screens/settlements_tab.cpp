/*
 * Builds the settlement list page and turns its signals into work on the controller. The
 * controller's rows are passed to one model, which feeds both the table, through columns(), and
 * the narrow cards, through settleCard(). Row actions come back from the model to runAction(),
 * while the filter bar's signals and F5 start the export, the batch dialog and the refresh. That
 * work runs as coroutines handed to fireAndForget, so the controller is held in a QPointer and
 * checked before use.
 */
#include "settlements/screens/settlements_tab.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/models/settlement_rows.h"
#include "settlements/screens/batch_action_dialog.h"
#include "settlements/screens/settlement_dialogs.h"
#include "settlements/screens/settlement_filter_bar.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"

#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTabTag = QStringLiteral("settlements");

using SettlementRows::amountText;
using SettlementRows::textOr;

// Lays out one settlement for the narrow list from the same row object the table reads; statusOf()
// picks both colours, while the badge puts the row's own status text into words.
AccentCard settleCard(const QJsonObject& row)
{
    AccentCard card;
    const QString status = SettlementRows::statusOf(row);
    card.accent = SettlementLook::barColour(status);
    card.title = textOr(row, QStringLiteral("landlord_name"));
    card.badge = valueInWords(textOr(row, QStringLiteral("status")));
    card.badgeColour = SettlementLook::chipColour(status);
    card.rows = {
        {trKey(QStringLiteral("period")), SettlementRows::datePart(row, QStringLiteral("period_start")) + QStringLiteral(" to ") +
                                              SettlementRows::datePart(row, QStringLiteral("period_end"))},
        {trKey(QStringLiteral("property")), textOr(row, QStringLiteral("property_name"))},
        {trKey(QStringLiteral("unit")), SettlementRows::formatUnitLabel(row.value(QStringLiteral("unit_label")))},
        {trKey(QStringLiteral("collected")), amountText(row, QStringLiteral("total_collected"))},
        {trKey(QStringLiteral("commission")), amountText(row, QStringLiteral("total_commission"))},
        {trKey(QStringLiteral("net_payable")), amountText(row, QStringLiteral("net_payable"))},
    };
    // Runs parallel to the six rows above: five unset colours, then green for the sixth, net
    // payable. A row added or moved there needs the same change here.
    card.rowColours = {QColor(), QColor(), QColor(), QColor(), QColor(), Material::green600};
    card.trailingIcon = QStringLiteral("dots-vertical");
    return card;
}
} // namespace

QColor SettlementLook::chipColour(const QString& status)
{
    // Lower-cased first, so "Paid" and "PAID" both come out green; draft gets the darker grey and
    // a status not listed here the lighter one.
    const QString s = status.toLower();
    if (s == QLatin1String("pending"))
        return Material::orange800;
    if (s == QLatin1String("approved"))
        return Material::blue800;
    if (s == QLatin1String("paid"))
        return Material::green800;
    return s == QLatin1String("draft") ? Material::grey800 : Material::grey600;
}

QColor SettlementLook::barColour(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("pending"))
        return Material::orange;
    if (s == QLatin1String("approved"))
        return Material::blue;
    if (s == QLatin1String("paid") || s == QLatin1String("processed"))
        return Material::green;
    return Material::grey500;
}

QList<SettlementModel::Column> SettlementsTab::columns()
{
    using Column = SettlementModel::Column;
    auto textColumn = [](const char* header, std::function<QString(const QJsonObject&)> text) {
        return SettlementModel::withText({.headerKey = QLatin1String(header), .headerUpper = false}, std::move(text));
    };
    auto amountColumn = [](const char* header, const char* key, QColor colour) {
        Column c{.headerKey = QLatin1String(header), .headerUpper = false, .weight = QFont::Bold};
        // Copied into a QString that the lambda can own, since the text is asked for after
        // columns() has returned.
        const QString k = QLatin1String(key);
        c.text = [k](const QJsonObject& r) { return amountText(r, k); };
        // Passing an invalid QColor() leaves c.color unset, as for collected; commission and net
        // payable pass a real colour that is used whatever the amount.
        if (colour.isValid())
            c.color = [colour](const QJsonObject&) { return colour; };
        return c;
    };
    Column property = textColumn("property", [](const QJsonObject& r) { return textOr(r, QStringLiteral("property_name")); });
    Column unit = textColumn("unit", [](const QJsonObject& r) {
        return SettlementRows::formatUnitLabel(r.value(QStringLiteral("unit_label")));
    });
    Column period = textColumn("period", [](const QJsonObject& r) {
        return SettlementRows::datePart(r, QStringLiteral("period_start"));
    });
    period.subText = [](const QJsonObject& r) { return SettlementRows::datePart(r, QStringLiteral("period_end")); };
    period.tooltip = {};
    Column landlord = textColumn("landlord", [](const QJsonObject& r) { return textOr(r, QStringLiteral("landlord_name")); });
    Column collected = amountColumn("collected", "total_collected", QColor());
    Column commission = amountColumn("commission", "total_commission", Material::red600);
    Column net = amountColumn("net_payable", "net_payable", Material::green600);
    // The status exactly as it arrives, on a chip tinted by its lower-cased form.
    Column status{.headerKey = QStringLiteral("status"), .headerUpper = false, .badge = true};
    status.text = [](const QJsonObject& r) { return textOr(r, QStringLiteral("status")); };
    status.color = [](const QJsonObject& r) { return SettlementLook::chipColour(SettlementRows::statusOf(r)); };
    Column actions = SettlementModel::keyedActionsCell(QStringLiteral("actions"));
    actions.headerUpper = false;
    actions.alignment = Qt::AlignRight | Qt::AlignVCenter;
    actions.text = [](const QJsonObject&) { return QStringLiteral("⋮"); };
    actions.tooltip = [](const QJsonObject&) { return QStringLiteral("Actions"); };
    // The visible text is the same dots in every row, so the accessible name carries the id to
    // tell the rows apart: id 42 gives "Actions for settlement #42".
    actions.accessible = [](const QJsonObject& r) {
        return QStringLiteral("Actions for settlement #") + textOr(r, QStringLiteral("id"), QString());
    };
    return {property, unit, period, landlord, collected, commission, net, status, actions};
}

QList<RowAction> SettlementsTab::actions(const QJsonObject& row)
{
    // Both entries are always listed; the status decides which one works.
    RowAction approve{.key = QStringLiteral("approve"), .text = QStringLiteral("Approve")};
    approve.icon = QStringLiteral("circle-check");
    // runAction() asks canApprove() and canPayOut() again before it opens anything, so a rule
    // changed there holds for the menu and the action alike.
    approve.enabled = SettlementRows::canApprove(row);
    RowAction payout{.key = QStringLiteral("payout"), .text = QStringLiteral("Process Payout")};
    payout.icon = QStringLiteral("cash");
    payout.enabled = SettlementRows::canPayOut(row);
    return {approve, payout};
}

SettlementsTab::SettlementsTab(LandlordSettlementsController* controller, QWidget* parent) : QWidget(parent), _c(controller)
{
    setObjectName(QStringLiteral("SettlementsTab"));
    _model = new SettlementModel(columns(), &SettlementsTab::actions, this);
    ListPageScaffold::Options o;
    o.refresh = false; // the filter bar has its own
    o.tableFromTablet = true;
    o.errorsReportedElsewhere = true;
    o.emptyIcon = QStringLiteral("receipt");
    o.emptyTitle = QStringLiteral("No settlements found");
    // Without a controller the page is still built, with no list state, and nothing here fills the
    // model.
    _page = new ListPageScaffold(o, _model, controller ? controller->list() : nullptr, this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);
    _bar = new SettlementFilterBar(controller);
    _page->setToolbar(_bar);

    ListTableView* table = _page->table();
    table->setAlternatingRowColors(true);
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) { return settleCard(_model->row(row)); }, _page->cards()));

    if (controller) {
        auto sync = [this] {
            if (_c)
                _model->setRows(_c->settlements());
        };
        // Later changes come through the signal; the direct call below takes in rows the
        // controller had loaded before this tab existed.
        connect(controller, &LandlordSettlementsController::rowsChanged, this, sync);
        sync();
    }
    connect(_model, &ColumnModelBase::rowActionRequested, this, &SettlementsTab::runAction);
    connect(_bar, &SettlementFilterBar::downloadRequested, this, [this] {
        if (_c && !_c->isExporting())
            fireAndForget(showExportDialog(this, _c), kTabTag);
    });
    connect(_bar, &SettlementFilterBar::aggregateRequested, this, [this] {
        if (_c && !_c->isBatchProcessing())
            fireAndForget(BatchActionDialog::open(this, _c), kTabTag);
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while focus is on this tab or one of its children, so it does not refresh this list
    // from elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // A held or repeated F5 would otherwise stack up refreshes while one is under way.
        if (_c && !_c->list()->state()->isBusy())
            fireAndForget(_c->refresh(), kTabTag);
    });
    PageFocus::setFirst(this, [this]() -> QWidget* {
        // Decided when focus is asked for, not at construction: the wide bar offers the landlord
        // field, the narrow one its filters button. The cast gives both branches one pointer type.
        return _bar->isWide() ? static_cast<QWidget*>(_bar->controls()->landlordField()->button()) : _bar->filtersButton();
    });
}

void SettlementsTab::runAction(int row, const QString& key)
{
    // The row number comes from a signal, so it is checked against the model as it stands now.
    // With 10 rows, 0 to 9 pass and 10 is dropped.
    if (!_c || row < 0 || row >= _model->rowCount())
        return;
    const QJsonObject settlement = _model->row(row);
    const std::optional<qint64> id = SettlementRows::idOf(settlement);
    // The row is tested again here, so an approve request for a settlement that no longer
    // qualifies does nothing; neither does an unknown key.
    if (key == QLatin1String("approve") && SettlementRows::canApprove(settlement))
        fireAndForget(SettlementApproveDialog::open(this, _c, *id), kTabTag);
    else if (key == QLatin1String("payout") && SettlementRows::canPayOut(settlement))
        fireAndForget(SettlementPayoutForm::open(this, _c, settlement), kTabTag);
}

QCoro::Task<void> SettlementsTab::showExportDialog(QWidget* context, LandlordSettlementsController* controller)
{
    // The format dialog can stay open while the controller goes away, so the coroutine holds a
    // QPointer across the co_await and tests it again afterwards. Being static, it leans on no tab
    // object that might be gone by then.
    QPointer<LandlordSettlementsController> c(controller);
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Settlements");
    options.appliedFilters = c->exportSummary();
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(context, options);
    if (!format || !c)
        co_return;
    co_await c->downloadSettlements(*format);
}
