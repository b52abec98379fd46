/*
 * Maps a request's status or priority to three colours and a display text, then hands these to a
 * table column as delegate colours or to a finished chip label. Values are matched in lower case
 * against fixed palettes, and a value that matches none ends in grey. Nothing is kept between
 * calls beyond those palettes.
 */
#include "portal_maintenance/screens/portal_chips.h"

#include "foundation/formatting/string_format.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

namespace PortalChips {

namespace {
Shades shadesOf(QRgb fill, QRgb border, QRgb text) { return {QColor::fromRgb(fill), QColor::fromRgb(border), QColor::fromRgb(text)}; }
const Shades kGrey = shadesOf(0xFAFAFA, 0xEEEEEE, 0x424242);
const Shades kRed = shadesOf(0xFFEBEE, 0xEF9A9A, 0xC62828);
const Shades kOrange = shadesOf(0xFFF3E0, 0xFFCC80, 0xEF6C00);
const Shades kYellow = shadesOf(0xFFFDE7, 0xFFF59D, 0xF9A825);
const Shades kGreen = shadesOf(0xE8F5E9, 0xA5D6A7, 0x2E7D32);
const Shades kBlue = shadesOf(0xE3F2FD, 0x90CAF9, 0x1565C0);

// An absent value becomes an empty string, which equals none of the names compared below and so
// ends in grey; " Pending " becomes "pending" and is matched.
QString lowered(const std::optional<QString>& value) { return value ? value->trimmed().toLower() : QString(); }
} // namespace

Shades statusShades(const std::optional<QString>& status)
{
    const QString s = lowered(status);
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

Shades priorityShades(const std::optional<QString>& priority)
{
    const QString p = lowered(priority);
    if (p == QLatin1String("urgent"))
        return kRed;
    if (p == QLatin1String("high"))
        return kOrange;
    if (p == QLatin1String("medium"))
        return kYellow;
    if (p == QLatin1String("low"))
        return kGreen;
    return kGrey;
}

Shades greyShades() { return kGrey; }

QString statusText(const std::optional<QString>& status, const QString& missing)
{
    // Only absence gives `missing`; a status that is present but empty still goes through
    // valueInWords.
    return status ? valueInWords(*status) : missing;
}

QString priorityText(const std::optional<QString>& priority, const QString& missing)
{
    return priority ? valueInWords(*priority) : missing;
}

QVariant delegateColours(const Shades& shades) { return StatusChipDelegate::colours(shades.fill, shades.text, shades.border); }

PlainLabel* chip(const QString& text, const Shades& shades, const QString& objectName, qreal pixelSize)
{
    auto* label = PlainLabel::make(QStringLiteral("\u25CF ") + text, objectName);
    // The accessible name leaves out the dot, so a screen reader gets the plain text.
    label->setAccessibleName(text);
    // The first arg call fills %1 to %3 together and leaves %4 for the pixel size.
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;color:%3;border-radius:8px;"
                                        "padding:3px 10px;font-weight:600;font-size:%4px;}")
                             .arg(UiKit::css(shades.fill), UiKit::css(shades.border), UiKit::css(shades.text))
                             .arg(pixelSize));
    // Maximum keeps the chip from growing past its size hint when the layout has room to spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

} // namespace PortalChips
