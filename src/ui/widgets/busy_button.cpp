/*
 * Turns a push button into a busy indicator and back. setBusy saves the button's own enabled
 * state, disables it and starts the spinner; going idle restores the state. While busy,
 * changeEvent undoes enabling from outside but remembers it, event() swallows presses, and
 * paintEvent draws an arc in place of the label.
 */
#include "ui/widgets/busy_button.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVariantAnimation>

BusyButton::BusyButton(const QString& text, QWidget* parent) : QPushButton(text, parent), _spin(new QVariantAnimation(this))
{
    setAccessibleName(text);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    // Endless; syncSpin and hideEvent stop it.
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusyButton::setLabel(const QString& text)
{
    setText(text);
    setAccessibleName(text);
}

void BusyButton::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    // Read before setEnabled(false) below sets this same attribute. It is the button's own state:
    // isEnabled() would also be false under a disabled parent.
    if (busy)
        _wantEnabled = !testAttribute(Qt::WA_ForceDisabled);
    _busy = busy;
    // Marks the change as the button's own, so changeEvent does not take it for a request from
    // outside.
    _settingEnabled = true;
    setEnabled(busy ? false : _wantEnabled);
    _settingEnabled = false;
    syncSpin();
    update();
    Q_EMIT busyChanged(busy);
}

void BusyButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Enabling from outside while the request runs is remembered for later,
    // not obeyed: a second press must not get through.
    if (event->type() == QEvent::EnabledChange && _busy && !_settingEnabled
        && !testAttribute(Qt::WA_ForceDisabled)) {
        _wantEnabled = true;
        _settingEnabled = true;
        setEnabled(false);
        _settingEnabled = false;
    }
}

bool BusyButton::event(QEvent* event)
{
    if (_busy) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            // Accepted and reported as handled, so the press does not travel on to the parent
            // widget.
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QPushButton::event(event);
}

void BusyButton::setSpinner(int diameter, const QColor& color, qreal stroke)
{
    _diameter = diameter;
    _color = color;
    _stroke = stroke;
    update();
}

void BusyButton::syncSpin()
{
    // The circle only turns while it is on screen.
    if (_busy && isVisible())
        _spin->start();
    else
        _spin->stop();
}

void BusyButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    syncSpin();
}

void BusyButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    // Stopped directly: minimising the window sends a hide event while isVisible() stays true, so
    // syncSpin would keep it running.
    _spin->stop();
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    if (!_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Cleared in the style option only; text() keeps the label, and with it the button's size
    // hint.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(width() / 2.0 - _diameter / 2.0, height() / 2.0 - _diameter / 2.0),
                        QSizeF(_diameter, _diameter));
    p.setPen(QPen(_color, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree anticlockwise, so the minus turns the arc clockwise: 90
    // degrees gives -1440. The arc spans 270 degrees and leaves a quarter open.
    const int start = int(-_spin->currentValue().toDouble() * 16);
    p.drawArc(circle.adjusted(_stroke / 2, _stroke / 2, -_stroke / 2, -_stroke / 2), start, 270 * 16);
}
