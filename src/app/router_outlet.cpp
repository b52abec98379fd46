#include "app/router_outlet.h"

#include "app/page_factory.h"
#include "foundation/router/router_delegate.h"

#include <QVBoxLayout>

RouterOutlet::RouterOutlet(RouterDelegate* router, QWidget* parent, StartRoute startRoute)
    : QWidget(parent), _router(router), _resolve(std::move(startRoute))
{
    setObjectName(QStringLiteral("RouterOutlet"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(router, &RouterDelegate::locationChanged, this, &RouterOutlet::rebuild);
    rebuild();
}

void RouterOutlet::rebuild()
{
    if (!_router)
        return;
    _location = _router->currentLocation();
    _startRoute = _resolve ? _resolve(_location) : _location;
    const RouteMatch match = AppPages::match(_startRoute);
    // Arguments travel with the location they were pushed for.
    const QVariant arguments = _startRoute == _location ? _router->currentArguments() : QVariant();
    PageContext context{_startRoute, match.params, arguments};
    if (_page) {
        _layout->removeWidget(_page);
        _page->deleteLater();
    }
    _page = PageFactory::build(match, context);
    _page->setParent(this);
    _layout->addWidget(_page);
    _page->show();
    Q_EMIT pageChanged(_location);
}
