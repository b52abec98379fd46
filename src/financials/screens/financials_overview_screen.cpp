/*
 * Shows the cash position, pending settlements, expenses and an income and expense chart for a
 * chosen period, with shortcut tiles on mobile. The shared controller holds the figures: a pill
 * click sets its period, and its change signals make rebuildBody() replace the header and body
 * from its current state. The period strip outlives those rebuilds, so its selection and sliding
 * highlight carry over. Static helpers turn amounts and labels into text and bar sizes. A resize
 * within the same layout adjusts the bars without a rebuild.
 */
#include "financials/screens/financials_overview_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "financials/controllers/financials_overview_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/wrap_row_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kOverviewBlue = Material::blue;
const QColor kOverviewRed = Material::red;

const char* const kOverviewMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The month abbreviation of a month number text: 1 when it is no whole
// number; none when the number lies outside 1 to 12.
std::optional<QString> overviewMonth(const QString& text)
{
    bool ok = false;
    // Leading zeros are accepted: "03" reads as 3 and picks entry 2, "Mar", while "13" reads well
    // but gives none.
    int month = text.toInt(&ok);
    if (!ok)
        month = 1;
    if (month < 1 || month > 12)
        return std::nullopt;
    return QLatin1String(kOverviewMonths[month - 1]);
}

// The four period pills in a rounded strip; the highlight slides to the
// chosen pill over 200 ms.
class OverviewPeriodStrip : public QWidget {
public:
    explicit OverviewPeriodStrip(QWidget* parent = nullptr) : QWidget(parent)
    {
        // The buttons are flat and transparent, and this widget paints the strip and highlight
        // behind them, so the highlight can move without touching the buttons.
        setObjectName(QStringLiteral("periodPills"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(2);
        for (const char* period : FinancialsOverviewScreen::kPeriods) {
            auto* b = new QPushButton(QLatin1String(period), this);
            // FinancialsOverviewScreen::pill() finds a button by this name, so the prefix must
            // stay the same in both places.
            b->setObjectName(QStringLiteral("period_%1").arg(QLatin1String(period)));
            b->setAccessibleName(QLatin1String(period));
            b->setCursor(Qt::PointingHandCursor);
            b->setFlat(true);
            row->addWidget(b);
            _buttons << b;
        }
        _slide.setDuration(200);
        _slide.setEasingCurve(QEasingCurve::OutCubic);
        connect(&_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    const QList<QPushButton*>& buttons() const { return _buttons; }
    void select(const QString& period)
    {
        // Stays -1 when no pill carries the period; paintEvent then draws the bare strip without a
        // highlight.
        int index = -1;
        for (int i = 0; i < _buttons.size(); ++i)
            if (_buttons[i]->text() == period)
                index = i;
        // Fonts and colours are set again on every call, even for an unchanged selection, because
        // they depend on the theme of the moment. The early return therefore comes after this
        // loop.
        const AppTheme theme = ThemeController::current();
        for (int i = 0; i < _buttons.size(); ++i) {
            const bool on = i == index;
            _buttons[i]->setFont(AppFonts::font(13, on ? 600 : 400));
            _buttons[i]->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                                      " padding: 6px 12px; }")
                                           .arg(UiKit::css(on ? Qt::white : (theme.dark ? Material::grey400
                                                                                        : Material::grey600))));
        }
        if (index == _index)
            return;
        // On the first selection this is -1, so paintEvent has no start position and puts the
        // highlight straight on its pill.
        _from = _index;
        _index = index;
        _slide.stop();
        _slide.setStartValue(0.0);
        _slide.setEndValue(1.0);
        _slide.start();
    }
    int selectedIndex() const { return _index; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme theme = ThemeController::current();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.dark ? Material::grey800 : Material::grey100);
        // A corner radius of half the height makes both ends full half circles.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        if (_index < 0 || _index >= _buttons.size())
            return;
        QRectF to = _buttons[_index]->geometry();
        QRectF box = to;
        // Outside a running slide the progress counts as 1, which places the highlight exactly on
        // the chosen pill.
        const qreal t = _slide.state() == QAbstractAnimation::Running ? _slide.currentValue().toReal() : 1.0;
        if (_from >= 0 && _from < _buttons.size() && t < 1.0) {
            const QRectF from = _buttons[_from]->geometry();
            // Left edge and width move together, since pills differ in width. From left 4, width
            // 60 to left 66, width 80, the halfway box has left 35 and width 70.
            box = QRectF(from.left() + (to.left() - from.left()) * t, to.top(),
                         from.width() + (to.width() - from.width()) * t, to.height());
        }
        // A faint shadow two pixels lower, drawn first so that the highlight covers most of it.
        p.setBrush(QColor(0, 0, 0, 25));
        p.drawRoundedRect(box.translated(0, 2), box.height() / 2, box.height() / 2);
        p.setBrush(kOverviewBlue);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    QList<QPushButton*> _buttons;
    QVariantAnimation _slide;
    int _index = -1;
    int _from = -1;
};

// A shortcut tile: as wide as its column, a little less high (1.1 : 1).
class OverviewShortcutTile : public QToolButton {
public:
    using QToolButton::QToolButton;
    bool hasHeightForWidth() const override { return true; }
    // The fraction is dropped: a width of 140 gives 127.27 and so a height of 127.
    int heightForWidth(int w) const override { return int(w / 1.1); }
    QSize sizeHint() const override { return QSize(140, int(140 / 1.1)); }
};

// The total-cash card: a blue gradient instead of the theme's fill.
class OverviewGradientCard : public Card {
public:
    using Card::Card;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, Material::blue);
        g.setColorAt(1, Material::indigo);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // The radius is the one buildCards sets on the card, so this card's corners match those of
        // its neighbours.
        p.drawRoundedRect(QRectF(rect()), radius(), radius());
    }
};

// One tile's data. The texts are plain pointers and must point to string literals, because click
// handlers keep using the route after the table is gone.
struct OverviewShortcut {
    const char* title{};
    const char* route{};
    const char* icon{};
    QColor color{};
};

} // namespace

QString FinancialsOverviewScreen::_getPeriodLabel(const QString& period)
{
    // Compared in lower case; monthly and any unknown period fall through to "This Month".
    const QString p = period.toLower();
    if (p == QLatin1String("daily"))
        return QStringLiteral("Today");
    if (p == QLatin1String("weekly"))
        return QStringLiteral("This Week");
    if (p == QLatin1String("yearly"))
        return QStringLiteral("This Year");
    return QStringLiteral("This Month");
}

QString FinancialsOverviewScreen::_formatCurrency(const Money& amount) { return amount.shownWhole(); }

QString FinancialsOverviewScreen::_compactFormat(double value)
{
    // The larger unit is tested first: 1500000 gives "1.5M", 12340 gives "12.3K" and 950 stays
    // "950".
    if (value >= 1000000)
        return QString::number(value / 1000000, 'f', 1) + QLatin1Char('M');
    if (value >= 1000)
        return QString::number(value / 1000, 'f', 1) + QLatin1Char('K');
    return QString::number(value, 'f', 0);
}

Money FinancialsOverviewScreen::trendValue(const QJsonObject& entry, const QString& key)
{
    // The objects inside the trend list arrive unchecked, so a missing, textual or unreadable
    // amount counts as zero here rather than failing the chart.
    const QJsonValue v = entry.value(key);
    return v.isDouble() ? Money::read(v).value_or(Money()) : Money();
}

double FinancialsOverviewScreen::axisTop(const QList<QJsonObject>& trend)
{
    // Starts at zero, so negative amounts cannot pull the top below it.
    Money top;
    for (const QJsonObject& e : trend)
        top = std::max({top, trendValue(e, QStringLiteral("total_income")), trendValue(e, QStringLiteral("total_expenses"))});
    // One fifth of headroom above the highest amount: 5000.00 is 500000 cents and gives 6000. With
    // no positive amount the axis still gets a height, 100.
    return top.isPositive() ? top.cents() / 100.0 * 1.2 : 100;
}

int FinancialsOverviewScreen::labelInterval(int groups, bool mobile)
{
    const int limit = mobile ? 5 : 10;
    // Rounds the division up: 12 groups on mobile give (12 + 4) / 5 = 3, and 31 on a wider window
    // give (31 + 9) / 10 = 4. Up to the limit the interval is 1.
    return groups > limit ? (groups + limit - 1) / limit : 1;
}

FinancialsOverviewScreen::BarMetrics FinancialsOverviewScreen::barMetrics(double windowWidth, bool mobile, int groups)
{
    // The width left for one group, where 32 and 48 are the two side margins rebuildBody sets. A
    // count of 0 is treated as 1 to avoid dividing by zero.
    const double room = (windowWidth - (mobile ? 32 : 48) - 60) / std::max(1, groups);
    if (room >= 30)
        return {};
    // Below 30 the sizes shrink with the room: a mobile width of 392 with 12 groups leaves 25
    // each, so bars of 10 and a gap of 2.5. The clamps keep both positive when the room is tiny or
    // negative.
    return {std::clamp(0.4 * room, 2.0, 12.0), std::clamp(0.1 * room, 1.0, 4.0)};
}

QString FinancialsOverviewScreen::axisLabel(const QString& label, const QString& period)
{
    if (period == QLatin1String("Monthly") && label.size() > 5) {
        // The text after the last hyphen is taken as the month, so a label ending in "-03" becomes
        // "Mar". A month number outside 1 to 12 leaves the label as it came.
        const QString month = label.contains(QLatin1Char('-')) ? label.section(QLatin1Char('-'), -1) : label;
        return overviewMonth(month).value_or(label);
    }
    if (period == QLatin1String("Daily") && label.contains(QLatin1Char('-'))) {
        const QStringList parts = label.split(QLatin1Char('-'));
        // The second part is the month and the third the day: parts "03" and "07" give "Mar 07",
        // with the day's zero kept. Fewer parts or an impossible month return the label unchanged.
        if (parts.size() >= 3) {
            if (const auto month = overviewMonth(parts[1]))
                return *month + QLatin1Char(' ') + parts[2];
        }
        return label;
    }
    // Six characters lose their first two, so "202415" becomes "Wk 2415".
    if (period == QLatin1String("Weekly") && label.size() == 6)
        return QStringLiteral("Wk ") + label.mid(2, 4);
    return label;
}

FinancialsOverviewScreen::FinancialsOverviewScreen(QWidget* parent) : QWidget(parent)
{
    followTheme(this);
    setObjectName(QStringLiteral("FinancialsOverviewScreen"));
    Registry& registry = Registry::instance();
    // An already registered controller is reused, so coming back to this screen keeps its figures
    // and chosen period.
    if (!registry.tryFind<FinancialsOverviewController>())
        registry.put(new FinancialsOverviewController());
    _controller = registry.hold<FinancialsOverviewController>();
    _mobile = Responsive::isMobile(this);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("overviewContent"));
    _column = new QVBoxLayout(content);
    _column->setSpacing(16);
    auto* scroll = UiKit::transparentScroll(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* strip = new OverviewPeriodStrip();
    // Made once and without a parent; rebuildBody places it in each new header. updatePills casts
    // this pointer back to OverviewPeriodStrip, so it must not hold another kind of widget.
    _pills = strip;
    for (QPushButton* b : strip->buttons())
        connect(b, &QPushButton::clicked, this, [this, period = b->text()] {
            if (_controller)
                fireAndForget(_controller->setSelectedPeriod(period), QStringLiteral("FinancialsOverviewScreen"));
        });
    // The first build runs before the signals are connected and draws whatever state the
    // controller is in now.
    rebuildBody();
    const auto relay = [this] { rebuildBody(); };
    // Each of these four signals rebuilds on its own, so the body must be buildable from any mix
    // of their states.
    connect(_controller.get(), &FinancialsOverviewController::isLoadingChanged, this, relay);
    connect(_controller.get(), &FinancialsOverviewController::errorMessageChanged, this, relay);
    connect(_controller.get(), &FinancialsOverviewController::figuresChanged, this, relay);
    connect(_controller.get(), &FinancialsOverviewController::selectedPeriodChanged, this, relay);
    // A write since the figures loaded (a payment, an expense, a payout) reloads them.
    QPointer<FinancialsOverviewController> figures(_controller.get());
    // The callback holds a QPointer, so a write reported after the controller is gone is ignored.
    BackEndWrites::follow(this, [figures] {
        if (figures)
            figures->loadIfStale();
    });
    // Two width signals do different work: a crossing may change the whole layout, while a plain
    // resize just refits the bars.
    WidthFollower* width = followWidth(this, [this] { widthCrossed(); });
    connect(width, &WidthFollower::resized, this, &FinancialsOverviewScreen::fitBars);
}

QPushButton* FinancialsOverviewScreen::pill(const QString& period) const
{
    // Null when no pill has that period.
    return _pills->findChild<QPushButton*>(QStringLiteral("period_") + period);
}

void FinancialsOverviewScreen::updatePills()
{
    if (_controller)
        static_cast<OverviewPeriodStrip*>(_pills)->select(_controller->selectedPeriod());
}

void FinancialsOverviewScreen::widthCrossed()
{
    const bool mobile = Responsive::isMobile(this);
    // A rebuild is costly and replaces every card, so it is limited to a change of the mobile
    // flag, on which the margins and the arrangement depend.
    if (mobile != _mobile) {
        _mobile = mobile;
        rebuildBody();
    }
}

void FinancialsOverviewScreen::fitBars()
{
    // There is no chart while loading, after an error or with an empty trend.
    if (_chart && _controller) {
        const auto m = barMetrics(Responsive::screenWidth(this), _mobile, int(_controller->trendData().size()));
        GroupedBarChart::Style s = _chart->style();
        // Resizes come in long runs; the style is set again when a size really differs, so most
        // wide-window steps cost nothing.
        if (s.barWidth != m.width || s.barGap != m.gap) {
            s.barWidth = m.width;
            s.barGap = m.gap;
            _chart->setStyle(s);
        }
    }
}

void FinancialsOverviewScreen::rebuildBody()
{
    if (!_controller)
        return;
    const AppTheme theme = ThemeController::current();
    const int margin = _mobile ? 16 : 24;
    _column->setContentsMargins(margin, margin, margin, margin);
    // The header keeps the pills; everything else is made anew.
    _pills->setParent(nullptr);
    // A Qt parent deletes its children with it, so the pills had to be detached before the old
    // header goes.
    UiKit::discard(_header);
    UiKit::discard(_body);
    // The chart belonged to the old body; clearing the pointer keeps fitBars from touching it
    // until buildChartCard makes a new one.
    _chart = nullptr;

    _header = new QWidget();
    auto* title = PlainLabel::make(QStringLiteral("Financials Overview"), _mobile ? 20 : 26, 700, theme.textPrimary,
                                   QStringLiteral("overviewTitle"));
    if (_mobile) {
        auto* col = new QVBoxLayout(_header);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        col->addWidget(title);
        col->addWidget(_pills, 0, Qt::AlignLeft);
    } else {
        // The pills go under the title when the two do not fit side by side.
        auto* row = new WrapRowLayout(_header, 6, 12);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(title, 1);
        row->addWidget(_pills);
    }
    // Qt hides a widget when its parent changes, so the strip must be shown again.
    _pills->show();
    // Brings the strip in line with the controller's period, whether that was changed by a click
    // or elsewhere, and with the current theme.
    updatePills();
    _column->insertWidget(0, _header);

    _body = new QWidget();
    _body->setObjectName(QStringLiteral("overviewBody"));
    auto* body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    // Loading comes before an error, and an error before the figures, so old figures are not shown
    // under either.
    if (_controller->isLoading()) {
        auto* spinner = new DotSpinner(theme.primary, 36);
        spinner->setObjectName(QStringLiteral("overviewLoading"));
        body->addStretch();
        body->addWidget(spinner, 0, Qt::AlignCenter);
        body->addStretch();
        // Gives the stretches above and below enough height to centre the spinner.
        _body->setMinimumHeight(240);
    } else if (!_controller->errorMessage().isEmpty()) {
        auto* error = PlainLabel::make(_controller->errorMessage(), 15, 500, Material::red, QStringLiteral("overviewError"));
        error->setAlignment(Qt::AlignCenter);
        error->wrapped();
        body->addStretch();
        body->addWidget(error);
        body->addStretch();
        _body->setMinimumHeight(240);
    } else {
        body->addWidget(buildCards());
        body->addWidget(buildChartCard());
        if (_mobile)
            body->addWidget(buildShortcuts());
        // A tall window leaves the room under the chart, not in the cards.
        body->addStretch();
    }
    // The header sits at position 0 and the body at 1; the stretch hands the body all spare
    // height.
    _column->insertWidget(1, _body, 1);
}

QWidget* FinancialsOverviewScreen::buildCards()
{
    const AppTheme theme = ThemeController::current();
    const QString period = _getPeriodLabel(_controller->selectedPeriod());
    const qreal amountSize = _mobile ? 24 : Responsive::isTablet(this) ? 28 : 32;

    // Builds one figure card. The accent colours the heading and top bar of a plain card, and the
    // gradient card uses white text instead. The detail line is white in either case, so it suits
    // the gradient card alone and the other two pass an empty text.
    auto makeCard = [&](const QString& name, const QString& title, const Money& amount, const QString& further,
                        const QColor& accent, bool gradient) {
        Card* card = gradient ? new OverviewGradientCard() : new Card();
        card->setObjectName(name);
        // The gradient card paints its own fill.
        if (!gradient) {
            // Without a registered theme controller the card falls back to the light decoration.
            if (auto* t = Registry::instance().tryFind<ThemeController>())
                card->applyDecoration(t->getContainerDecoration());
            else
                card->applyDecoration(ThemeController::lightContainerDecoration());
        }
        card->setRadius(16);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(20, 18, 20, 18);
        col->setSpacing(8);
        const QColor text = gradient ? QColor(Qt::white) : theme.textPrimary;
        auto* heading = PlainLabel::make(title, 14, 500, gradient ? Material::withOpacity(Qt::white, 0.9) : accent,
                                         name + QStringLiteral("Title"));
        heading->wrapped();
        col->addWidget(heading);
        // A figure that must read whole: a smaller type before anything is cut.
        col->addWidget(PlainLabel::make(_formatCurrency(amount), amountSize, 700, text, name + QStringLiteral("Amount"))->shrinksToFit(10));
        if (!further.isEmpty()) {
            auto* line = PlainLabel::make(further, 13, 400, Material::withOpacity(Qt::white, 0.85),
                                          name + QStringLiteral("Detail"));
            line->wrapped();
            col->addWidget(line);
        }
        col->addStretch();
        if (!gradient) {
            // The accent runs along the card's top edge.
            auto* bar = new QWidget(card);
            bar->setFixedHeight(4);
            bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(UiKit::css(accent)));
            // Inserted at position 0, so it ends up above the heading although it is made last.
            col->insertWidget(0, bar);
        }
        return card;
    };

    // Reads as the cash amount, then the bank amount and the account count, as in "... in 3 Bank
    // Accounts".
    const QString further = _formatCurrency(_controller->physicalCash()) + QStringLiteral(" in Cash • ") +
                            _formatCurrency(_controller->bankBalance()) + QStringLiteral(" in ") +
                            QString::number(_controller->bankAccountsCount()) + QStringLiteral(" Bank Accounts");
    QWidget* cash = makeCard(QStringLiteral("totalCashCard"), QStringLiteral("Total Cash (%1)").arg(period),
                             _controller->totalCash(), further, kOverviewBlue, true);
    QWidget* pending = makeCard(QStringLiteral("pendingSettlementsCard"),
                                QStringLiteral("Pending Settlements (%1)").arg(period),
                                _controller->pendingSettlements(), {}, Material::orange, false);
    QWidget* expenses = makeCard(QStringLiteral("expensesCard"), QStringLiteral("Expenses (%1)").arg(period),
                                 _controller->periodExpenses(), {}, kOverviewRed, false);

    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("overviewCards"));
    if (_mobile) {
        auto* col = new QVBoxLayout(holder);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        for (QWidget* w : {cash, pending, expenses})
            col->addWidget(w);
    } else {
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        for (QWidget* w : {cash, pending, expenses}) {
            // Ignoring the size hints and giving equal stretch makes the three cards equally wide;
            // otherwise a long amount would widen its own card at the others' expense.
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(w, 1);
        }
    }
    return holder;
}

QWidget* FinancialsOverviewScreen::buildChartCard()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("incomeExpenseCard"));
    // The height is fixed because the chart takes whatever the header row leaves; the spare room
    // of a tall window goes to the body's closing stretch.
    card->setFixedHeight(_mobile ? 300 : 380);
    col->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Income vs Expenses"), 16, 600, theme.textPrimary,
                                       QStringLiteral("chartTitle")),
                      1);
    for (const auto& [name, color] : {std::pair{QStringLiteral("Income"), kOverviewBlue},
                                      std::pair{QStringLiteral("Expenses"), kOverviewRed}}) {
        auto* swatch = new QWidget();
        swatch->setFixedSize(12, 12);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(UiKit::css(color)));
        header->addWidget(swatch);
        header->addWidget(PlainLabel::make(name, 12, 500, theme.textPrimary, QStringLiteral("legend") + name));
        header->addSpacing(8);
    }
    col->addLayout(header);

    const QList<QJsonObject> trend = _controller->trendData();
    // Returning here leaves _chart null, as rebuildBody set it, and the legend still shows above
    // the message.
    if (trend.isEmpty()) {
        auto* none = PlainLabel::make(QStringLiteral("No data available"), 14, 400, Material::grey600,
                                      QStringLiteral("chartEmpty"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none, 1);
        return card;
    }
    // The series order, income then expense, must match the order of the values in each group
    // below, and the colours must match the legend.
    _chart = new GroupedBarChart({{QStringLiteral("Income"), kOverviewBlue}, {QStringLiteral("Expense"), kOverviewRed}});
    GroupedBarChart::Style style;
    const auto metrics = barMetrics(Responsive::screenWidth(this), _mobile, int(trend.size()));
    style.barWidth = metrics.width;
    style.barGap = metrics.gap;
    // Depends on the group count and the mobile flag, and a change of either brings a rebuild, so
    // fitBars leaves it alone.
    style.labelInterval = labelInterval(int(trend.size()), _mobile);
    style.gridColor = Material::withOpacity(Material::grey500, theme.dark ? 0.1 : 0.2);
    style.axisTextColor = theme.dark ? Material::grey400 : Material::grey600;
    style.tooltipBackground = theme.dark ? Material::grey800 : QColor(Qt::white);
    _chart->setStyle(style);
    _chart->setAxisFormat(&FinancialsOverviewScreen::_compactFormat);
    QList<GroupedBarChart::Group> groups;
    const QString period = _controller->selectedPeriod();
    for (const QJsonObject& e : trend) {
        // A label that is no string becomes empty instead of failing the group.
        const QString label = e.value(QStringLiteral("period_label")).isString()
                                  ? e.value(QStringLiteral("period_label")).toString()
                                  : QString();
        const Money income = trendValue(e, QStringLiteral("total_income"));
        const Money expenses = trendValue(e, QStringLiteral("total_expenses"));
        // Carries both the shortened axis label and the label as sent. The amounts go in as
        // doubles for drawing, while their texts are formatted from the exact Money values.
        groups.append({axisLabel(label, period), label, {income.toDouble(), expenses.toDouble()}, {},
                       {_formatCurrency(income), _formatCurrency(expenses)}});
    }
    // axisTop reads the amounts through the same trendValue, so no value lies above the top and
    // the highest reaches five sixths of it.
    _chart->setData(groups, axisTop(trend));
    col->addWidget(_chart, 1);
    return card;
}

QWidget* FinancialsOverviewScreen::buildShortcuts()
{
    const AppTheme theme = ThemeController::current();
    // Table order sets both the place in the grid and the number in the tile's object name, so
    // inserting an entry renumbers those after it.
    const OverviewShortcut shortcuts[] = {
        {"Banking", "/agent/financials/banking/transactions", "building-bank", Material::blue},
        {"Cash Management", "/agent/financials/cash", "wallet", Material::green},
        {"Tenant Payments", "/agent/financials/tenant-payments", "credit-card", Material::teal},
        {"Settlements", "/agent/financials/landlord-settlements", "building-estate", Material::purple},
        {"Agent Commissions", "/agent/financials/agent-commissions", "percentage", Material::orange},
        {"Expenses", "/agent/financials/expenses/overview", "receipt-2", Material::red},
        {"Deposits Ledger", "/agent/financials/deposits-ledger", "wallet", Material::indigo},
    };
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("overviewShortcuts"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    int i = 0;
    for (const OverviewShortcut& s : shortcuts) {
        auto* tile = new OverviewShortcutTile();
        tile->setObjectName(QStringLiteral("shortcut_%1").arg(i));
        tile->setText(QLatin1String(s.title));
        tile->setAccessibleName(QLatin1String(s.title));
        tile->setIcon(UiKit::icon(QLatin1String(s.icon), QStringLiteral("wallet"), s.color, 28));
        tile->setIconSize(QSize(28, 28));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Expanding lets the tiles fill both columns; the height then follows from heightForWidth.
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFont(AppFonts::font(13, 600));
        // The tile's own colour serves as a light tint, stronger on dark themes where 0.1 would
        // hardly show.
        tile->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 14px; color: %2; border: none; }")
                                .arg(UiKit::css(Material::withOpacity(s.color, theme.dark ? 0.2 : 0.1)),
                                     UiKit::css(theme.textPrimary)));
        // The route is captured as a view, not a copy; that holds because the literal it points to
        // lives as long as the program.
        connect(tile, &QToolButton::clicked, this, [route = QLatin1String(s.route)] {
            // Without a root router a tap does nothing.
            if (RouterDelegate* router = RouterDelegate::root())
                router->toNamed(route);
        });
        // Two tiles a row: tile 5 goes to row 2, column 1, and the seventh, number 6, stands alone
        // in row 3.
        layout->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    return grid;
}
