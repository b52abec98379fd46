/*
 * Helpers that let a test wait while Qt events keep flowing, and capture what is logged. Captures
 * share one list behind a mutex, since messages may come from other threads; the outermost capture
 * installs the message handler and removes it again.
 */
#include "support/test_app.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTemporaryDir>
#include <cstdio>

namespace {
QMutex logMutex;
QStringList* captured = nullptr;
int captureDepth = 0;
QtMessageHandler previous = nullptr;

// Captured messages are still passed on. The lock is released first, so a slow or logging previous
// handler does not block or deadlock the capture.
void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&logMutex);
        if (captured)
            captured->append(message);
    }
    if (previous)
        previous(type, context, message);
}
}

void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The condition is tested before the deadline, so one that turns true in the last round still
// counts. With a factor of 4, 5000 ms becomes 20000.
bool spinUntil(const std::function<bool()>& cond, int timeoutMs)
{
    // The cap only ends a wait that failed: a sanitized program runs several
    // times slower, and a busy machine slower still.
    QDeadlineTimer deadline(qint64(timeoutMs) * QUORVEL_SLOW_BUILD_FACTOR);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        // processEvents alone never runs deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    // A nested capture joins the existing list, so it also sees lines logged before it began.
    if (captureDepth++ == 0) {
        captured = new QStringList();
        previous = qInstallMessageHandler(handler);
    }
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&logMutex);
    if (--captureDepth == 0) {
        qInstallMessageHandler(previous);
        delete captured;
        captured = nullptr;
    }
}

QStringList LogCapture::lines() const
{
    // Returns a copy, so callers can search it without holding the lock.
    QMutexLocker lock(&logMutex);
    return captured ? *captured : QStringList();
}

bool LogCapture::contains(const QString& fragment) const { return count(fragment) > 0; }

int LogCapture::count(const QString& fragment) const
{
    int n = 0;
    for (const QString& line : lines())
        if (line.contains(fragment))
            ++n;
    return n;
}

QString testDataDir()
{
    // Created on the first call and shared by later ones.
    static QTemporaryDir dir;
    return dir.path();
}
