/*
 * Builds the failure wording for maintenance request lists. The search variant starts from the
 * load variant, so a change to a shared setting, such as keeping the rows, reaches both.
 */
#include "maintenance/controllers/maintenance_list_texts.h"

ListPaging::Texts MaintenanceListTexts::loads(QString logText)
{
    ListPaging::Texts t;
    t.logText = std::move(logText);
    t.fallback = QStringLiteral("An error occurred while fetching maintenance requests.");
    t.refused = QStringLiteral("Failed to fetch maintenance requests");
    t.keepRows = true;
    return t;
}

ListPaging::Texts MaintenanceListTexts::searches(QString logText)
{
    ListPaging::Texts t = loads(std::move(logText));
    t.fallback = QStringLiteral("An error occurred while searching maintenance requests.");
    t.refused = QStringLiteral("Search failed");
    return t;
}
