#include "support/test_run.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <gtest/gtest.h>

namespace {
// Every test starts with the application's font, palette and style sheet as
// the program started: the look a started client left behind would change
// what the next test's widgets measure.
class ApplicationLookReset : public ::testing::EmptyTestEventListener {
public:
    ApplicationLookReset()
        : _font(QApplication::font())
        , _paletteSet(QCoreApplication::testAttribute(Qt::AA_SetPalette))
        , _styleSheet(qApp->styleSheet())
    {
    }

private:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (qApp->styleSheet() != _styleSheet)
            qApp->setStyleSheet(_styleSheet);
        if (QApplication::font() != _font)
            QApplication::setFont(_font);
        if (!_paletteSet && QCoreApplication::testAttribute(Qt::AA_SetPalette))
            QApplication::setPalette(QPalette());
    }

    QFont _font;
    bool _paletteSet;
    QString _styleSheet;
};
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestRun::prepare();
    QApplication app(argc, argv);
    return TestRun::runAll(argc, argv, new ApplicationLookReset());
}
