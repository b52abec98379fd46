#include "app/initial_binding.h"

#include "app/feature_modules.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/session_clearers.h"

void InitialBinding::dependencies()
{
    auto& r = Registry::instance();
    const FeatureModule& features = FeatureModules::collected();
    // First: a sign-out during the auth controller's start-up (a stored
    // session the server refuses) runs them too.
    for (const auto& clearer : features.clearers())
        SessionClearers::add(clearer.name, clearer.clear);

    r.put(new NavigationController());
    // Each feature's registrations, each after the ones it names as its needs
    // (what its constructor or start-up looks up, or its maker when made).
    for (const auto& step : features.bindingSteps())
        step.run(r);

    for (const auto& hook : features.startHooks())
        hook();
}
