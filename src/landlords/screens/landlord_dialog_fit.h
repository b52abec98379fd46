#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

// Keeps a boxed landlord dialog at its share of the window, within its
// limits, also when the window is resized while it is open.
class LandlordDialogFit : public QObject {
    Q_OBJECT
public:
    // Owned by `dialog`; watches `window` (the window of `context`).
    static void keep(QWidget* dialog, QWidget* context, qreal widthShare, QSize maximum);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LandlordDialogFit(QWidget* dialog, QWidget* window, qreal widthShare, QSize maximum);
    void apply();

    QPointer<QWidget> _dialog;
    QPointer<QWidget> _window;
    qreal _share;
    QSize _max;
};
