#include "financials/screens/financials.h"
#include "foundation/feature_module.h"

void financialsModule(FeatureModule& module)
{
    module.page(QStringLiteral("Financials"), [](const PageContext& context) -> QWidget* {
        return new Financials(AppPages::pathOf(context.location));
    });
}
