#include "foundation/async.h"

#include "foundation/app_exception.h"
#include "foundation/log.h"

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
