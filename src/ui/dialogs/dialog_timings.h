#pragma once

#include "foundation/config/durations.h"

// The durations of the shared dialogs (tests shorten them through Durations).
class DialogTimings {
public:
    using Values = Durations::Dialogs;
    static const Values& get() { return Durations::current().dialogs; }
};
