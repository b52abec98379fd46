#pragma once

#include <chrono>

// Session durations of the build. Tests shorten them through setForTesting;
// every getter returns a fresh value.
class DevConfig {
public:
    static std::chrono::milliseconds sessionCheckFrequency();
    static std::chrono::milliseconds sessionWarningThreshold();
    static std::chrono::milliseconds sessionActivityCheckWindow();

    struct Values {
        std::chrono::milliseconds sessionCheckFrequency{10000};
        std::chrono::milliseconds sessionWarningThreshold{60000};
        std::chrono::milliseconds sessionActivityCheckWindow{300000};
    };
    static void setForTesting(const Values& values);
    static void resetForTesting();
};
