/*
 * Draws a bar chart with one cluster of bars per group and one bar per series, animating between
 * data sets. setData keeps the old groups beside the new ones and starts an animation whose
 * progress barRect uses to blend the two. Painting and hit testing both take their geometry from
 * barRect, so the hovered bar matches the drawn one. Mouse events only record the hovered group
 * and series; paintEvent draws the tooltip from them.
 */
#include "ui/charts/grouped_bar_chart.h"

#include "ui/theme/app_fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

GroupedBarChart::GroupedBarChart(QList<Series> series, QWidget* parent) : QWidget(parent), _series(std::move(series))
{
    setObjectName(QStringLiteral("groupedBarChart"));
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // do nothing.
    setMouseTracking(true);
    _axisFormat = [](double v) { return QString::number(v, 'f', 0); };
    _valueFormat = _axisFormat;
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toReal();
        update();
    });
}

void GroupedBarChart::setStyle(const Style& style)
{
    _style = style;
    update();
}

void GroupedBarChart::setData(QList<Group> groups, double top)
{
    // Old and new bars are paired by position, not by label. A position that had no value before
    // grows from zero.
    _from = _groups;
    _groups = std::move(groups);
    // Heights and grid lines are divided by the top, so it must stay above zero.
    _top = top > 0 ? top : 100;
    // The stored indexes refer to the old groups and may not exist in the new ones.
    _hovered.reset();
    _animation.stop();
    _animation.setDuration(std::max(1, _style.animationMs));
    _progress = 0;
    _animation.start();
    update();
}

// With a usable step the ticks run from zero up to the last multiple within the top: top 90 and
// step 25 give 0, 25, 50, 75. Otherwise only the four inner fifths are returned: top 100 gives 20,
// 40, 60, 80. A top that is zero, negative or NaN gives no ticks.
QList<double> GroupedBarChart::axisTicks(double top, double step)
{
    QList<double> ticks;
    if (!(top > 0))
        return ticks;
    if (step > 0 && std::isfinite(step)) {
        // Rounding must not drop the tick that lands on the top.
        const int count = int(std::floor(top / step + 1e-9));
        for (int i = 0; i <= count; ++i)
            ticks << step * i;
        return ticks;
    }
    step = top / 5;
    for (int i = 1; i < 5; ++i)
        ticks << step * i;
    return ticks;
}

QStringList GroupedBarChart::axisLabels() const
{
    QStringList out;
    for (double v : axisTicks(_top, _style.axisStep))
        out << _axisFormat(v);
    return out;
}

// Skipped labels stay in the list as empty strings, because paintEvent looks labels up by group
// index. An interval of 3 keeps groups 0, 3 and 6.
QStringList GroupedBarChart::bottomLabels() const
{
    QStringList out;
    const int k = std::max(1, _style.labelInterval);
    for (int i = 0; i < _groups.size(); ++i)
        out << (i % k == 0 ? _groups[i].label : QString());
    return out;
}

QRectF GroupedBarChart::plotRect() const
{
    return QRectF(_style.axisWidth, 8, std::max(0, width() - _style.axisWidth - 8),
                  std::max(0, height() - _style.axisHeight - 8));
}

// A missing or non-finite value counts as zero, which lets barRect read the old groups even when
// they are fewer than the new ones.
double GroupedBarChart::valueOf(const QList<Group>& groups, int group, int series) const
{
    if (group < 0 || group >= groups.size() || series < 0 || series >= groups[group].values.size())
        return 0;
    const double v = groups[group].values[series];
    return std::isfinite(v) ? v : 0;
}

// Centres the cluster in its slot. With a 300 wide plot, 3 groups, 2 series, bars of 10 and a gap
// of 4, the slot is 100 and the cluster 24, so the bars of group 0 start 38 and 52 from the plot's
// left edge. Negative values get no height, and values above the top stop at the plot's upper
// edge.
QRectF GroupedBarChart::barRect(int group, int series, double progress) const
{
    const QRectF plot = plotRect();
    const int n = std::max<int>(1, _groups.size());
    const double slot = plot.width() / n; // equal space around every group
    const int bars = std::max<int>(1, _series.size());
    const double groupWidth = bars * _style.barWidth + (bars - 1) * _style.barGap;
    const double left = plot.left() + slot * group + (slot - groupWidth) / 2 + series * (_style.barWidth + _style.barGap);
    const double from = valueOf(_from, group, series);
    const double to = valueOf(_groups, group, series);
    const double value = std::max(0.0, from + (to - from) * progress);
    const double h = std::min(1.0, value / _top) * plot.height();
    return QRectF(left, plot.bottom() - h, _style.barWidth, h);
}

// Returns the group index first, then the series index. The gaps between bars match nothing.
std::optional<std::pair<int, int>> GroupedBarChart::barAt(QPoint point) const
{
    const QRectF plot = plotRect();
    for (int g = 0; g < _groups.size(); ++g)
        for (int s = 0; s < _series.size(); ++s) {
            QRectF r = barRect(g, s);
            // The whole column above a bar counts, so low bars are easy to point at.
            r.setTop(plot.top());
            if (r.contains(point))
                return std::make_pair(g, s);
        }
    return std::nullopt;
}

QString GroupedBarChart::tooltipFor(int group, int series) const
{
    if (group < 0 || group >= _groups.size() || series < 0 || series >= _series.size())
        return {};
    // A group may bring its own wording for a value; a missing or empty text falls back to the
    // value formatter.
    const QString worded = _groups[group].valueTexts.value(series);
    return _groups[group].title + QLatin1Char('\n') + _series[series].name + QStringLiteral(": ") +
           (worded.isEmpty() ? _valueFormat(valueOf(_groups, group, series)) : worded);
}

// A valid colour set on the group for this bar wins over the colour of the series.
QColor GroupedBarChart::colorOf(int group, int series) const
{
    if (group >= 0 && group < _groups.size() && series < _groups[group].colors.size() && _groups[group].colors[series].isValid())
        return _groups[group].colors[series];
    return series >= 0 && series < _series.size() ? _series[series].color : QColor();
}

QString GroupedBarChart::tooltipText() const { return _hovered ? tooltipFor(_hovered->first, _hovered->second) : QString(); }

void GroupedBarChart::mouseMoveEvent(QMouseEvent* event)
{
    const auto bar = barAt(event->position().toPoint());
    // Repaints only when the pointer reaches another bar or leaves one, not on every move.
    if (bar != _hovered) {
        _hovered = bar;
        setToolTip(QString());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void GroupedBarChart::leaveEvent(QEvent* event)
{
    if (_hovered) {
        _hovered.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void GroupedBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();

    // Dashed grid: a line at every axis step (or fifth of the top), and one per group.
    QPen grid(_style.gridColor, 1, Qt::CustomDashLine);
    grid.setDashPattern({5, 5});
    p.setPen(grid);
    QList<double> lines = axisTicks(_top, _style.axisStep);
    // Without a step the ticks leave out both ends, so the baseline and top lines are added here.
    // They get no axis label, since the labels below use the bare ticks.
    if (_style.axisStep <= 0)
        lines << 0 << _top;
    for (double v : lines) {
        const double y = plot.bottom() - plot.height() * v / _top;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const int n = _groups.size();
    if (n > 0) {
        const double slot = plot.width() / n;
        // Runs to n inclusive, because n slots have n + 1 edges.
        for (int g = 0; g <= n; ++g)
            p.drawLine(QPointF(plot.left() + slot * g, plot.top()), QPointF(plot.left() + slot * g, plot.bottom()));
    }

    p.setFont(AppFonts::font(10));
    p.setPen(_style.axisTextColor);
    for (double v : axisTicks(_top, _style.axisStep)) {
        const double y = plot.bottom() - plot.height() * v / _top;
        // The 16 high box is centred on the grid line and ends 6 short of the plot, so the number
        // lines up with its line without touching it.
        p.drawText(QRectF(0, y - 8, _style.axisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter, _axisFormat(v));
    }
    const QStringList bottom = bottomLabels();
    if (n > 0) {
        const double slot = plot.width() / n;
        for (int g = 0; g < n; ++g) {
            if (bottom[g].isEmpty())
                continue;
            const double centre = plot.left() + slot * g + slot / 2;
            p.drawText(QRectF(centre - 40, plot.bottom() + 4, 80, _style.axisHeight - 4), Qt::AlignHCenter | Qt::AlignTop,
                       bottom[g]);
        }
    }

    p.setPen(Qt::NoPen);
    for (int g = 0; g < n; ++g)
        for (int s = 0; s < _series.size(); ++s) {
            const QRectF r = barRect(g, s, _progress);
            if (r.height() <= 0)
                continue;
            // Only the upper corners are rounded. The radius is capped by half the width and by
            // the height, so a bar 10 wide and 2 high gets 2 instead of 4 and its outline never
            // folds over itself.
            const double radius = std::min(r.width() / 2, std::min(r.height(), 4.0));
            QPainterPath path;
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
            path.closeSubpath();
            p.setBrush(colorOf(g, s));
            p.drawPath(path);
        }

    // Drawn last so that the tooltip lies over the bars.
    if (_hovered) {
        const QString text = tooltipText();
        QFont bold = AppFonts::font(12, 700);
        p.setFont(bold);
        const QFontMetrics fm(bold);
        const QRect textBox = fm.boundingRect(QRect(0, 0, 240, 200), Qt::AlignCenter, text);
        const QRectF bar = barRect(_hovered->first, _hovered->second);
        QRectF box(0, 0, textBox.width() + 16, textBox.height() + 12);
        box.moveCenter(QPointF(bar.center().x(), 0));
        // The box sits 6 above the bar, but its bottom never rises past its own height, which
        // keeps its top edge inside the widget. With a bar top at 20 and a box 40 high, the bottom
        // lands at 40 and the box covers part of the bar.
        box.moveBottom(std::max(box.height(), bar.top() - 6));
        if (box.left() < 0)
            box.moveLeft(0);
        // Checked after the left edge, so a box wider than the widget ends up aligned to the
        // right.
        if (box.right() > width())
            box.moveRight(width());
        p.setBrush(_style.tooltipBackground);
        p.setPen(QPen(QColor(0, 0, 0, 30)));
        p.drawRoundedRect(box, 6, 6);
        p.setPen(colorOf(_hovered->first, _hovered->second));
        p.drawText(box, Qt::AlignCenter, text);
    }
}
