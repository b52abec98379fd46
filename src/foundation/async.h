#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

// Starts work that nobody awaits. A task that is never awaited would drop its
// exception silently, so this awaits it and logs whatever escapes.
void fireAndForget(QCoro::Task<void>&& task, QString tag);

// The same for a task whose result nobody needs (a dialog's answer).
template <class T>
void fireAndForget(QCoro::Task<T>&& task, QString tag)
{
    fireAndForget([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)), std::move(tag));
}

// The answer of a call that has nothing to send: a task already done.
inline QCoro::Task<void> finishedTask()
{
    co_return;
}

// Starts `start(target)` once the event loop is back (a page's first load,
// after the page is in place), unless `context` or `target` is gone by then.
template <class Target, class Start>
void fireAndForgetLater(QObject* context, Target* target, Start start, QString tag)
{
    QPointer<Target> guarded(target);
    QMetaObject::invokeMethod(
        context,
        [guarded, start = std::move(start), tag = std::move(tag)] {
            if (guarded)
                fireAndForget(start(guarded.data()), tag);
        },
        Qt::QueuedConnection);
}
