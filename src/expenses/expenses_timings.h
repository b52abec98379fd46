#pragma once

#include "foundation/config/durations.h"

// The expense pages' own timers (tests shorten them through Durations::overrideForTesting).
struct ExpensesTimings {
    // A tile of the details page's actions drawer acts this long after the drawer has gone.
    std::chrono::milliseconds tileDelay{100};

    static const ExpensesTimings& current() { return Durations::current().of<ExpensesTimings>(); }
};
