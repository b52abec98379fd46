/*
 * Turns a property's optional fields into the texts and badge colours of the property list, with a
 * fallback for each missing value so that callers need no checks of their own.
 */
#include "properties/screens/property_display.h"

#include "foundation/formatting/string_format.h"

#include <QStringList>

namespace PropertyDisplay {

QString formatPropertyType(const std::optional<QString>& type)
{
    if (!type)
        return QStringLiteral("N/A");
    const QString key = type->toLower();
    if (key == QLatin1String("residential"))
        return QStringLiteral("Residential");
    if (key == QLatin1String("commercial"))
        return QStringLiteral("Commercial");
    if (key == QLatin1String("mixed_use"))
        return QStringLiteral("Mixed Use");
    if (key == QLatin1String("land"))
        return QStringLiteral("Land");
    if (key == QLatin1String("other"))
        return QStringLiteral("Other");
    // Returns the received text and not the lowered key, so an unlisted type keeps its capitals.
    return *type;
}

QString formatLocation(const std::optional<QString>& city, const std::optional<QString>& county)
{
    QStringList parts;
    // Pointers avoid copying the optionals. City "Nakuru" with an empty county gives "Nakuru",
    // without a comma.
    for (const auto* part : {&city, &county})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    return parts.isEmpty() ? QStringLiteral("N/A") : parts.join(QStringLiteral(", "));
}

QString statusText(const std::optional<QString>& status) { return status ? valueInWords(*status) : QStringLiteral("N/A"); }

BadgeColors statusColors(const std::optional<QString>& status)
{
    // A missing status also falls through to the red set, next to the text "N/A".
    if (status && status->toLower() == QLatin1String("active"))
        return {QColor(0xE8F5E9), QColor(0xA5D6A7), QColor(0x43A047), QColor(0x2E7D32)};
    return {QColor(0xFFEBEE), QColor(0xEF9A9A), QColor(0xE53935), QColor(0xC62828)};
}

} // namespace PropertyDisplay
