#pragma once

#include "maintenance/models/maintenance_records.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace landlord {

// The list page's confirmation before a request is deleted: the warning, a
// summary of the row and "Delete Request", which closes the dialog and then
// starts the deletion (the controller reports its outcome). An outside click
// does not close it; the confirm button follows the controller's busy flag.
class DeleteMaintenanceRequestDialog {
public:
    static QCoro::Task<void> open(QWidget* context, MaintenanceListItem request);
};

} // namespace landlord
