#include "foundation/i18n/translations.h"
#include "support/test_run.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <gtest/gtest.h>

namespace {
// Every test starts with the application's font, palette, style sheet and
// language as the program started: the look a started client left behind
// would change what the next test's widgets measure and read.
class ApplicationLookReset : public ::testing::EmptyTestEventListener {
public:
    ApplicationLookReset()
        : _font(QApplication::font())
        , _paletteSet(QCoreApplication::testAttribute(Qt::AA_SetPalette))
        , _styleSheet(qApp->styleSheet())
        , _locale(Translations::currentLocale())
        , _fallbackLocale(Translations::fallbackLocale())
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
        Translations::setCurrentLocale(_locale);
        Translations::setFallbackLocale(_fallbackLocale);
    }

    QFont _font;
    bool _paletteSet;
    QString _styleSheet;
    std::optional<QString> _locale;
    QString _fallbackLocale;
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
