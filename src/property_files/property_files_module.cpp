#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "property_files/api/property_files_api_service.h"

void propertyFilesModule(FeatureModule& module)
{
    module.bind({.provides = {"PropertyFilesApiService"},
                 .run = [](Registry& r) { r.put(new PropertyFilesApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); }});
    // The page takes its property as an integer.
    module.route({.pattern = "/agent/properties/:propertyId/files",
                  .page = "PropertyFilesScreen",
                  .refuse = [](const QMap<QString, QString>& params) {
                      bool ok = false;
                      params.value(QStringLiteral("propertyId")).toInt(&ok);
                      return ok ? QString() : QStringLiteral("Invalid property ID");
                  }});
}
