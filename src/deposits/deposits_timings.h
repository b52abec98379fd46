#pragma once

#include "foundation/config/durations.h"

// The deposits desk's own timers (tests shorten them through Durations::overrideForTesting).
struct DepositsTimings {
    // The tenant search dialog asks this long after the last keystroke.
    std::chrono::milliseconds tenantSearchDelay{350};
    // A drawer's action opens its dialog this long after the drawer went.
    std::chrono::milliseconds drawerActionWait{100};

    static const DepositsTimings& current() { return Durations::current().of<DepositsTimings>(); }
};
