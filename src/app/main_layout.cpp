#include "app/main_layout.h"

#include "app/router_outlet.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"

#include <QVBoxLayout>

MainLayout::MainLayout(RouterDelegate* router, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainLayout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _outlet = new RouterOutlet(router, this);
    layout->addWidget(_outlet);
    auto syncActive = [](const QString& location) {
        if (auto* nav = Registry::instance().tryFind<NavigationController>())
            nav->setActiveRoute(AppPages::pathOf(location));
    };
    connect(_outlet, &RouterOutlet::pageChanged, this, syncActive);
    syncActive(router->currentLocation());
}
