/*
 * Turns raw request values into the words and colours that maintenance pages show. Text functions
 * settle absent or blank input themselves and leave the wording to valueInWords, DateUtils or
 * Money::shown. Colour functions lower-case the value and walk a chain of exact comparisons that
 * ends in a neutral fallback, so an unknown value still gets a colour. Chips take a three-colour
 * set from the constants below, while pills and priority marks take one stronger colour. Nothing
 * here keeps state between calls, and the current time comes in as an argument.
 */
#include "maintenance/screens/maintenance_display.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"

#include <QLocale>
#include <cmath>

namespace MaintenanceDisplay {

namespace {
MaintenanceDisplay::Tones displayTones(QRgb bg, QRgb border, QRgb text)
{
    // QColor::fromRgb ignores the alpha byte, so these six-digit values come out opaque.
    return {QColor::fromRgb(bg), QColor::fromRgb(border), QColor::fromRgb(text)};
}
const Tones kGreen = displayTones(0xE8F5E9, 0xA5D6A7, 0x2E7D32);
const Tones kBlue = displayTones(0xE3F2FD, 0x90CAF9, 0x1565C0);
const Tones kOrange = displayTones(0xFFF3E0, 0xFFCC80, 0xEF6C00);
const Tones kRed = displayTones(0xFFEBEE, 0xEF9A9A, 0xC62828);
const Tones kYellow = displayTones(0xFFFDE7, 0xFFF59D, 0xF9A825);
const Tones kGrey = displayTones(0xFAFAFA, 0xEEEEEE, 0x424242);

// An absent value becomes a null string, which matches none of the names compared below and so
// falls through to the caller's fallback colour.
QString displayLower(const std::optional<QString>& v) { return v ? v->toLower() : QString(); }
} // namespace

QString capitalize(const QString& text)
{
    // Blank text goes back with its spaces intact, so valueInWords gets only text with a visible
    // character.
    if (text.trimmed().isEmpty())
        return text;
    return valueInWords(text);
}

QString formatDate(const QDateTime& at)
{
    // An empty result from shownDay is the signal that the day could not be worded; the ISO text
    // then takes its place.
    const QString text = DateUtils::shownDay(std::optional<QDateTime>(at));
    return text.isEmpty() ? at.toString(Qt::ISODateWithMs) : text;
}

std::optional<QString> currencyOrNA(const std::optional<Money>& amount)
{
    if (!amount)
        return std::nullopt;
    return amount->shown();
}

QString compactCurrency(const std::optional<Money>& amount)
{
    if (!amount)
        return QStringLiteral("N/A");
    return amount->shown();
}

QString slaTrackText(const std::optional<QDateTime>& due, const QDateTime& now)
{
    if (!due)
        return QStringLiteral("N/A");
    // The comparison is strict and works on instants, whatever time zone each side carries: due
    // 10:00 UTC is still "On Track" at 10:00 and "OVERDUE" a millisecond later.
    return *due < now ? QStringLiteral("OVERDUE") : QStringLiteral("On Track");
}

QString chipLabel(const std::optional<QString>& value)
{
    if (!value)
        return QStringLiteral("N/A");
    return valueInWords(*value);
}

// The chip palette differs from statusAccentColor: "cancelled" is red here and grey there, and
// "open" and "closed" have no case here, so both end in grey.
Tones statusChipTones(const std::optional<QString>& status)
{
    const QString s = displayLower(status);
    if (s == QLatin1String("completed"))
        return kGreen;
    if (s == QLatin1String("in_progress"))
        return kBlue;
    if (s == QLatin1String("pending"))
        return kOrange;
    if (s == QLatin1String("cancelled"))
        return kRed;
    return kGrey;
}

Tones slaChipTones(const std::optional<QString>& slaStatus)
{
    const QString s = displayLower(slaStatus);
    if (s == QLatin1String("resolved") || s == QLatin1String("within_sla"))
        return kGreen;
    if (s == QLatin1String("warning") || s == QLatin1String("near_breach"))
        return kOrange;
    if (s == QLatin1String("breached") || s == QLatin1String("overdue"))
        return kRed;
    return kGrey;
}

Tones priorityChipTones(const QString& priority)
{
    const QString s = priority.toLower();
    if (s == QLatin1String("urgent"))
        return kRed;
    if (s == QLatin1String("high"))
        return kOrange;
    if (s == QLatin1String("medium"))
        return kYellow;
    if (s == QLatin1String("low"))
        return kGreen;
    return kGrey;
}

// Finished and waiting states are paired: "closed" shares the green of "completed", and "open" the
// orange of "pending".
QColor statusAccentColor(const std::optional<QString>& status)
{
    const QString s = displayLower(status);
    if (s == QLatin1String("completed") || s == QLatin1String("closed"))
        return QColor(0x4CAF50);
    if (s == QLatin1String("in_progress"))
        return QColor(0x2196F3);
    if (s == QLatin1String("cancelled"))
        return QColor(0x9E9E9E);
    if (s == QLatin1String("pending") || s == QLatin1String("open"))
        return QColor(0xFF9800);
    return QColor(0x607D8B);
}

QColor priorityColor(const std::optional<QString>& priority)
{
    const QString s = displayLower(priority);
    if (s == QLatin1String("urgent"))
        return QColor(0xF44336);
    if (s == QLatin1String("high"))
        return QColor(0xFF9800);
    if (s == QLatin1String("medium"))
        return QColor(0xFFC107);
    if (s == QLatin1String("low"))
        return QColor(0x4CAF50);
    return QColor(0x607D8B);
}

QString listCostText(const std::optional<Money>& actualCost, const std::optional<Money>& costEstimate)
{
    // Presence decides, not the amount: an actual cost of 0 hides an estimate of 1,250.50.
    if (actualCost)
        return actualCost->shown();
    if (costEstimate)
        return QStringLiteral("Est: ") + costEstimate->shown();
    return QStringLiteral("N/A");
}

QString cardCostText(const std::optional<Money>& actualCost, const std::optional<Money>& costEstimate)
{
    // Unlike listCostText, an estimate shown here carries no "Est: " prefix, so it reads the same
    // as an actual cost.
    const std::optional<Money> cost = actualCost ? actualCost : costEstimate;
    return cost ? cost->shown() : QStringLiteral("Cost pending");
}

QString cardStatusText(const std::optional<QString>& status)
{
    if (!status)
        return QStringLiteral("Unknown");
    return valueInWords(*status);
}

// Matches statusAccentColor except for "closed", which gets the blue-grey fallback here instead of
// green; a colour changed in one probably has to change in both.
QColor cardStatusColor(const std::optional<QString>& status)
{
    const QString s = displayLower(status);
    if (s == QLatin1String("completed"))
        return QColor(0x4CAF50);
    if (s == QLatin1String("in_progress"))
        return QColor(0x2196F3);
    if (s == QLatin1String("cancelled"))
        return QColor(0x9E9E9E);
    if (s == QLatin1String("pending") || s == QLatin1String("open"))
        return QColor(0xFF9800);
    return QColor(0x607D8B);
}

QString sizeText(const QJsonValue& fileSize)
{
    // A size sent as a JSON string, such as "2048", is not converted and counts as unknown.
    if (!fileSize.isDouble())
        return QStringLiteral("Unknown size");
    const double bytes = fileSize.toDouble();
    const double kb = bytes / 1024.0;
    // The switch tests the unrounded value: 1536 bytes give "1.5 KB", 1048576 give exactly 1024 KB
    // and so "1.0 MB", but 1048575 still print as "1024.0 KB". There is no smaller or larger unit,
    // so 100 bytes read "0.1 KB".
    if (kb < 1024.0)
        return QString::number(kb, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

} // namespace MaintenanceDisplay
