#pragma once

#include "billing/controllers/billing_controller.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"

#include <qcoro/qcorotask.h>

class QWidget;

using BillFilterTarget = FilterTarget<BillQuery>;

// The six bill filters (tenant, property, the date range, type, status),
// declared once for the bills tab's wide bar and the narrow sheet.
class BillsFilterSheet {
public:
    // Either end of the date range cleared clears both; the bar loads a range once both ends are set.
    static FilterSet filters(BillingController* controller, BillFilterTarget target);
    // A tenant's `name`, else its first and last names; a property's `name`, else its `property_name` (maybe empty).
    static QString displayName(const QJsonObject& option, bool tenant);
    // The name of the loaded option with this id (`unnamed` when it has none), else the id itself.
    static QString optionName(const QList<QJsonObject>& options, const QString& id, bool tenant, const QString& unnamed);
    // The sheet over `context`, on a draft of the list's filters: "Apply
    // Filters" applies it, "Clear All" clears the filters and loads, any other close drops it.
    static QCoro::Task<void> open(QWidget* context, BillingController* controller);
    // The Billing Center's filter sheets: "Clear All" at all times, the choices kept until "Apply Filters".
    static FilterSet::SheetOptions sheetOptions(const char* objectName, const char* title);
};
