#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Cell and card texts of the property list, shared by both layouts.
namespace PropertyDisplay {
// "Mixed Use" for mixed_use in any case; an unknown type as received; "N/A" when missing.
QString formatPropertyType(const std::optional<QString>& type);
// City and county that are present and not empty, joined by ", "; "N/A" when neither.
QString formatLocation(const std::optional<QString>& city, const std::optional<QString>& county);
// The badge's text: the status in capitals, "N/A" when missing.
QString statusText(const std::optional<QString>& status);

struct BadgeColors {
    QColor background, border, dot, text;
};
// Green only for "active" in any case; red for everything else.
BadgeColors statusColors(const std::optional<QString>& status);
}
