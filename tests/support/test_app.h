#pragma once

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Runs a task to completion on a nested event loop (tests only). Unlike
// QCoro::waitFor, a failure of the task is raised here instead of hanging.
template <class T>
T runTask(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr failure;
    auto runner = [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::optional<T>& r,
                     std::exception_ptr& f) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            f = std::current_exception();
        }
        d = true;
        l.quit();
    };
    auto running = runner(std::move(task), loop, done, result, failure);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void runTask(QCoro::Task<void>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto runner = [](QCoro::Task<void> t, QEventLoop& l, bool& d, std::exception_ptr& f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            f = std::current_exception();
        }
        d = true;
        l.quit();
    };
    auto running = runner(std::move(task), loop, done, failure);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

// Spins the event loop for a while, or until cond holds (a sanitized build
// gives cond a few times the time named).
void spinFor(int ms);
bool spinUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Records every console line while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& fragment) const;
    int count(const QString& fragment) const;
};

// The folder of this test's own files (settings, databases); removed at exit.
QString testDataDir();
