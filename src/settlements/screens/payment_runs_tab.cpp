/*
 * Builds the list of payment runs, as a table or as cards by width, with a status filter, a date
 * range filter and a reference search above it. The tab keeps no filter state: each edit goes to
 * the shared downloads controller, whose signals bring back new rows, refreshed filter choices and
 * a new count. Row buttons travel the other way, from the model's action signal to a route push or
 * a format dialog followed by a download. Waiting work runs in coroutines that hold guarded
 * pointers, since the tab or controller may be gone when a dialog closes.
 */
#include "settlements/screens/payment_runs_tab.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/models/settlement_rows.h"
#include "ui/forms/date_range_picker.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/filter_bar.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kRunsTabTag = QStringLiteral("settlements");

using SettlementRows::textOr;

// A row without a usable status reads "unknown", and the table badge, the card badge and the
// colour lookup share that one fallback.
QString runStatus(const QJsonObject& row) { return textOr(row, QStringLiteral("status"), QStringLiteral("unknown")); }

QString runReference(const QJsonObject& row) { return textOr(row, QStringLiteral("run_reference"), QStringLiteral("N/A")); }

// A processed_at that is absent, null or not a string is passed on as no date, so formatDate alone
// decides what an undated run shows.
QString runDate(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("processed_at"));
    return PaymentRunsController::formatDate(v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
}

QString runSettlements(const QJsonObject& row) { return textOr(row, QStringLiteral("total_settlements"), QStringLiteral("0")); }

// Card counterpart of columns(): it goes through the same row helpers, so a run reads alike in
// both layouts. Accent and badge share one colour, taken from the raw status before it is put into
// words.
AccentCard runCard(const QJsonObject& row)
{
    AccentCard card;
    const QColor colour = PaymentRunsTab::statusColour(runStatus(row));
    card.accent = colour;
    card.title = runReference(row);
    card.subtitle = runDate(row);
    card.badge = valueInWords(runStatus(row));
    card.badgeColour = colour;
    card.rows = {{QStringLiteral("Total Amount"), PaymentRunsController::formatAmount(row.value(QStringLiteral("total_amount")))},
                 {QStringLiteral("Settlements"), runSettlements(row)}};
    card.trailingIcon = QStringLiteral("eye");
    return card;
}

// The first of each pair is the value handed to chooseRange, the second the label: "Custom" is
// compared there, while the user sees "Custom Range". "All Time" is left out because the filter
// supplies it as its text for no choice.
const QList<QPair<QString, QString>>& rangeOptions()
{
    static const QList<QPair<QString, QString>> options = {{QStringLiteral("Today"), QStringLiteral("Today")},
                                                           {QStringLiteral("This Week"), QStringLiteral("This Week")},
                                                           {QStringLiteral("This Month"), QStringLiteral("This Month")},
                                                           {QStringLiteral("Custom"), QStringLiteral("Custom Range")}};
    return options;
}
} // namespace

// Goes in two steps, status to colour name in the controller, then name to RGB here. A name other
// than green, orange or red ends up grey, so a new colour name in the controller needs a branch
// here too.
QColor PaymentRunsTab::statusColour(const QString& status)
{
    const QString name = PaymentRunsController::getStatusColor(status);
    if (name == QLatin1String("green"))
        return QColor(0x4C, 0xAF, 0x50);
    if (name == QLatin1String("orange"))
        return QColor(0xFF, 0x98, 0x00);
    if (name == QLatin1String("red"))
        return QColor(0xF4, 0x43, 0x36);
    return QColor(0x9E, 0x9E, 0x9E);
}

QList<PaymentRunModel::Column> PaymentRunsTab::columns()
{
    using Column = PaymentRunModel::Column;
    Column reference{.headerKey = QStringLiteral("reference"), .headerUpper = false};
    reference.text = runReference;
    reference.tooltip = runReference;
    Column date{.headerKey = QStringLiteral("date"), .headerUpper = false};
    date.text = runDate;
    Column amount{.headerKey = QStringLiteral("total_amount"), .headerUpper = false, .weight = QFont::DemiBold};
    amount.text = [](const QJsonObject& r) { return PaymentRunsController::formatAmount(r.value(QStringLiteral("total_amount"))); };
    Column count{.headerKey = QStringLiteral("settlements"), .headerUpper = false};
    count.text = runSettlements;
    Column status{.headerKey = QStringLiteral("status"), .headerUpper = false, .badge = true};
    status.text = [](const QJsonObject& r) { return runStatus(r); };
    status.worded = true;
    status.color = [](const QJsonObject& r) { return statusColour(runStatus(r)); };
    // The cell's text is empty because its content is the buttons that showRowButtons sets up in
    // the constructor.
    Column actions = PaymentRunModel::keyedActionsCell(QStringLiteral("actions"));
    actions.headerUpper = false;
    actions.alignment = Qt::AlignRight | Qt::AlignVCenter;
    actions.text = [](const QJsonObject&) { return QString(); };
    return {reference, date, amount, count, status, actions};
}

// Both buttons stay visible on a row without an id but are disabled, as the route and the download
// each need one. The keys must match those given to showRowButtons and those tested in runAction.
QList<RowAction> PaymentRunsTab::actions(const QJsonObject& row)
{
    const QString reference = runReference(row);
    const bool hasId = SettlementRows::idOf(row).has_value();
    RowAction view{.key = QStringLiteral("view"), .text = QStringLiteral("View")};
    view.icon = QStringLiteral("eye");
    view.color = Material::blue;
    view.enabled = hasId;
    // Names the run as well as the action, so that a screen reader can tell the same button on
    // different rows apart.
    view.accessibleName = QStringLiteral("View payment run ") + reference;
    // The reference is typed by hand: plain text in the tooltip.
    view.tooltip = PlainLabel::plainToolTip(view.accessibleName);
    RowAction download{.key = QStringLiteral("download"), .text = trKey(QStringLiteral("download"))};
    download.icon = QStringLiteral("download");
    download.color = Material::green600;
    download.enabled = hasId;
    download.accessibleName = QStringLiteral("Download payment schedule ") + reference;
    download.tooltip = PlainLabel::plainToolTip(download.accessibleName);
    return {view, download};
}

PaymentRunsTab::PaymentRunsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentRunsTab"));
    // Registration has to come before the hold below, which looks the controller up by type.
    DownloadsPaymentRunsController::registered();
    _c = Registry::instance().hold<DownloadsPaymentRunsController>();
    DownloadsPaymentRunsController* c = _c.get();
    _model = new PaymentRunModel(columns(), &PaymentRunsTab::actions, this);
    ListPageScaffold::Options o;
    o.refresh = false;
    o.tableFromTablet = true;
    o.pagerOnCards = true;
    o.errorsReportedElsewhere = true;
    o.tableKeepsHeader = true;
    o.emptyIcon = QStringLiteral("download");
    o.emptyTitle = QStringLiteral("No payment runs found");
    // Without a controller the page is still built, with a null list; the code further down checks
    // for that case too.
    _page = new ListPageScaffold(o, _model, c ? c->list() : nullptr, this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    // The two filters, drawn in the wide card and in the narrow sheet.
    FilterSet filters;
    FilterSet::Choice status;
    status.key = QStringLiteral("runStatus");
    status.label = trKey(QStringLiteral("status"));
    status.barName = trKey(QStringLiteral("status"));
    status.allText = trKey(QStringLiteral("all_statuses"));
    status.options = [] {
        return QList<QPair<QString, QString>>{{QStringLiteral("completed"), trKey(QStringLiteral("completed"))},
                                              {QStringLiteral("processing"), trKey(QStringLiteral("processing"))},
                                              {QStringLiteral("failed"), trKey(QStringLiteral("failed"))}};
    };
    // The filter callbacks live in child widgets, which Qt deletes after this class's own members,
    // the hold on the controller among them. A guarded pointer reads null once the controller is
    // destroyed, where a raw one would dangle.
    QPointer<DownloadsPaymentRunsController> guarded(c);
    // The controller stores "All" for no status filter, while the filter bar expects an empty
    // optional. This turns one into the other, and choose below turns it back.
    status.current = [guarded]() -> std::optional<QString> {
        if (!guarded || guarded->filters().status == QLatin1String("All"))
            return std::nullopt;
        return guarded->filters().status;
    };
    status.choose = [guarded](std::optional<QString> value) {
        if (guarded)
            fireAndForget(guarded->onStatusChanged(value.value_or(QStringLiteral("All"))), kRunsTabTag);
    };
    filters.add(status);
    FilterSet::Choice range;
    range.key = QStringLiteral("runRange");
    range.label = QStringLiteral("Date Range");
    range.barName = QStringLiteral("Date Range");
    range.allText = QStringLiteral("All Time");
    range.options = [] { return rangeOptions(); };
    range.current = [guarded]() -> std::optional<QString> {
        if (!guarded || guarded->filters().dateRange == QLatin1String("All Time"))
            return std::nullopt;
        return guarded->filters().dateRange;
    };
    // Captures the tab instead of the controller because a custom range opens a dialog over this
    // widget.
    range.choose = [this](std::optional<QString> value) {
        fireAndForget(chooseRange(value.value_or(QStringLiteral("All Time"))), kRunsTabTag);
    };
    filters.add(range);

    // Wide: the card's top row; narrow: the search and the filters button.
    FilterBar::Options bar;
    bar.prefix = QStringLiteral("runs");
    bar.dotName = QStringLiteral("runsFiltersDot");
    bar.wideFrom = FilterBar::WideFrom::Tablet;
    bar.sheet.objectName = QStringLiteral("runsFilterSheet");
    bar.active = [guarded] { return guarded && guarded->hasActiveFilters(); };
    bar.clearAll = [guarded] {
        if (guarded)
            fireAndForget(guarded->clearAll(), kRunsTabTag);
    };
    _bar = new FilterBar(filters, bar);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    _bar->wideForm()->addLayout(top);
    _count = FilterBar::addTitle(top, trKey(QStringLiteral("settlement_downloads")), QStringLiteral("runsTitle"),
                                 QStringLiteral("runsCount"), 1);
    // Called twice, for the wide and the narrow layout. Both fields exist at once and are kept
    // equal, so a resize across the breakpoint keeps what was typed.
    auto makeSearch = [this](const QString& name) {
        auto* field = new QLineEdit();
        field->setObjectName(name);
        field->setPlaceholderText(QStringLiteral("Search by reference..."));
        field->setAccessibleName(QStringLiteral("Search by reference"));
        field->setClearButtonEnabled(true);
        field->setStyleSheet(UiKit::fieldStyle());
        // Never squeezed below its padded text.
        field->setMinimumHeight(48);
        // The stored text, so a tab built anew shows what still filters.
        if (_c)
            field->setText(_c->filters().reference);
        // textEdited fires for typing but not for setText, so copying the text to the other field
        // cannot echo back. Typing "PR1" in one field sends each edit to the controller once. The
        // null test covers a slot whose field is not built yet.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (_c)
                _c->onSearchChanged(text);
            for (QLineEdit* other : _search)
                if (other && other->text() != text)
                    other->setText(text);
        });
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (_c)
                fireAndForget(_c->onSearchSubmitted(), kRunsTabTag);
        });
        return field;
    };
    // Slot 0 is the wide field and slot 1 the narrow one; searchField() relies on this order.
    _search[0] = makeSearch(QStringLiteral("runsSearch"));
    _search[0]->setFixedWidth(280);
    top->addWidget(_search[0]);
    // The controls come back in the order the filters were added, status then range, and the
    // widths follow the same order. Adding a filter ahead of them would shift both indexes below.
    const QList<QWidget*> controls = _bar->addControls(top, {200, 180});
    _status = qobject_cast<QComboBox*>(controls.value(0));
    _range = qobject_cast<QComboBox*>(controls.value(1));
    _search[1] = makeSearch(QStringLiteral("runsNarrowSearch"));
    _bar->narrowRow()->insertWidget(0, _search[1], 1);
    _bar->filtersButton()->setFixedSize(44, 44);
    _bar->filtersDot()->move(32, 4);
    _page->setToolbar(_bar);

    ListTableView* table = _page->table();
    table->setAlternatingRowColors(true);
    showRowButtons(table, {QStringLiteral("view"), QStringLiteral("download")}, QStringLiteral("runRow"));
    // The delegate asks the model for the row when it needs a card, so cards follow setRows
    // without a copy of their own.
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int r) { return runCard(_model->row(r)); }, _page->cards()));
    connect(_model, &ColumnModelBase::rowActionRequested, this, &PaymentRunsTab::runAction);

    if (c) {
        // The model is filled before sync() runs, so table, cards and count change together.
        connect(c, &PaymentRunsController::rowsChanged, this, [this] {
            if (_c)
                _model->setRows(_c->paymentRuns());
            sync();
        });
        connect(c, &PaymentRunsController::listChanged, this, &PaymentRunsTab::sync);
        // Also emitted by chooseRange when a custom range is abandoned, to put the range box back.
        connect(c, &PaymentRunsController::filtersChanged, this, [this] {
            _bar->refresh();
            sync();
        });
        connect(c->list()->state(), &PagedListState::totalChanged, this, &PaymentRunsTab::sync);
        // Rows the controller already holds were announced before these connections existed, so
        // they are loaded by hand once.
        _model->setRows(c->paymentRuns());
    }
    // Passed as a lambda so that the field is picked when focus is wanted, by the width at that
    // moment.
    PageFocus::setFirst(this, [this]() -> QWidget* { return searchField(); });
    PageFocus::setSearchField(this, [this]() -> QLineEdit* { return searchField(); });
    sync();
}

bool PaymentRunsTab::isWide() const { return !Responsive::isMobile(this); }

QToolButton* PaymentRunsTab::filtersButton() const { return _bar->filtersButton(); }

QLineEdit* PaymentRunsTab::searchField() const { return isWide() ? _search[0] : _search[1]; }

// Prefers the list's total and falls back on the rows in hand when it is zero. A total of 57 with
// 20 rows loaded gives "57 payment runs"; a total of 0 with 12 rows gives "12 payment runs".
void PaymentRunsTab::sync()
{
    if (!_c)
        return;
    const int total = _c->list()->state()->total();
    _count->setText(QString::number(total > 0 ? total : int(_c->paymentRuns().size())) + QStringLiteral(" payment runs"));
}

// The value is taken by copy because a coroutine can outlive its caller's string; a reference
// might dangle after the first wait.
QCoro::Task<void> PaymentRunsTab::chooseRange(QString value)
{
    QPointer<DownloadsPaymentRunsController> c(_c.get());
    if (!c)
        co_return;
    if (value != QLatin1String("Custom")) {
        co_await c->onDateRangeChanged(value);
        co_return;
    }
    // A custom range asks for its days; cancelling keeps the range in force.
    DateRangePicker::Options options;
    options.objectName = QStringLiteral("runsRangePicker");
    DateRangePicker::Range current;
    // The picker opens on the days in force. A bound that is not set stays empty.
    if (c->filters().dateFrom)
        current.start = QDate::fromString(*c->filters().dateFrom, Qt::ISODate);
    if (c->filters().dateTo)
        current.end = QDate::fromString(*c->filters().dateTo, Qt::ISODate);
    // The tab can be closed while the picker is open, so after the wait it is reached only through
    // this pointer.
    QPointer<PaymentRunsTab> self(this);
    const std::optional<DateRangePicker::Range> picked = co_await DateRangePicker::pickRange(this, options, current);
    if (!c)
        co_return;
    // Both days are needed to apply a range. A result with neither means the range was cleared,
    // and one with a single day is treated like a cancel.
    if (picked && picked->start && picked->end) {
        co_await c->onCustomRange(*picked->start, *picked->end);
        co_return;
    }
    if (picked && !picked->start && !picked->end) {
        co_await c->onDateRangeChanged(QStringLiteral("All Time"));
        co_return;
    }
    // Nothing chosen: the choices show the range in force again.
    if (self)
        Q_EMIT c->filtersChanged();
}

// The row is checked against the model because the signal carries only an index. The id is then
// read from the row as it is now, and a row without one is ignored even if its button was somehow
// pressed.
void PaymentRunsTab::runAction(int row, const QString& key)
{
    if (!_c || row < 0 || row >= _model->rowCount())
        return;
    const std::optional<qint64> id = SettlementRows::idOf(_model->row(row));
    if (!id)
        return;
    if (key == QLatin1String("view")) {
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(Routes::financialsLandlordSettlementRunDetailPath(QString::number(*id)));
    } else if (key == QLatin1String("download")) {
        fireAndForget(chooseAndDownload(this, _c.get(), *id), kRunsTabTag);
    }
}

// Works only from its arguments, not from the tab's members. A request made while a download is
// running ends before the dialog opens.
QCoro::Task<void> PaymentRunsTab::chooseAndDownload(QWidget* context, DownloadsPaymentRunsController* controller, qint64 id)
{
    QPointer<DownloadsPaymentRunsController> c(controller);
    if (!c || c->isDownloading())
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Download Payment Schedule");
    options.showFilters = false;
    options.formatHeading = QStringLiteral("Select download format:");
    options.formats = ExportFormats::named();
    options.confirmText = trKey(QStringLiteral("download"));
    // No format means the dialog was cancelled. The controller is tested again because it may have
    // been destroyed during the wait.
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(context, options);
    if (!format || !c)
        co_return;
    co_await c->downloadSchedule(id, *format);
}
