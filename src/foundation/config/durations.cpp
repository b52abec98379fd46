/*
 * Keeps one process-wide set of durations that current() exposes read-only and a test replaces
 * through a guard. Nested guards must end in reverse order, since each restores the snapshot it
 * took.
 */
#include "foundation/config/durations.h"

namespace {
Durations& durationsInForce()
{
    static Durations values;
    return values;
}
}

const Durations& Durations::current() { return durationsInForce(); }

Durations::TestOverride::TestOverride(const Durations& previous) : _previous(new Durations(previous)) {}

Durations::TestOverride::TestOverride(TestOverride&& other) noexcept : _previous(other._previous)
{
    // The emptied source restores nothing, so the old values return once.
    other._previous = nullptr;
}

Durations::TestOverride::~TestOverride()
{
    if (!_previous)
        return;
    durationsInForce() = *_previous;
    delete _previous;
}

Durations::TestOverride Durations::overrideForTesting(const Durations& values)
{
    // The snapshot must precede the assignment, or the guard would restore the new values.
    TestOverride guard(durationsInForce());
    durationsInForce() = values;
    return guard;
}
