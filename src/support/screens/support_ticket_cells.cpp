/*
 * Turns the parts of a ticket row into display text and colours. The row readers take a value from
 * the parsed record when there is one and from the raw JSON otherwise, then apply a fallback.
 * Dates take one of two paths: formatted() keeps the clock time as written, by way of clockTime(),
 * while shown() hands the parsed moment to DateUtils and falls back to formatted() when the text
 * does not parse. Nothing here keeps state.
 */
#include "support/screens/support_ticket_cells.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"

#include <QDateTime>
#include <QLocale>

namespace SupportCells {

Chip statusChip(const std::optional<QString>& status)
{
    const QString s = status.value_or(QStringLiteral("pending")).toLower();
    const QString shown = shoutText(s);
    // Compared with the raw lower-cased value, not the shown text: "IN_REVIEW" becomes "in_review"
    // and matches below, which its wording for display need not do.
    if (s == QLatin1String("resolved"))
        return {shown, QColor(0x15803D), QColor(0xDCFCE7)};
    if (s == QLatin1String("in_review"))
        return {shown, QColor(0x0369A1), QColor(0xE0F2FE)};
    if (s == QLatin1String("rejected"))
        return {shown, QColor(0x991B1B), QColor(0xFEE2E2)};
    // Covers "pending" and also a status not named above, so a new server value still gets a pill
    // with its own text.
    return {shown, QColor(0x92400E), QColor(0xFEF3C7)};
}

std::optional<QString> text(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString userType(const SupportTicketRow& row)
{
    // The record wins even when its field is missing: the answer is then "tenant", whatever the
    // JSON key holds.
    const std::optional<QString> type = row.ticket ? row.ticket->userType : text(row.json, "user_type");
    return type.value_or(QStringLiteral("tenant"));
}

QString shoutText(const QString& value) { return valueInWords(value); }

QColor userTypeColour(const QString& userType)
{
    return userType == QLatin1String("landlord") ? QColor(0x1D4ED8) : QColor(0x15803D);
}

QString idText(const SupportTicketRow& row)
{
    if (row.ticket)
        return row.ticket->id ? QString::number(*row.ticket->id) : QString();
    const QJsonValue id = row.json.value(QStringLiteral("id"));
    // JSON numbers arrive as doubles. Without the cast, QString::number would shorten 1234567 to
    // "1.23457e+06".
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return id.isString() ? id.toString() : QString();
}

QString assignee(const SupportTicketRow& row)
{
    const std::optional<QString> name = row.ticket ? row.ticket->assignedToStaffName : text(row.json, "assigned_to_staff_name");
    return name.value_or(QString()).trimmed();
}

std::optional<QDateTime> clockTime(const QString& iso)
{
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(iso, Qt::ISODate);
    if (!at.isValid()) {
        const QDate d = QDate::fromString(iso, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        at = QDateTime(d, QTime(0, 0));
    }
    // The clock time the text states: no move to local time.
    return QDateTime(at.date(), at.time());
}

QString formatted(const std::optional<QString>& iso, const QString& pattern)
{
    if (!iso || iso->isEmpty())
        return QStringLiteral("N/A");
    const std::optional<QDateTime> at = clockTime(*iso);
    // The fixed locale keeps month and day names in English whatever the system language.
    return at ? QLocale(QLocale::English, QLocale::UnitedStates).toString(*at, pattern) : *iso;
}

QString shown(const std::optional<QString>& iso, bool withTime)
{
    if (!iso || iso->isEmpty())
        return QStringLiteral("N/A");
    QDateTime at = QDateTime::fromString(*iso, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*iso, Qt::ISODate);
    if (!at.isValid()) {
        // A bare day, or no date at all.
        return formatted(iso, withTime ? QStringLiteral("dd/MM/yyyy HH:mm") : QStringLiteral("dd/MM/yyyy"));
    }
    return withTime ? DateUtils::shownDayTime(at) : DateUtils::shownDay(at);
}

QString day(const std::optional<QString>& iso) { return shown(iso, false); }

QString dayAndTime(const std::optional<QString>& iso) { return shown(iso, true); }

} // namespace SupportCells
