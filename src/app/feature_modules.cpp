/*
 * Two tables are built once, on first use, and shared from then on: the merged feature module,
 * then the routes drawn from it. The first match() therefore runs every listed module function.
 */
#include "app/feature_modules.h"

namespace FeatureModules {

const FeatureModule& collected()
{
    static const FeatureModule all = [] {
        FeatureModule m;
        for (Function f : functions())
            f(m);
        unbuiltRoutes(m);
        return m;
    }();
    return all;
}

} // namespace FeatureModules

namespace AppPages {

const QList<RouteEntry>& routes()
{
    static const QList<RouteEntry> table{
        FeatureModules::collected().routeTable(RouteEntry{QStringLiteral("/"), QStringLiteral("MainLayout")})};
    return table;
}

RouteMatch match(const QString& location) { return match(routes(), location); }

} // namespace AppPages
