/*
 * Paints placeholder cards whose blocks share one moving gradient. A single endless animation,
 * owned by the container, runs from 0 to 1; each tick makes every card repaint, and each card
 * works out its gradient from the animation's current value. Cards thus stay in step without any
 * timing state of their own.
 */
#include "ui/widgets/shimmer_cards.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

class ShimmerCardWidget : public QWidget {
public:
    ShimmerCardWidget(const ShimmerCards::Card& card, QVariantAnimation* shimmer) : _card(card), _shimmer(shimmer)
    {
        setObjectName(QStringLiteral("shimmerCard"));
        if (card.width > 0)
            setFixedSize(card.width, card.height);
        else
            setFixedHeight(card.height);
        connect(shimmer, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint, so a change of theme shows with the next tick.
        const bool dark = ThemeController::current().dark;
        const QColor base = dark ? Material::grey800 : Material::grey200;
        const QColor highlight = dark ? Material::grey700 : QColor(Qt::white);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // The band runs from (v - 1, -0.3) to (v + 1, 0.3) in the card's -1..1 coordinates, v = 2t - 1.
        const double v = 2 * _shimmer->currentValue().toDouble() - 1;
        // Maps -1..1 to the card's edges, 0 being its centre. At t = 0 the band's bright middle is
        // on the left edge, at t = 0.5 in the centre and at t = 1 on the right edge.
        auto at = [&r](double x, double y) { return QPointF(r.center().x() + x * r.width() / 2, r.center().y() + y * r.height() / 2); };
        QLinearGradient band(at(v - 1, -0.3), at(v + 1, 0.3));
        band.setColorAt(0.25, base);
        band.setColorAt(0.5, highlight);
        band.setColorAt(0.75, base);
        QPainterPath blocks;
        for (const ShimmerCards::Block& b : _card.blocks) {
            // The x is settled before the width, which is measured from it. In a card 200 wide, x
            // = -50 becomes 150; x = 16 with width -16 becomes 168 wide and ends at 184.
            QRectF place = b.rect;
            if (place.x() < 0)
                place.moveLeft(r.width() + place.x());
            if (place.width() <= 0)
                place.setWidth(r.width() + place.width() - place.x());
            // The path fills by the odd-even rule, so a spot covered by two blocks would stay
            // unpainted.
            blocks.addRoundedRect(place, b.radius, b.radius);
        }
        p.fillPath(blocks, band);
    }

private:
    ShimmerCards::Card _card;
    QVariantAnimation* _shimmer;
};

} // namespace

ShimmerCards::ShimmerCards(QWidget* parent) : QWidget(parent), _shimmer(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shimmerCards"));
    _shimmer->setStartValue(0.0);
    _shimmer->setEndValue(1.0);
    _shimmer->setDuration(1300);
    _shimmer->setLoopCount(-1);
    _shimmer->start();
}

void ShimmerCards::setCards(const Card& card, int count, Qt::Orientation along)
{
    // A widget holds one layout at a time, so the old one must go before the new one is made. The
    // animation is no widget, so the loop below leaves it running.
    delete layout();
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    QBoxLayout* box = along == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    box->setContentsMargins(0, 8, 0, 0);
    box->setSpacing(16);
    for (int i = 0; i < count; ++i)
        box->addWidget(new ShimmerCardWidget(card, _shimmer));
    box->addStretch();
}
