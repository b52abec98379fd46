/*
 * Draws five stars for a rating and, if asked, the number beside them. A widget, a painted cell
 * and a cached picture share paintStars, which asks starFill how much of each star is amber. The
 * widget's size and its painting use the same value font and the same 4 pixel gap, so a change to
 * one must be made to the other.
 */
#include "ui/widgets/rating_stars.h"

#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace {
// Ten corners 36 degrees apart, alternating between the outer radius and 0.4 of it, starting
// straight up because y grows downwards. The lower points reach less far than the top one, so the
// shape is moved down by 0.08 of the radius: in a 20 pixel box it spans about 0.8 to 18.9.
QPainterPath ratingStarPath(const QRectF& box)
{
    QPainterPath path;
    const QPointF c = box.center();
    const double outer = box.width() / 2.0;
    const double inner = outer * 0.4;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a) + outer * 0.08);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QFont ratingValueFont(double size)
{
    QFont f;
    // Four fifths of the star size, rounded: 14 gives 11.2, so 11. The floor of 1 is there because
    // Qt rejects a pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 0.8))));
    f.setBold(true);
    return f;
}
} // namespace

RatingStars::RatingStars(double rating, double size, bool showValue, QWidget* parent)
    : QWidget(parent), _rating(rating), _size(size), _showValue(showValue)
{
    setObjectName(QStringLiteral("RatingStars"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(valueText(rating) + QStringLiteral(" of 5"));
}

void RatingStars::setRating(double rating)
{
    if (rating == _rating)
        return;
    _rating = rating;
    setAccessibleName(valueText(rating) + QStringLiteral(" of 5"));
    updateGeometry();
    update();
}

// For 3.4, stars 0 to 2 give 1, star 3 gives about 0.4 and star 4 gives 0. Ratings above 5 fill
// all five and negative ones none.
double RatingStars::starFill(double rating, int index)
{
    if (std::isnan(rating))
        return 0;
    if (rating >= index + 1)
        return 1;
    if (rating > index)
        return rating - index;
    return 0;
}

QString RatingStars::valueText(double rating)
{
    if (!std::isfinite(rating))
        return QStringLiteral("0.0");
    const double tenths = std::round(rating * 10.0); // std::round ties away from zero
    return QString::number(tenths / 10.0, 'f', 1);
}

int RatingStars::valueWidth() const
{
    if (!_showValue)
        return 0;
    return 4 + QFontMetrics(ratingValueFont(_size)).horizontalAdvance(valueText(_rating));
}

QSize RatingStars::sizeHint() const
{
    const int h = static_cast<int>(std::ceil(_size));
    return {static_cast<int>(std::ceil(_size * 5)) + valueWidth(), h};
}

void RatingStars::paintStars(QPainter& p, const QPointF& origin, double rating, double size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor empty = Material::grey500;
    empty.setAlphaF(0.3);
    for (int i = 0; i < 5; ++i) {
        const QRectF box(origin.x() + i * size, origin.y(), size, size);
        const QPainterPath star = ratingStarPath(box);
        const double fill = starFill(rating, i);
        if (fill < 1)
            p.fillPath(star, empty);
        if (fill > 0) {
            p.save();
            // The clip is dropped again by the restore below; left in place, it would cut off the
            // next star.
            p.setClipRect(QRectF(box.left(), box.top(), box.width() * fill, box.height()));
            p.fillPath(star, Material::amber);
            p.restore();
        }
    }
    p.restore();
}

QPixmap RatingStars::pixmap(double rating, double size)
{
    // Seventeen significant digits tell any two doubles apart, so different ratings or sizes do
    // not share a picture.
    const QString key = QStringLiteral("quorvel-stars:%1:%2").arg(rating, 0, 'g', 17).arg(size, 0, 'g', 17);
    return Icons::drawnOnce(key, [&] {
        QPixmap pm(QSize(static_cast<int>(std::ceil(size * 5)), static_cast<int>(std::ceil(size))));
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintStars(p, QPointF(0, 0), rating, size);
        // Painting must have ended before the pixmap is handed out.
        p.end();
        return pm;
    });
}

void RatingStars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintStars(p, QPointF(0, (height() - _size) / 2.0), _rating, _size);
    if (_showValue) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(ratingValueFont(_size));
        p.setPen(Material::grey600);
        p.drawText(QRectF(_size * 5 + 4, 0, width() - _size * 5 - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   valueText(_rating));
    }
}
