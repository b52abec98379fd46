#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// Runs `work` on the shared thread pool; the awaiting coroutine resumes on
// its own thread (through its event loop) with the result, or with the
// work's exception raised again. The work must be pure: values in, a value
// out, no QObject, registry or widget touched.
template <class T>
QCoro::Task<T> offThread(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}
