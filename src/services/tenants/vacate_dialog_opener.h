#pragma once

#include "records/tenants/vacate_input.h"

#include <functional>
#include <qcoro/qcorotask.h>

// Opens the vacate dialog from pages of other features (the refund payout of
// the deposits desk); the tenants module installs the opener at start.
namespace VacateDialogOpener {
// True after a payout; false when cancelled or when no opener is installed.
using Opener = std::function<QCoro::Task<bool>(VacateInput)>;
void install(Opener opener);
QCoro::Task<bool> open(VacateInput input);
} // namespace VacateDialogOpener
