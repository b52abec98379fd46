/*
 * Turns property records and their units, which arrive as raw JSON objects, into what a details
 * page displays: text, label and value rows, header totals, gallery tile plans, colours and unit
 * actions. The functions are free and keep no state, so they can be called in any order and the
 * result depends only on the arguments. Most unit readers first ask detailsPresent whether a field
 * is there, then pass it through valueText, Money or a number reader, with "N/A" standing in for a
 * missing field. Occupancy is decided in isOccupied, which both the occupant cell and the action
 * list rely on.
 */
#include "properties/screens/property_details_text.h"

#include "foundation/formatting/string_format.h"
#include "ui/list/column_table_model.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace PropertyDetailsText {

namespace {

// QJsonObject::value returns Undefined for an absent key, so this treats an absent key and an
// explicit null alike. An empty string or a zero still counts as present.
bool detailsPresent(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// A number, or a text read as one (none when it does not read).
double detailsNumberOr0(const QJsonValue& v, bool whole)
{
    // Whole mode cuts towards zero instead of rounding, so 2.9 counts as 2.
    if (v.isDouble())
        return whole ? std::trunc(v.toDouble()) : v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const QString t = v.toString().trimmed();
        if (whole) {
            // In whole mode the text itself must be an integer: " 3 " gives 3 after trimming,
            // while "2.5" does not parse and gives 0.
            const qint64 n = t.toLongLong(&ok);
            return ok ? static_cast<double>(n) : 0;
        }
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0;
    }
    return 0;
}

void detailsAdd(QList<InfoRow>& rows, const QString& label, const std::optional<QString>& value)
{
    // Tests only that a value exists, so a present but empty string still gets a row. The label is
    // passed on to infoValue because shortening depends on it.
    if (value)
        rows.append({label, infoValue(label, *value)});
}

QColor detailsColour(const char* key)
{
    return QColor(QLatin1String(key));
}

} // namespace

QString capitalise(const QString& text)
{
    // Blank text goes back exactly as given, spaces included; only text with content reaches
    // valueInWords.
    if (text.trimmed().isEmpty())
        return text;
    return valueInWords(text);
}

QString infoValue(const QString& label, const QString& value)
{
    // Cutting to 27 characters plus three dots makes the result 30 long, the same as the longest
    // address left whole. A 30-character address is unchanged, a 31-character one is cut.
    if (label.toLower() == QLatin1String("email") && value.size() > 30)
        return value.left(27) + QStringLiteral("...");
    return value;
}

QString shortestDecimal(double value)
{
    QString t = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Adds ".0" when the shortest form has neither a point nor an exponent: 36 becomes "36.0",
    // while -1.25 stays as it is. Without the finite check, infinity would come out as "inf.0".
    if (std::isfinite(value) && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

QString valueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        // Whole numbers sent without a point stay integers in the parsed document.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return QString::number(v.toLongLong());
        return shortestDecimal(value.toDouble());
    }
    // Null, undefined, arrays and objects all end here as an empty string, so callers that want
    // "N/A" must test for presence first.
    return QString();
}

bool isOccupied(const QJsonValue& status)
{
    // Case and surrounding spaces are ignored, so " Occupied " matches. A status that is not text
    // counts as not occupied.
    return status.isString() && status.toString().trimmed().toLower() == QLatin1String("occupied");
}

bool isOccupied(const std::optional<QString>& status)
{
    return status && status->trimmed().toLower() == QLatin1String("occupied");
}

HeaderFigures headerFigures(const Property& property)
{
    HeaderFigures f;
    // The unit count comes from the property's own total, not from the length of the unit list, so
    // it is filled in even when no list is present.
    f.units = property.totalUnits.value_or(0);
    if (!property.units)
        return f;
    for (const QJsonValue& entry : *property.units) {
        if (!entry.isObject())
            continue;
        const QJsonObject u = entry.toObject();
        const QJsonValue rent = u.value(QStringLiteral("rent_amount"));
        if (detailsPresent(rent)) {
            const Money r = Money::of(detailsNumberOr0(rent, false));
            // Zero and negative rents are passed over, which also drops unreadable text because
            // that reads as 0. With rents 0, "12000" and 9500, the first is skipped, 12000 is
            // taken and 9500 then replaces it. If no rent is positive, lowestRent is left unset.
            if (r.isPositive() && (!f.lowestRent || r < *f.lowestRent))
                f.lowestRent = r;
        }
        const QJsonValue beds = u.value(QStringLiteral("bedrooms"));
        if (detailsPresent(beds))
            f.bedrooms += static_cast<qint64>(detailsNumberOr0(beds, true));
        const QJsonValue baths = u.value(QStringLiteral("bathrooms"));
        if (detailsPresent(baths))
            f.bathrooms += static_cast<qint64>(detailsNumberOr0(baths, true));
    }
    return f;
}

QString rentDigits(const Money& rent) { return QString::number(rent.cents() / 100); }

QList<InfoRow> basicRows(const Property& p)
{
    QList<InfoRow> rows;
    // Name, type and status always get a row, with "N/A" as the fallback, whereas the other rows
    // appear only when their value exists.
    rows.append({QStringLiteral("Property Name"), p.propertyName.value_or(QStringLiteral("N/A"))});
    detailsAdd(rows, QStringLiteral("Property Code"), p.propertyCode);
    rows.append({QStringLiteral("Property Type"), p.propertyType ? capitalise(*p.propertyType) : QStringLiteral("N/A")});
    rows.append({QStringLiteral("Status"), p.status ? capitalise(*p.status) : QStringLiteral("N/A")});
    if (p.totalUnits)
        rows.append({QStringLiteral("Total Units"), QString::number(*p.totalUnits)});
    if (p.unitsCount)
        rows.append({QStringLiteral("Units Count"), QString::number(*p.unitsCount)});
    // Unlike the rows added through detailsAdd, an empty description is left out altogether.
    if (p.description && !p.description->isEmpty())
        rows.append({QStringLiteral("Description"), *p.description});
    return rows;
}

QList<InfoRow> locationRows(const Property& p)
{
    QList<InfoRow> rows;
    detailsAdd(rows, QStringLiteral("Address Line 1"), p.addressLine1);
    detailsAdd(rows, QStringLiteral("Address Line 2"), p.addressLine2);
    detailsAdd(rows, QStringLiteral("City"), p.city);
    detailsAdd(rows, QStringLiteral("County"), p.county);
    detailsAdd(rows, QStringLiteral("Postal Code"), p.postalCode);
    rows.append({QStringLiteral("Country"), p.country.value_or(QStringLiteral("Kenya"))});
    // Both coordinates are needed for the row. A latitude of -1.5 with a longitude of 36 reads
    // "-1.5, 36.0".
    if (p.gpsLatitude && p.gpsLongitude)
        rows.append({QStringLiteral("GPS Coordinates"),
                     shortestDecimal(*p.gpsLatitude) + QStringLiteral(", ") + shortestDecimal(*p.gpsLongitude)});
    return rows;
}

QList<InfoRow> landlordRows(const Property& p)
{
    // The id alone decides whether a landlord is assigned. With an id but none of the details
    // below, the list comes back empty rather than with the fallback row.
    if (!p.landlordId)
        return {{QStringLiteral("Landlord"), QStringLiteral("No landlord assigned")}};
    QList<InfoRow> rows;
    detailsAdd(rows, QStringLiteral("Company"), p.landlordCompanyName);
    detailsAdd(rows, QStringLiteral("Contact Name"), p.landlordContactName);
    detailsAdd(rows, QStringLiteral("Email"), p.landlordEmail);
    detailsAdd(rows, QStringLiteral("Phone"), p.landlordPhone);
    detailsAdd(rows, QStringLiteral("Landlord Code"), p.landlordCode);
    return rows;
}

GalleryPlan galleryPlan(int loaded, std::optional<qint64> totalImages, bool compact)
{
    GalleryPlan plan;
    // Set before the early return, so the total is still reported when no image has loaded yet.
    plan.total = static_cast<int>(totalImages.value_or(loaded));
    if (loaded <= 0)
        return plan;
    const int shown = std::min(loaded, compact ? 3 : 5);
    // The clamp stops a stated total smaller than the number shown from going negative, and caps
    // the overlay at "+9999".
    const qint64 remaining = std::clamp<qint64>(totalImages.value_or(loaded) - shown, 0, 9999);
    if (compact) {
        // Tiles hold image indexes, one lead tile and three more in compact mode. Slots without an
        // image of their own repeat index 0, so an index never reaches past the loaded images.
        // With 2 loaded of 10, shown is 2, the tiles are 0, 1, 0, 0 and the overlay is "+8".
        plan.tiles = {0};
        for (int i = 0; i < 3; ++i)
            plan.tiles.append(i + 1 < shown ? i + 1 : 0);
    } else {
        // With 7 loaded and no stated total, the tiles are 0 to 4 and the overlay is "+2".
        for (int i = 0; i < 5; ++i)
            plan.tiles.append(i < shown ? i : 0);
    }
    if (remaining > 0)
        plan.overlay = QStringLiteral("+") + QString::number(remaining);
    return plan;
}

QString unitLabel(const QJsonObject& unit)
{
    const QJsonValue v = unit.value(QStringLiteral("unit_label"));
    return detailsPresent(v) ? valueText(v) : QStringLiteral("N/A");
}

QString unitTypeText(const QJsonObject& unit)
{
    const QJsonValue v = unit.value(QStringLiteral("unit_type"));
    return detailsPresent(v) ? capitalise(valueText(v)) : QStringLiteral("N/A");
}

QString unitStatusText(const QJsonObject& unit)
{
    const QJsonValue v = unit.value(QStringLiteral("status"));
    return detailsPresent(v) ? capitalise(valueText(v)) : QStringLiteral("N/A");
}

BadgeColors unitStatusColors(const QJsonValue& status)
{
    const QString s = status.isString() ? status.toString().toLower() : QString();
    if (s == QLatin1String("vacant"))
        return {detailsColour("#E8F5E9"), detailsColour("#388E3C")};
    if (s == QLatin1String("occupied"))
        return {detailsColour("#E3F2FD"), detailsColour("#1976D2")};
    if (s == QLatin1String("maintenance"))
        return {detailsColour("#FFF3E0"), detailsColour("#F57C00")};
    if (s == QLatin1String("reserved"))
        return {detailsColour("#F3E5F5"), detailsColour("#7B1FA2")};
    // Any other status, and one that is not text, gets the grey pair.
    return {detailsColour("#F5F5F5"), detailsColour("#616161")};
}

QString moneyText(const QJsonValue& value)
{
    // "N/A" means the field is missing; a present value that Money cannot read is shown as a
    // default Money instead.
    return detailsPresent(value) ? Money::read(value).value_or(Money()).shown() : QStringLiteral("N/A");
}

QString percentText(const QJsonValue& value)
{
    // The number is not rescaled: 10 becomes "10%", and 0.1 would become "0.1%".
    return detailsPresent(value) ? valueText(value) + QStringLiteral("%") : QStringLiteral("N/A");
}

OccupantCell occupantCell(const QJsonObject& unit)
{
    const QJsonValue name = unit.value(QStringLiteral("occupant_name"));
    OccupantCell cell;
    // Records only that the name field is present. A blank name therefore leaves named true while
    // the text below falls back to the status.
    cell.named = detailsPresent(name);
    const QString text = valueText(name);
    if (cell.named && !text.trimmed().isEmpty())
        cell.text = text;
    else
        cell.text = isOccupied(unit.value(QStringLiteral("status"))) ? QStringLiteral("Occupied") : QStringLiteral("N/A");
    return cell;
}

QList<InfoRow> unitFacts(const QJsonObject& u)
{
    QList<InfoRow> facts;
    // Missing facts are left out here instead of being shown as "N/A", so a unit with no known
    // fields gives an empty list.
    auto has = [&u](const char* key) { return detailsPresent(u.value(QLatin1String(key))); };
    if (has("unit_type"))
        facts.append({QStringLiteral("Type"), unitTypeText(u)});
    if (has("bedrooms"))
        facts.append({QStringLiteral("Bedrooms"), valueText(u.value(QStringLiteral("bedrooms")))});
    if (has("bathrooms"))
        facts.append({QStringLiteral("Bathrooms"), valueText(u.value(QStringLiteral("bathrooms")))});
    if (has("rent_amount"))
        facts.append({QStringLiteral("Rent"), moneyText(u.value(QStringLiteral("rent_amount")))});
    if (has("agent_commission_rate"))
        facts.append({QStringLiteral("Commission"), percentText(u.value(QStringLiteral("agent_commission_rate")))});
    if (has("deposit_amount"))
        facts.append({QStringLiteral("Deposit"), moneyText(u.value(QStringLiteral("deposit_amount")))});
    return facts;
}

QList<RowAction> unitActions(const QJsonObject& unit)
{
    // Occupancy shapes the list twice: an occupied unit loses Allocate, and its Delete stays
    // visible but greyed, disabled and explained by a tooltip. That makes four actions when
    // occupied and five otherwise.
    const bool occupied = isOccupied(unit.value(QStringLiteral("status")));
    QList<RowAction> actions;
    actions.append({QStringLiteral("view"), QStringLiteral("View More"), QColor(0x1E88E5)});
    actions.append({QStringLiteral("files"), QStringLiteral("Manage Files"), QColor(0x3949AB)});
    actions.append({QStringLiteral("edit"), QStringLiteral("Edit"), QColor(0xFB8C00)});
    if (!occupied) {
        actions.append({QStringLiteral("allocate"), QStringLiteral("Allocate"), QColor(0x43A047)});
    }
    RowAction del{QStringLiteral("delete"), QStringLiteral("Delete"), occupied ? QColor(0x9E9E9E) : QColor(0xE53935), true};
    del.enabled = !occupied;
    if (occupied)
        del.tooltip = QStringLiteral("Relocate or vacate the tenant before archiving this unit");
    actions.append(del);
    return actions;
}

QString unitIdText(const QJsonObject& unit) { return valueText(unit.value(QStringLiteral("id"))); }

Money amountOf(const QJsonValue& value) { return Money::read(value).value_or(Money()); }

QString currency(const Money& value) { return QStringLiteral("KSh ") + value.grouped(2); }

QString commissionText(const std::optional<double>& rate)
{
    // A known rate has one decimal, so 10 gives "10.0%", while a missing rate gives plain "0%".
    return rate ? QString::number(*rate, 'f', 1) + QStringLiteral("%") : QStringLiteral("0%");
}

QString dateText(const QJsonValue& value, const QString& format)
{
    if (!value.isString())
        return QStringLiteral("N/A");
    const QString t = value.toString().trimmed();
    QDate day;
    // Ten characters is the length of an ISO date without a time, so it is parsed as a bare day
    // and no time zone can shift it.
    if (t.size() == 10) {
        day = QDate::fromString(t, Qt::ISODate);
    } else {
        QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(t, Qt::ISODate);
        // A time without an offset parses as local time and keeps its written day. One with an
        // offset is moved to UTC first, so 01:30 at +03:00 becomes 22:30 and shows the day before.
        if (at.isValid())
            day = at.timeSpec() == Qt::LocalTime ? at.date() : at.toUTC().date();
    }
    if (!day.isValid())
        return QStringLiteral("N/A");
    // The fixed locale keeps month and day names in English whatever the system language is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, format);
}

QColor statusBadgeColour(const QString& status)
{
    // Only case is folded before matching, and a status outside the groups below ends in grey.
    const QString s = status.toLower();
    if (s == QLatin1String("active") || s == QLatin1String("occupied"))
        return QColor(0x43A047);
    if (s == QLatin1String("vacant"))
        return QColor(0x1E88E5);
    if (s == QLatin1String("maintenance"))
        return QColor(0xFB8C00);
    if (s == QLatin1String("terminated") || s == QLatin1String("expired"))
        return QColor(0xE53935);
    return QColor(0x9E9E9E);
}

QColor priorityColour(const QJsonValue& priority)
{
    // A priority that is not text becomes an empty string, matches nothing and gets the same grey
    // as an unlisted one.
    const QString p = priority.isString() ? priority.toString().toLower() : QString();
    if (p == QLatin1String("urgent"))
        return QColor(0xE53935);
    if (p == QLatin1String("high"))
        return QColor(0xFB8C00);
    if (p == QLatin1String("medium"))
        return QColor(0x1E88E5);
    return QColor(0x9E9E9E);
}

} // namespace PropertyDetailsText
