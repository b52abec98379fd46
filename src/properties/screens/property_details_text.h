#pragma once

#include "foundation/money/money.h"
#include "properties/models/property.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

struct RowAction;

// What the property and unit detail pages show, worked out without widgets.
namespace PropertyDetailsText {

struct InfoRow {
    QString label;
    QString value;
    bool operator==(const InfoRow&) const = default;
};

// A server value in words (valueInWords); a blank text unchanged.
QString capitalise(const QString& text);
// An e-mail row's value past 30 characters: its first 27 and "...".
QString infoValue(const QString& label, const QString& value);
// A decimal number in its shortest exact form; a whole value keeps ".0".
QString shortestDecimal(double value);
// A value as received: whole JSON numbers as digits, others in their
// shortest form (15000.0 stays 15000.0), texts as they are.
QString valueText(const QJsonValue& value);
// The status compared trimmed and in any case.
bool isOccupied(const QJsonValue& status);
bool isOccupied(const std::optional<QString>& status);

struct HeaderFigures {
    std::optional<Money> lowestRent;
    qint64 bedrooms = 0;
    qint64 bathrooms = 0;
    qint64 units = 0;
};
HeaderFigures headerFigures(const Property& property);
// The lowest rent cut to whole digits, no grouping.
QString rentDigits(const Money& rent);

QList<InfoRow> basicRows(const Property& property);
QList<InfoRow> locationRows(const Property& property);
QList<InfoRow> landlordRows(const Property& property);

// The gallery's tiles: which loaded image each tile shows and the overlay
// on the last one ("+N"); compact is the narrow form (a large tile and three small).
struct GalleryPlan {
    QList<int> tiles;
    QString overlay;
    int total = 0;
};
GalleryPlan galleryPlan(int loaded, std::optional<qint64> totalImages, bool compact);

// ---- units ----
QString unitLabel(const QJsonObject& unit);
QString unitTypeText(const QJsonObject& unit);
QString unitStatusText(const QJsonObject& unit);
struct BadgeColors {
    QColor background, text;
};
BadgeColors unitStatusColors(const QJsonValue& status);
// "KSh " and the value as received; "N/A" when absent.
QString moneyText(const QJsonValue& value);
QString percentText(const QJsonValue& value);
struct OccupantCell {
    QString text;
    bool named = false; // blue and upright; grey italic otherwise
};
OccupantCell occupantCell(const QJsonObject& unit);
// The unit's facts in card order ("Type", "Bedrooms", ...), present keys only.
QList<InfoRow> unitFacts(const QJsonObject& unit);
// The menu of a unit: view, files, edit, allocate (when not occupied), delete.
QList<RowAction> unitActions(const QJsonObject& unit);
QString unitIdText(const QJsonObject& unit);

// ---- the unit page ----
// Absent, not a number and unreadable text give 0.
Money amountOf(const QJsonValue& value);
// "KSh 12,500.00".
QString currency(const Money& value);
// One decimal and "%"; "0%" when absent.
QString commissionText(const std::optional<double>& rate);
// A date or timestamp in `format` (en_US): its own calendar day, the UTC day
// when it carries a zone; "N/A" when absent or unreadable.
QString dateText(const QJsonValue& value, const QString& format);
// The unit page's status badge colour (any case).
QColor statusBadgeColour(const QString& status);
QColor priorityColour(const QJsonValue& priority);
}
