#include "app/first_paint_exit.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "foundation/async.h"
#include "foundation/first_frame.h"

#include <QApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Qt splits a large fill or image conversion over the global pool, a task
    // for every 64 rows: on a many-core machine the first frame started a
    // dozen threads to paint one window, which cost more time and memory than
    // they saved (benchmarks/README.md). Two serve that and the large answers
    // read off the UI thread.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), 2));
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    // What the login page's first frame does not need waits until it is out
    // (held first, so the benchmark switch below sees the paint before it).
    FirstFrame::holdUntilPainted();
    FirstPaintExit::installFromEnvironment();

    MyApp* root = nullptr;
    fireAndForget([](MyApp** out) -> QCoro::Task<void> { *out = co_await startApplication(); }(&root),
                  QStringLiteral("main"));
    const int code = QApplication::exec();
    delete root;
    return code;
}
