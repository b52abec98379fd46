#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_screen.h"

void supportModule(FeatureModule& module)
{
    module.bind(18, [](Registry& r) { r.put(new SupportApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(50, [](Registry& r) { r.lazyPut<SupportController>(); });
    module.clearOnSignOut(QStringLiteral("SupportController"), [] {
        if (Registry::instance().isMade<SupportController>())
            Registry::instance().find<SupportController>().clear();
    });
    module.page(QStringLiteral("SupportScreen"), [](const PageContext&) -> QWidget* { return new SupportScreen(); });
}
