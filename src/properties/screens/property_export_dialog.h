#pragma once

#include "ui/list/export_format_chooser.h"

#include <qcoro/qcorotask.h>

class PropertyController;
class QWidget;

// The property-units export of both list layouts: one dialog, one download run.
namespace PropertyExportDialog {
// The dialog's texts and its filter lines, in order (Landlord, Status, Property Type).
ExportFormatChooser::Options options(const PropertyController& controller);
// Asks, then downloads in the chosen format; nothing on Cancel or an outside click.
QCoro::Task<void> run(QWidget* context, PropertyController* controller);
}
