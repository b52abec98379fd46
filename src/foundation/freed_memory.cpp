/*
 * Runs one shared single-shot timer that returns unused heap memory to the system after a quiet
 * period.
 */
#include "foundation/freed_memory.h"

#include "foundation/config/durations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
QPointer<QTimer> timer;
int count = 0;
}

namespace FreedMemory {

void handBackSoon()
{
    if (!QCoreApplication::instance())
        return;
    // The application owns the timer; the QPointer turns null when it is deleted, so a later
    // application gets a new one.
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            // Counted even where there is no malloc_trim.
            ++count;
        });
    }
    // Starting a running timer restarts its wait.
    timer->start(Durations::current().kit.freedMemoryHandBack);
}

int handedBack() { return count; }

} // namespace FreedMemory
