#include "app/page_factory.h"

#include "app/feature_modules.h"
#include "ui/widgets/text_page.h"

#include <optional>

namespace PageFactory {

namespace {

std::optional<int> integerParam(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The table's own rule for the property files page, whatever builds it.
bool refusesItsParams(const QString& type, const PageContext& c)
{
    return type == QLatin1String("PropertyFilesScreen") && !integerParam(c.params.value(QStringLiteral("propertyId")));
}

} // namespace

QWidget* textPage(const QString& text, const QString& objectName) { return TextPage::make(text, objectName); }

QWidget* placeholder(const QString& type) { return TextPage::placeholder(type); }

QWidget* notFoundPage() { return textPage(QStringLiteral("Route not found"), QStringLiteral("NotFoundPage")); }

QWidget* ofType(const QString& type, const PageContext& context)
{
    PageContext c = context;
    c.buildPage = &ofType;
    if (const auto* builder = FeatureModules::collected().pageBuilder(type))
        return (*builder)(c);
    return placeholder(type);
}

QWidget* build(const RouteMatch& match, const PageContext& context)
{
    if (!match.found())
        return notFoundPage();
    const QString type = match.page();
    if (refusesItsParams(type, context))
        return textPage(QStringLiteral("Invalid property ID"), QStringLiteral("InvalidPropertyIdPage"));
    return ofType(type, context);
}

} // namespace PageFactory
