#pragma once

#include "records/property_files/property_file.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// How the galleries order and word the files: date groups, headers, sizes and
// the names offered for saving.
namespace PropertyFileGroups {

struct Group {
    std::optional<QDate> date{}; // none: the files without a readable date
    QList<PropertyFile> files{};
};

// The calendar date of an ISO-8601 text: in UTC when it names a zone or an
// offset, as written otherwise; none when it does not parse.
std::optional<QDate> calendarDate(const QString& text);
// Newest date first, list order inside a group, the undated last.
QList<Group> byDate(const QList<PropertyFile>& files);
// "Today", "Yesterday", else "MMMM d, yyyy" in English; "Undated" for none.
QString header(const std::optional<QDate>& date, const QDate& today);
// "x.y MB", or "N/A" without a size.
QString sizeText(const PropertyFile& file);
// Separators and reserved characters become "_", runs of blanks one blank,
// then the shared sanitiser; "download" when nothing is left.
QString saveName(const QString& name);

} // namespace PropertyFileGroups
