/*
 * Paints the two dashboard charts with QPainter and builds the cards that frame them. A card
 * builder reads series and range from the controller, passes them through resolveWeeklyPoints and
 * hands the result to setPoints. That call settles labels, caption, axis and target values and
 * starts a short animation; paintEvent then only reads this state and blends old values into new
 * ones by _progress. Picking an option in a pill goes back to the controller and does not touch
 * the chart, which keeps the points it was given when its card was built.
 */
#include "dashboard/screens/dashboard_charts.h"

#include "dashboard/controllers/dashboard_controller.h"
#include "foundation/async.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace DashboardCharts;

namespace {
const QColor kIndigo(0x4F, 0x46, 0xE5);
const QColor kPeriwinkle(0xC7, 0xD2, 0xFE);
const QColor kSlate(0xCB, 0xD5, 0xE1);
// Pixels kept free around the plot: 14 for the rotated unit caption plus 30 for the value titles
// put its left edge at x = 44, and 60 below hold the upright bottom titles.
constexpr int kLeftBand = 30;
constexpr int kUnitBand = 14;
constexpr int kBottomBand = 60;
}

DashboardSeriesChart::DashboardSeriesChart(Kind kind, bool mobile, QWidget* parent)
    : QWidget(parent), _kind(kind), _mobile(mobile)
{
    setObjectName(kind == Kind::Line ? QStringLiteral("collectionsChart") : QStringLiteral("revenueChart"));
    // The bottom band is added on top of the plot's share, so the minimum is 280 pixels on mobile
    // and 300 otherwise.
    setMinimumHeight((mobile ? 220 : 240) + kBottomBand);
    _animation.setDuration(150);
    _animation.setEasingCurve(QEasingCurve::Linear);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    // Each tick only moves _progress and asks for a repaint; the values in between are worked out
    // while painting.
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toReal();
        update();
    });
}

// Replaces the whole series. It must run before caption() is read, because the caption is set
// here.
void DashboardSeriesChart::setPoints(const QList<CollectionDataPoint>& points, const QString& range)
{
    _labels.clear();
    for (const CollectionDataPoint& p : points)
        _labels.append(formatChartLabel(p, range));
    _caption = DashboardCharts::caption(points, range);
    QList<double> target;
    if (_kind == Kind::Line) {
        // The axis jumps to the new scale at once while the points still travel, so an old value
        // can lie above the new top for a few frames; the clamp in paintEvent keeps it inside the
        // plot.
        _axis = axisFor(collectionMaximum(points).toDouble(), collectionFloor);
        for (const CollectionDataPoint& p : points)
            target.append(p.amount.value_or(Money()).toDouble());
    } else {
        // The axis comes first because the bar heights are computed against its top.
        _axis = axisFor(revenueMaximum(points).toDouble(), revenueFloor);
        target = barHeights(points, _axis.top);
    }
    // Animate from what is on screen; a new length starts from the axis.
    QList<double> current;
    // With the same number of points, a change in mid-flight continues from the visible value:
    // going from 0 to 100 at progress 0.4, the new run starts at 40. On the first call _to is
    // empty, so the points rise from 0.
    for (int i = 0; i < target.size(); ++i) {
        const double from = i < _from.size() ? _from.at(i) : 0;
        const double to = i < _to.size() ? _to.at(i) : 0;
        current.append(_to.size() == target.size() ? from + (to - from) * _progress : 0);
    }
    _from = current;
    _to = target;
    // Reset only after the blend above has used the old progress. The stop matters too: start()
    // does nothing on an animation that is already running.
    _progress = 0;
    _animation.stop();
    _animation.start();
    update();
}

QStringList DashboardSeriesChart::axisLabels() const
{
    QStringList out;
    for (const QString& l : _labels)
        out.append(axisLabel(l, _mobile));
    return out;
}

// The area left for grid and data. At 300 by 300 pixels it is 248 wide and 232 high, from y = 8 to
// y = 240. A very small widget gives a negative size, which paintEvent checks for.
QRectF DashboardSeriesChart::plotRect() const
{
    return QRectF(kUnitBand + kLeftBand, 8, width() - kUnitBand - kLeftBand - 8, height() - 8 - kBottomBand);
}

QFont DashboardSeriesChart::labelFont() const
{
    QFont small = font();
    small.setPixelSize(10);
    return small;
}

// Picks which bottom titles to draw, starting with the first and keeping an even stride. With a
// thickness of 12 each needs 14 pixels; at a spacing of 5 the stride is ceil(2.8) = 3, giving 0,
// 3, 6 and so on. With no spacing at all only the first remains.
QList<int> DashboardSeriesChart::labelIndexes(int count, qreal spacing, qreal thickness)
{
    QList<int> out;
    if (count <= 0)
        return out;
    // Upright texts need their own thickness and a little air between them.
    const qreal needed = thickness + 2;
    int stride = 1;
    if (count > 1 && spacing < needed)
        stride = spacing > 0 ? int(std::ceil(needed / spacing)) : count;
    for (int i = 0; i < count; i += stride)
        out.append(i);
    return out;
}

QList<int> DashboardSeriesChart::drawnLabelIndexes() const
{
    // The shorter of the two lists sets the count, so each index is valid for both labels and
    // values.
    const int n = int(std::min(_labels.size(), _to.size()));
    const qreal spacing = n > 0 ? plotRect().width() / n : 0;
    return labelIndexes(n, spacing, QFontMetricsF(labelFont()).height());
}

void DashboardSeriesChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    // Also protects yOf below, which divides by the axis top.
    if (plot.width() <= 0 || plot.height() <= 0 || _axis.top <= 0)
        return;
    const QFont small = labelFont();
    p.setFont(small);
    const QColor grey(0x6B, 0x72, 0x80);
    QColor gridColor = Qt::gray;
    gridColor.setAlphaF(0.1);

    // The unit caption, reading upwards.
    p.save();
    // The origin moves to the band's middle before turning, so the text box can be centred on 0,
    // 0.
    p.translate(kUnitBand / 2.0 + 2, plot.center().y());
    p.rotate(-90);
    QFont bold = small;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(grey);
    p.drawText(QRectF(-30, -7, 60, 14), Qt::AlignCenter, QStringLiteral("KSh"));
    p.restore();

    // Maps a value to a y that grows downwards: with the plot from 8 to 240 and a top of 100, 50
    // lands at 240 - 116 = 124. Values outside the axis stick to its edge.
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * std::clamp(v / _axis.top, 0.0, 1.0); };
    const int n = int(_to.size());
    // Each point sits in the middle of its own equal slot: four points over 248 pixels from x = 44
    // start at 75 and end at 261. This leaves half a slot at both ends, so outer bars and titles
    // have room.
    auto xOf = [&](int i) { return n <= 1 ? plot.center().x() : plot.left() + plot.width() * (i + 0.5) / n; };
    // Horizontal grid at every step and the left titles.
    for (double v = 0; v <= _axis.top + 1e-9; v += _axis.step) {
        p.setPen(QPen(gridColor, 1));
        p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
        p.setPen(grey);
        p.drawText(QRectF(kUnitBand, yOf(v) - 7, kLeftBand - 4, 14), Qt::AlignRight | Qt::AlignVCenter, compactNumber(v));
    }
    if (_kind == Kind::Line) {
        for (int i = 0; i < n; ++i) {
            p.setPen(QPen(gridColor, 1));
            p.drawLine(QPointF(xOf(i), plot.top()), QPointF(xOf(i), plot.bottom()));
        }
    }
    // Bottom titles, reading upwards; those that would overprint their neighbours are left out.
    const QStringList labels = axisLabels();
    p.setPen(grey);
    p.setFont(small);
    const QFontMetricsF metrics(small);
    for (const int i : drawnLabelIndexes()) {
        p.save();
        p.translate(xOf(i), plot.bottom() + 4);
        p.rotate(-90);
        const QString text = metrics.elidedText(labels.at(i), Qt::ElideRight, kBottomBand - 4);
        // After the turn, x runs upwards, so the box from -56 to 0 hangs below the plot. Right
        // alignment puts the end of each text against the plot, whatever its length.
        p.drawText(QRectF(-kBottomBand + 4, -7, kBottomBand - 4, 14), Qt::AlignRight | Qt::AlignVCenter, text);
        p.restore();
    }
    QList<double> shown;
    for (int i = 0; i < n; ++i) {
        const double from = i < _from.size() ? _from.at(i) : 0;
        shown.append(from + (_to.at(i) - from) * _progress);
    }
    // An empty series still gets its grid and titles; the code below reads the first and last
    // point.
    if (n == 0)
        return;
    if (_kind == Kind::Line) {
        // The line through all points with each value scaled by share: at 0.8 a value of 50 is
        // drawn at 40.
        auto path = [&](double share) {
            QPainterPath path(QPointF(xOf(0), yOf(shown.at(0) * share)));
            for (int i = 1; i < n; ++i)
                path.lineTo(xOf(i), yOf(shown.at(i) * share));
            return path;
        };
        // Takes the path by value, so closing it down to the baseline leaves the caller's line
        // open for stroking.
        auto area = [&](QPainterPath line) {
            line.lineTo(xOf(n - 1), plot.bottom());
            line.lineTo(xOf(0), plot.bottom());
            line.closeSubpath();
            return line;
        };
        QColor slate = kSlate;
        slate.setAlphaF(0.5);
        // Painted from back to front: the slate band, the faint fill, the line, then the dots on
        // top.
        p.fillPath(area(path(0.8)), slate);
        const QColor ink = ThemeController::currentIsDark() ? QColor(Qt::white) : QColor(Qt::black);
        QColor fill = ink;
        fill.setAlphaF(0.1);
        const QPainterPath main = path(1.0);
        p.fillPath(area(main), fill);
        p.strokePath(main, QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int i = 0; i < n; ++i) {
            const QPointF c(xOf(i), yOf(shown.at(i)));
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(ink);
            p.drawEllipse(c, 4, 4);
        }
    } else {
        const qreal barWidth = _mobile ? 12 : 16;
        // Without this the grey pen of the titles would outline the bars.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            p.setBrush(i == highlightedBar ? kIndigo : kPeriwinkle);
            const QRectF bar(QPointF(xOf(i) - barWidth / 2, yOf(shown.at(i))), QPointF(xOf(i) + barWidth / 2, plot.bottom()));
            p.drawRoundedRect(bar, 4, 4);
        }
    }
}

namespace {

// The card is returned without a parent, so the caller has to place it. Its layout is already
// installed and handed back through column; whatever is added there becomes a child of the card.
Card* chartFrame(bool mobile, const QString& name, QVBoxLayout** column)
{
    auto* card = new Card();
    card->setObjectName(name);
    card->applyDecoration(ThemeController::current().dark ? ThemeController::darkContainerDecoration()
                                                          : ThemeController::lightContainerDecoration());
    card->setRadius(16);
    *column = new QVBoxLayout(card);
    if (mobile)
        (*column)->setContentsMargins(8, 12, 12, 12);
    else
        (*column)->setContentsMargins(12, 18, 18, 18);
    (*column)->setSpacing(0);
    return card;
}

QHBoxLayout* headerRow(const QString& title, QWidget* pill)
{
    auto* row = new QHBoxLayout();
    auto* label = PlainLabel::make(title, 16, 700, ThemeController::current().textPrimary, QStringLiteral("cardTitle"));
    row->addWidget(label, 1);
    row->addWidget(pill);
    return row;
}

PlainLabel* captionLabel(const QString& text)
{
    auto* l = PlainLabel::make(text, 11, 700, QColor(0x6B, 0x72, 0x80), QStringLiteral("chartCaption"));
    l->setAlignment(Qt::AlignHCenter);
    // Shown only through its layout: showing a label that has no parent yet opens it as a window.
    if (text.isEmpty())
        l->hide();
    return l;
}

} // namespace

namespace DashboardChartCards {

// The controller must not be null here, since it is read directly. The pill's callback may run
// much later, so it holds a QPointer and does nothing once the controller is gone.
QWidget* salesPerformance(DashboardController* c, bool mobile, const QDate& today)
{
    QVBoxLayout* col = nullptr;
    Card* card = chartFrame(mobile, QStringLiteral("collectionsCard"), &col);
    QPointer<DashboardController> controller(c);
    auto* pill = new DashboardPill(labelForOption(c->collectionRange(), collectionOptions()), collectionOptions(),
                                   [controller](const QString& v) {
                                       if (controller)
                                           fireAndForget(controller->updateCollectionRange(v), QStringLiteral("dashboard"));
                                   });
    col->addLayout(headerRow(QStringLiteral("Collections Trend"), pill));
    col->addSpacing(mobile ? 16 : 20);
    auto* chart = new DashboardSeriesChart(DashboardSeriesChart::Kind::Line, mobile);
    // The same range picks the points and words their labels, so the two agree. This has to come
    // before chart->caption() is read below.
    chart->setPoints(resolveWeeklyPoints(collectionSeries(c->collectionTrend()), c->collectionRange(), today),
                     c->collectionRange());
    col->addWidget(chart);
    col->addSpacing(6);
    col->addWidget(captionLabel(chart->caption()));
    return card;
}

QWidget* revenueUpdates(DashboardController* c, bool mobile, const QDate& today)
{
    QVBoxLayout* col = nullptr;
    Card* card = chartFrame(mobile, QStringLiteral("revenueCard"), &col);
    QPointer<DashboardController> controller(c);
    auto* pill = new DashboardPill(labelForOption(c->revenueRange(), revenueOptions()), revenueOptions(),
                                   [controller](const QString& v) {
                                       if (controller)
                                           fireAndForget(controller->updateRevenueRange(v), QStringLiteral("dashboard"));
                                   });
    col->addLayout(headerRow(QStringLiteral("Revenue Updates"), pill));
    col->addSpacing(mobile ? 12 : 14);
    const std::optional<RevenueUpdates> revenue = c->revenueUpdates();
    // Wraps to further rows when the card is too narrow for the three.
    auto* chips = new FlowLayout(nullptr, 10, 10);
    const AppTheme theme = ThemeController::current();
    // A missing total, or no revenue data at all, counts as zero, so the three chips appear in
    // either case.
    const QList<QPair<QString, Money>> totals{
        {QStringLiteral("Rent"), revenue ? revenue->totalRent.value_or(Money()) : Money()},
        {QStringLiteral("Deposits"), revenue ? revenue->totalDeposits.value_or(Money()) : Money()},
        {QStringLiteral("Total"), revenue ? revenue->totalCollected.value_or(Money()) : Money()}};
    for (const auto& [name, value] : totals) {
        auto* chip = new Card();
        chip->setObjectName(QStringLiteral("revenueChip") + name);
        chip->setFill(theme.dark ? QColor(0x37, 0x41, 0x51) : QColor(0xF8, 0xFA, 0xFC));
        chip->setRadius(14);
        chip->setShadow(Qt::transparent, {}, 0);
        auto* v = new QVBoxLayout(chip);
        v->setContentsMargins(12, 8, 12, 8);
        v->addWidget(PlainLabel::make(name, 11, 400, QColor(0x6B, 0x72, 0x80)));
        v->addWidget(PlainLabel::make(compactCurrency(value), 14, 700, theme.textPrimary, QStringLiteral("chipValue")));
        chips->addWidget(chip);
    }
    col->addLayout(chips);
    col->addSpacing(mobile ? 16 : 18);
    auto* chart = new DashboardSeriesChart(DashboardSeriesChart::Kind::Bar, mobile);
    // Revenue points are derived from the revenue data together with the collection trend, then
    // resolved for the revenue range, which is separate from the collection card's range.
    chart->setPoints(resolveWeeklyPoints(revenueSeries(revenue, c->collectionTrend()), c->revenueRange(), today),
                     c->revenueRange());
    col->addWidget(chart);
    col->addSpacing(6);
    col->addWidget(captionLabel(chart->caption()));
    return card;
}

}
