#include "properties/screens/properties_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/properties_desktop_screen.h"
#include "properties/screens/properties_mobile_screen.h"
#include "ui/responsive.h"

#include <QVBoxLayout>

PropertiesScreen::PropertiesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PropertiesScreen"));
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    // The registry keeps a controller already there: every property screen shares one.
    Registry::instance().lazyPut<PropertyController>();
    _controller = &Registry::instance().find<PropertyController>();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    choose();
    followWidth(this, [this] { choose(); });
}

void PropertiesScreen::choose()
{
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    if (_current && wide == _wide)
        return;
    _wide = wide;
    delete _current;
    _current = wide ? static_cast<QWidget*>(new PropertiesDesktopScreen(_controller))
                    : static_cast<QWidget*>(new PropertiesMobileScreen(_controller));
    layout()->addWidget(_current);
}
