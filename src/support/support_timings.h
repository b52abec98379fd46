#pragma once

#include "foundation/config/durations.h"

// The support desk's own timers (tests shorten them through Durations::overrideForTesting).
struct SupportTimings {
    // The queue searches this long after the last change of its search text.
    std::chrono::milliseconds searchDelay{800};
    // A ticket's dialog opens this long after the actions drawer closed.
    std::chrono::milliseconds drawerActionWait{100};

    static const SupportTimings& current() { return Durations::current().of<SupportTimings>(); }
};
