/*
 * Sizes a dialog from its window's current size, once on creation and again on each window resize,
 * through an event filter object that is destroyed with the dialog.
 */
#include "landlords/screens/landlord_dialog_fit.h"

#include "ui/dialogs/dialog_utils.h"

#include <QEvent>
#include <algorithm>

void LandlordDialogFit::keep(QWidget* dialog, QWidget* context, qreal widthShare, QSize maximum)
{
    QWidget* window = context ? context->window() : DialogUtils::rootWindow();
    if (!window)
        window = DialogUtils::rootWindow();
    new LandlordDialogFit(dialog, window, widthShare, maximum);
}

LandlordDialogFit::LandlordDialogFit(QWidget* dialog, QWidget* window, qreal widthShare, QSize maximum)
    : QObject(dialog), _dialog(dialog), _window(window), _share(widthShare), _max(maximum)
{
    if (_window)
        _window->installEventFilter(this);
    apply();
}

bool LandlordDialogFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        apply();
    return false;
}

void LandlordDialogFit::apply()
{
    if (!_dialog)
        return;
    const int w = _window ? _window->width() : 1920;
    const int h = _window ? _window->height() : 1080;
    // Width follows the share and height a fixed 90%, each capped by the maximum: with share 0.5
    // and a 600x800 limit, a 1000x700 window gives 500x630.
    _dialog->setFixedSize(std::min(_max.width(), int(w * _share)), std::min(_max.height(), int(h * 0.9)));
}
