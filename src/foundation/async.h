#pragma once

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
