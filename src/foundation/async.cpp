#include "foundation/async.h"

#include "foundation/app_exception.h"
#include "foundation/log.h"

namespace {
QCoro::Task<void> guard(QCoro::Task<void> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (const AppException& e) {
        logLine(QStringLiteral("[%1] %2").arg(tag, stripUrls(e.printed())));
    } catch (const std::exception& e) {
        logLine(QStringLiteral("[%1] %2").arg(tag, stripUrls(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("[%1] unknown failure").arg(tag));
    }
}
}

void fireAndForget(QCoro::Task<void>&& task, QString tag)
{
    // The guard coroutine owns the task; its own frame is kept alive by QCoro
    // until it finishes even though nobody holds the returned Task.
    guard(std::move(task), std::move(tag));
}
