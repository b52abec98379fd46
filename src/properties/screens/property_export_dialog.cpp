/*
 * Lets the user pick a file format for the property units and then starts the download through the
 * PropertyController, using the texts that options() prepares.
 */
#include "properties/screens/property_export_dialog.h"

#include "properties/controllers/property_controller.h"

#include <QPointer>

namespace PropertyExportDialog {

ExportFormatChooser::Options options(const PropertyController& controller)
{
    ExportFormatChooser::Options o;
    o.title = QStringLiteral("Download Property Units");
    o.filtersHeading = QStringLiteral("You are about to download property units with these filters:");
    o.formatHeading = QStringLiteral("Select download format:");
    o.confirmText = QStringLiteral("Download");
    o.noFiltersText = QStringLiteral("• No filters applied (all properties)");
    // A filter with caption "Status" and text "Active" becomes the pair "• Status:" and "Active".
    for (const auto& [caption, text] : controller.exportFilterSummary())
        o.appliedFilters.append({QStringLiteral("• ") + caption + QStringLiteral(":"), text});
    o.formats = {{QStringLiteral("Excel (.xlsx)"), QStringLiteral("excel"), QStringLiteral("xlsx")},
                 {QStringLiteral("PDF (.pdf)"), QStringLiteral("pdf"), QStringLiteral("pdf")},
                 {QStringLiteral("CSV (.csv)"), QStringLiteral("csv"), QStringLiteral("csv")}};
    return o;
}

QCoro::Task<void> run(QWidget* context, PropertyController* controller)
{
    // While an export is running, a further request ends here before any dialog opens.
    if (controller->isExporting())
        co_return;
    // The controller can be destroyed while the chooser is open, so it is held weakly and checked
    // again after the wait.
    QPointer<PropertyController> c(controller);
    const auto format = co_await ExportFormatChooser::choose(context, options(*controller));
    if (!format || !c)
        co_return;
    co_await c->downloadProperties(format->value);
}

} // namespace PropertyExportDialog
