#pragma once

#include "foundation/config/durations.h"

// The tenant maintenance pages' own timers (tests shorten them through Durations::overrideForTesting).
struct TenantMaintenanceTimings {
    using ms = std::chrono::milliseconds;
    // The list searches once the search field has rested this long.
    ms searchPause{1000};

    static const TenantMaintenanceTimings& current() { return Durations::current().of<TenantMaintenanceTimings>(); }
};
