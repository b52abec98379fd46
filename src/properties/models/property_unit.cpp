/*
 * Reads and writes one unit of a property, mixing two ways of reading. Numbers and money go
 * through the small helpers below, which accept a number given as text, while texts and lists use
 * the strict readers and throw on another kind. Values with no fixed shape are carried as raw
 * JSON. toJson writes every field back under the key it was read from.
 */
#include "properties/models/property_unit.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

namespace {
std::optional<qint64> unitInt(const QJsonObject& json, const char* key) { return intFromJson(json.value(QLatin1String(key))); }
std::optional<double> unitReal(const QJsonObject& json, const char* key) { return json::number(json.value(QLatin1String(key))); }
// Has two ways to end without a value: the field holds no number, or Money::readDouble gives none
// for it. For example, "15000" as text is first read as 15000.0 and then handed to Money.
std::optional<Money> unitMoney(const QJsonObject& json, const char* key)
{
    const std::optional<double> v = unitReal(json, key);
    return v ? Money::readDouble(*v) : std::nullopt;
}
// A missing key becomes Null, as an Undefined value would make QJsonObject drop the key when
// toJson writes it.
QJsonValue unitRaw(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}
// No list gives null, an empty list stays an empty array.
QJsonValue unitList(const std::optional<QJsonArray>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
}

PropertyUnit PropertyUnit::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    PropertyUnit u;
    u.id = unitInt(json, "id");
    u.propertyId = unitInt(json, "property_id");
    u.unitCode = text(json, "unit_code");
    u.unitLabel = text(json, "unit_label");
    u.unitType = text(json, "unit_type");
    u.status = text(json, "status");
    // Counts are whole numbers or no value; no default such as 0 is put in, so callers must handle
    // the empty case.
    u.bedrooms = unitInt(json, "bedrooms");
    u.bathrooms = unitInt(json, "bathrooms");
    u.floorLabel = text(json, "floor_label");
    u.squareFeet = unitInt(json, "square_feet");
    u.rentAmount = unitMoney(json, "rent_amount");
    u.depositAmount = unitMoney(json, "deposit_amount");
    // A rate, not an amount, so it stays a plain double and does not pass through Money.
    u.agentCommissionRate = unitReal(json, "agent_commission_rate");
    // Kept as text and not checked to be a date; the same holds for the created and updated times
    // below.
    u.availabilityDate = text(json, "availability_date");
    u.amenities = unitRaw(json, "amenities");
    u.notes = text(json, "notes");
    u.createdAt = text(json, "created_at");
    u.updatedAt = text(json, "updated_at");
    u.occupantName = text(json, "occupant_name");
    u.creatorName = text(json, "creator_name");
    u.currentOccupant = unitRaw(json, "current_occupant");
    // Must be an array if it has a value, unlike the raw fields around it; what its elements hold
    // is not looked at here.
    u.tenancyHistory = array(json, "tenancy_history");
    u.revenueSummary = unitRaw(json, "revenue_summary");
    u.maintenanceHistory = array(json, "maintenance_history");
    u.totalMaintenanceCost = unitMoney(json, "total_maintenance_cost");
    u.propertyName = text(json, "property_name");
    u.propertyCode = text(json, "property_code");
    return u;
}

// The result need not equal the JSON that was read: bedrooms received as the text "3" is held as
// an integer and goes out as the number 3. Amounts are written by Money itself, so their form is
// decided there.
QJsonObject PropertyUnit::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{
        {"id", orNull(id)},
        {"property_id", orNull(propertyId)},
        {"unit_code", orNull(unitCode)},
        {"unit_label", orNull(unitLabel)},
        {"unit_type", orNull(unitType)},
        {"status", orNull(status)},
        {"bedrooms", orNull(bedrooms)},
        {"bathrooms", orNull(bathrooms)},
        {"floor_label", orNull(floorLabel)},
        {"square_feet", orNull(squareFeet)},
        {"rent_amount", Money::toJsonOrNull(rentAmount)},
        {"deposit_amount", Money::toJsonOrNull(depositAmount)},
        {"agent_commission_rate", orNull(agentCommissionRate)},
        {"availability_date", orNull(availabilityDate)},
        {"amenities", amenities},
        {"notes", orNull(notes)},
        {"created_at", orNull(createdAt)},
        {"updated_at", orNull(updatedAt)},
        {"occupant_name", orNull(occupantName)},
        {"creator_name", orNull(creatorName)},
        {"current_occupant", currentOccupant},
        {"tenancy_history", unitList(tenancyHistory)},
        {"revenue_summary", revenueSummary},
        {"maintenance_history", unitList(maintenanceHistory)},
        {"total_maintenance_cost", Money::toJsonOrNull(totalMaintenanceCost)},
        {"property_name", orNull(propertyName)},
        {"property_code", orNull(propertyCode)},
    };
}
