#pragma once

#include "records/property_files/property_file.h"

#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Opens the read-only files of one property over another feature's page. The
// property files module installs the dialog at start, so the pages that offer
// it need not include this feature's screens.
namespace ReadOnlyFilesOpener {

// Answers the files of the property (no unit) or of one unit.
using Loader = std::function<QCoro::Task<PropertyFileListResponse>(std::optional<qint64> unitId)>;
using Opener = std::function<QCoro::Task<void>(QString title, QJsonArray units, Loader fetchFiles, QWidget* context)>;

void install(Opener opener);

// Completes once the dialog closed; does nothing while none is installed.
QCoro::Task<void> open(QString title, QJsonArray units, Loader fetchFiles, QWidget* context);

} // namespace ReadOnlyFilesOpener
