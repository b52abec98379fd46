/*
 * Paints and animates a round heart toggle and configures a picture frame. Three independent
 * animations write the hover, pop and fade values of the button and ask for a repaint; paintEvent
 * combines whatever the values are at that moment. setLiked starts the fade and, for a new like,
 * the pop, while the pointer entering or leaving drives the hover growth. A click does not flip
 * the heart here: the owner reacts to clicked and calls setLiked. The picture frame leaves loading
 * and drawing to CachedImageWidget and passes it a fixed look.
 */
#include "guest/screens/widgets/modern_shared_widgets.h"

#include "foundation/i18n/translations.h"
#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kHeartIcon = 22;
const QColor kLikedRed(0xE5, 0x39, 0x35);

// 1.0 → 1.35 over the first 40 % (easing out), back to 1.0 over the rest (elastic).
qreal popScale(qreal t)
{
    // Both branches meet at 1.35 when t is 0.4, so the size does not jump. At t = 0.2 the cubic
    // curve gives 0.875 and the scale is about 1.31.
    if (t < 0.4)
        return 1.0 + 0.35 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t / 0.4);
    // The elastic curve swings past 1 before it settles, so the heart briefly shrinks below its
    // normal size.
    return 1.35 - 0.35 * QEasingCurve(QEasingCurve::OutElastic).valueForProgress((t - 0.4) / 0.6);
}

} // namespace

// The first state appears without animation, because the fade value starts at 1. The animations
// are children of the button and are deleted with it.
ModernFavoriteButton::ModernFavoriteButton(bool liked, QWidget* parent)
    : QAbstractButton(parent), _liked(liked), _hoverAnim(new QVariantAnimation(this)), _popAnim(new QVariantAnimation(this)),
      _fadeAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ModernFavoriteButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    _hoverAnim->setDuration(200);
    _hoverAnim->setEasingCurve(QEasingCurve::OutBack);
    connect(_hoverAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _hover = v.toReal(); update(); });
    _popAnim->setDuration(400);
    _popAnim->setStartValue(0.0);
    _popAnim->setEndValue(1.0);
    connect(_popAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _pop = popScale(v.toReal()); update(); });
    // Ends on exactly 1.0, so no rounding remainder of the elastic curve stays in the resting
    // size.
    connect(_popAnim, &QVariantAnimation::finished, this, [this] { _pop = 1.0; update(); });
    _fadeAnim->setDuration(300);
    _fadeAnim->setStartValue(0.0);
    _fadeAnim->setEndValue(1.0);
    connect(_fadeAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _fade = v.toReal(); update(); });
    describe();
}

QSize ModernFavoriteButton::sizeHint() const
{
    // Room for the 1.35 pop without clipping.
    return QSize(kDisc + 16, kDisc + 16);
}

// The text names what a press would do, not the present state, so it must be refreshed whenever
// the flag changes.
void ModernFavoriteButton::describe()
{
    const QString text = trKey(_liked ? QStringLiteral("remove_from_favorites") : QStringLiteral("add_to_favorites"));
    setToolTip(text);
    setAccessibleName(text);
}

void ModernFavoriteButton::setLiked(bool liked)
{
    if (_liked == liked)
        return;
    _liked = liked;
    describe();
    // start() does nothing on a running animation, so a quick second change has to stop the fade
    // first to begin again from 0.
    _fadeAnim->stop();
    _fade = 0.0;
    _fadeAnim->start();
    if (liked) {
        _popAnim->stop();
        _popAnim->start();
    }
    update();
}

bool ModernFavoriteButton::isPopping() const { return _popAnim->state() == QAbstractAnimation::Running; }

void ModernFavoriteButton::enterEvent(QEnterEvent* event)
{
    _hoverAnim->stop();
    // Starting from the present value avoids a jump when the pointer returns before the last hover
    // animation has ended.
    _hoverAnim->setStartValue(_hover);
    _hoverAnim->setEndValue(1.1);
    _hoverAnim->start();
    QAbstractButton::enterEvent(event);
}

void ModernFavoriteButton::leaveEvent(QEvent* event)
{
    _hoverAnim->stop();
    _hoverAnim->setStartValue(_hover);
    _hoverAnim->setEndValue(1.0);
    _hoverAnim->start();
    QAbstractButton::leaveEvent(event);
}

void ModernFavoriteButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse();
    const qreal scale = _hover * _pop;
    // With the origin in the middle, scaling grows the disc evenly and the shapes below are placed
    // by negative halves of their size.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    const QRectF disc(-kDisc / 2.0, -kDisc / 2.0, kDisc, kDisc);
    // A soft shadow, red when liked, deeper under the pointer.
    QColor shadow = _liked ? kLikedRed : QColor(0, 0, 0);
    shadow.setAlphaF(hovered ? 0.30 : 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(disc.translated(0, 2).adjusted(-1, -1, 1, 1));
    QColor fill(Qt::white);
    fill.setAlphaF(_liked || hovered ? 1.0 : 0.85);
    p.setBrush(fill);
    p.drawEllipse(disc);
    if (hasFocus()) {
        p.setPen(QPen(ThemeController::current().primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(-2, -2, 2, 2));
    }
    const auto heart = [&](bool liked, qreal opacity, qreal s) {
        if (opacity <= 0)
            return;
        const QColor color = liked ? kLikedRed : (hovered ? Material::grey800 : Material::grey600);
        const QPixmap pix = Icons::pixmap(liked ? QStringLiteral("filled/heart") : QStringLiteral("heart"), color, kHeartIcon,
                                          devicePixelRatioF());
        // Saving and restoring keeps the opacity and scale of one heart from reaching the next one
        // drawn.
        p.save();
        p.setOpacity(opacity);
        p.scale(s, s);
        p.drawPixmap(QPointF(-kHeartIcon / 2.0, -kHeartIcon / 2.0), pix);
        p.restore();
    };
    // Cross-fade with a scale between the two hearts.
    heart(!_liked, 1.0 - _fade, 1.0 - 0.3 * _fade);
    // At a fade of 0.5 both hearts are half opaque at scale 0.85; at rest the old one has opacity
    // 0 and is skipped.
    heart(_liked, _fade, 0.7 + 0.3 * _fade);
}

ModernNetworkImage::ModernNetworkImage(const QString& imageUrl, std::optional<int> width, std::optional<int> height,
                                       QWidget* parent)
    : CachedImageWidget(imageUrl,
                        Look{.width = width, .height = height, .placeholderIcon = QStringLiteral("home"), .iconSize = 48,
                             .fit = Fit::Backdrop, .failureIcon = QStringLiteral("photo-off")},
                        parent)
{
    setObjectName(QStringLiteral("ModernNetworkImage"));
}
