#pragma once

#include <QObject>
#include <functional>

// Work that the first frame does not need (an icon rendered at every size, a
// settings write) waits until the first window has painted, so the window
// shows sooner. Only the program's entry point holds work back; elsewhere
// (tests, tools) it runs at once, as it would without this.
namespace FirstFrame {

// From now on, work passed to afterPainted() waits for the first paint of a
// widget, or for `fallbackMs` when nothing paints (a window started hidden).
void holdUntilPainted(int fallbackMs = 2000);
// Runs `task` now when nothing is held back (or the first frame is already
// out), otherwise once the first paint has reached the screen; never when
// `context` is gone by then.
void afterPainted(QObject* context, std::function<void()> task);
// Work is being held back for a first frame that has not painted yet.
bool pending();

}
