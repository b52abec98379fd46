#include "app/page_factory.h"

#include "app/feature_modules.h"

#include <QLabel>
#include <QVBoxLayout>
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

QWidget* textPage(const QString& text, const QString& objectName)
{
    auto* page = new QWidget();
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("pageText"));
    layout->addWidget(label);
    return page;
}

QWidget* placeholder(const QString& type)
{
    QWidget* page = textPage(type, type);
    page->setProperty("placeholderPage", true);
    return page;
}

QWidget* notFoundPage() { return textPage(QStringLiteral("Route not found"), QStringLiteral("NotFoundPage")); }

QWidget* build(const RouteMatch& match, const PageContext& context)
{
    if (!match.found())
        return notFoundPage();
    const QString type = match.page();
    if (refusesItsParams(type, context))
        return textPage(QStringLiteral("Invalid property ID"), QStringLiteral("InvalidPropertyIdPage"));
    if (const auto* builder = FeatureModules::collected().pageBuilder(type))
        return (*builder)(context);
    return placeholder(type);
}

} // namespace PageFactory
