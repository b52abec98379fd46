#pragma once

class GuestListingsController;
class PublicApiService;

// The binding of the guest routes: registers the one controller (and with it
// the public service) for the rest of the run; a later entry keeps the one
// already there.
namespace GuestBinding {
void dependencies();
// The registered controller, made first when none is.
GuestListingsController& controller();
// The registered service, made first (through the binding) when none is.
PublicApiService& service();
}
