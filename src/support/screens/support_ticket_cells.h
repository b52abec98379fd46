#pragma once

#include "support/models/support_ticket.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// How the agent's support pages show a ticket's parts. Each reads the record
// when the row read as one and the row's own keys otherwise, so a row that
// fails to read still shows with the fallbacks.
namespace SupportCells {

struct Chip {
    QString text;
    QColor foreground;
    QColor background;
};
// The status pill: lower-cased ("pending" when missing), "_" as a space, in capitals.
Chip statusChip(const std::optional<QString>& status);

// A text key of the row as sent, or none.
std::optional<QString> text(const QJsonObject& row, const char* key);
// "tenant" when missing.
QString userType(const SupportTicketRow& row);
// A server value in words.
QString shoutText(const QString& value);
// Blue for a landlord, green otherwise.
QColor userTypeColour(const QString& userType);
// The id as text, or empty.
QString idText(const SupportTicketRow& row);
// The assignee's name trimmed, or empty.
QString assignee(const SupportTicketRow& row);
inline const QColor unassignedColour{0xEA, 0x58, 0x0C};

// The date and time an ISO-8601 text states, as written (no move to local
// time; a bare date at midnight), or none when it is no date.
std::optional<QDateTime> clockTime(const QString& iso);
// `pattern` in en_US in the clock time the text states; "N/A" for none or
// empty; a text that is no date as it is.
QString formatted(const std::optional<QString>& iso, const QString& pattern);
// The moment an ISO-8601 text states as every page shows one, in the user's
// time zone: its day, or its day and time; "N/A" for none or empty; a text
// that is no date as it is.
QString shown(const std::optional<QString>& iso, bool withTime);
QString day(const std::optional<QString>& iso);
QString dayAndTime(const std::optional<QString>& iso);

} // namespace SupportCells
