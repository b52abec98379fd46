#pragma once

#include "foundation/config/durations.h"

// The guest pages' own timers (tests shorten them through Durations::overrideForTesting).
struct GuestTimings {
    // How long an unsubscribe code stays valid, counted down on screen.
    std::chrono::milliseconds unsubscribeCodeLifetime{180000};
    // One step of that countdown.
    std::chrono::milliseconds unsubscribeCountdownTick{1000};

    static const GuestTimings& current() { return Durations::current().of<GuestTimings>(); }
};
