/*
 * Draws the overview of the reports: headline figures, a bar chart, an occupancy ring, a set of
 * metrics and figures per category. Nothing is patched in place: controller signals, width changes
 * and theme changes lead to rebuild(), which drops the old body and builds new cards from the
 * summaries the controller holds at that moment. The tab starts its requests when first shown and
 * learns of the answers through those signals. summaryCard() also records its column count, which
 * refit() compares with the current width to decide whether a new build is due.
 */
#include "reports/screens/reports_overview_tab.h"

#include "dashboard/models/dashboard_chart_rules.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "reports/models/report_figures.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/charts/ring_chart.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Section = ReportsController::Section;
using ReportTableModel = ColumnTableModel<QStringList>;

const QString kOverviewTag = QStringLiteral("reports overview");

// UiKit::card() hands the column back through the pointer, but only the card is returned here, so
// callers get the column again with overviewColumnOf().
Card* overviewCard(const QString& name, int inset)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, inset);
    card->setObjectName(name);
    col->setSpacing(10);
    return card;
}

// The cast is unchecked. It holds for cards from overviewCard(), whose layout is the QVBoxLayout
// set up by UiKit::card(); a card with another kind of layout would give undefined behaviour.
QVBoxLayout* overviewColumnOf(Card* card)
{
    return static_cast<QVBoxLayout*>(card->layout());
}

// Stands in for a card's content during loading. The chart cards pass the same minimum height they
// give their chart, so the page moves less when the chart takes the spinner's place.
QWidget* overviewSpinner(int height)
{
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("overviewBusy"));
    holder->setMinimumHeight(height);
    auto* col = new QVBoxLayout(holder);
    col->addWidget(new DotSpinner(ThemeController::current().primary, 32), 0, Qt::AlignCenter);
    return holder;
}

// The pointer to member lets one helper serve several money fields. No summary at all and a
// summary without this field both end as a default Money, so callers need no check of their own.
Money overviewMoney(const std::optional<ReportSummary>& s, std::optional<Money> ReportSummary::*field)
{
    return s ? ((*s).*field).value_or(Money()) : Money();
}

// Unlike overviewMoney(), this passes a missing summary or field on as nullopt, so
// ReportFigures::count() can tell an unknown count from a real zero.
QString overviewCount(const std::optional<ReportSummary>& s, std::optional<qint64> ReportSummary::*field)
{
    return ReportFigures::count(s ? (*s).*field : std::nullopt);
}

// A plain table of text rows: a tinted bold header and one 52 px row per line,
// as high as its rows, scrolling sideways when narrower than its columns.
ListTableView* overviewTable(const QString& name, const QString& title, const QStringList& headers,
                             const QList<QStringList>& rows, QObject* owner)
{
    QList<ReportTableModel::Column> columns;
    for (int i = 0; i < headers.size(); ++i) {
        ReportTableModel::Column c;
        c.headerText = headers[i];
        // The index is captured by value because the view calls this long after the loop has
        // ended. value(i) gives empty text when a row has fewer cells than there are headers,
        // where operator[] would run out of range.
        c.text = [i](const QStringList& r) { return r.value(i); };
        if (i == 0)
            c.weight = QFont::DemiBold;
        columns.append(c);
    }
    // A Qt view does not own the model it is given, so the model needs a parent. Callers pass the
    // card, which makes the model go away with the table at the next rebuild.
    auto* model = new ReportTableModel(columns, {}, owner);
    model->setRows(rows);
    auto* table = new ListTableView();
    table->setObjectName(name);
    table->setAccessibleName(title);
    table->setModel(model);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setMinimumWidth(0);
    // The table is made tall enough for its rows, which is why the vertical bar can be off. Six
    // rows take 52 * 6 = 312 px, plus 4 px and the header. If the view's row height changes, this
    // number has to follow, or rows are cut off or leave a gap.
    const int height = table->horizontalHeader()->sizeHint().height() + 52 * int(rows.size()) + 4;
    table->setFixedHeight(height);
    return table;
}

} // namespace

// _column must exist before rebuild() adds a body to it, and _width before rebuild() reads it. A
// null controller is accepted: the tab then draws its cards from empty summaries and sends no
// requests.
ReportsOverviewTab::ReportsOverviewTab(ReportsController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("ReportsOverviewTab"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);
    _width = followWidth(this, [this] { rebuild(); });
    connect(_width, &WidthFollower::resized, this, &ReportsOverviewTab::refit);
    if (_controller) {
        const auto later = [this] {
            // One redraw for a burst of changes (flags and summaries of one answer).
            if (_rebuildQueued)
                return;
            // The flag stays up until the timer fires, so three signals in one pass of the event
            // loop give one rebuild. Passing this as the timer's context drops the call if the tab
            // is destroyed first.
            _rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                // Lowered before the rebuild, so a change signalled during it queues another pass
                // and is not lost.
                _rebuildQueued = false;
                rebuild();
            });
        };
        connect(_controller, &ReportsController::summariesChanged, this, later);
        connect(_controller, &ReportsController::loadingChanged, this, later);
    }
    // Colours are copied into labels, style sheets and charts as the cards are built, so a new
    // theme needs a new body; a repaint would keep the old colours.
    onThemeChange(this, [this] { rebuild(); });
    rebuild();
}

void ReportsOverviewTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Raised before the timer is set, so hiding and showing the tab again before it fires does not
    // queue a second round of requests.
    _started = true;
    // After the first frame: the five requests, none awaited by the tab. A tab
    // hidden by then (its page left as it opened) asks for nothing yet.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) {
            // Lowered again so that the next show makes a fresh attempt; left up, the tab would
            // never load.
            _started = false;
            return;
        }
        if (!_controller)
            return;
        ReportsController* c = _controller;
        // The calls are started one after another without waiting, so a slow answer does not delay
        // the start of the rest. Results come back through the two controller signals joined in
        // the constructor, which end in a queued rebuild.
        fireAndForget(c->fetchConsolidatedReports(), kOverviewTag);
        fireAndForget(c->fetchBillsSummary(), kOverviewTag);
        fireAndForget(c->fetchRentCollectionSummary(), kOverviewTag);
        fireAndForget(c->fetchOutstandingRentSummary(), kOverviewTag);
        fireAndForget(c->fetchMaintenanceCostSummary(), kOverviewTag);
    });
}

void ReportsOverviewTab::refit()
{
    // The summary cards go from one to three a line past 600 px.
    const bool wide = _width->isWide();
    // This must stay the same rule as in summaryCard(), where 0 stands for the table. Below the
    // wide layout, going from 590 to 610 px changes the value from 1 to 3 and rebuilds, while 610
    // to 700 keeps 3 and does nothing. If the two rules differed, resizing could rebuild again and
    // again.
    const int summary = wide ? 0 : (Responsive::screenWidth(this) > 600 ? 3 : 1);
    if (summary != _summaryColumns)
        rebuild();
}

// The width flags are read once here and handed down, so the cards of one pass agree on the
// layout. Cards are created without a parent and get one when they are added to a layout.
void ReportsOverviewTab::rebuild()
{
    const AppTheme theme = ThemeController::current();
    const bool wide = _width->isWide();
    const bool tablet = _width->isTablet();
    const bool compact = Responsive::screenWidth(this) < 380;
    bool busy = false;
    // One loading section is enough to put spinners in the financial, occupancy, summary and
    // operations cards. The KPI grid takes no busy flag and shows what is there, defaults
    // included. The cast needs Section values that run from 0 without gaps.
    if (_controller)
        for (int i = 0; i < ReportsController::kSections; ++i)
            busy = busy || _controller->isLoading(Section(i));

    if (_body) {
        // deleteLater() waits for the event loop, and until then the old body still sits in
        // _column. Hiding it at once keeps it from showing above the new one.
        _body->hide();
        _body->deleteLater();
    }
    // Both charts belong to the old body, so these pointers would dangle once it is deleted. They
    // stay null for as long as the cards show spinners, so code that uses them has to check.
    _bars = nullptr;
    _ring = nullptr;
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("overviewBody"));
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    col->addWidget(PlainLabel::make(QStringLiteral("Portfolio Snapshot"), compact ? 16 : 18, 700, theme.textPrimary,
                                    QStringLiteral("overviewHeading")));
    col->addWidget(kpiGrid(wide, tablet, compact));

    QWidget* financial = financialCard(busy, compact);
    QWidget* occupancy = occupancyCard(busy, compact);
    auto* charts = new QWidget();
    charts->setObjectName(QStringLiteral("overviewCharts"));
    _chartsSideBySide = wide;
    if (wide) {
        auto* row = new QHBoxLayout(charts);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // Ignored takes the cards' own width hints out of the sum, leaving the stretch factors to
        // decide. With 916 px, 16 go to the gap and the other 900 split into 600 and 300.
        financial->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        occupancy->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(financial, 2);
        row->addWidget(occupancy, 1);
    } else {
        auto* stack = new QVBoxLayout(charts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        stack->addWidget(financial);
        stack->addWidget(occupancy);
    }
    col->addWidget(charts);
    col->addWidget(summaryCard(busy, wide));
    col->addWidget(operationsCard(busy, wide));
    col->addWidget(tipPanel());
    _column->addWidget(_body);
}

QWidget* ReportsOverviewTab::kpiGrid(bool wide, bool tablet, bool compact)
{
    const AppTheme theme = ThemeController::current();
    const ReportsController* c = _controller;
    // Without a controller this gives an empty optional, the same as a section with no data yet,
    // so the figures below need just one path.
    const auto summary = [c](Section s) { return c ? c->summary(s) : std::optional<ReportSummary>(); };
    struct Figure {
        const char* name;
        const char* title;
        QString value;
        QColor accent;
    };
    const QList<Figure> figures{
        {"CollectedRent", "Collected Rent",
         ReportFigures::money(overviewMoney(summary(Section::RentCollection), &ReportSummary::totalAmount)), Material::green},
        {"Outstanding", "Outstanding",
         ReportFigures::money(overviewMoney(summary(Section::OutstandingRent), &ReportSummary::totalOutstanding)), Material::red},
        {"MaintenanceCost", "Maintenance Cost",
         ReportFigures::money(overviewMoney(summary(Section::MaintenanceCost), &ReportSummary::totalCost)), Material::orange},
        {"Occupancy", "Occupancy", ReportFigures::percent(ReportFigures::occupancy(summary(Section::Properties))),
         Material::blue},
    };
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("kpiGrid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Four figures make one row of four, two rows of two or four rows of one. The count is never
    // zero, which the division and remainder below depend on.
    _kpiColumns = wide ? 4 : tablet ? 2 : 1;
    for (int i = 0; i < figures.size(); ++i) {
        const Figure& f = figures[i];
        Card* card = overviewCard(QStringLiteral("kpi_") + QLatin1String(f.name), compact ? 12 : 16);
        // With the text's width left out and equal stretch on the columns, the tiles come out
        // equally wide even when one amount is much longer than the others.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QVBoxLayout* cardColumn = overviewColumnOf(card);
        cardColumn->setSpacing(6);
        auto* title = PlainLabel::make(QLatin1String(f.title), compact ? 12 : 13, 500, Material::grey600,
                                       QStringLiteral("kpiTitle"));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* value = PlainLabel::make(f.value, compact ? 18 : 22, 700, f.accent, QStringLiteral("kpiValue"));
        // The label has to be allowed to become narrower than its text. Otherwise a long amount
        // would push for a wider column and there would be nothing to shrink.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // An amount reads whole: a narrow card draws it smaller.
        value->shrinksToFit(11);
        cardColumn->addWidget(title);
        cardColumn->addWidget(value);
        // Fills the grid row by row: with two columns, figure 3 lands in row 3 / 2 = 1 and column
        // 3 % 2 = 1.
        layout->addWidget(card, i / _kpiColumns, i % _kpiColumns);
    }
    for (int i = 0; i < _kpiColumns; ++i)
        layout->setColumnStretch(i, 1);
    (void)theme;
    return grid;
}

// The heading is added in both states; below it comes either a spinner or the chart. Returning
// early during loading leaves _bars null, as rebuild() set it.
QWidget* ReportsOverviewTab::financialCard(bool busy, bool compact)
{
    const AppTheme theme = ThemeController::current();
    Card* card = overviewCard(QStringLiteral("financialComparisonCard"), compact ? 12 : 20);
    QVBoxLayout* col = overviewColumnOf(card);
    col->addWidget(PlainLabel::make(QStringLiteral("Financial Comparison"), 16, 600, theme.textPrimary,
                                    QStringLiteral("financialTitle")));
    col->addWidget(PlainLabel::make(QStringLiteral("Collected vs outstanding vs maintenance cost"), 12, 400,
                                    Material::grey600, QStringLiteral("financialSubtitle")));
    const int height = compact ? 180 : 240;
    if (busy) {
        col->addWidget(overviewSpinner(height));
        return card;
    }
    const ReportsController* c = _controller;
    const auto summary = [c](Section s) { return c ? c->summary(s) : std::optional<ReportSummary>(); };
    // A section without data gives a default amount, so the chart keeps its three groups, in the
    // same places, whatever has arrived.
    const Money collected = overviewMoney(summary(Section::RentCollection), &ReportSummary::totalAmount);
    const Money outstanding = overviewMoney(summary(Section::OutstandingRent), &ReportSummary::totalOutstanding);
    const Money maintenance = overviewMoney(summary(Section::MaintenanceCost), &ReportSummary::totalCost);
    _bars = new GroupedBarChart({{QStringLiteral("Amount"), Material::green}});
    _bars->setObjectName(QStringLiteral("financialChart"));
    _bars->setMinimumHeight(height);
    GroupedBarChart::Style style;
    style.barWidth = compact ? 28 : 40;
    style.gridColor = Material::withOpacity(Material::grey500, theme.dark ? 0.1 : 0.2);
    style.axisTextColor = theme.dark ? Material::grey400 : Material::grey600;
    style.tooltipBackground = theme.dark ? Material::grey800 : QColor(Qt::white);
    _bars->setStyle(style);
    _bars->setAxisFormat(&DashboardCharts::compactNumber);
    _bars->setData({{QStringLiteral("Collected"), QStringLiteral("Collected"), {collected.toDouble()}, {Material::green},
                     {ReportFigures::money(collected)}},
                    {QStringLiteral("Outstanding"), QStringLiteral("Outstanding"), {outstanding.toDouble()}, {Material::red},
                     {ReportFigures::money(outstanding)}},
                    {QStringLiteral("Maintenance"), QStringLiteral("Maintenance"), {maintenance.toDouble()}, {Material::orange},
                     {ReportFigures::money(maintenance)}}},
                   ReportFigures::axisTop(collected, outstanding, maintenance));
    // The stretch lets the chart take up spare height when the card next to it is taller.
    col->addWidget(_bars, 1);
    return card;
}

QWidget* ReportsOverviewTab::occupancyCard(bool busy, bool compact)
{
    const AppTheme theme = ThemeController::current();
    Card* card = overviewCard(QStringLiteral("occupancyCard"), compact ? 12 : 20);
    QVBoxLayout* col = overviewColumnOf(card);
    col->addWidget(PlainLabel::make(QStringLiteral("Occupancy Ratio"), 16, 600, theme.textPrimary,
                                    QStringLiteral("occupancyTitle")));
    const int height = compact ? 160 : 200;
    // The ring's second slice and its legend swatch share this value; they have to match for the
    // legend to be readable.
    const QColor grey = theme.dark ? Material::grey600 : Material::grey400;
    if (busy) {
        col->addWidget(overviewSpinner(height));
    } else {
        // Read once, so that the slices, their texts and the centre figure describe the same
        // summary.
        const std::optional<ReportSummary> properties =
            _controller ? _controller->summary(Section::Properties) : std::optional<ReportSummary>();
        const QPair<double, double> values = ReportFigures::ringValues(properties);
        _ring = new RingChart();
        _ring->setObjectName(QStringLiteral("occupancyRing"));
        _ring->setMinimumHeight(height);
        _ring->setSlices({{QStringLiteral("Occupied"), values.first, Material::blue,
                           QStringLiteral("Occupied: ") + overviewCount(properties, &ReportSummary::occupiedUnits)},
                          {QStringLiteral("Unoccupied"), values.second, grey,
                           QStringLiteral("Unoccupied: ") + overviewCount(properties, &ReportSummary::unoccupiedUnits)}});
        // Goes through the same two functions as the Occupancy tile in kpiGrid(), so both places
        // show the same percentage.
        _ring->setCentre(ReportFigures::percent(ReportFigures::occupancy(properties)), QStringLiteral("occupied"));
        _ring->setTextColors(theme.textPrimary, Material::grey600);
        col->addWidget(_ring, 1);
    }
    // Built outside the branch above, so the legend is there during loading as well.
    auto* legend = new QHBoxLayout();
    legend->addStretch();
    // A braced list in a range loop needs elements of one type. The explicit QColor makes the
    // first pair match the second, which holds grey.
    for (const auto& [label, color] : {std::pair{QStringLiteral("Occupied"), QColor(Material::blue)},
                                       std::pair{QStringLiteral("Unoccupied"), grey}}) {
        auto* swatch = new QWidget();
        swatch->setFixedSize(12, 12);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(UiKit::css(color)));
        legend->addWidget(swatch);
        legend->addWidget(PlainLabel::make(label, 12, 500, theme.textPrimary, QStringLiteral("legend") + label));
        legend->addSpacing(12);
    }
    legend->addStretch();
    col->addLayout(legend);
    return card;
}

QWidget* ReportsOverviewTab::summaryCard(bool busy, bool wide)
{
    const AppTheme theme = ThemeController::current();
    Card* card = overviewCard(QStringLiteral("summaryCard"), 20);
    QVBoxLayout* col = overviewColumnOf(card);
    col->addWidget(PlainLabel::make(wide ? QStringLiteral("Report Summary Table") : QStringLiteral("Report Summary"), 16,
                                    600, theme.textPrimary, QStringLiteral("summaryTitle")));
    _tables = wide;
    // Stored before the early return for loading, because refit() compares against it even with a
    // spinner on screen. Set later, it would still describe the previous layout.
    _summaryColumns = wide ? 0 : (Responsive::screenWidth(this) > 600 ? 3 : 1);
    if (busy) {
        col->addWidget(overviewSpinner(160));
        return card;
    }
    const ReportsController* c = _controller;
    const auto summary = [c](Section s) { return c ? c->summary(s) : std::optional<ReportSummary>(); };
    const std::optional<ReportSummary> properties = summary(Section::Properties);
    struct Metric {
        QString label;
        QString value;
        const char* icon;
        QColor accent;
    };
    // The order here is the order on screen in both forms. The table uses just the label and
    // value; the icon and accent are for the cards. Missing amounts become default money, while
    // missing counts are left to ReportFigures::count().
    const QList<Metric> metrics{
        {QStringLiteral("Rent Collected"),
         ReportFigures::money(overviewMoney(summary(Section::RentCollection), &ReportSummary::totalAmount)), "circle-check",
         Material::green},
        {QStringLiteral("Outstanding Rent"),
         ReportFigures::money(overviewMoney(summary(Section::OutstandingRent), &ReportSummary::totalOutstanding)),
         "alert-circle", Material::red},
        {QStringLiteral("Maintenance Cost"),
         ReportFigures::money(overviewMoney(summary(Section::MaintenanceCost), &ReportSummary::totalCost)), "tool",
         Material::orange},
        {QStringLiteral("Total Units"), overviewCount(properties, &ReportSummary::totalUnits), "building", Material::blue},
        {QStringLiteral("Occupied Units"), overviewCount(properties, &ReportSummary::occupiedUnits), "door", Material::indigo},
        {QStringLiteral("Unoccupied Units"), overviewCount(properties, &ReportSummary::unoccupiedUnits), "door-off",
         Material::grey500},
    };
    if (wide) {
        QList<QStringList> rows;
        for (const Metric& m : metrics)
            rows.append({m.label, m.value});
        col->addWidget(overviewTable(QStringLiteral("summaryTable"), QStringLiteral("Report Summary Table"),
                                     {QStringLiteral("Metric"), QStringLiteral("Value")},
                                     rows, card));
        // Leaving here also protects the grid code below, since _summaryColumns is 0 in the wide
        // layout and is used there as a divisor.
        return card;
    }
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("summaryCards"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < metrics.size(); ++i) {
        const Metric& m = metrics[i];
        auto* item = new QWidget();
        item->setObjectName(QStringLiteral("summaryItem"));
        item->setAttribute(Qt::WA_StyledBackground);
        // The id selector ties the background to this widget by its object name. A rule without a
        // selector would also reach the icon and labels inside it.
        item->setStyleSheet(QStringLiteral("#summaryItem { background: %1; border-radius: 12px; }")
                                .arg(UiKit::css(theme.dark ? Material::grey800 : Material::grey100)));
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(UiKit::iconLabel(QLatin1String(m.icon), QStringLiteral("circle"), m.accent, 22));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* label = PlainLabel::make(m.label, 12, 500, Material::grey600, QStringLiteral("summaryLabel"));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* value = PlainLabel::make(m.value, 15, 700, theme.textPrimary, QStringLiteral("summaryValue"));
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        // With three columns, metric 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1, so the six
        // metrics fill two rows.
        layout->addWidget(item, i / _summaryColumns, i % _summaryColumns);
    }
    for (int i = 0; i < _summaryColumns; ++i)
        layout->setColumnStretch(i, 1);
    col->addWidget(grid);
    return card;
}

QWidget* ReportsOverviewTab::operationsCard(bool busy, bool wide)
{
    const AppTheme theme = ThemeController::current();
    Card* card = overviewCard(QStringLiteral("operationsCard"), 20);
    QVBoxLayout* col = overviewColumnOf(card);
    col->addWidget(PlainLabel::make(wide ? QStringLiteral("Operations Snapshot") : QStringLiteral("Operations Summary"), 16,
                                    600, theme.textPrimary, QStringLiteral("operationsTitle")));
    if (busy) {
        col->addWidget(overviewSpinner(160));
        return card;
    }
    const ReportsController* c = _controller;
    const auto summary = [c](Section s) { return c ? c->summary(s) : std::optional<ReportSummary>(); };
    struct Category {
        QString name;
        QStringList figures;
        const char* icon;
        QColor accent;
    };
    // Builds the three figures that staff, tenants, landlords and vendors have in common. The last
    // one carries its own word because its column is headed just "Other". A section without data
    // still gives three texts, so the columns stay aligned.
    const auto people = [&](Section s, std::optional<qint64> ReportSummary::*total, std::optional<qint64> ReportSummary::*active,
                            std::optional<qint64> ReportSummary::*inactive) {
        const std::optional<ReportSummary> r = summary(s);
        return QStringList{overviewCount(r, total), overviewCount(r, active),
                           QStringLiteral("Inactive ") + overviewCount(r, inactive)};
    };
    // Bills have no active or inactive count, so they are put together by hand in the same three
    // slots: paid bills go under "Active" and pending ones under "Other", each with a word in
    // front to say what it is.
    const std::optional<ReportSummary> bills = summary(Section::Bills);
    const QList<Category> categories{
        {QStringLiteral("Staff"),
         people(Section::Staff, &ReportSummary::totalStaff, &ReportSummary::activeStaff, &ReportSummary::inactiveStaff),
         "users-group", Material::blue},
        {QStringLiteral("Tenants"),
         people(Section::Tenants, &ReportSummary::totalTenants, &ReportSummary::activeTenants, &ReportSummary::inactiveTenants),
         "user-check", Material::green},
        {QStringLiteral("Landlords"),
         people(Section::Landlords, &ReportSummary::totalLandlords, &ReportSummary::activeLandlords,
                &ReportSummary::inactiveLandlords),
         "social", Material::purple},
        {QStringLiteral("Vendors"),
         people(Section::Vendors, &ReportSummary::totalVendors, &ReportSummary::activeVendors, &ReportSummary::inactiveVendors),
         "tools", Material::orange},
        {QStringLiteral("Bills"),
         {overviewCount(bills, &ReportSummary::totalBills), QStringLiteral("Paid ") + overviewCount(bills, &ReportSummary::paidBills),
          QStringLiteral("Pending ") + overviewCount(bills, &ReportSummary::pendingBills)},
         "receipt", Material::red},
    };
    if (wide) {
        QList<QStringList> rows;
        // The name and three figures make four cells, one for each header below.
        for (const Category& cat : categories)
            rows.append(QStringList{cat.name} + cat.figures);
        col->addWidget(overviewTable(QStringLiteral("operationsTable"), QStringLiteral("Operations Snapshot"),
                                     {QStringLiteral("Category"), QStringLiteral("Total"), QStringLiteral("Active"),
                                      QStringLiteral("Other")},
                                     rows, card));
        return card;
    }
    const QStringList labels{QStringLiteral("Total"), QStringLiteral("Active"), QStringLiteral("Other")};
    for (const Category& cat : categories) {
        auto* item = new QWidget();
        item->setObjectName(QStringLiteral("operationsItem"));
        item->setAccessibleName(cat.name);
        item->setAttribute(Qt::WA_StyledBackground);
        item->setStyleSheet(QStringLiteral("#operationsItem { background: %1; border-radius: 12px; }")
                                .arg(UiKit::css(theme.dark ? Material::grey800 : Material::grey100)));
        auto* itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(12, 10, 12, 10);
        auto* head = new QHBoxLayout();
        head->addWidget(UiKit::iconLabel(QLatin1String(cat.icon), QStringLiteral("users"), cat.accent, 22));
        head->addWidget(PlainLabel::make(cat.name, 14, 600, theme.textPrimary, QStringLiteral("operationsName")), 1);
        itemColumn->addLayout(head);
        auto* stats = new QHBoxLayout();
        // The three slots match both the labels and the figures built above. A new figure needs a
        // label and a table header as well as a higher limit here.
        for (int i = 0; i < 3; ++i) {
            // Some figures have their word inside the text, as in "Paid " before a count. The
            // split takes the column label and that text and gives back the caption and the value
            // to show on separate lines.
            const QPair<QString, QString> split = ReportFigures::splitFigure(labels[i], cat.figures.value(i));
            auto* stat = new QVBoxLayout();
            stat->setSpacing(2);
            auto* label = PlainLabel::make(split.first, 11, 500, Material::grey600, QStringLiteral("statLabel"));
            // The middle slot holds the active count, or the paid one for bills, and is the one
            // drawn in green.
            auto* value = PlainLabel::make(split.second, 15, 700, i == 1 ? QColor(Material::green) : theme.textPrimary,
                                           QStringLiteral("statValue"));
            stat->addWidget(label);
            stat->addWidget(value);
            stats->addLayout(stat, 1);
        }
        itemColumn->addLayout(stats);
        col->addWidget(item);
    }
    return card;
}

// Takes no busy flag because its text is fixed; it is rebuilt with the rest so that its colours
// follow the theme.
QWidget* ReportsOverviewTab::tipPanel()
{
    const AppTheme theme = ThemeController::current();
    Card* card = overviewCard(QStringLiteral("overviewTip"), 16);
    QVBoxLayout* col = overviewColumnOf(card);
    auto* row = new QHBoxLayout();
    // Top alignment keeps the icon beside the first line when the text wraps onto several.
    row->addWidget(UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), Material::blue, 20), 0,
                   Qt::AlignTop);
    auto* text = PlainLabel::make(QStringLiteral("Tip: pie charts are used only for ratio views (like occupancy). Financial "
                                                 "figures are shown with bars and a table for cleaner comparison."),
                                  13, 400, theme.textPrimary, QStringLiteral("overviewTipText"));
    text->wrapped();
    // The stretch gives the text the width the icon leaves over, which is the space its lines wrap
    // in.
    row->addWidget(text, 1);
    col->addLayout(row);
    return card;
}
