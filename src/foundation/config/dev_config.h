#pragma once

#include <chrono>

// The session durations of the build, read from Durations (tests shorten
// them there); every getter returns a fresh value.
class DevConfig {
public:
    static std::chrono::milliseconds sessionCheckFrequency();
    static std::chrono::milliseconds sessionWarningThreshold();
    static std::chrono::milliseconds sessionActivityCheckWindow();
};
