/*
 * Draws the check mark as one line that grows with the progress: path() works out the visible
 * part, and paint() strokes it and restores the painter's state.
 */
#include "ui/dialogs/check_mark_painter.h"

#include <QPainter>

QPainterPath CheckMarkPainter::path(const QSizeF& size) const
{
    const qreal w = size.width(), h = size.height();
    const QPointF a(0.25 * w, 0.5 * h), b(0.45 * w, 0.7 * h), c(0.75 * w, 0.3 * h);
    QPainterPath path;
    path.moveTo(a);
    // Each stroke takes half the progress: at 0.75 the short one is whole, the long one half
    // drawn.
    if (_progress <= 0.5) {
        path.lineTo(a + (b - a) * (2 * _progress));
    } else {
        path.lineTo(b);
        path.lineTo(b + (c - b) * ((_progress - 0.5) * 2));
    }
    return path;
}

void CheckMarkPainter::paint(QPainter* painter, const QSizeF& size) const
{
    QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(size));
    painter->restore();
}
