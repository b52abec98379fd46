#include "support/test_run.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestRun::prepare();
    QApplication app(argc, argv);
    return TestRun::runAll(argc, argv);
}
