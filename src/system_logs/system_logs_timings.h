#pragma once

#include "foundation/config/durations.h"

// The system log's own timers (tests shorten them through Durations::overrideForTesting).
struct SystemLogTimings {
    // The search waits this long after the last keystroke.
    std::chrono::milliseconds searchDelay{500};

    static const SystemLogTimings& current() { return Durations::current().of<SystemLogTimings>(); }
};
