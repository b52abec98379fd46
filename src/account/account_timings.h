#pragma once

#include "foundation/config/durations.h"

// The account pages' own timers (tests shorten them through Durations::overrideForTesting).
struct AccountTimings {
    // One "second" of the countdown that gates asking for a new password-change code.
    std::chrono::milliseconds passwordChangeResendTick{1000};

    static const AccountTimings& current() { return Durations::current().of<AccountTimings>(); }
};
