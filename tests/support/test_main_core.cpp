#include "support/test_run.h"

#include <QCoreApplication>

// The widget-free core's tests: no GUI application, no platform plugin.
int main(int argc, char** argv)
{
    TestRun::prepare();
    QCoreApplication app(argc, argv);
    return TestRun::runAll(argc, argv);
}
