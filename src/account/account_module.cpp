#include "account/screens/settings_page.h"
#include "account/screens/user_profile.h"
#include "foundation/feature_module.h"

void accountModule(FeatureModule& module)
{
    // Settings picks its section (notifications, payment channels) from the location.
    module.page(QStringLiteral("Settings"), [](const PageContext& c) -> QWidget* { return new Settings(c.buildPage); });
    module.page(QStringLiteral("UserProfile"), [](const PageContext&) -> QWidget* { return new UserProfile(); });
}
