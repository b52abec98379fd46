// A second floor: the bare window with one line of the login page's kind of
// text in it (Poppins from the same file the client embeds, and an emoji),
// so what drawing any text at all costs is told apart from the client's own.
#include "app/first_paint_exit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    FirstPaintExit::installFromEnvironment();
    QFontDatabase::addApplicationFont(QStringLiteral(QUORVEL_TEXT_WINDOW_FONT));
    QFont font(QStringLiteral("Poppins"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.resize(1280, 800);
    auto* line = new QLabel(QStringLiteral("Hello 👋 Welcome back"));
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(line);
    window.show();
    return QApplication::exec();
}
