#pragma once

#include "foundation/config/durations.h"

// The chat's timers (tests shorten them through Durations::overrideForTesting).
struct ChatTimings {
    using ms = std::chrono::milliseconds;
    // Another user's "typing" lasts this long after their last signal.
    ms typistExpiry{1500};
    // The user's own "typing" true goes out at most once in this window...
    ms typingWindow{2000};
    // ...and "typing" false this long after the last true.
    ms typingStop{1000};
    // The composer reports that the user stopped typing after this long idle.
    ms composerIdle{2000};
    // The "<name> is now online" notice.
    ms presenceNotice{3000};

    static const ChatTimings& current() { return Durations::current().of<ChatTimings>(); }
};
