#include "app/first_paint_exit.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "foundation/async.h"
#include "foundation/first_frame.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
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
