#pragma once

#include "foundation/config/durations.h"

// The property catalogue's own timers (tests shorten them through Durations::overrideForTesting).
struct PropertyTimings {
    using ms = std::chrono::milliseconds;
    // Before a change's re-fetch, so the back end's lists include it.
    ms refreshWait{300};
    // After the last change of a list's search field.
    ms listSearchDelay{1000};
    // A details drawer entry acts this long after the drawer closes.
    ms drawerActionWait{100};

    static const PropertyTimings& current() { return Durations::current().of<PropertyTimings>(); }
};
