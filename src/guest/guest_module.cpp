#include "foundation/feature_module.h"
#include "foundation/router/guest_route_binding.h"
#include "guest/controllers/guest_binding.h"
#include "guest/screens/guest_available_listings_screen.h"
#include "guest/screens/guest_favorites_screen.h"
#include "guest/screens/property_details_screen.h"
#include "guest/screens/unsubscribe_screen.h"
#include "guest/screens/vacancy_subscription_modal.h"
#include "foundation/navigation/guest_form_opener.h"

#include <QVariantMap>

// The public listings, favourites on this device, vacancy alerts and
// unsubscribing. Nothing here is cleared on sign-out: the favourites and the
// guest controller belong to the device, not to a user.
void guestModule(FeatureModule& module)
{
    // The guest pages run the guest binding before they are made.
    module.route({.pattern = "/guest/listings", .page = "GuestAvailableListingsScreen", .guestBinding = true});
    module.route({.pattern = "/guest/favorites", .page = "GuestFavoritesScreen", .guestBinding = true});
    module.route({.pattern = "/guest/listings/:listingId", .page = "GuestPropertyDetailsScreen", .guestBinding = true});
    module.route({.pattern = "/unsubscribe", .page = "UnsubscribeScreen", .guestBinding = true});
    GuestRouteBinding::install([] { GuestBinding::dependencies(); });

    module.page(QStringLiteral("GuestAvailableListingsScreen"), [](const PageContext&) -> QWidget* {
        return new GuestAvailableListingsScreen();
    });
    module.page(QStringLiteral("GuestFavoritesScreen"), [](const PageContext&) -> QWidget* { return new GuestFavoritesScreen(); });
    module.page(QStringLiteral("UnsubscribeScreen"), [](const PageContext&) -> QWidget* { return new UnsubscribeScreen(); });
    module.page(QStringLiteral("GuestPropertyDetailsScreen"), [](const PageContext& c) -> QWidget* {
        // A string-keyed map as the navigation argument is the listing itself.
        if (c.arguments.typeId() == QMetaType::QVariantMap)
            return new GuestPropertyDetailsScreen(c.arguments.toMap(), QString());
        return new GuestPropertyDetailsScreen(QVariantMap(), c.params.value(QStringLiteral("listingId")));
    });

    module.atStart([] {
        GuestFormOpener::install([](const QString& modalRoute, QWidget* context) {
            if (modalRoute == QLatin1String("modal:vacancy_subscription"))
                VacancySubscriptionModal::open(context);
            else if (modalRoute == QLatin1String("modal:unsubscribe"))
                UnsubscribeScreen::open(context);
        });
    });
}
