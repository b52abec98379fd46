#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QGradientStops>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

class QAbstractAnimation;
class QMargins;
class QRect;
class QPainter;

// Colours, curves and cheap painting helpers shared by the login page, its
// animations and the sign-in dialogs.
namespace SignInStyle {
inline const QColor blue600 = QColor::fromRgba(0xFF1E88E5);
inline const QColor blue700 = QColor::fromRgba(0xFF1976D2);
inline const QColor indigo600 = QColor::fromRgba(0xFF3949AB);
inline const QColor orange700 = QColor::fromRgba(0xFFF57C00);
inline const QColor brandPurple = QColor::fromRgba(0xFF6D28D9);
inline const QColor brandPurpleLight = QColor::fromRgba(0xFF8B5CF6);
inline const QColor darkSurface = QColor::fromRgba(0xFF1E1E1E);

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);

QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
QEasingCurve easeOutCubic();
QEasingCurve elasticOut();

// The driver value t mapped to 0 before `begin`, 1 after `end`, linearly in
// between, then through the curve.
double interval(double t, double begin, double end, const QEasingCurve& curve);
double lerp(double from, double to, double t);

// Animation durations of the login page, scaled in tests so its sequence
// runs in a moment.
int duration(int ms);
void setAnimationScaleForTesting(double scale);

// Runs or holds an animation where it stands: a held one resumes, a
// stopped one starts (unless `startStopped` is false).
void setRunning(QAbstractAnimation* animation, bool running, bool startStopped = true);

// A soft shadow under a rounded rectangle, painted as a few widening layers
// (no off-screen blur, so it is cheap enough for every frame).
void paintSoftShadow(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, QPointF offset, qreal blur,
                     qreal spread = 0);

// A still picture (a card with its shadow, a backdrop's band) drawn once
// into a pixmap, then only copied on each paint. Drawn anew when the size
// it is drawn at or the device pixel ratio changes.
class CachedPicture {
public:
    // Paints into `area` (logical pixels, the pixmap starts transparent).
    using Paint = std::function<void(QPainter&, const QRectF& area)>;

    // The picture at the size of `target`, copied to its top left.
    void draw(QPainter& p, const QRect& target, qreal dpr, const Paint& paint);
    // A picture whose middle rows and columns are all alike (a rounded card
    // and its shadow): drawn once at the smallest size that holds its
    // `fixed` edges and corners, and stretched between them to `target`.
    void drawStretched(QPainter& p, const QRect& target, const QMargins& fixed, qreal dpr, const Paint& paint);
    // How often the picture was drawn anew.
    int renders() const { return _renders; }
    QSize pixmapSize() const { return _pixmap.size(); }

private:
    void ensure(QSize size, qreal dpr, const Paint& paint);

    QPixmap _pixmap;
    int _renders = 0;
};

// What a disc of `radius` looks like after a Gaussian blur of `sigma`: the
// coverage from the centre out to `extent`, as gradient stops (alpha 0..255
// of white). Computed once per disc size; painting it is one radial fill.
struct BlurredDisc {
    qreal extent = 0;
    QGradientStops coverage;
};
BlurredDisc blurredDisc(qreal radius, qreal sigma);
void paintBlurredDisc(QPainter& p, QPointF centre, const BlurredDisc& disc, const QColor& color);
}
