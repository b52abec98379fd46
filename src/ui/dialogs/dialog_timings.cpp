/*
 * Keeps one set of dialog durations in a function-local static, created on first use with default
 * values.
 */
#include "ui/dialogs/dialog_timings.h"

namespace {
DialogTimings::Values& values()
{
    static DialogTimings::Values v;
    return v;
}
}

const DialogTimings::Values& DialogTimings::get() { return values(); }
void DialogTimings::setForTesting(const Values& v) { values() = v; }
void DialogTimings::resetForTesting() { values() = Values{}; }
