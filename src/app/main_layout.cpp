#include "app/main_layout.h"

#include "app/router_outlet.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/app_bar_custom.h"
#include "shell/screens/side_bar.h"
#include "ui/responsive.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

MainLayout::MainLayout(RouterDelegate* router, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainLayout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _appBar = new AppBarCustom(false, this);
    column->addWidget(_appBar);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sideBar = new SideBar(nullptr, this);
    row->addWidget(_sideBar);
    _outlet = new RouterOutlet(router, this);
    row->addWidget(_outlet, 1);
    column->addLayout(row, 1);

    connect(_appBar, &AppBarCustom::menuRequested, this, [this] {
        if (!_drawer)
            _drawer = new SideBarDrawer(window());
        _drawer->open();
    });

    auto syncActive = [](const QString& location) {
        if (auto* nav = Registry::instance().tryFind<NavigationController>())
            nav->setActiveRoute(AppPages::pathOf(location));
    };
    connect(_outlet, &RouterOutlet::pageChanged, this, syncActive);
    syncActive(router->currentLocation());
    applyWidthClass();
}

void MainLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidthClass();
}

void MainLayout::applyWidthClass()
{
    // Below the desktop width the side bar becomes a drawer opened from the app bar.
    const bool narrow = Responsive::isMobile(this) || Responsive::isTablet(this);
    if (narrow == _narrow && _sideBar->isVisible() == !narrow)
        return;
    _narrow = narrow;
    _sideBar->setVisible(!narrow);
    _appBar->setShowMenuButton(narrow);
}
