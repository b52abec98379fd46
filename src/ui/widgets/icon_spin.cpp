/*
 * Animates a button's icon for as long as awaited work runs. during() brackets the work with
 * begin() and end(), which count the overlapping runs; the animation feeds angles to turnTo(),
 * which redraws the icon saved at the start.
 */
#include "ui/widgets/icon_spin.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

IconSpin::IconSpin(QToolButton* button) : QObject(button), _button(button), _turn(new QVariantAnimation(this))
{
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(900);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { turnTo(v.toReal()); });
}

QCoro::Task<void> IconSpin::during(QCoro::Task<void> work)
{
    // The button owns this object and may be destroyed while the work is awaited; after that no
    // member may be touched.
    QPointer<IconSpin> self(this);
    begin();
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        // Held back so that the spin ends before the caller sees the exception.
        failure = std::current_exception();
    }
    if (self)
        end();
    if (failure)
        std::rethrow_exception(failure);
}

void IconSpin::begin()
{
    // Only the step from 0 to 1 starts the spin, and only the step back to 0 in end() stops it. A
    // second run must not save the icon again, as it would catch a turned one.
    if (_running++ > 0 || !_button)
        return;
    _still = _button->icon();
    _button->setProperty("spinning", true);
    _turn->start();
}

void IconSpin::end()
{
    if (_running == 0 || --_running > 0)
        return;
    _turn->stop();
    if (!_button)
        return;
    _button->setIcon(_still);
    _button->setProperty("spinning", false);
}

void IconSpin::turnTo(qreal degrees)
{
    if (!_button)
        return;
    const QSize size = _button->iconSize();
    const qreal ratio = _button->devicePixelRatioF();
    // Each frame is drawn from the saved icon, so the blur of repeated turning doesn't build up.
    const QPixmap still = _still.pixmap(size, ratio);
    QPixmap turned(still.size());
    turned.setDevicePixelRatio(still.devicePixelRatio());
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // Rotation is about the origin, so the centre is moved there and back: for a 20 px icon, by 10
    // each way. The units are logical pixels, as the pixmap carries its device ratio.
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
    p.drawPixmap(0, 0, still);
    p.end();
    _button->setIcon(QIcon(turned));
}
