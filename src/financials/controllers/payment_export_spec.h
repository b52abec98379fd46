#pragma once

#include "foundation/list/export_flow.h"

#include <QString>

// The payment lists' downloads share one wording; only the path, the file stem and the list's name differ.
inline ExportSpec paymentExportSpec(const QString& path, const QString& fileStem, const QString& listName)
{
    ExportSpec spec;
    spec.path = path;
    spec.fileStem = fileStem;
    spec.nameFromResponse = false;
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.successText = QStringLiteral("Export downloaded successfully.");
    spec.errorPrefix = QStringLiteral("Failed to export ") + listName + QStringLiteral(": ");
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorAlone = true;
    spec.logText = QStringLiteral("Error exporting ") + listName + QStringLiteral(": ");
    return spec;
}
