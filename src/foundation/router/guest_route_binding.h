#pragma once

#include <functional>

// What runs before the page of a route flagged `guestBinding` is made: the
// guest area installs its binding here (it registers the guest controller),
// and the page factory runs it. Nothing is installed until the guest area's
// module has been collected.
namespace GuestRouteBinding {
void install(std::function<void()> binding);
// Runs the installed binding, if any.
void run();
}
