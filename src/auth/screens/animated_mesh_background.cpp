/*
 * Paints a plain backdrop with four soft coloured discs drifting over it. An endlessly looping
 * animation supplies a position between 0 and 1, and its ticks request repaints at a limited rate.
 * Each paint computes the disc centres afresh from that position and from the random phases and
 * speeds drawn when the orbs were made. Showing and hiding the widget switch the loop on and off.
 */
#include "auth/screens/animated_mesh_background.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {
// Blurred shapes drifting at most a few pixels a frame look the same at 30
// frames a second; repainting the whole window at 60 would only cost.
constexpr qint64 kMinFrameMs = 33;
}

AnimatedMeshBackground::AnimatedMeshBackground(bool dark, QWidget* parent)
    : QWidget(parent), _dark(dark), _random(QRandomGenerator::securelySeeded()), _controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("AnimatedMeshBackground"));
    // Qt no longer clears the background before painting, so paintEvent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events pass through to whatever lies beneath this widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(SignInStyle::duration(cycleMs));
    _controller->setLoopCount(-1);
    // The gap is counted from the last paint: a tick 16 ms after it is dropped, one after 40 ms
    // requests a repaint. Before the first paint the timer is invalid, so that tick passes.
    connect(_controller, &QVariantAnimation::valueChanged, this, [this] {
        if (!_sincePaint.isValid() || _sincePaint.elapsed() >= kMinFrameMs)
            update();
    });
    initializeOrbs();
}

void AnimatedMeshBackground::setDark(bool dark)
{
    if (_dark == dark)
        return;
    _dark = dark;
    // This redraws the random values as well as the colours, so the discs change size and place on
    // a theme switch.
    initializeOrbs();
    update();
}

double AnimatedMeshBackground::t() const { return _controller->currentValue().toDouble(); }
bool AnimatedMeshBackground::isRunning() const { return _controller->state() == QAbstractAnimation::Running; }

QColor AnimatedMeshBackground::orbColor(int index, bool dark)
{
    struct Entry {
        QRgb dark;
        double darkOpacity;
        QRgb light;
        double lightOpacity;
    };
    static const Entry table[4] = {
        {0xFF1E3A8A, 0.6, 0xFF90CAF9, 0.6},
        {0xFF312E81, 0.5, 0xFFC5CAE9, 0.7},
        {0xFF0F172A, 0.8, 0xFFE1BEE7, 0.5},
        {0xFF4C1D95, 0.4, 0xFFB2EBF2, 0.6},
    };
    // Wraps any index into 0 to 3, negative ones included: 5 gives 1, and -1 gives (-1 + 4) % 4 =
    // 3.
    const Entry& e = table[((index % 4) + 4) % 4];
    QColor c = QColor::fromRgba(dark ? e.dark : e.light);
    c.setAlphaF(float(dark ? e.darkOpacity : e.lightOpacity));
    return c;
}

QColor AnimatedMeshBackground::backgroundColor(bool dark)
{
    return QColor::fromRgba(dark ? 0xFF0B0F19 : 0xFFF8FAFC);
}

QPointF AnimatedMeshBackground::orbCentre(const Orb& orb, double t, const QSizeF& area)
{
    const double a = 2 * M_PI * t;
    // Maps the sine from -1..1 to 0..1, then to a span reaching 100 pixels past both edges. At
    // width 800 the centre moves between -100 and 900, and a sine of 0 gives 400.
    const double x = (std::sin(orb.speedX * a + orb.phaseX * 2 * M_PI) + 1) / 2 * (area.width() + 200) - 100;
    const double y = (std::cos(orb.speedY * a + orb.phaseY * 2 * M_PI) + 1) / 2 * (area.height() + 200) - 100;
    return QPointF(x, y);
}

void AnimatedMeshBackground::initializeOrbs()
{
    _orbs.clear();
    for (int i = 0; i < 4; ++i) {
        Orb orb;
        orb.color = orbColor(i, _dark);
        // Radii run from 200 up to, but not including, 350.
        orb.radius = 200 + 150 * _random.generateDouble();
        orb.phaseX = _random.generateDouble();
        orb.phaseY = _random.generateDouble();
        // Speeds lie between -0.75 and 0.75; the sign sets the direction.
        orb.speedX = (_random.generateDouble() - 0.5) * 1.5;
        orb.speedY = (_random.generateDouble() - 0.5) * 1.5;
        // Prepared once per orb and reused by every paint; the colour is applied only when
        // painting.
        orb.disc = SignInStyle::blurredDisc(orb.radius, blurSigma);
        _orbs.append(orb);
    }
}

void AnimatedMeshBackground::paintEvent(QPaintEvent*)
{
    // Restarted on every paint, including those Qt asks for itself, so the tick limit counts from
    // them too.
    _sincePaint.start();
    QPainter p(this);
    p.fillRect(rect(), backgroundColor(_dark));
    p.setRenderHint(QPainter::Antialiasing);
    // Read once so that all discs are placed for the same moment.
    const double now = t();
    for (const Orb& orb : _orbs)
        SignInStyle::paintBlurredDisc(p, orbCentre(orb, now, size()), orb.disc, orb.color);
}

void AnimatedMeshBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor leaves the loop idle; it is switched on here and off again in hideEvent, so
    // a hidden widget needs no ticks.
    SignInStyle::setRunning(_controller, true);
}

void AnimatedMeshBackground::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    SignInStyle::setRunning(_controller, false);
}
