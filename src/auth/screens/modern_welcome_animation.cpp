/*
 * Paints an animated greeting card by hand in a single paintEvent(). Three timelines ask for a
 * repaint on each tick, and the painter reads the stagger through small getters such as
 * titleOpacity(). Fades and scale are set from outside, while syncRunning() decides from the
 * shown, leaving and visible state whether the timelines run. heightForWidth() and paintEvent()
 * build the same column from the same fonts, paddings and gaps, so a change to one needs the same
 * change in the other.
 */
#include "auth/screens/modern_welcome_animation.h"

#include "foundation/i18n/translations.h"
#include "ui/icons/icons.h"
#include "ui/theme/app_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <cmath>

using SignInStyle::interval;

namespace {
// Space around the card for its shadow (offset 20 down, blur 40, spread -10).
constexpr qreal kSideMargin = 20;
// The shadow is shifted down, so less room is kept above the card than below. heightForWidth()
// adds these margins and cardRect() takes them off again.
constexpr qreal kTopMargin = 10;
constexpr qreal kBottomMargin = 45;
constexpr qreal kPadX = 40;
constexpr qreal kPadY = 50;
constexpr qreal kBadge = 88; // 48-pixel icon and 20 pixels of padding around it
constexpr qreal kRadius = 32;
// The glass face blurs the particles behind it by sigma 20 on top of their own
// sigma 10; two Gaussian blurs make one of sigma sqrt(10² + 20²).
const qreal kParticleSigma = std::sqrt(10.0 * 10.0 + 20.0 * 20.0);

// The three font functions serve both measuring and painting; a font changed in one place only
// would make the text miss its computed height.
QFont titleFont()
{
    QFont f = AppFonts::font(28, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    return f;
}
QFont subtitleFont() { return AppFonts::font(16, 500); }
QFont readyFont() { return AppFonts::font(14, 600); }

// Lays out `text` centred in `width`, each line `lineHeight` times its own
// height; returns the total height.
qreal layoutCentred(QTextLayout& layout, qreal width, qreal lineHeight)
{
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A very narrow widget can make the width negative: 100 pixels less the margins and
        // paddings leaves -20. The line then gets a width of 1.
        line.setLineWidth(std::max<qreal>(1, width));
        // The extra height is split above and below the line: at factor 1.5 a 20-pixel line takes
        // 30 and its text starts 5 lower.
        const qreal h = line.height() * lineHeight;
        line.setPosition(QPointF((width - line.naturalTextWidth()) / 2, y + (h - line.height()) / 2));
        y += h;
    }
    layout.endLayout();
    return y;
}

qreal textHeight(const QString& text, const QFont& font, qreal width, qreal lineHeight)
{
    QTextLayout layout(text, font);
    return layoutCentred(layout, width, lineHeight);
}

// Blends each channel, alpha included, in a straight line: f = 0 gives a, f = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double f)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

// Edge, middle, edge at s - 0.2, s, s + 0.2; the edge colour holds outside.
QLinearGradient shineGradient(const QRectF& box, double s, const QColor& edge, const QColor& middle)
{
    // The colour at point x rises to the middle colour at s and falls back over 0.2 on each side.
    // With s = 0.5, x = 0.4 gives f = 0.5, half way between the two colours.
    auto at = [&](double x) {
        if (x <= s - 0.2 || x >= s + 0.2)
            return edge;
        const double f = x < s ? (x - (s - 0.2)) / 0.2 : ((s + 0.2) - x) / 0.2;
        return mix(edge, middle, f);
    };
    QLinearGradient g(box.topLeft(), box.bottomRight());
    // Gradient stops must lie within 0 to 1, so a band that is partly outside is cut by giving
    // each end the colour the band has there. With s = -0.1 the start is half way to the middle
    // colour and fades to the edge colour at 0.1.
    g.setColorAt(0, at(0));
    g.setColorAt(1, at(1));
    for (double x : {s - 0.2, s, s + 0.2})
        if (x > 0 && x < 1)
            g.setColorAt(x, at(x));
    return g;
}

// opacity replaces the alpha in v, so 0xFF2196F3 with 0.15 is 15 percent opaque, and without a
// second argument the colour is solid.
QColor argb(QRgb v, double opacity = 1)
{
    QColor c = QColor::fromRgba(v);
    c.setAlphaF(float(opacity));
    return c;
}
}

// ---- DancingDots --------------------------------------------------------------

qreal DancingDots::offset(int i, double t) { return -5 * std::sin(2 * M_PI * t - i * M_PI / 3); }

void DancingDots::paint(QPainter& p, QPointF topLeft, const QColor& color, double t)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 3; ++i) {
        // Each dot owns 11 pixels, its 6 plus a gap on both sides, so the dots start at 2.5, 13.5
        // and 24.5 in the 33-pixel row.
        const qreal x = topLeft.x() + i * (dotSize + 2 * gap) + gap;
        // The shift runs from -5 to 5, so adding 5 keeps the dots inside the height given by
        // size(). Each dot follows the one before it by a sixth of a cycle: at t = 0.25 dot 0 is
        // at its top, -5, and dot 1 at -2.5.
        const qreal y = topLeft.y() + 5 + offset(i, t);
        p.drawEllipse(QRectF(x, y, dotSize, dotSize));
    }
    p.restore();
}

// ---- ModernWelcomeAnimation -------------------------------------------------------

ModernWelcomeAnimation::ModernWelcomeAnimation(bool dark, QWidget* parent)
    : QWidget(parent),
      _dark(dark),
      _random(QRandomGenerator::securelySeeded()),
      _particlesController(new QVariantAnimation(this)),
      _staggerController(new QVariantAnimation(this)),
      _dotsController(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ModernWelcomeAnimation"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    retranslate();
    for (int i = 0; i < particleCount; ++i) {
        Particle pt;
        pt.x = _random.generateDouble();
        pt.y = _random.generateDouble();
        // The ranges are 10 to 40 pixels for the radius, 0.01 to 0.03 of the card per paint for
        // the speed, and 0.1 to 0.4 for the opacity.
        pt.radius = 10 + 30 * _random.generateDouble();
        pt.speed = 0.01 + 0.02 * _random.generateDouble();
        pt.direction = 2 * M_PI * _random.generateDouble();
        pt.color = argb(0xFF2196F3, 0.1 + 0.3 * _random.generateDouble());
        // The blurred shape is made once per particle and reused in each paint; the sigma is about
        // 22.4.
        pt.disc = SignInStyle::blurredDisc(pt.radius, kParticleSigma);
        _particles.append(pt);
    }
    for (QVariantAnimation* a : {_particlesController, _staggerController, _dotsController}) {
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        // Ticks that fall together are merged by update() into one paint. The value of the
        // particle timeline is not read here: its ticks alone keep the particles moving.
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    _particlesController->setDuration(SignInStyle::duration(particleCycleMs));
    _particlesController->setLoopCount(-1);
    _staggerController->setDuration(SignInStyle::duration(staggerMs));
    _dotsController->setDuration(SignInStyle::duration(DancingDots::cycleMs));
    _dotsController->setLoopCount(-1);
}

void ModernWelcomeAnimation::retranslate()
{
    _title = trKey(QStringLiteral("welcome_to_workspace"));
    _subtitle = trKey(QStringLiteral("experience_the_future"));
    _ready = trKey(QStringLiteral("getting_ready"));
    setAccessibleName(_title);
    setAccessibleDescription(_subtitle + QLatin1Char(' ') + _ready);
    // New texts can wrap into a different number of lines, which changes heightForWidth().
    updateGeometry();
    update();
}

void ModernWelcomeAnimation::setShown(bool shown)
{
    if (_shown == shown)
        return;
    _shown = shown;
    // Starts the stagger only if it has never run: once finished it is stopped too, but its time
    // is no longer 0. Showing the card again therefore does not replay the entrance.
    if (shown && _staggerController->state() == QAbstractAnimation::Stopped && _staggerController->currentTime() == 0)
        _staggerController->start();
    syncRunning();
    // The height changes between the fixed placeholder and the measured card, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

// The timelines are left alone here, since syncRunning() looks at the fade-out and not at the
// fade-in.
void ModernWelcomeAnimation::setFadeIn(double v)
{
    _fadeIn = v;
    update();
}
void ModernWelcomeAnimation::setScaleIn(double v)
{
    _scaleIn = v;
    update();
}
void ModernWelcomeAnimation::setLeaving(bool leaving)
{
    if (_leaving == leaving)
        return;
    _leaving = leaving;
    syncRunning();
    update();
}
void ModernWelcomeAnimation::setFadeOut(double v)
{
    _fadeOut = v;
    // Needed for the last step: when a leaving card reaches 0, this is what stops the timelines.
    syncRunning();
    update();
}

// Leaving switches the source from the fade-in to the fade-out, so a late setFadeIn() has no
// effect on a card on its way out.
double ModernWelcomeAnimation::opacity() const { return _leaving ? _fadeOut : _fadeIn; }
// While leaving, a fade-out of 1 gives 0.95, 0.5 gives 0.975 and 0 gives 1.0, so the card grows
// slightly as it disappears.
double ModernWelcomeAnimation::scale() const { return _leaving ? 1.0 - 0.05 * _fadeOut : _scaleIn; }

// Covers the two endless timelines only; the one-time stagger is not counted.
bool ModernWelcomeAnimation::isAnimating() const
{
    return _particlesController->state() == QAbstractAnimation::Running
           || _dotsController->state() == QAbstractAnimation::Running;
}

void ModernWelcomeAnimation::syncRunning()
{
    // Nothing moves while the card cannot be seen: before it shows, once it
    // has faded out, and while the page is hidden.
    const bool visibleCard = _shown && isVisible() && !(_leaving && _fadeOut <= 0);
    SignInStyle::setRunning(_particlesController, visibleCard);
    SignInStyle::setRunning(_dotsController, visibleCard);
    SignInStyle::setRunning(_staggerController, visibleCard, false); // runs once, from setShown

}

void ModernWelcomeAnimation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    syncRunning();
}

void ModernWelcomeAnimation::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    syncRunning();
}

// Moves by speed along direction, then puts a particle that has gone too far at the opposite
// limit. From x = 1.09, a step of 0.03 to the right gives 1.12, which becomes -0.1.
void ModernWelcomeAnimation::stepParticle(Particle& pt)
{
    pt.x += std::cos(pt.direction) * pt.speed;
    pt.y += std::sin(pt.direction) * pt.speed;
    if (pt.x < -0.1)
        pt.x = 1.1;
    else if (pt.x > 1.1)
        pt.x = -0.1;
    if (pt.y < -0.1)
        pt.y = 1.1;
    else if (pt.y > 1.1)
        pt.y = -0.1;
}

double ModernWelcomeAnimation::staggerValue() const { return _staggerController->currentValue().toDouble(); }
// The ranges here and below are fractions of the stagger. Of its 1200 ms, the badge has the first
// 480, the title 240 to 720, the subtitle 480 to 960 and the dots row 720 to 1200, so each part
// starts before the previous one has ended.
double ModernWelcomeAnimation::iconScale() const { return interval(staggerValue(), 0.0, 0.4, SignInStyle::elasticOut()); }
double ModernWelcomeAnimation::titleOpacity() const { return interval(staggerValue(), 0.2, 0.6, SignInStyle::easeIn()); }
double ModernWelcomeAnimation::titleSlide() const
{
    // A fraction of the text's own height: the title starts half its height too low and rises into
    // place.
    return SignInStyle::lerp(0.5, 0.0, interval(staggerValue(), 0.2, 0.6, SignInStyle::easeOutCubic()));
}
double ModernWelcomeAnimation::subtitleOpacity() const
{
    return interval(staggerValue(), 0.4, 0.8, SignInStyle::easeIn());
}
double ModernWelcomeAnimation::subtitleSlide() const
{
    return SignInStyle::lerp(0.5, 0.0, interval(staggerValue(), 0.4, 0.8, SignInStyle::easeOutCubic()));
}
double ModernWelcomeAnimation::chipsOpacity() const { return interval(staggerValue(), 0.6, 1.0, SignInStyle::easeIn()); }
double ModernWelcomeAnimation::shine() const
{
    // At -1 and at 2 the band lies wholly outside the title, which then has its plain edge colour
    // before and after the sweep.
    return SignInStyle::lerp(-1.0, 2.0, interval(staggerValue(), 0.4, 1.0, SignInStyle::easeInOut()));
}

int ModernWelcomeAnimation::heightForWidth(int width) const
{
    if (!_shown)
        return 400;
    const qreal inner = width - 2 * kSideMargin - 2 * kPadX;
    const qreal rowHeight = std::max<qreal>(DancingDots::size().height(), QFontMetricsF(readyFont()).height());
    // Without the two texts and the dots row this comes to 268, or 323 with the outer margins. The
    // terms follow the order in which paintEvent() moves y down.
    const qreal card = 2 * kPadY + kBadge + 32 + textHeight(_title, titleFont(), inner, 1.0) + 16
                       + textHeight(_subtitle, subtitleFont(), inner, 1.5) + 32 + rowHeight;
    return int(std::ceil(card + kTopMargin + kBottomMargin));
}

QSize ModernWelcomeAnimation::sizeHint() const { return QSize(420, heightForWidth(420)); }
QSize ModernWelcomeAnimation::minimumSizeHint() const { return QSize(240, 0); }

QRectF ModernWelcomeAnimation::cardRect() const
{
    return QRectF(rect()).adjusted(kSideMargin, kTopMargin, -kSideMargin, -kBottomMargin);
}

void ModernWelcomeAnimation::paintEvent(QPaintEvent*)
{
    // Returning here leaves the placeholder blank and also keeps the particles where they are, as
    // they move only while being painted.
    if (!_shown || opacity() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(std::clamp(opacity(), 0.0, 1.0));
    const QRectF card = cardRect();
    const QPointF centre = card.center();
    // Moving the origin to the centre and back makes the card scale about its middle instead of
    // the widget's corner.
    p.translate(centre);
    p.scale(scale(), scale());
    p.translate(-centre);

    // Painted before the clip is set, because the shadow lies outside the card's outline.
    SignInStyle::paintSoftShadow(p, card, kRadius, _dark ? argb(0xFF000000, 0.45) : argb(0xFF2196F3, 0.15),
                                 QPointF(0, 20), 40, -10);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.save();
    p.setClipPath(shape);

    // 1. Particles, one step per paint.
    for (Particle& pt : _particles) {
        stepParticle(pt);
        SignInStyle::paintBlurredDisc(p, QPointF(card.left() + pt.x * card.width(), card.top() + pt.y * card.height()),
                                      pt.disc, pt.color);
    }
    // 2. The glass face.
    QLinearGradient glass(card.topLeft(), card.bottomRight());
    glass.setColorAt(0, _dark ? argb(0xFF1E3A8A, 0.6) : argb(0xFFFFFFFF, 0.7));
    glass.setColorAt(1, _dark ? argb(0xFF0F172A, 0.7) : argb(0xFFE3F2FD, 0.6));
    p.fillPath(shape, glass);
    p.restore();
    p.setPen(QPen(argb(0xFFFFFFFF, _dark ? 0.1 : 0.4), 1.5));
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen's 1.5 width, so the outer side of the stroke ends on the card's
    // edge.
    p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);

    // 3. The content column.
    const qreal inner = card.width() - 2 * kPadX;
    qreal y = card.top() + kPadY;
    const qreal left = card.left() + kPadX;
    // setOpacity() replaces the value instead of multiplying it, so each section below multiplies
    // by this one itself: a card at 0.5 with a title at 0.4 is drawn at 0.2.
    const double baseOpacity = p.opacity();

    {   // Badge, popping in with an overshoot.
        const QRectF badge(card.center().x() - kBadge / 2, y, kBadge, kBadge);
        p.save();
        const qreal s = iconScale();
        p.translate(badge.center());
        p.scale(s, s);
        p.translate(-badge.center());
        SignInStyle::paintSoftShadow(p, badge, kBadge / 2, argb(0xFF2196F3, 0.5), QPointF(0, 0), 20, 5);
        QLinearGradient g(badge.topLeft(), badge.topRight());
        g.setColorAt(0, argb(0xFF42A5F5));
        g.setColorAt(1, argb(0xFF3949AB));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(badge);
        const QPixmap icon = Icons::pixmap(QStringLiteral("building"), Qt::white, 48, devicePixelRatioF());
        // Without an icon the badge stays a plain disc; 24 is half the icon's size.
        if (!icon.isNull())
            p.drawPixmap(QPointF(badge.center().x() - 24, badge.center().y() - 24), icon);
        p.restore();
        // Moves on by the full badge size whatever its scale, so the texts do not shift while the
        // badge pops in.
        y += kBadge + 32;
    }
    {   // Title with the shine sweeping across it.
        QTextLayout layout(_title, titleFont());
        const qreal h = layoutCentred(layout, inner, 1.0);
        const QRectF box(left, y, inner, h);
        p.save();
        p.setOpacity(baseOpacity * titleOpacity());
        const QColor edge = _dark ? argb(0xFFFFFFFF) : argb(0xFF1A237E);
        const QColor middle = _dark ? argb(0xFF90CAF9) : argb(0xFF1E88E5);
        // The gradient is tied to the title's final box and not to the sliding text, so the shine
        // moves independently of the slide.
        p.setPen(QPen(QBrush(shineGradient(box, shine(), edge, middle)), 1));
        layout.draw(&p, QPointF(left, y + titleSlide() * h));
        p.restore();
        y += h + 16;
    }
    {   // Subtitle.
        QTextLayout layout(_subtitle, subtitleFont());
        // The factor 1.5 has to match the one in heightForWidth(), or the row below would leave
        // its reserved place.
        const qreal h = layoutCentred(layout, inner, 1.5);
        p.save();
        p.setOpacity(baseOpacity * subtitleOpacity());
        p.setPen(_dark ? argb(0xFFE0E0E0) : argb(0xFF616161));
        layout.draw(&p, QPointF(left, y + subtitleSlide() * h));
        p.restore();
        y += h + 32;
    }
    {   // Dots and "getting ready".
        const QFontMetricsF fm(readyFont());
        const QSizeF dots = DancingDots::size();
        // Dots, an 8-pixel gap and the text are centred as one block, so a longer translation
        // moves the dots to the left.
        const qreal rowWidth = dots.width() + 8 + fm.horizontalAdvance(_ready);
        const qreal rowHeight = std::max(dots.height(), fm.height());
        const qreal x = card.center().x() - rowWidth / 2;
        p.save();
        p.setOpacity(baseOpacity * chipsOpacity());
        // The row is as high as the taller of dots and text; the dots are centred in it here and
        // the text by its alignment flag.
        DancingDots::paint(p, QPointF(x, y + (rowHeight - dots.height()) / 2), _dark ? argb(0xFF90CAF9) : argb(0xFF1976D2),
                           _dotsController->currentValue().toDouble());
        p.setFont(readyFont());
        p.setPen(_dark ? argb(0xFFFFFFFF, 0.7) : argb(0xFF1A237E));
        p.drawText(QRectF(x + dots.width() + 8, y, rowWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, _ready);
        p.restore();
    }
}
