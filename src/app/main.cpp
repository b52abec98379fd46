#include "app/first_paint_exit.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "foundation/async.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    FirstPaintExit::installFromEnvironment();

    MyApp* root = nullptr;
    fireAndForget([](MyApp** out) -> QCoro::Task<void> { *out = co_await startApplication(); }(&root),
                  QStringLiteral("main"));
    const int code = QApplication::exec();
    delete root;
    return code;
}
