/*
 * Wires the property files feature into the application: its API service, the agent route with the
 * page behind it, the tenant page, and a hook that lets other pages show files read-only. The
 * route's check and the page builder read the same path parameter, so text the check refuses
 * should not reach the builder. The agent page can also start with a name and a unit, both
 * optional.
 */
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/models/read_only_files_opener.h"
#include "property_files/screens/property_files_screen.h"
#include "property_files/screens/read_only_property_files_dialog.h"
#include "property_files/screens/tenant_property_files_screen.h"

#include <QVariantMap>

void propertyFilesModule(FeatureModule& module)
{
    // Other portals' pages open the read-only files through this hook.
    ReadOnlyFilesOpener::install([](QString title, QJsonArray units, ReadOnlyFilesOpener::Loader fetchFiles,
                                    QWidget* context) -> QCoro::Task<void> {
        // The lambda captures nothing and takes its arguments by value, because a coroutine's
        // frame keeps its parameters but not a lambda's captures. Only context is a plain pointer,
        // so its owner must keep it alive until it has been used.
        auto* dialog = new ReadOnlyPropertyFilesDialog(std::move(title), std::move(units), std::move(fetchFiles));
        co_await ReadOnlyPropertyFilesDialog::open(dialog, context);
    });
    module.bind({.provides = {"PropertyFilesApiService"},
                 .run = &putApiService<PropertyFilesApiService>});
    // The page takes its property as an integer.
    module.route({.pattern = "/agent/properties/:propertyId/files",
                  .page = "PropertyFilesScreen",
                  .refuse = [](const QMap<QString, QString>& params) {
                      // An absent parameter reads as an empty string and is refused like "abc". So
                      // is "3000000000", which does not fit an int, while "12" gives the empty,
                      // non-refusing answer.
                      bool ok = false;
                      params.value(QStringLiteral("propertyId")).toInt(&ok);
                      return ok ? QString() : QStringLiteral("Invalid property ID");
                  }});
    module.page(QStringLiteral("PropertyFilesScreen"), [](const PageContext& c) -> QWidget* {
        // No ok flag is read here: text that is not a number would become 0, and the route's check
        // is what turns it away.
        const qint64 propertyId = c.params.value(QStringLiteral("propertyId")).toLongLong();
        // The selected property names the page only when it is this one.
        std::optional<QString> name;
        // The controller may not be registered; the name then stays unset, as it does when another
        // property is selected.
        if (auto* properties = Registry::instance().tryFind<PropertyController>()) {
            const std::optional<Property>& selected = properties->selectedProperty();
            if (selected && selected->id == propertyId)
                name = selected->propertyName;
        }
        std::optional<qint64> initialUnit;
        // Arguments of any other type are ignored, so the page can be opened without them.
        if (c.arguments.typeId() == QMetaType::QVariantMap) {
            const QVariant unit = c.arguments.toMap().value(QStringLiteral("initialUnitId"));
            bool ok = false;
            const qint64 id = unit.toLongLong(&ok);
            // A missing key or text such as "abc" leaves the unit unset, whereas "42" converts to
            // 42. Unset differs from 0, which would be passed on as an id.
            if (unit.isValid() && ok)
                initialUnit = id;
        }
        return new PropertyFilesScreen(propertyId, name, initialUnit);
    });
    // The tenant portal declares the route; the page is this feature's.
    module.page(QStringLiteral("TenantPropertyFilesScreen"),
                [](const PageContext&) -> QWidget* { return new TenantPropertyFilesScreen(); });
}
