#include "app/page_factory.h"

#include "account/screens/settings_page.h"
#include "account/screens/user_profile.h"
#include "support/screens/support_screen.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace PageFactory {

namespace {

std::optional<int> integerParam(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QWidget* placeholder(const QString& type)
{
    QWidget* page = textPage(type, type);
    page->setProperty("placeholderPage", true);
    return page;
}

// One builder per page type that exists; the rest fall back to the placeholder.
const QHash<QString, Builder>& builders()
{
    static const QHash<QString, Builder> table = {
        {QStringLiteral("Settings"), [](const PageContext&) -> QWidget* { return new Settings(); }},
        {QStringLiteral("UserProfile"), [](const PageContext&) -> QWidget* { return new UserProfile(); }},
        {QStringLiteral("SupportScreen"), [](const PageContext&) -> QWidget* { return new SupportScreen(); }},
        {QStringLiteral("PropertyFilesScreen"),
         [](const PageContext& c) -> QWidget* {
             if (!integerParam(c.params.value(QStringLiteral("propertyId"))))
                 return textPage(QStringLiteral("Invalid property ID"), QStringLiteral("InvalidPropertyIdPage"));
             return placeholder(QStringLiteral("PropertyFilesScreen"));
         }},
    };
    return table;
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

QWidget* notFoundPage() { return textPage(QStringLiteral("Route not found"), QStringLiteral("NotFoundPage")); }

QWidget* build(const RouteMatch& match, const PageContext& context)
{
    if (!match.found())
        return notFoundPage();
    const QString type = match.page();
    if (auto it = builders().find(type); it != builders().end())
        return it.value()(context);
    return placeholder(type);
}

} // namespace PageFactory
