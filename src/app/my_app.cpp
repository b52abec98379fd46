#include "app/my_app.h"

#include "app/initial_binding.h"
#include "app/main_layout.h"
#include "foundation/router/router_delegate.h"

#include <QVBoxLayout>
#include <QWidget>

MyApp::MyApp(QObject* parent) : QObject(parent)
{
    _router = new RouterDelegate(QStringLiteral("/"), this);
    RouterDelegate::setRoot(_router);
}

MyApp::~MyApp()
{
    delete _window;
}

void MyApp::show()
{
    if (!_bound) {
        _bound = true;
        InitialBinding().dependencies();
    }
    if (!_window) {
        _window = new QWidget();
        _window->setObjectName(QStringLiteral("QuorvelWindow"));
        _window->setWindowTitle(QStringLiteral("Quorvel"));
        _window->resize(1280, 800);
        auto* layout = new QVBoxLayout(_window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    build();
    _window->show();
}

void MyApp::build()
{
    if (!_window)
        return;
    auto* layout = _window->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    layout->addWidget(new MainLayout(_router, _window));
}
