/*
 * Draws the ring and finds the slice under the pointer. Painting and hit testing start from the
 * same two derived values, the square of ringRect() and the angles of sweeps(), so what is drawn
 * and what is hit stay in step. The setters store their values and ask for a repaint. Mouse moves
 * keep the hovered index, which thickens that slice's arc and picks the tooltip's text.
 */
#include "ui/charts/ring_chart.h"

#include "ui/theme/app_fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <cmath>

RingChart::RingChart(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RingChart::setSlices(QList<Slice> slices)
{
    _slices = std::move(slices);
    // The index belonged to the old list; the next mouse move finds it anew.
    _hovered.reset();
    update();
}

void RingChart::setCentre(QString value, QString caption)
{
    _value = std::move(value);
    _caption = std::move(caption);
    update();
}

void RingChart::setHoleShare(double share)
{
    _hole = std::clamp(share, 0.0, 0.95);
    update();
}

void RingChart::setTextColors(QColor value, QColor caption)
{
    _valueColor = std::move(value);
    _captionColor = std::move(caption);
    update();
}

QList<double> RingChart::sweeps() const
{
    double total = 0;
    // Negative values count as 0: values 30, -5 and 10 add up to 40 and sweep 270, 0 and 90
    // degrees.
    for (const Slice& s : _slices)
        total += std::max(0.0, s.value);
    QList<double> out;
    if (total <= 0)
        return out;
    for (const Slice& s : _slices)
        out.append(std::max(0.0, s.value) / total * 360.0);
    return out;
}

QRectF RingChart::ringRect() const
{
    // Leaves 4 pixels on each side; a hovered arc, drawn with a pen 4 wider, reaches 2 of them.
    const double side = std::max(0, std::min(width(), height()) - 8);
    QRectF r(0, 0, side, side);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

std::optional<int> RingChart::sliceAt(QPoint point) const
{
    const QRectF ring = ringRect();
    const QPointF d = QPointF(point) - ring.center();
    const double distance = std::hypot(d.x(), d.y());
    const double outer = ring.width() / 2;
    if (distance > outer || distance < outer * _hole)
        return std::nullopt;
    // Clockwise from the top, in degrees.
    double angle = qRadiansToDegrees(std::atan2(d.x(), -d.y()));
    // atan2(x, -y) is 0 at the top and grows clockwise, but the left half comes out negative: nine
    // o'clock is -90 and becomes 270.
    if (angle < 0)
        angle += 360;
    const QList<double> sweep = sweeps();
    double from = 0;
    for (int i = 0; i < sweep.size(); ++i) {
        // The range is half-open, so a border belongs to the later slice and an empty slice never
        // matches.
        if (angle >= from && angle < from + sweep[i])
            return i;
        from += sweep[i];
    }
    return std::nullopt;
}

QString RingChart::tooltipText() const
{
    if (!_hovered || *_hovered >= _slices.size())
        return {};
    const Slice& s = _slices[*_hovered];
    return s.tooltip.isEmpty() ? s.name : s.tooltip;
}

void RingChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect();
    if (ring.width() <= 0)
        return;
    const double thickness = ring.width() / 2 * (1 - _hole);
    // The pen is centred on its path, so the path runs mid-band: a radius of 100 with a hole of
    // 0.6 gives a pen of 40 on a circle of radius 80, covering 60 to 100.
    const QRectF band = ring.adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2);
    const QList<double> sweep = sweeps();
    double from = 90; // Qt counts counter-clockwise from three o'clock
    for (int i = 0; i < sweep.size(); ++i) {
        if (sweep[i] <= 0)
            continue;
        QPen pen(_slices[i].color, thickness + (_hovered == i ? 4 : 0));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // Qt takes sixteenths of a degree and draws clockwise for a negative span: a quarter is
        // -1440.
        p.drawArc(band, int(std::lround(from * 16)), -int(std::lround(sweep[i] * 16)));
        from -= sweep[i];
    }
    const double hole = ring.width() * _hole;
    QRectF centre(0, 0, hole, hole);
    centre.moveCenter(ring.center());
    const qreal valueSize = std::clamp(hole / 5.0, 11.0, 26.0);
    const QFont valueFont = AppFonts::font(valueSize, 700);
    const QFont captionFont = AppFonts::font(std::max(9.0, valueSize * 0.5), 500);
    const int valueHeight = QFontMetrics(valueFont).height();
    const int captionHeight = QFontMetrics(captionFont).height();
    const double top = centre.center().y() - (valueHeight + captionHeight) / 2.0;
    p.setFont(valueFont);
    p.setPen(_valueColor);
    p.drawText(QRectF(centre.left(), top, centre.width(), valueHeight), Qt::AlignCenter, _value);
    p.setFont(captionFont);
    p.setPen(_captionColor);
    p.drawText(QRectF(centre.left(), top + valueHeight, centre.width(), captionHeight), Qt::AlignCenter, _caption);
}

void RingChart::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> at = sliceAt(event->position().toPoint());
    if (at != _hovered) {
        _hovered = at;
        update();
    }
    if (_hovered)
        QToolTip::showText(event->globalPosition().toPoint(), tooltipText(), this);
    else
        QToolTip::hideText();
}

void RingChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    _hovered.reset();
    QToolTip::hideText();
    update();
}
