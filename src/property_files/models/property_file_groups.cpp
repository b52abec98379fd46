/*
 * Turns file records into what the galleries show. byDate reads each createdAt through
 * calendarDate and groups the files by day, and header words a group's date relative to the day
 * passed in as today, so the clock is not read here.
 */
#include "property_files/models/property_file_groups.h"

#include "foundation/downloads/download_names.h"
#include "foundation/formatting/date_utils.h"

#include <QDateTime>
#include <QRegularExpression>
#include <map>

namespace PropertyFileGroups {

std::optional<QDate> calendarDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    // A time without a zone is read as written, never moved to another day.
    if (moment.timeSpec() == Qt::LocalTime)
        return moment.date();
    // 2024-05-01T23:30:00-02:00 is 01:30 UTC on the next day, so it counts as 2 May.
    return moment.toUTC().date();
}

QList<Group> byDate(const QList<PropertyFile>& files)
{
    // The map sorts newest day first, so walking it yields the groups in their final order, and
    // appending keeps the input order within a day.
    std::map<QDate, QList<PropertyFile>, std::greater<QDate>> dated;
    QList<PropertyFile> undated;
    for (const PropertyFile& file : files) {
        const std::optional<QDate> day = file.createdAt ? calendarDate(*file.createdAt) : std::nullopt;
        if (day)
            dated[*day].append(file);
        else
            undated.append(file);
    }
    QList<Group> out;
    for (const auto& [day, list] : dated)
        out.append({day, list});
    // Added only when it has files, so no "Undated" header stands over an empty group.
    if (!undated.isEmpty())
        out.append({std::nullopt, undated});
    return out;
}

QString header(const std::optional<QDate>& date, const QDate& today)
{
    if (!date)
        return QStringLiteral("Undated");
    if (*date == today)
        return QStringLiteral("Today");
    if (*date == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return DateUtils::formatDate(date);
}

QString sizeText(const PropertyFile& file)
{
    if (!file.fileSizeMb)
        return QStringLiteral("N/A");
    // One decimal is kept: 2.34 reads "2.3 MB" and 0.04 reads "0.0 MB".
    return QString::number(*file.fileSizeMb, 'f', 1) + QStringLiteral(" MB");
}

QString saveName(const QString& name)
{
    QString out = name;
    static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // "Plan A/B:  final" becomes "Plan A_B_ final" once both replacements have run.
    out.replace(reserved, QStringLiteral("_"));
    out.replace(blanks, QStringLiteral(" "));
    out = out.trimmed();
    return DownloadNames::sanitizeOr(out, QStringLiteral("download"));
}

} // namespace PropertyFileGroups
