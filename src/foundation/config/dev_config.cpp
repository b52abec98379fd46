/*
 * Forwards the session durations from Durations::current(), reading them on each call so that a
 * test override takes effect at once.
 */
#include "foundation/config/dev_config.h"

#include "foundation/config/durations.h"

std::chrono::milliseconds DevConfig::sessionCheckFrequency() { return Durations::current().session.sessionCheckFrequency; }
std::chrono::milliseconds DevConfig::sessionWarningThreshold() { return Durations::current().session.sessionWarningThreshold; }
std::chrono::milliseconds DevConfig::sessionActivityCheckWindow()
{
    return Durations::current().session.sessionActivityCheckWindow;
}
