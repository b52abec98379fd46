/*
 * Turns dates and moments into display texts through one fixed locale, and reads and writes the
 * "yyyy-MM-dd" form. The format methods print the calendar fields they are given; the shown ones
 * first convert a moment to local time and then hand it to them. Missing or invalid input gives an
 * empty text or none in the optional-taking methods, so callers need no check of their own.
 */
#include "foundation/formatting/date_utils.h"

#include <QLocale>

namespace {
const QLocale& usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString timeOfDay(const QTime& t)
{
    return usEnglish().toString(t, QStringLiteral("h:mm AP"));
}
}

QString DateUtils::formatDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return {};
    return formatDate(std::optional<QDate>(date->date()));
}

QString DateUtils::formatDate(const std::optional<QDate>& date)
{
    if (!date || !date->isValid())
        return {};
    return usEnglish().toString(*date, QStringLiteral("dd/MM/yyyy"));
}

QString DateUtils::formatDateTime(const QDateTime& dateTime)
{
    // No validity check here: shownDayTime filters out invalid moments before it calls this.
    return usEnglish().toString(dateTime.date(), QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
        + usEnglish().toString(dateTime.time(), QStringLiteral("HH:mm"));
}

QString DateUtils::formatLastSeenWhatsAppStyle(const QDateTime& lastSeen)
{
    return formatLastSeenWhatsAppStyle(lastSeen, QDateTime::currentDateTime());
}

QString DateUtils::formatLastSeenWhatsAppStyle(const QDateTime& lastSeen, const QDateTime& now)
{
    const qint64 seconds = lastSeen.secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    // A moment after `now` gives a negative count and lands here too, so a clock slightly ahead
    // still reads as just now.
    if (minutes < 1)
        return QStringLiteral("last seen just now");
    if (hours < 1)
        return QStringLiteral("last seen %1 mins ago").arg(minutes);
    const QDate seenDay = lastSeen.date();
    const QDate today = now.date();
    // Under 24 hours is not enough, the day must match as well: seen at 23:00 and read at 10:00 is
    // 11 hours, yet falls through to "yesterday at 11:00 PM".
    if (days < 1 && seenDay.day() == today.day())
        return QStringLiteral("last seen %1 hrs ago").arg(hours);
    if (seenDay == today.addDays(-1))
        return QStringLiteral("last seen yesterday at ") + timeOfDay(lastSeen.time());
    return QStringLiteral("last seen ") + usEnglish().toString(seenDay, QStringLiteral("d MMMM yyyy"))
        + QStringLiteral(" at ") + timeOfDay(lastSeen.time());
}

QString DateUtils::shownDay(const std::optional<QDateTime>& at)
{
    if (!at || !at->isValid())
        return {};
    return formatDate(std::optional<QDateTime>(at->toLocalTime()));
}

QString DateUtils::shownDayTime(const QDateTime& at) { return at.isValid() ? formatDateTime(at.toLocalTime()) : QString(); }

std::optional<QString> DateUtils::shownDay(const QString& sent)
{
    const QString text = sent.trimmed();
    // A bare day is printed without time-zone conversion, which could move it to a neighbouring
    // day. The length test keeps timestamps out, since their first ten characters also form a
    // valid day.
    if (const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")); day.isValid() && text.size() == 10)
        return formatDate(std::optional<QDate>(day));
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // Converted to local time: "2024-03-05T22:30:00Z" shows as 06/03/2024 for a user three hours
    // ahead of UTC.
    return shownDay(std::optional<QDateTime>(at));
}

std::optional<QDate> DateUtils::isoDay(const std::optional<QString>& text)
{
    const QDate day = text ? QDate::fromString(*text, QStringLiteral("yyyy-MM-dd")) : QDate();
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

std::optional<QString> DateUtils::isoText(const std::optional<QDate>& day)
{
    return day ? std::optional<QString>(day->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
}
