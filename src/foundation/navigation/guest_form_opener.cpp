/*
 * Holds one opener for the whole process; until install() runs, installed() returns an empty
 * function.
 */
#include "foundation/navigation/guest_form_opener.h"

namespace GuestFormOpener {

namespace {
Opener& slot()
{
    static Opener opener;
    return opener;
}
} // namespace

void install(Opener opener) { slot() = std::move(opener); }

const Opener& installed() { return slot(); }

} // namespace GuestFormOpener
