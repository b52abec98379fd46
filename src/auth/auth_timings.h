#pragma once

#include "foundation/config/durations.h"

// The sign-in's own timers (tests shorten them through Durations::overrideForTesting).
struct AuthTimings {
    // One "second" of the countdown that gates asking for a new sign-in code.
    std::chrono::milliseconds signInResendTick{1000};

    static const AuthTimings& current() { return Durations::current().of<AuthTimings>(); }
};
