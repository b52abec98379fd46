#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

// Runs a task to completion on a nested event loop (tests only).
template <class T>
T runTask(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Spins the event loop for a while, or until cond holds.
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
