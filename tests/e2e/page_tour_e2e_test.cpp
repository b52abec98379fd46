#include "app/my_app.h"
#include "app/router_outlet.h"
#include "e2e/e2e_app.h"
#include "foundation/http/http_helper.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <utility>

using e2e::E2eApp;

namespace {

// Records every window other than the main one that is shown: a widget shown
// before it has a parent flashes up as a window of its own.
class StrayWindows : public QObject {
public:
    explicit StrayWindows(QWidget* main) : _main(main) { qApp->installEventFilter(this); }
    ~StrayWindows() override { qApp->removeEventFilter(this); }
    QStringList take() { return std::exchange(_seen, {}); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const Qt::WindowType type = w->windowType();
            if (w != _main && (type == Qt::Window || type == Qt::Dialog))
                _seen << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        }
        return false;
    }

private:
    QWidget* _main;
    QStringList _seen;
};

RouterOutlet* shownOutlet(QWidget* window)
{
    for (RouterOutlet* outlet : window->findChildren<RouterOutlet*>())
        if (outlet->isVisibleTo(window) && outlet->currentPage())
            return outlet;
    return nullptr;
}

// Signs the administrator in with the window at `size` and runs `check` on
// every built page, once its loads have answered.
void tour(QSize size, const std::function<void(const QString&, QWidget* window, RouterOutlet*)>& check)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), size), QString());
    QWidget* window = app.app().window();
    StrayWindows strays(window);
    for (const QString& location : e2e::builtLocations()) {
        app.app().router()->toNamed(location);
        // A page may take another location in its place (the bare financials route).
        ASSERT_TRUE(spinUntil([&] { return app.showsRoute(app.app().router()->currentLocation()); }))
            << location.toStdString();
        e2e::settle();
        RouterOutlet* outlet = shownOutlet(window);
        ASSERT_NE(outlet, nullptr) << location.toStdString();
        check(location, window, outlet);
        const QStringList shown = strays.take();
        EXPECT_TRUE(shown.isEmpty()) << location.toStdString() << ": " << shown.join(QStringLiteral(", ")).toStdString();
    }
}

void windowKeepsItsSize(QSize size)
{
    tour(size, [size](const QString& location, QWidget* window, RouterOutlet* outlet) {
        EXPECT_EQ(window->size(), size) << location.toStdString();
        EXPECT_LE(window->minimumSizeHint().width(), size.width()) << location.toStdString();
        EXPECT_LE(outlet->currentPage()->minimumSizeHint().width(), outlet->width()) << location.toStdString();
    });
}

} // namespace

// No page widens the window, and each fits the room the shell gives it, on a
// desktop window and on a window narrow enough for the tablet layouts.
TEST(PageTourE2e, NoPageWidensTheDesktopWindow) { windowKeepsItsSize(QSize(1280, 800)); }

TEST(PageTourE2e, NoPageWidensTheTabletWindow) { windowKeepsItsSize(QSize(900, 800)); }

// Every line edit and pick-list shown on a page is high enough for its text
// and placeholder.
TEST(PageTourE2e, FieldsShowTheirWholeText)
{
    tour(QSize(1280, 800), [](const QString& location, QWidget*, RouterOutlet* outlet) {
        QWidget* page = outlet->currentPage();
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(page) || qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;
            EXPECT_GE(edit->height(), edit->minimumSizeHint().height())
                << location.toStdString() << " " << edit->objectName().toStdString() << " "
                << edit->placeholderText().toStdString();
        }
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            if (!box->isVisibleTo(page))
                continue;
            EXPECT_GE(box->height(), box->minimumSizeHint().height())
                << location.toStdString() << " " << box->objectName().toStdString() << " "
                << box->placeholderText().toStdString();
        }
    });
}
