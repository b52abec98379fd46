#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "system_logs/controllers/system_log_controller.h"
#include "system_logs/screens/system_logs_page.h"

void systemLogsModule(FeatureModule& module)
{
    // Entries, filters and entity types belong to the user who was signed in.
    module.clearOnSignOut(QStringLiteral("SystemLogController"), [] {
        if (Registry::instance().isMade<SystemLogController>())
            Registry::instance().find<SystemLogController>().clear();
    });
    module.route({.pattern = "/agent/system-logs", .page = "SystemLogs"});
    module.page(QStringLiteral("SystemLogs"), [](const PageContext&) -> QWidget* { return new SystemLogs(); });
}
