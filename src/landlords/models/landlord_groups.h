#pragma once

#include "foundation/list/alphabetical_groups.h"
#include "landlords/models/landlord.h"

#include <QList>
#include <QString>

// The narrow register's groups: the kit's alphabetical groups over the
// landlords' display names.
using LandlordGroupEntry = AlphabeticalEntry;

namespace LandlordGroups {
inline QString letterOf(const QString& displayName) { return AlphabeticalGroups::letterOf(displayName); }
QList<LandlordGroupEntry> build(const QList<LandlordListItem>& rows);
inline const QStringList& indexLetters() { return AlphabeticalGroups::indexLetters(); }
}
