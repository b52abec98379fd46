#pragma once

#include "records/property_files/property_file.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>

class QVBoxLayout;

// What the landlord's files dialog and the tenant's files page share: the
// read-only image cards and file rows, their grouping, and how their ids and
// failures read. Nothing here acts on a file.
namespace ReadOnlyFiles {

struct CardSize {
    int width = 170;
    int previewHeight = 120;
};

// An id or count as these pages read it: an integer as it is, another number
// truncated, a whole-number text; anything else none.
std::optional<qint64> toInt(const QJsonValue& value);
// The text a failed load shows: the failure's own words without addresses.
QString failureText(std::exception_ptr error);

// The preview (only addresses the storage network may load), the name and the unit.
QWidget* imageCard(const PropertyFile& file, CardSize size);
// The document icon, the name and the unit with the file type after " • ".
QWidget* fileTile(const PropertyFile& file);
QString tileSubtitle(const PropertyFile& file);
// "Files (N)", then "Images" as wrapping cards and "Other Files" as rows,
// each group in the order given and only when it has a file.
QWidget* fileList(const QList<PropertyFile>& files, CardSize size);

} // namespace ReadOnlyFiles
