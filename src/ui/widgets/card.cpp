/*
 * Paints a rounded panel from its stored fill, radius and border, while the shadow is left to a Qt
 * graphics effect. The fill, radius and border setters store and repaint; applyDecoration goes
 * through the setters and leaves the border as it was.
 */
#include "ui/widgets/card.h"

#include "ui/theme/theme_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

Card::Card(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Card::setFill(const QColor& color)
{
    _fill = color;
    update();
}

void Card::setRadius(qreal radius)
{
    _radius = radius;
    update();
}

void Card::setBorder(const QColor& color, qreal width)
{
    _border = color;
    _borderWidth = width;
    update();
}

void Card::setShadow(const QColor& color, QPointF offset, qreal blur)
{
    if (color.alpha() == 0) {
        // Qt deletes the effect that was set before, here and when a new one replaces it below.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsDropShadowEffect(this);
    effect->setColor(color);
    effect->setOffset(offset);
    effect->setBlurRadius(blur);
    setGraphicsEffect(effect);
}

void Card::applyDecoration(const ContainerDecoration& d)
{
    setFill(d.color);
    setRadius(d.radius);
    setShadow(d.shadowColor, d.shadowOffset, d.shadowBlur);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the border: a border of 2
    // insets by 1 and stays inside the widget.
    const qreal inset = _borderWidth / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _radius, _radius);
    p.fillPath(path, _fill);
    if (_borderWidth > 0 && _border.alpha() > 0) {
        p.setPen(QPen(_border, _borderWidth));
        p.drawPath(path);
    }
}
