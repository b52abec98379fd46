/*
 * An event filter on the application object waits for the first widget paint, then two chained
 * timers print the marker, sit out the delay, print the memory figure and quit with code 0. Both
 * timers need a running event loop.
 */
#include "app/first_paint_exit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <cstdio>

namespace {

class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(int exitDelayMs) : _exitDelayMs(exitDelayMs) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees every object's events, so a QWindow's own paint is passed over; _seen
        // lets one paint alone start the timers.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !_seen) {
            _seen = true;
            // After this paint and the flush it belongs to.
            QTimer::singleShot(0, this, [this] {
                std::fputs("first-paint\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(_exitDelayMs, this, [] {
                    std::printf("rss-kb %ld\n", FirstPaintExit::residentKb());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            });
        }
        return false;
    }

private:
    int _exitDelayMs;
    bool _seen = false;
};

} // namespace

long FirstPaintExit::residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void FirstPaintExit::installFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_EXIT_AFTER_FIRST_PAINT") || !QCoreApplication::instance())
        return;
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("QUORVEL_EXIT_AFTER_FIRST_PAINT", &ok);
    // Text that is not a number, or a negative one, counts as 0.
    auto* watch = new FirstPaintWatch(ok && delay > 0 ? delay : 0);
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}
