#include "foundation/feature_module.h"

// The landlord and tenant portals' maintenance desks. Both portals' pages
// share this folder's chips, documents card and attachments section.
void portalMaintenanceModule(FeatureModule& module)
{
    (void)module;
}
