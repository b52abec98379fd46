/*
 * Builds a page of pills, summary cards, a two-series chart and a breakdown list, and redraws
 * parts of it when the controller signals. Input takes one path: a pill or Refresh calls the
 * controller, and its selectedChartTypeChanged and trendChanged signals lead back to syncPills,
 * rebuildSummary and rebuildTrend, which read the figures afresh. The constructor has to create
 * the pills, the columns and the chart before the first rebuild, since the rebuilds use those
 * members unchecked. A change of width takes the same path, with _summaryClass remembering the
 * layout the cards were last built for.
 */
#include "expenses/screens/expenses_overview_tab.h"

#include "expenses/controllers/expenses_controller.h"
#include "expenses/models/expense_format.h"
#include "expenses/models/expense_overview.h"
#include "foundation/async.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/pill_strip.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const QString kOverviewTag = QStringLiteral("ExpensesOverviewTab");
// A pressed type goes to setSelectedChartType as it is, and syncPills selects by the controller's
// own string, so the spelling here has to match the controller's.
const QStringList kChartTypes{QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                              QStringLiteral("Yearly")};

// 0 mobile, 1 tablet, 2 desktop and wider.
int widthClassOf(const QWidget* w)
{
    // Mobile is asked before tablet, and a width that is neither falls through to 2.
    if (Responsive::isMobile(w))
        return 0;
    return Responsive::isTablet(w) ? 1 : 2;
}

QString transactions(qint64 n) { return QString::number(n) + QStringLiteral(" transactions"); }

} // namespace

// The raw pointer serves only to connect signals here. Later work goes through _c, the registry's
// hold, which is tested before use because it can be empty.
ExpensesOverviewTab::ExpensesOverviewTab(ExpensesController* controller, QWidget* parent)
    : QWidget(parent), _c(Registry::instance().hold<ExpensesController>())
{
    setObjectName(QStringLiteral("ExpensesOverviewTab"));
    followTheme(this);
    const AppTheme theme = ThemeController::current();
    // The page's column sits on an inner widget and only its scroll wrapper goes into the outer
    // layout, so the pills and Refresh scroll along with the rest.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("expensesOverviewContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(UiKit::transparentScroll(content));

    // The chart types at the right, beside Refresh (the desktop form of pulling down).
    auto* top = new QHBoxLayout();
    top->addStretch();
    _pills = new PillStrip(kChartTypes, QStringLiteral("expensePill"));
    top->addWidget(_pills);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                 theme.iconColor, 20);
    _refresh->setObjectName(QStringLiteral("expensesOverviewRefresh"));
    _refresh->setAccessibleName(QStringLiteral("Refresh"));
    top->addWidget(_refresh);
    col->addLayout(top);
    auto* spin = new IconSpin(_refresh);
    // Nothing is redrawn here. The fetch runs unawaited inside the spinner's during(), and the new
    // figures reach the page through trendChanged.
    connect(_refresh, &QToolButton::clicked, this, [this, spin] {
        if (_c)
            fireAndForget(spin->during(_c->fetchTrendExpenses(_c->selectedChartType())), kOverviewTag);
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // This context limits F5 to times when the focus is on this widget or one of its children. The
    // key goes through click(), so it shares the button's handler and does nothing while the
    // button is disabled.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, _refresh, &QToolButton::click);
    // The handler only tells the controller; the redraw comes back through
    // selectedChartTypeChanged.
    connect(_pills, &PillStrip::pressed, this, [this](const QString& type) {
        // A press on the highlighted pill fetches again too.
        if (_c)
            _c->setSelectedChartType(type);
    });

    // This container lasts as long as the page while rebuildSummary empties and refills its
    // column, so its place in the layout and the pointer given out by summary() stay valid.
    _summary = new QWidget();
    _summary->setObjectName(QStringLiteral("expenseSummary"));
    _summaryColumn = new QVBoxLayout(_summary);
    _summaryColumn->setContentsMargins(0, 0, 0, 0);
    _summaryColumn->setSpacing(12);
    col->addWidget(_summary);

    // "Expense Trends" and its chart card.
    auto* heading = new QHBoxLayout();
    heading->addWidget(PlainLabel::make(QStringLiteral("Expense Trends"), 18, 700, theme.textPrimary), 1);
    auto* badge = new QHBoxLayout();
    badge->setSpacing(4);
    badge->addWidget(UiKit::iconLabel(QStringLiteral("chart-line"), QStringLiteral("activity"), theme.primary, 16));
    badge->addWidget(PlainLabel::make(QStringLiteral("Overview"), 12, 600, theme.primary));
    heading->addLayout(badge);
    col->addLayout(heading);
    // UiKit::card returns the frame and hands back its inner layout through this pointer, which is
    // why it starts as null and is filled by the call below.
    QVBoxLayout* chartColumn = nullptr;
    Card* chartCard = UiKit::card(&chartColumn, 16);
    chartCard->setObjectName(QStringLiteral("expenseTrendCard"));
    // The order of adding matters: the chart becomes page 0 and the empty state page 1, and
    // rebuildTrend switches between them by number.
    _chartStack = new QStackedWidget();
    // Paid comes first and Pending second, the same order in which rebuildTrend lists each group's
    // values and texts. Changing one side alone would put amounts under the wrong colour and name.
    _chart = new GroupedBarChart({{QStringLiteral("Paid"), Material::green600}, {QStringLiteral("Pending"), Material::orange}});
    _chart->setObjectName(QStringLiteral("expenseTrendChart"));
    // The axis marks are drawing figures (a fifth of the top); the bars' tooltips word their amounts.
    _chart->setAxisFormat([](double v) { return ExpenseOverview::compact(Money::of(v)); });
    _chartStack->addWidget(_chart);
    auto* empty = new QWidget();
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(UiKit::iconLabel(QStringLiteral("chart-line"), QStringLiteral("activity"), Material::grey400, 56), 0,
                           Qt::AlignHCenter);
    // Made without text because the sentence names the chart type; rebuildTrend fills it in.
    _noData = PlainLabel::make(QString(), 14, 500, Material::grey600, QStringLiteral("expenseTrendEmpty"));
    _noData->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_noData);
    emptyColumn->addStretch();
    _chartStack->addWidget(empty);
    chartColumn->addWidget(_chartStack);
    col->addWidget(chartCard);

    _breakdown = new QWidget();
    _breakdown->setObjectName(QStringLiteral("expenseBreakdown"));
    _breakdownColumn = new QVBoxLayout(_breakdown);
    _breakdownColumn->setContentsMargins(0, 0, 0, 0);
    _breakdownColumn->setSpacing(8);
    col->addWidget(_breakdown);
    col->addStretch();

    // A new type moves the highlight and the period named on the cards at once. The trend is
    // redrawn too, but it labels itself by shownChartType, which can still be the former type.
    connect(controller, &ExpensesController::selectedChartTypeChanged, this, [this] {
        syncPills();
        rebuildSummary();
        rebuildTrend();
    });
    connect(controller, &ExpensesController::trendChanged, this, [this] {
        rebuildSummary();
        rebuildTrend();
    });
    // Within one width class the cards' layouts stretch by themselves, so they are rebuilt only
    // when the class changes. The trend is redrawn on each call, because its height and bar width
    // depend on isWide, which is not remembered here.
    followWidth(this, [this] {
        if (widthClassOf(this) != _summaryClass)
            rebuildSummary();
        rebuildTrend();
    });
    // The signals report only later changes, so whatever the controller already holds is drawn
    // once by hand.
    syncPills();
    rebuildSummary();
    rebuildTrend();
    // value(0) gives a default value when the strip has no pills, where indexing would assert.
    PageFocus::setFirst(this, _pills->pills().value(0));
}

// Acts as a press of the button, so the fetch, the spinning icon and the check of the hold stay in
// a single handler.
void ExpensesOverviewTab::refresh() { _refresh->click(); }

// Takes the highlight from the controller, so it also follows a type that was changed without a
// press on this strip.
void ExpensesOverviewTab::syncPills()
{
    if (_c)
        _pills->select(_c->selectedChartType());
}

// Searches the whole page. Where several labels share a name, as the breakdown rows do, only one
// of them is returned; breakdownLabels gives the full set. An unknown name yields an empty string,
// the same as a label without text.
QString ExpensesOverviewTab::text(const QString& objectName) const
{
    const auto* l = findChild<PlainLabel*>(objectName);
    return l ? l->text() : QString();
}

// Looked up anew on each call, because rebuildSummary makes a new bar every time and a kept
// pointer would go stale. Null until a summary has been built.
QProgressBar* ExpensesOverviewTab::progressBar() const { return _summary->findChild<QProgressBar*>(); }

QStringList ExpensesOverviewTab::breakdownLabels() const
{
    QStringList out;
    // isHidden reads the label's own state, so a row that is merely scrolled out of view is still
    // listed.
    for (const PlainLabel* l : _breakdown->findChildren<PlainLabel*>(QStringLiteral("expenseBreakdownLabel")))
        if (!l->isHidden())
            out << l->text();
    return out;
}

// Discards the cards and builds new ones from the controller's state, updating nothing in place.
// With an empty hold it returns before clearing, so whatever is on show stays.
void ExpensesOverviewTab::rebuildSummary()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    // Recorded on each rebuild, so the width handler compares against the layout now on show. Left
    // at its initial -1, it would differ from any class and force a rebuild at every width change.
    _summaryClass = widthClassOf(this);
    UiKit::clearLayout(_summaryColumn);
    // An absent summary and an absent field both read as zero, so the cards keep their shape and
    // show zero amounts before any figures exist.
    const std::optional<ExpenseSummary>& s = _c->expenseSummary();
    const Money total = s ? s->totalAmount.value_or(Money()) : Money();
    const Money paid = s ? s->totalPaid.value_or(Money()) : Money();
    const Money pending = s ? s->totalPending.value_or(Money()) : Money();
    const qint64 paidCount = s ? s->fullyPaidCount.value_or(0) : 0;
    // Partly paid expenses count as pending: 3 unpaid and 2 partly paid read "5 transactions". The
    // sum belongs to the first branch, so without a summary the count is 0.
    const qint64 pendingCount = s ? s->unpaidCount.value_or(0) + s->partiallyPaidCount.value_or(0) : 0;
    // A fraction, not a percentage: it is multiplied by 100 below, both for the text and for the
    // bar.
    const double progress = ExpenseOverview::progress(s);
    const QString period = ExpenseOverview::periodLabel(_c->selectedChartType());
    const bool desktop = _summaryClass == 2;

    // The hero card.
    QVBoxLayout* hero = nullptr;
    Card* heroCard = UiKit::card(&hero, 20);
    heroCard->setObjectName(QStringLiteral("expenseHeroCard"));
    // The alpha is set on a copy, so theme.primary keeps its full strength for the icon and the
    // period text on the same card.
    QColor heroFill = theme.primary;
    heroFill.setAlphaF(0.1);
    heroCard->setFill(heroFill);
    auto* heroTop = new QHBoxLayout();
    heroTop->addWidget(UiKit::iconLabel(QStringLiteral("calendar"), QStringLiteral("calendar"), theme.primary, 16));
    heroTop->addWidget(PlainLabel::make(period, 13, 600, theme.primary, QStringLiteral("expenseHeroPeriod")));
    heroTop->addStretch();
    heroTop->addWidget(UiKit::iconLabel(QStringLiteral("receipt-2"), QStringLiteral("receipt"),
                                        Material::withOpacity(theme.primary, 0.3), 40));
    hero->addLayout(heroTop);
    hero->addWidget(PlainLabel::make(QStringLiteral("Total Expenses"), 13, 500, Material::grey600));
    hero->addWidget(PlainLabel::make(ExpenseFormat::money(total), 26, 800, theme.textPrimary, QStringLiteral("expenseTotal")));
    auto* progressRow = new QHBoxLayout();
    progressRow->addWidget(PlainLabel::make(QStringLiteral("Payment Progress"), 12, 500, Material::grey600), 1);
    // Rounded to whole percent, so 0.666 reads "67%". The text is not limited as the bar below is:
    // a progress of 1.2 reads "120%" beside a bar that stops at 100.
    progressRow->addWidget(PlainLabel::make(QString::number(std::lround(progress * 100)) + QLatin1Char('%'), 12, 700,
                                            theme.textPrimary, QStringLiteral("expenseProgress")));
    hero->addLayout(progressRow);
    auto* bar = new QProgressBar();
    bar->setObjectName(QStringLiteral("expenseProgressBar"));
    bar->setRange(0, 100);
    // Above 100 %: a full bar.
    bar->setValue(int(std::clamp<long>(std::lround(progress * 100), 0, 100)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // The bar draws no text of its own, so this name is what tells assistive tools which figure it
    // measures.
    bar->setAccessibleName(QStringLiteral("Payment Progress"));
    hero->addWidget(bar);

    // Builds one status card. The key is a prefix for its object names: "expensePaid" gives
    // expensePaidCard, expensePaidTitle, expensePaidAmount and expensePaidCount, and the labels
    // among them can be read through text(). The caller places the returned card in a layout.
    const auto status = [&](const QString& key, const QString& title, const QString& icon, const QColor& accent, const Money& amount,
                            qint64 count) {
        QVBoxLayout* inner = nullptr;
        Card* c = UiKit::card(&inner, 16);
        c->setObjectName(key + QStringLiteral("Card"));
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        QLabel* badge = UiKit::iconLabel(icon, QStringLiteral("circle"), accent, 22);
        // The style's radius of 22 is half of this side, which makes the badge a circle; change
        // the two together.
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(UiKit::css(Material::withOpacity(accent, 0.15))));
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(PlainLabel::make(title, 13, 600, theme.textPrimary, key + QStringLiteral("Title")));
        texts->addWidget(PlainLabel::make(ExpenseFormat::money(amount), 18, 700, accent, key + QStringLiteral("Amount")));
        texts->addWidget(PlainLabel::make(transactions(count), 12, 400, Material::grey600, key + QStringLiteral("Count")));
        row->addLayout(texts, 1);
        inner->addLayout(row);
        return c;
    };
    // Both wordings carry the period through %1; below the desktop class only the words before it
    // get shorter. The width is already known here because the class was taken at the top of the
    // rebuild.
    Card* paidCard = status(QStringLiteral("expensePaid"),
                            (desktop ? QStringLiteral("Paid Expenses (%1)") : QStringLiteral("Paid (%1)")).arg(period),
                            QStringLiteral("circle-check"), Material::green600, paid, paidCount);
    Card* pendingCard = status(QStringLiteral("expensePending"),
                               (desktop ? QStringLiteral("Pending / Unpaid (%1)") : QStringLiteral("Unpaid (%1)")).arg(period),
                               QStringLiteral("hourglass"), Material::orange, pending, pendingCount);
    // Hero on the left, the two status cards stacked on the right, with widths at 5 to 4. Of 912
    // pixels, 12 go to the gap, 500 to the hero and 400 to the stack, as long as no card's minimum
    // size needs more.
    if (desktop) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(heroCard, 5);
        auto* stack = new QVBoxLayout();
        stack->setSpacing(12);
        stack->addWidget(paidCard);
        stack->addWidget(pendingCard);
        row->addLayout(stack, 4);
        _summaryColumn->addLayout(row);
    } else if (_summaryClass == 1) {
        _summaryColumn->addWidget(heroCard);
        // Equal stretch gives the two status cards half the row each, under a hero that takes the
        // full width.
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(paidCard, 1);
        row->addWidget(pendingCard, 1);
        _summaryColumn->addLayout(row);
    } else {
        // On mobile each card has a row to itself, in the order hero, paid, pending.
        for (QWidget* w : {static_cast<QWidget*>(heroCard), static_cast<QWidget*>(paidCard), static_cast<QWidget*>(pendingCard)})
            _summaryColumn->addWidget(w);
    }
}

// Draws the chart and the breakdown from the same list in one pass, so the two cannot show
// different periods. An empty trend still goes through the whole chart part, which clears the old
// bars, before the method leaves early.
void ExpensesOverviewTab::rebuildTrend()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    const QList<AggregatedExpenseTrend>& trend = _c->trendExpenses();
    // The labels of the periods drawn, which stay until the new type's figures arrive.
    const QString type = _c->shownChartType();
    const bool desktop = Responsive::isWide(this);
    _chart->setFixedHeight(desktop ? 320 : 260);
    // Set on every pass, even while the chart page covers it, so the sentence names the right type
    // whenever the stack turns to it.
    _noData->setText(QStringLiteral("No expense data available for %1 view.").arg(type));
    _chartStack->setCurrentIndex(trend.isEmpty() ? 1 : 0);
    // The last period of the list is the first group, on the left.
    QList<GroupedBarChart::Group> groups;
    QStringList described;
    // Walked backwards: a list of A, B, C gives groups C, B, A. The spoken description is
    // collected in the same loop and so keeps the order of the bars.
    for (auto it = trend.crbegin(); it != trend.crend(); ++it) {
        const QString label = it->periodLabel.value_or(QString());
        const Money paid = it->totalPaid.value_or(Money());
        const Money pending = it->totalPending.value_or(Money());
        // The doubles give only the bar heights. The amounts in words are formatted from Money, so
        // a rounding error of the conversion never reaches a text.
        groups.append({ExpenseOverview::periodAxisLabel(type, label), label, {paid.toDouble(), pending.toDouble()}, {},
                       {ExpenseFormat::money(paid), ExpenseFormat::money(pending)}});
        // One arg call with all three strings replaces the marks in a single pass. With chained
        // calls, a label containing "%2" would have the next amount put into it.
        described << QStringLiteral("%1: paid %2, pending %3").arg(label, ExpenseFormat::money(paid), ExpenseFormat::money(pending));
    }
    // The same top sets the axis step and the data's range, so marks and bars are measured on one
    // scale.
    const double top = ExpenseOverview::chartTop(trend);
    // Taken as a copy, changed in two fields and set back, so the chart's other style settings
    // stay as they are.
    GroupedBarChart::Style style = _chart->style();
    style.axisStep = ExpenseOverview::smartInterval(top);
    style.barWidth = desktop ? 14 : 10;
    _chart->setStyle(style);
    _chart->setData(groups, top);
    _chart->setAccessibleName(QStringLiteral("Expense Trends"));
    // Joins the periods into one sentence list for assistive tools, with "; " between them. An
    // empty trend gives an empty description, which removes the former one.
    _chart->setAccessibleDescription(described.join(QStringLiteral("; ")));

    UiKit::clearLayout(_breakdownColumn);
    // Tested after the column has been cleared, so the rows of an earlier trend are gone before
    // this text takes their place.
    if (trend.isEmpty()) {
        PlainLabel* none = PlainLabel::make(QStringLiteral("No data to show"), 14, 500, Material::grey600,
                                            QStringLiteral("expenseBreakdownEmpty"));
        none->setAlignment(Qt::AlignCenter);
        _breakdownColumn->addWidget(none);
        return;
    }
    // type is the shown chart type, so the heading matches the rows under it even when a newly
    // pressed pill is still waiting for its figures.
    _breakdownColumn->addWidget(PlainLabel::make(type + QStringLiteral(" Breakdown"), 18, 700, theme.textPrimary,
                                                 QStringLiteral("expenseBreakdownHeading")));
    QVBoxLayout* list = nullptr;
    Card* card = UiKit::card(&list, 12);
    card->setObjectName(QStringLiteral("expenseBreakdownCard"));
    list->setSpacing(0);
    // Kept as a value for the length of the loop, because each t below is a reference into it.
    const QList<AggregatedExpenseTrend> rows = ExpenseOverview::breakdown(trend);
    for (int i = 0; i < rows.size(); ++i) {
        const AggregatedExpenseTrend& t = rows.at(i);
        // Lines go between rows only: three rows get two lines, and a single row gets none.
        if (i > 0) {
            auto* line = new QFrame();
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(theme.divider)));
            list->addWidget(line);
        }
        // The row has no parent until it is added to the card's list at the end of the pass; that
        // step also gives its labels the card as parent.
        auto* row = new QHBoxLayout();
        row->setContentsMargins(4, 10, 4, 10);
        row->addWidget(UiKit::iconLabel(QStringLiteral("calendar"), QStringLiteral("calendar"), theme.primary, 20));
        auto* left = new QVBoxLayout();
        left->setSpacing(2);
        left->addWidget(PlainLabel::make(t.periodLabel.value_or(QString()), 14, 600, theme.textPrimary,
                                         QStringLiteral("expenseBreakdownLabel")));
        left->addWidget(PlainLabel::make(transactions(t.count.value_or(0)), 11, 500, theme.primary,
                                         QStringLiteral("expenseBreakdownCount")));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout();
        right->setSpacing(2);
        // The total is worded by money(), while its paid and pending parts below use compact(), as
        // the axis marks do. A missing amount counts as zero in each of them.
        PlainLabel* amount = PlainLabel::make(ExpenseFormat::money(t.totalAmount.value_or(Money())), 14, 700, theme.textPrimary,
                                              QStringLiteral("expenseBreakdownTotal"));
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        auto* split = new QHBoxLayout();
        // Pushes the icons and amounts to the right edge, in line with the right-aligned total
        // above.
        split->addStretch();
        split->addWidget(UiKit::iconLabel(QStringLiteral("circle-check"), QStringLiteral("check"), Material::green600, 14));
        split->addWidget(PlainLabel::make(ExpenseOverview::compact(t.totalPaid.value_or(Money())), 11, 500, Material::green600));
        split->addWidget(UiKit::iconLabel(QStringLiteral("hourglass"), QStringLiteral("clock"), Material::orange, 14));
        split->addWidget(PlainLabel::make(ExpenseOverview::compact(t.totalPending.value_or(Money())), 11, 500, Material::orange));
        right->addLayout(split);
        row->addLayout(right);
        list->addLayout(row);
    }
    _breakdownColumn->addWidget(card);
}
