#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Display texts for dates, always in US English whatever the interface
// language. The calendar fields are read as passed (no time-zone conversion).
class DateUtils {
public:
    static QString formatDate(const std::optional<QDateTime>& date);
    static QString formatDate(const std::optional<QDate>& date);
    static QString formatDateTime(const QDateTime& dateTime);
    static QString formatLastSeenWhatsAppStyle(const QDateTime& lastSeen);
    // The same against a given "now" (tests, and callers with a clock of their own).
    static QString formatLastSeenWhatsAppStyle(const QDateTime& lastSeen, const QDateTime& now);

    // The one display of a moment on every page, in the user's time zone: its
    // day ("dd/MM/yyyy", empty for none) or its day and time ("dd/MM/yyyy HH:mm").
    static QString shownDay(const std::optional<QDateTime>& at);
    static QString shownDayTime(const QDateTime& at);
    // The same for a day as sent ("yyyy-MM-dd", or a timestamp): none for a text
    // that is no day.
    static std::optional<QString> shownDay(const QString& sent);

    // A query's "yyyy-MM-dd" day as a date (none for none or a text that is no
    // such day), and a date as that text.
    static std::optional<QDate> isoDay(const std::optional<QString>& text);
    static std::optional<QString> isoText(const std::optional<QDate>& day);
};
