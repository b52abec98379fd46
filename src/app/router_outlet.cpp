#include "app/router_outlet.h"

#include "app/page_factory.h"
#include "foundation/router/router_delegate.h"

#include <QVBoxLayout>

RouterOutlet::RouterOutlet(RouterDelegate* router, QWidget* parent) : QWidget(parent), _router(router)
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
    const RouteMatch match = _router->currentMatch();
    PageContext context{_location, match.params, _router->currentArguments()};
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
