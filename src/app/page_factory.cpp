/*
 * Turns a route match into a page widget. An unmatched route or refused parameters end in a plain
 * text page; otherwise ofType looks up the builder registered for the page type and falls back to
 * a placeholder. The context carries ofType as a function pointer, so a builder can make nested
 * pages by the same path.
 */
#include "app/page_factory.h"

#include "app/feature_modules.h"
#include "foundation/router/guest_route_binding.h"
#include "ui/widgets/text_page.h"

namespace PageFactory {

QWidget* textPage(const QString& text, const QString& objectName) { return TextPage::make(text, objectName); }

QWidget* placeholder(const QString& type) { return TextPage::placeholder(type); }

QWidget* notFoundPage() { return textPage(QStringLiteral("Route not found"), QStringLiteral("NotFoundPage")); }

QWidget* ofType(const QString& type, const PageContext& context)
{
    // The caller's context may lack buildPage, as the one RouterOutlet assembles does, so it is
    // set on a copy.
    PageContext c = context;
    c.buildPage = &ofType;
    if (const auto* builder = FeatureModules::collected().pageBuilder(type))
        return (*builder)(c);
    return placeholder(type);
}

PageContext contextFor(const QString& location)
{
    const RouteMatch match = AppPages::match(location);
    return PageContext{AppPages::pathOf(location), match.params, {}, &ofType, match};
}

QWidget* build(const RouteMatch& match, const PageContext& context)
{
    if (!match.found())
        return notFoundPage();
    // A route refuses parameters its page cannot take ("Invalid property ID").
    const QString refusal = match.refusal();
    // Checked before the guest binding, so a refused route registers nothing.
    if (!refusal.isEmpty())
        return textPage(refusal, QStringLiteral("RefusedRoutePage"));
    // The guest routes register what their pages find before they are made.
    if (match.deepest()->guestBinding)
        GuestRouteBinding::run();
    PageContext c = context;
    c.route = match;
    return ofType(match.page(), c);
}

} // namespace PageFactory
