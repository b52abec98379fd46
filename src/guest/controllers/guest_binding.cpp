#include "guest/controllers/guest_binding.h"

#include "foundation/registry.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_listings_controller.h"

namespace GuestBinding {

void dependencies()
{
    Registry& registry = Registry::instance();
    // The one made first stays: a later entry neither makes nor starts another.
    if (!registry.isRegistered<GuestListingsController>())
        registry.putPermanent(new GuestListingsController());
}

GuestListingsController& controller()
{
    dependencies();
    return Registry::instance().find<GuestListingsController>();
}

PublicApiService& service()
{
    if (auto* api = Registry::instance().tryFind<PublicApiService>())
        return *api;
    return controller().apiService();
}

} // namespace GuestBinding
