#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QToolButton;
class QVariantAnimation;

// Turns a tool button's icon round while work it started runs: the desktop
// stand-in for a pull-to-refresh indicator. Owned by the button.
class IconSpin : public QObject {
public:
    explicit IconSpin(QToolButton* button);

    bool isSpinning() const { return _running > 0; }
    // Spins until `work` ends (raised or not); overlapping runs spin once.
    QCoro::Task<void> during(QCoro::Task<void> work);

private:
    void begin();
    void end();
    void turnTo(qreal degrees);

    QPointer<QToolButton> _button;
    QVariantAnimation* _turn;
    QIcon _still;
    int _running = 0;
};
