#pragma once

#include "foundation/list/list_paging.h"

#include <QString>

// How a list of maintenance requests words its failures, on the agency's desk
// and in the portals alike: the error dialog's texts of a load (the rows of the
// last good load kept) and of a search. `logText` heads the logged failure.
namespace MaintenanceListTexts {
ListPaging::Texts loads(QString logText);
// A load's texts with the search's own fallback and refusal.
ListPaging::Texts searches(QString logText);
} // namespace MaintenanceListTexts
