#pragma once

#include "foundation/config/durations.h"

// The tenant portal's own animations (tests shorten them through Durations::overrideForTesting).
struct TenantPortalTimings {
    using ms = std::chrono::milliseconds;
    // The dashboard's summary figures count up from zero over this long.
    ms summaryCount{2000};
    // The statement's balance badge moves its colours, amount and icon over this long.
    ms balanceBadge{300};

    static const TenantPortalTimings& current() { return Durations::current().of<TenantPortalTimings>(); }
};
