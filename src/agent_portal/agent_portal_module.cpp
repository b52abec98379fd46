#include "agent_portal/screens/payment_channels_view.h"
#include "foundation/feature_module.h"

void agentPortalModule(FeatureModule& module)
{
    // Shown inside the settings page, which builds it by type.
    module.page(QStringLiteral("PaymentChannelsView"), [](const PageContext&) -> QWidget* { return new PaymentChannelsView(); });
}
