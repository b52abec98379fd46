#pragma once

#include "foundation/config/durations.h"
#include "shell/shell_timings.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

#include <QEasingCurve>
#include <QTimer>
#include <QVariantAnimation>

// A coloured notice card at the top of the window. A click anywhere on it
// closes it and then runs the caller's action; a swipe upwards dismisses it.
class CustomNotificationPopup : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    CustomNotificationPopup(QString title, QString message, Callback onTap, QList<QColor> gradientColors = {},
                            QString icon = {}, QWidget* parent = nullptr);

    const QString& title() const { return _title; }
    const QString& message() const { return _message; }
    QSize sizeHint() const override;

    static QList<QColor> defaultGradient();

    // The card's own entrance, started when it is first shown: it slides down
    // from one card height above its place and fades in (400 ms).
    QVariantAnimation* entranceController() const { return _controller; }
    // How far above its place the card is drawn now (0 once it has arrived).
    int slideOffset() const;
    qreal fadeOpacity() const;

Q_SIGNALS:
    void tapped();
    void swipedAway();
    // The entrance moved on; whoever places the card places it again.
    void entranceStepped();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QString _title, _message;
    QList<QColor> _gradient;
    QString _icon;
    QPointF _pressAt;
    bool _pressed = false;
    bool _swiped = false;
    QVariantAnimation* _controller;
    QEasingCurve _slideAnimation{QEasingCurve::OutCubic};
    QEasingCurve _fadeAnimation{QEasingCurve::OutQuad};
};

// The notices of the window, one at a time in the order asked for: each
// slides in from the top, stays four seconds from its entrance and slides
// out; the next one waits until the earlier has gone.
class NotificationPopupQueue : public QObject {
    Q_OBJECT
public:
    // Tests shorten them through Durations::overrideForTesting.
    using Timings = NoticeTimings;
    static NotificationPopupQueue& instance();

    // The window the notices appear in: the given one, else the dialogs' root
    // window, else the active window.
    void show(QWidget* window, QString title, QString message, CustomNotificationPopup::Callback onTap,
              QList<QColor> gradientColors = {}, QString icon = {});
    // Closes the notice on screen at once (the next one follows).
    void closeCurrent();

    CustomNotificationPopup* current() const { return _current; }
    int pendingCount() const { return int(_pending.size()); }
    // The notice's slide into or out of the window, null when none runs.
    QVariantAnimation* slide() const { return _slide; }
    // Where the notice on screen rests: across the window, 16 from its sides
    // and 8 from its top.
    QRect restingGeometry() const;

Q_SIGNALS:
    void shown(CustomNotificationPopup* popup);
    void gone();

private:
    struct Request {
        QPointer<QWidget> window;
        QString title, message;
        CustomNotificationPopup::Callback onTap;
        QList<QColor> gradient;
        QString icon;
    };
    void showNext();
    void startExit();
    void finishCurrent();
    void place(qreal progress);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<Request> _pending;
    qreal _progress = 0;
    QPointer<CustomNotificationPopup> _current;
    QPointer<QWidget> _window;
    QPointer<QVariantAnimation> _slide;
    QPointer<QTimer> _stayTimer;
    bool _exiting = false;
};

// Shows a pop-up notice (queued behind any notice on screen). `onTap` runs
// after the notice has been closed by a click.
void showCustomNotification(QString title, QString message, std::function<void()> onTap,
                            QList<QColor> gradientColors = {}, QString icon = {}, QWidget* window = nullptr);
