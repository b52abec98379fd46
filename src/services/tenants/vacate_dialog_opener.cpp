/*
 * Keeps one process-wide opener in a function-local static; install() replaces it, and open() runs
 * a copy of it or answers false.
 */
#include "services/tenants/vacate_dialog_opener.h"

namespace VacateDialogOpener {
namespace {
Opener& installed()
{
    static Opener opener;
    return opener;
}
} // namespace

void install(Opener opener) { installed() = std::move(opener); }

QCoro::Task<bool> open(VacateInput input)
{
    const Opener opener = installed();
    if (!opener)
        co_return false;
    co_return co_await opener(std::move(input));
}
} // namespace VacateDialogOpener
