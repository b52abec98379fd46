/*
 * Turns the raw JSON fields of a support row into display text and coloured chips. The status and
 * priority functions compare a lower-cased value to pick a colour family, and colours() turns that
 * family into label, background and border colours for the light or dark theme. styleChip() then
 * puts a finished chip on a label. The functions keep no state between calls, so they can be used
 * in any order.
 */
#include "support/screens/portal_support_cells.h"

#include "foundation/formatting/string_format.h"
#include "support/screens/support_ticket_cells.h"
#include "ui/theme/material_colors.h"

#include <QJsonValue>
#include <QLabel>
#include <QVariant>
#include <cmath>

namespace PortalSupportCells {

Chip colours(const QString& family, const QString& text, bool dark)
{
    const bool darkGrey = family == QLatin1String("darkgrey");
    const Material::Hue s = Material::hue(darkGrey ? QStringLiteral("grey") : family);
    Chip chip;
    chip.text = text;
    chip.family = family;
    if (family == QLatin1String("grey") || darkGrey) {
        chip.background = dark ? s.s900 : darkGrey ? s.s200 : s.s50;
        chip.border = dark ? s.s800 : darkGrey ? s.s400 : s.s200;
        chip.label = dark ? s.s400 : s.s800;
        return chip;
    }
    // Yellow gets a lower opacity than the other hues in the dark theme, 0.2 and 0.4 against 0.3
    // and 0.5. The light theme makes no difference.
    const bool yellow = family == QLatin1String("yellow");
    chip.background = dark ? Material::withOpacity(s.s900, yellow ? 0.2 : 0.3) : s.s50;
    chip.border = dark ? Material::withOpacity(s.s800, yellow ? 0.4 : 0.5) : s.s200;
    chip.label = dark ? s.s400 : s.s800;
    return chip;
}

// Missing and null give none; an empty string is returned as a value.
std::optional<QString> text(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers print without exponent or fraction: 1234567 gives "1234567" and 2.5 gives
        // "2.5". The 1e15 limit also keeps the cast well inside the range of qint64.
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.toVariant().toString();
}

std::optional<QString> id(const QJsonObject& row) { return text(row, "id"); }

// An empty ticket_code counts as none and falls back to the id: 42 gives "#42", and no id gives
// "#N/A".
QString code(const QJsonObject& row)
{
    if (const auto c = text(row, "ticket_code"); c && !c->isEmpty())
        return *c;
    return QStringLiteral("#") + id(row).value_or(QStringLiteral("N/A"));
}

// The category is used only when request_type is missing or null; an empty request_type still
// wins.
std::optional<QString> requestType(const QJsonObject& row)
{
    if (const auto t = text(row, "request_type"))
        return t;
    return text(row, "category");
}

QString statusLabel(const std::optional<QString>& status)
{
    if (!status)
        return QStringLiteral("N/A");
    return valueInWords(*status);
}

// Closed and resolved share green here, and "rejected" falls to grey with any unknown status.
// pageStatus() separates all three.
Chip listStatus(const std::optional<QString>& status, bool dark)
{
    const QString s = status.value_or(QString()).toLower();
    QString family = QStringLiteral("grey");
    if (s == QLatin1String("closed") || s == QLatin1String("resolved"))
        family = QStringLiteral("green");
    else if (s == QLatin1String("in_progress") || s == QLatin1String("in_review"))
        family = QStringLiteral("blue");
    else if (s == QLatin1String("open") || s == QLatin1String("pending"))
        family = QStringLiteral("orange");
    return colours(family, statusLabel(status), dark);
}

// These colours are fixed and do not come from a hue. QColor takes a plain RGB number as fully
// opaque.
Chip neutral(const QString& text, bool dark)
{
    return Chip{.text = text, .label = dark ? QColor(0xE0E0E0) : QColor(0x616161),
                .background = dark ? QColor(0x424242) : QColor(0xF5F5F5), .border = dark ? QColor(0x616161) : QColor(0xE0E0E0),
                .family = QStringLiteral("neutral")};
}

// The size is passed as text because this form of arg() accepts only strings. Background and
// border are written with their alpha, which the dark colours need.
void styleChip(QLabel* label, const Chip& chip, int size)
{
    label->setText(chip.text);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3; border-radius: 8px; padding: 3px 8px;"
                                        " font-size: %4px; font-weight: 700; }")
                             .arg(chip.background.name(QColor::HexArgb), chip.border.name(QColor::HexArgb), chip.label.name(), QString::number(size)));
}

Chip pageStatus(const std::optional<QString>& status, bool dark)
{
    const QString s = status.value_or(QString()).toLower();
    QString family = QStringLiteral("grey");
    if (s == QLatin1String("closed"))
        family = QStringLiteral("darkgrey");
    else if (s == QLatin1String("resolved"))
        family = QStringLiteral("green");
    else if (s == QLatin1String("in_progress") || s == QLatin1String("in_review"))
        family = QStringLiteral("blue");
    else if (s == QLatin1String("rejected"))
        family = QStringLiteral("red");
    else if (s == QLatin1String("open") || s == QLatin1String("pending"))
        family = QStringLiteral("orange");
    return colours(family, statusLabel(status), dark);
}

// An unknown priority keeps its own words on grey; only a missing one reads "N/A".
Chip priority(const std::optional<QString>& priority, bool dark)
{
    const QString p = priority.value_or(QString()).toLower();
    QString family = QStringLiteral("grey");
    if (p == QLatin1String("urgent"))
        family = QStringLiteral("red");
    else if (p == QLatin1String("high"))
        family = QStringLiteral("orange");
    else if (p == QLatin1String("medium"))
        family = QStringLiteral("yellow");
    else if (p == QLatin1String("low"))
        family = QStringLiteral("green");
    return colours(family, priority ? valueInWords(*priority) : QStringLiteral("N/A"), dark);
}

QString listDate(const std::optional<QString>& iso, const QString& missing)
{
    if (!iso || iso->isEmpty())
        return missing;
    return SupportCells::day(iso);
}

QString landlordTime(const std::optional<QString>& iso) { return SupportCells::dayAndTime(iso); }

QString tenantTime(const std::optional<QString>& iso) { return SupportCells::dayAndTime(iso); }

// Anything but a whole JSON number counts as 0, so "3" as text and 2.5 both give 0, and -1 is
// raised to 0.
int messageCount(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("messages_count"));
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()))
        return 0;
    return std::max(0, int(v.toDouble()));
}

} // namespace PortalSupportCells
