#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <optional>

class QLabel;

// How the landlord's and tenant's support pages show a ticket's parts (the
// ticket page's chips serve the agency's ticket page too).
namespace PortalSupportCells {

// A chip's label and its colours (light or dark theme).
struct Chip {
    QString text{};
    QColor label{};      // dot and label
    QColor background{};
    QColor border{};
    QString family{};    // "green", "blue", "orange", "red", "yellow", "grey" or "darkgrey"
};

// The lists' chips: status closed/resolved green, in_progress/in_review
// blue, open/pending orange, anything else (missing and rejected too) grey.
Chip listStatus(const std::optional<QString>& status, bool dark = false);
// The ticket page's: closed dark grey, resolved green, in_progress/in_review
// blue, rejected red, open/pending orange, anything else light grey.
Chip pageStatus(const std::optional<QString>& status, bool dark = false);
// Both: urgent red, high orange, medium yellow, low green, else grey.
Chip priority(const std::optional<QString>& priority, bool dark = false);
// The colours of a family ("green", "darkgrey", ...).
Chip colours(const QString& family, const QString& text, bool dark);
// The request-type chip: neutral grey.
Chip neutral(const QString& text, bool dark);
// A ticket page's chip drawn on `label`: pale background, border, label in the family's dark shade.
void styleChip(QLabel* label, const Chip& chip, int size);

// A key of the row as text (a number in its text form), or none.
std::optional<QString> text(const QJsonObject& row, const char* key);
// The id as text, or none.
std::optional<QString> id(const QJsonObject& row);
// `ticket_code`, else "#" and the id, else "#N/A".
QString code(const QJsonObject& row);
// `request_type`, else `category`, else none.
std::optional<QString> requestType(const QJsonObject& row);
// The status label: capitals, "_" as a space, "N/A" for none.
QString statusLabel(const std::optional<QString>& status);
// "dd/MM/yyyy" in the clock time the text states; `missing` for none; a text that is no date as it is.
QString listDate(const std::optional<QString>& iso, const QString& missing);
// The landlord page's "MMM dd, yyyy hh:mm a" and the tenant page's "dd MMM yyyy, hh:mm a" ("N/A" for none).
QString landlordTime(const std::optional<QString>& iso);
QString tenantTime(const std::optional<QString>& iso);
// `messages_count` as a whole number, or 0.
int messageCount(const QJsonObject& row);

} // namespace PortalSupportCells
