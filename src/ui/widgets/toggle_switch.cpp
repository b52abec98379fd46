/*
 * Paints a switch from the checked, enabled and focus state that QAbstractButton keeps, so the
 * class itself stores only the colour of the on state.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/theme/theme_controller.h"

#include <QPainter>
#include <QPainterPath>

// The theme's primary colour is copied here, so a later change of the on colour has to come
// through setOnColor.
ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), _onColor(ThemeController::current().primary)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnColor(const QColor& color)
{
    _onColor = color;
    update();
}

QSize ToggleSwitch::sizeHint() const { return {44, 26}; }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeController::currentIsDark();
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    QColor fill = isChecked() ? _onColor : (dark ? QColor(0x61, 0x61, 0x61) : QColor(0xBD, 0xBD, 0xBD));
    if (!isEnabled())
        fill.setAlphaF(0.5f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob leaves 2 px inside the track. At 44 x 26 the track spans x 2 to 42 and is 20 high,
    // so the knob is 16 wide and starts at x 4 when off, 24 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(_onColor, 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0, height() / 2.0);
    }
}
