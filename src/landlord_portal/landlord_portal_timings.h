#pragma once

#include "foundation/config/durations.h"

// The landlord portal's own timers (tests shorten them through Durations::overrideForTesting).
struct LandlordPortalTimings {
    using ms = std::chrono::milliseconds;
    // The settlements and ledger search fields search this long after the last edit.
    ms searchDelay{400};

    static const LandlordPortalTimings& current() { return Durations::current().of<LandlordPortalTimings>(); }
};
