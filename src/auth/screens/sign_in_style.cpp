/*
 * Holds the painting and timing helpers of the sign-in screens. The curves and interval() turn a
 * driver's progress into eased values, and duration() scales times by one factor shared by the
 * whole process. Shadows and blurred discs are made from plain fills and gradients instead of an
 * off-screen blur. CachedPicture keeps one rendered pixmap and repaints it only when its pixel
 * size or ratio changes.
 */
#include "auth/screens/sign_in_style.h"

#include <QAbstractAnimation>
#include <QMargins>
#include <QRect>
#include <qdrawutil.h>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace SignInStyle {

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

namespace {
QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself, so only the two control points and the end at (1, 1)
    // are given.
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return c;
}
}

QEasingCurve easeIn() { return bezier(0.42, 0, 1, 1); }
QEasingCurve easeOut() { return bezier(0, 0, 0.58, 1); }
QEasingCurve easeInOut() { return bezier(0.42, 0, 0.58, 1); }
QEasingCurve easeOutCubic() { return bezier(0.215, 0.61, 0.355, 1); }

QEasingCurve elasticOut()
{
    // Qt's out-elastic with amplitude 1 is 2^(-10t) sin((t - p/4) 2 pi / p) + 1.
    QEasingCurve c(QEasingCurve::OutElastic);
    c.setAmplitude(1.0);
    // With this period the formula starts at 0 and passes its target early: at t = 0.2 it gives
    // 0.25 * 1 + 1 = 1.25.
    c.setPeriod(0.4);
    return c;
}

double interval(double t, double begin, double end, const QEasingCurve& curve)
{
    // The two early returns also cover begin == end, so the division below never has a zero
    // divisor. Between 0.2 and 0.6, a t of 0.3 enters the curve as 0.25.
    if (t <= begin)
        return curve.valueForProgress(0);
    if (t >= end)
        return curve.valueForProgress(1);
    return curve.valueForProgress((t - begin) / (end - begin));
}

namespace {
double& animationScale()
{
    static double scale = 1.0;
    return scale;
}
}

// Never below 1, however small the scale: 300 ms at 0.001 rounds to 0 and becomes 1. A new scale
// affects only durations asked for afterwards.
int duration(int ms) { return std::max(1, int(std::lround(ms * animationScale()))); }
void setAnimationScaleForTesting(double scale) { animationScale() = scale; }

void setRunning(QAbstractAnimation* a, bool running, bool startStopped)
{
    if (!running) {
        // Only a running animation is paused, as Qt warns about pausing a stopped one. One that
        // already runs is left alone when `running` is true, so repeated calls do not restart it.
        if (a->state() == QAbstractAnimation::Running)
            a->pause();
    } else if (a->state() == QAbstractAnimation::Paused) {
        a->resume();
    } else if (a->state() == QAbstractAnimation::Stopped && startStopped) {
        a->start();
    }
}

double lerp(double from, double to, double t) { return from + (to - from) * t; }

void paintSoftShadow(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, QPointF offset, qreal blur,
                     qreal spread)
{
    if (color.alpha() == 0 || blur <= 0)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const int layers = 6;
    const QRectF base = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
    // Each layer adds a share of the alpha; together the edge fades over `blur`.
    for (int i = 0; i < layers; ++i) {
        // Runs from blur / 4 outside the edge inwards: a blur of 20 gives 5 for the first layer
        // and about -3.3 for the last.
        const qreal grow = blur / 2 * (qreal(layers - i) / layers) - blur / 4;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() / layers));
        p.setBrush(c);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        // A negative grow can turn a very small rectangle inside out; such a layer is left out.
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        p.drawRoundedRect(r, std::max<qreal>(0, radius + grow), std::max<qreal>(0, radius + grow));
    }
    p.restore();
}

void CachedPicture::ensure(QSize size, qreal dpr, const Paint& paint)
{
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    // Only size and ratio are compared, not what `paint` would draw, so one object should serve
    // one unchanging picture.
    if (!_pixmap.isNull() && _pixmap.size() == pixels && qFuzzyCompare(_pixmap.devicePixelRatio(), dpr))
        return;
    _pixmap = QPixmap(pixels);
    // Set before the painter opens, so that `paint` works in logical pixels: 100 x 40 at a ratio
    // of 1.5 fills 150 x 60.
    _pixmap.setDevicePixelRatio(dpr);
    _pixmap.fill(Qt::transparent);
    QPainter into(&_pixmap);
    paint(into, QRectF(QPointF(0, 0), QSizeF(size)));
    ++_renders;
}

void CachedPicture::draw(QPainter& p, const QRect& target, qreal dpr, const Paint& paint)
{
    if (target.isEmpty())
        return;
    ensure(target.size(), dpr, paint);
    p.drawPixmap(target.topLeft(), _pixmap);
}

void CachedPicture::drawStretched(QPainter& p, const QRect& target, const QMargins& fixed, qreal dpr, const Paint& paint)
{
    if (target.isEmpty())
        return;
    // Two alike rows and columns between the edges are enough to stretch.
    const QSize smallest(fixed.left() + fixed.right() + 2, fixed.top() + fixed.bottom() + 2);
    // Too small to have a middle to stretch, so it is drawn at its real size. With edges of 20
    // that means up to 42 either way; anything larger shares one 42 x 42 picture and resizing does
    // not render again.
    if (target.width() <= smallest.width() || target.height() <= smallest.height()) {
        draw(p, target, dpr, paint);
        return;
    }
    ensure(smallest, dpr, paint);
    qDrawBorderPixmap(&p, target, fixed, _pixmap);
}

// sigma must be above 0, because the integrand divides by its square.
BlurredDisc blurredDisc(qreal radius, qreal sigma)
{
    BlurredDisc out;
    out.extent = radius + 3 * sigma;
    const int stops = 16;
    const int steps = 64; // Simpson intervals over the disc's radius
    const double s2 = sigma * sigma;
    // Coverage at distance r from the centre: the disc convolved with a 2-D
    // Gaussian, integrated over rings (the ring's angular part is a Bessel I0).
    auto coverage = [&](double r) {
        auto f = [&](double rho) {
            const double x = r * rho / s2;
            // Scaling by exp(-x) matches the (r - rho) exponent below: the product equals I0(x) *
            // exp(-(r * r + rho * rho) / (2 * s2)).
            const double scaledI0 = std::cyl_bessel_i(0.0, x) * std::exp(-x);
            return rho / s2 * std::exp(-(r - rho) * (r - rho) / (2 * s2)) * scaledI0;
        };
        const double h = radius / steps;
        double sum = f(0) + f(radius);
        // Simpson's weights run 1, 4, 2, ... 4, 1, which needs an even number of steps.
        for (int k = 1; k < steps; ++k)
            sum += f(k * h) * (k % 2 ? 4 : 2);
        return std::clamp(sum * h / 3, 0.0, 1.0);
    };
    for (int i = 0; i < stops; ++i) {
        const double at = double(i) / (stops - 1);
        QColor c(255, 255, 255);
        // The last stop is forced to 0 so that no faint rim shows where the painted circle ends.
        c.setAlphaF(float(i == stops - 1 ? 0.0 : coverage(at * out.extent)));
        out.coverage.append({at, c});
    }
    return out;
}

void paintBlurredDisc(QPainter& p, QPointF centre, const BlurredDisc& disc, const QColor& color)
{
    if (disc.extent <= 0)
        return;
    QRadialGradient g(centre, disc.extent);
    for (const auto& [at, cover] : disc.coverage) {
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * cover.alphaF()));
        g.setColorAt(at, c);
    }
    // Pen and brush stay changed on the painter afterwards, unlike in paintSoftShadow, which
    // restores them.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, disc.extent, disc.extent);
}
}
