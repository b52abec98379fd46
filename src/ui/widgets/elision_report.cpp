/*
 * Holds one listener for the whole program and a running count of reports, which grows whether or
 * not a listener is set.
 */
#include "ui/widgets/elision_report.h"

namespace {
ElisionReport::Listener& listener()
{
    static ElisionReport::Listener l;
    return l;
}
int cuts = 0;
} // namespace

void ElisionReport::listen(Listener l) { listener() = std::move(l); }

bool ElisionReport::listening() { return bool(listener()); }

void ElisionReport::report(const Cut& cut)
{
    ++cuts;
    if (listener())
        listener()(cut);
}

int ElisionReport::count() { return cuts; }
