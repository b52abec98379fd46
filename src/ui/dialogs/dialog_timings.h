#pragma once

#include <chrono>

// The durations of the shared dialogs; tests shorten them.
class DialogTimings {
public:
    struct Values {
        std::chrono::milliseconds successAutoClose{3000};
        std::chrono::milliseconds loadingAutoHide{30000};
        std::chrono::milliseconds observableLoadingAutoHide{120000};
        std::chrono::milliseconds countdownTick{1000};
    };
    static const Values& get();
    static void setForTesting(const Values& values);
    static void resetForTesting();
};
