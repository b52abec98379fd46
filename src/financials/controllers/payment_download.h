#pragma once

#include "foundation/list/export_flow.h"

#include <QString>

// The payment lists' downloads: one wording, with only the path, the file stem and the list's name their own.
inline ExportSpec paymentDownload(const QString& path, const QString& fileStem, const QString& listName)
{
    ExportSpec download;
    download.path = path;
    download.fileStem = fileStem;
    download.nameFromResponse = false;
    download.loadingText = QStringLiteral("Preparing download...");
    download.successText = QStringLiteral("Export downloaded successfully.");
    download.errorPrefix = QStringLiteral("Failed to export ") + listName + QStringLiteral(": ");
    download.statusErrorPrefix = QStringLiteral("Failed to download file (");
    download.statusErrorSuffix = QStringLiteral(")");
    download.statusErrorAlone = true;
    download.logText = QStringLiteral("Error exporting ") + listName + QStringLiteral(": ");
    return download;
}
