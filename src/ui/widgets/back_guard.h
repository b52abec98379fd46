#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

// A page that holds the window's back request (Esc, Alt+Left) for itself,
// for instance to ask before dropping what was typed. The newest live,
// visible page that registered answers the request; none: the window's own
// back behaviour runs.
namespace BackGuard {
using Handler = std::function<QCoro::Task<void>()>;
// Held while `page` lives.
void hold(QWidget* page, Handler handler);
// The handler of the page holding the request now, or none.
Handler active();
}
