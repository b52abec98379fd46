#pragma once

#include "foundation/config/durations.h"

// The maintenance request page's own timers (tests shorten them through Durations::overrideForTesting).
struct MaintenanceTimings {
    using ms = std::chrono::milliseconds;
    // A drawer tile's dialog opens this long after the drawer closed.
    ms drawerActionWait{100};
    // The job rating follows this long after a resolved request's success message closed.
    ms ratingAfterResolve{500};

    static const MaintenanceTimings& current() { return Durations::current().of<MaintenanceTimings>(); }
};
