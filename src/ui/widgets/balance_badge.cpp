/*
 * Draws a balance as a tinted pill with an icon and text, and moves from one value to the next.
 * setBalance records the old text, the colour on screen and whether the sign flipped, then
 * restarts one animation from 0 to 1. Each tick only asks for a repaint; paintEvent reads the
 * progress and derives colour, icon size and text opacity from it. With no animation running, the
 * final state is drawn.
 */
#include "ui/widgets/balance_badge.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBadgeIcon = 16;
constexpr int kBadgePadX = 12;
constexpr int kBadgeGap = 6;

QColor badgeBlend(const QColor& a, const QColor& b, qreal t)
{
    // Linear per channel, alpha included: from 0.8 to 0.4 at t = 0.25 gives 0.7.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QFont badgeFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    return f;
}
} // namespace

BalanceBadge::BalanceBadge(std::chrono::milliseconds duration, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("balanceBadge"));
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setDuration(int(duration.count()));
    _animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _from = colour();
}

QColor BalanceBadge::colour() const { return _balance.isNegative() ? Material::red600 : Material::green600; }

QColor BalanceBadge::shownColour() const
{
    if (!isAnimating())
        return colour();
    return badgeBlend(_from, colour(), _animation.currentValue().toReal());
}

void BalanceBadge::setBalance(const Money& balance, const QString& text)
{
    if (_hasValue && balance == _balance && text == _text)
        return;
    // Taken before _balance changes, because shownColour() blends towards the colour of the
    // current balance. A value arriving mid-animation thus starts from the mixed colour on screen,
    // without a jump. The first value starts from its own final colour, so no colour moves.
    const QColor before = _hasValue ? shownColour() : (balance.isNegative() ? Material::red600 : Material::green600);
    const bool wasNegative = _balance.isNegative();
    _oldText = _hasValue ? _text : QString();
    _balance = balance;
    _text = text;
    _from = before;
    // The first value has no earlier sign, so its icon appears at full size.
    _signChanged = _hasValue && wasNegative != balance.isNegative();
    _hasValue = true;
    setAccessibleName(text);
    setToolTip(text);
    updateGeometry();
    _animation.stop();
    // A zero duration skips the start; isAnimating() stays false and the new value is drawn at
    // once.
    if (_animation.duration() > 0)
        _animation.start();
    update();
}

QSize BalanceBadge::sizeHint() const
{
    const QFontMetrics fm(badgeFont(font()));
    // Room for the wider of both texts, as they share one box during the cross-fade. A 60 px text
    // gives a width of 24 + 16 + 6 + 60 + 2 = 108.
    const int textW = std::max(fm.horizontalAdvance(_text), _oldText.isEmpty() ? 0 : fm.horizontalAdvance(_oldText));
    return QSize(2 * kBadgePadX + kBadgeIcon + kBadgeGap + textW + 2, std::max(fm.height(), kBadgeIcon) + 12);
}

void BalanceBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = ThemeController::current();
    const QColor c = shownColour();
    const qreal t = isAnimating() ? _animation.currentValue().toReal() : 1.0;
    // Half a pixel in, so the 1 px border lies wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, Material::withOpacity(c, theme.dark ? 0.22 : 0.12));
    p.setPen(QPen(Material::withOpacity(c, 0.6), 1));
    p.drawPath(path);

    // The icon scales in when the sign changed.
    const qreal scale = _signChanged ? t : 1.0;
    const QRectF iconBox(kBadgePadX, (height() - kBadgeIcon) / 2.0, kBadgeIcon, kBadgeIcon);
    // At the start of a sign change the icon has no size yet, so it is left out; at t = 0.5 it is
    // drawn 8 px wide around the same centre.
    if (scale > 0.01) {
        const QSizeF s(kBadgeIcon * scale, kBadgeIcon * scale);
        const QRectF scaled(iconBox.center().x() - s.width() / 2, iconBox.center().y() - s.height() / 2, s.width(), s.height());
        const QString icon = _balance.isNegative() ? QStringLiteral("trending-down") : QStringLiteral("wallet");
        UiKit::icon(icon, QStringLiteral("wallet"), c, kBadgeIcon).paint(&p, scaled.toRect());
    }

    // The amount cross-fades from the old text to the new one.
    p.setFont(badgeFont(font()));
    // Starts at 12 + 16 + 6 = 34 and keeps the right padding free.
    const QRectF textBox(iconBox.right() + kBadgeGap, 0, width() - iconBox.right() - kBadgeGap - kBadgePadX, height());
    if (!_oldText.isEmpty() && t < 1.0) {
        p.setOpacity(1.0 - t);
        p.setPen(c);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, _oldText);
    }
    // Without an old text there is nothing to fade from, so the new one is opaque from the first
    // frame.
    p.setOpacity(_oldText.isEmpty() ? 1.0 : t);
    p.setPen(c);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, _text);
}
