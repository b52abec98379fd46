#pragma once

#include "foundation/config/durations.h"

// The window's pop-up notices (tests shorten them through Durations::overrideForTesting).
struct NoticeTimings {
    using ms = std::chrono::milliseconds;
    // From the notice's entrance to its leaving.
    ms stay{4000};
    ms transition{1000};
    ms cardEntrance{400};

    static const NoticeTimings& current() { return Durations::current().of<NoticeTimings>(); }
};
