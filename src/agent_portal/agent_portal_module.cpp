/*
 * Makes the payment channels view reachable inside the settings page under two spellings of its
 * path, with a hyphen and with an underscore. Both routes name the page registered at the end, so
 * the two names must match.
 */
#include "account/controllers/settings_rules.h"
#include "agent_portal/screens/payment_channels_view.h"
#include "foundation/feature_module.h"

void agentPortalModule(FeatureModule& module)
{
    // Shown inside the settings page, which builds it by type.
    for (const char* path : {"/settings/payment-channels", "/settings/payment_channels"})
        module.hostedRoute(QStringLiteral("/settings"), {.pattern = path, .page = "PaymentChannelsView",
                                                         .section = int(SettingsRules::Section::PaymentChannels)});
    module.page(QStringLiteral("PaymentChannelsView"), [](const PageContext&) -> QWidget* { return new PaymentChannelsView(); });
}
