/*
 * Registers the account routes and the factories that build their pages. A route names its page by
 * a string, and a factory registered under the same string creates the widget, so the two
 * spellings must stay equal.
 */
#include "account/controllers/settings_rules.h"
#include "account/screens/settings_page.h"
#include "account/screens/user_profile.h"
#include "foundation/feature_module.h"

void accountModule(FeatureModule& module)
{
    // Settings shows the section its hosted routes match (notifications, payment channels).
    module.route({.pattern = "/settings", .page = "Settings"});
    // The section travels as a plain int, hence the cast.
    module.hostedRoute(QStringLiteral("/settings"), {.pattern = "/settings/notifications",
                                                     .page = "NotificationSettingsPage",
                                                     .section = int(SettingsRules::Section::Notifications)});
    module.route({.pattern = "/profile", .page = "UserProfile"});
    module.page(QStringLiteral("Settings"), [](const PageContext& c) -> QWidget* { return new Settings(c); });
    module.page(QStringLiteral("UserProfile"), [](const PageContext&) -> QWidget* { return new UserProfile(); });
}
