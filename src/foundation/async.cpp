#include "foundation/async.h"

#include "foundation/app_exception.h"
#include "foundation/first_frame.h"
#include "foundation/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <vector>

namespace {
QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString tag)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // A request stopped with its owner is no failure.
    if (failure && !isRequestAborted(failure))
        logLine(QStringLiteral("[%1] %2").arg(tag, describeFailure(failure)));
}
}

void fireAndForget(QCoro::Task<void>&& task, QString tag)
{
    // The guard coroutine owns the task; its own frame is kept alive by QCoro
    // until it finishes even though nobody holds the returned Task.
    awaitAndLog(std::move(task), std::move(tag));
}

namespace {

// Holds the queued work until the first widget paints; the queue runs once,
// from the event loop after that paint's frame.
class FirstFrameGate : public QObject {
public:
    struct Queued {
        QPointer<QObject> context;
        std::function<void()> task;
    };

    static FirstFrameGate*& current()
    {
        static FirstFrameGate* gate = nullptr;
        return gate;
    }

    explicit FirstFrameGate(int fallbackMs) : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { release(); });
    }
    ~FirstFrameGate() override
    {
        if (current() == this)
            current() = nullptr;
    }

    void add(QObject* context, std::function<void()> task) { _queue.push_back({context, std::move(task)}); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !_painted) {
            _painted = true;
            // After this paint and the flush it belongs to.
            QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void release()
    {
        if (current() != this)
            return;
        current() = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::vector<Queued> queue = std::move(_queue);
        for (const Queued& q : queue)
            if (q.context)
                q.task();
        deleteLater();
    }

    std::vector<Queued> _queue;
    bool _painted = false;
};

} // namespace

namespace FirstFrame {

void holdUntilPainted(int fallbackMs)
{
    if (!QCoreApplication::instance() || FirstFrameGate::current())
        return;
    FirstFrameGate::current() = new FirstFrameGate(fallbackMs);
}

void afterPainted(QObject* context, std::function<void()> task)
{
    if (!task)
        return;
    if (FirstFrameGate* gate = FirstFrameGate::current())
        gate->add(context, std::move(task));
    else if (context)
        task();
}

bool pending() { return FirstFrameGate::current() != nullptr; }

} // namespace FirstFrame
