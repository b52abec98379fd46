#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

class PlainLabel;

// The status and priority chips of the landlord and tenant maintenance pages:
// one colour family per value (compared in lower case), its shade 50 as the
// fill, 200 as the border and 800 for the dot and the text. They differ from
// the agent desk's chips on purpose (archived and unknown values are grey).
namespace PortalChips {

struct Shades {
    QColor fill;
    QColor border;
    QColor text;
};

// completed green, in_progress blue, pending orange, cancelled red, anything else grey.
Shades statusShades(const std::optional<QString>& status);
// urgent red, high orange, medium yellow, low green, anything else grey.
Shades priorityShades(const std::optional<QString>& priority);
// The neutral grey of the request-type chip and of missing values.
Shades greyShades();

// "IN PROGRESS" from "in_progress"; `missing` when absent.
QString statusText(const std::optional<QString>& status, const QString& missing = QStringLiteral("N/A"));
// "URGENT", underscores kept; `missing` when absent.
QString priorityText(const std::optional<QString>& priority, const QString& missing = QStringLiteral("N/A"));

// The colours of a table column drawn by StatusChipDelegate (its ValueRole).
QVariant delegateColours(const Shades& shades);
// A chip as a widget: a dot and the text, rounded, in the shades.
PlainLabel* chip(const QString& text, const Shades& shades, const QString& objectName, qreal pixelSize = 12);

} // namespace PortalChips
