#include "foundation/config/dev_config.h"

namespace {
DevConfig::Values& current()
{
    static DevConfig::Values values;
    return values;
}
}

std::chrono::milliseconds DevConfig::sessionCheckFrequency() { return current().sessionCheckFrequency; }
std::chrono::milliseconds DevConfig::sessionWarningThreshold() { return current().sessionWarningThreshold; }
std::chrono::milliseconds DevConfig::sessionActivityCheckWindow() { return current().sessionActivityCheckWindow; }
void DevConfig::setForTesting(const Values& values) { current() = values; }
void DevConfig::resetForTesting() { current() = Values{}; }
