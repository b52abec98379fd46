/*
 * Takes the display name of each register row, in row order, and leaves the grouping to
 * AlphabeticalGroups.
 */
#include "landlords/models/landlord_groups.h"

namespace LandlordGroups {

QList<LandlordGroupEntry> build(const QList<LandlordListItem>& rows)
{
    QStringList names;
    for (const auto& r : rows)
        names << r.displayName();
    return AlphabeticalGroups::build(names);
}

} // namespace LandlordGroups
