/*
 * Turns the back end's JSON for one property into a Property and back, and builds its one-line
 * address. fromJson fills the fields one after another, and a value of the wrong kind throws out
 * of it, so callers get a complete record or none. toJson writes the same key names again, with
 * null where a field holds no value. The two lists of keys are separate text, so a key added or
 * renamed in one has to change in the other as well.
 */
#include "properties/models/property.h"

#include "foundation/strict_json.h"

#include <QStringList>

Property Property::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    Property p;
    p.id = integer(json, "id");
    p.agentId = integer(json, "agent_id");
    p.landlordId = integer(json, "landlord_id");
    p.propertyCode = text(json, "property_code");
    p.propertyName = text(json, "property_name");
    p.description = text(json, "description");
    p.propertyType = text(json, "property_type");
    p.status = text(json, "status");
    p.addressLine1 = text(json, "address_line1");
    p.addressLine2 = text(json, "address_line2");
    p.city = text(json, "city");
    p.county = text(json, "county");
    p.postalCode = text(json, "postal_code");
    p.country = text(json, "country");
    p.gpsLatitude = real(json, "gps_latitude");
    p.gpsLongitude = real(json, "gps_longitude");
    p.totalUnits = integer(json, "total_units");
    p.totalImages = integer(json, "total_images");
    p.totalFiles = integer(json, "total_files");
    // Kept as raw JSON because no single kind is required here. A missing key reads as Undefined,
    // and QJsonObject drops a key whose value is Undefined, so without the change to Null toJson
    // would lose "amenities".
    const QJsonValue amenities = json.value(QStringLiteral("amenities"));
    p.amenities = amenities.isUndefined() ? QJsonValue(QJsonValue::Null) : amenities;
    // The three timestamps become QDateTime here, so a text that is no date fails the whole read.
    p.createdAt = timestamp(json, "created_at");
    p.updatedAt = timestamp(json, "updated_at");
    p.archivedAt = timestamp(json, "archived_at");
    p.landlordName = text(json, "landlord_name");
    p.unitsCount = integer(json, "units_count");
    p.landlordCode = text(json, "landlord_code");
    p.landlordCompanyName = text(json, "landlord_company_name");
    p.landlordContactName = text(json, "landlord_contact_name");
    p.landlordEmail = text(json, "landlord_email");
    p.landlordPhone = text(json, "landlord_phone");
    p.profilePhoto = text(json, "profile_photo");
    // The elements stay JSON; none is turned into a PropertyUnit here.
    p.units = array(json, "units");
    return p;
}

QJsonObject Property::toJson() const
{
    using strictjson::orNull;
    // "units" keeps two cases apart: no value goes out as null, an empty array as an empty array.
    return QJsonObject{
        {"id", orNull(id)},
        {"agent_id", orNull(agentId)},
        {"landlord_id", orNull(landlordId)},
        {"property_code", orNull(propertyCode)},
        {"property_name", orNull(propertyName)},
        {"description", orNull(description)},
        {"property_type", orNull(propertyType)},
        {"status", orNull(status)},
        {"address_line1", orNull(addressLine1)},
        {"address_line2", orNull(addressLine2)},
        {"city", orNull(city)},
        {"county", orNull(county)},
        {"postal_code", orNull(postalCode)},
        {"country", orNull(country)},
        {"gps_latitude", orNull(gpsLatitude)},
        {"gps_longitude", orNull(gpsLongitude)},
        {"total_units", orNull(totalUnits)},
        {"total_images", orNull(totalImages)},
        {"total_files", orNull(totalFiles)},
        {"amenities", amenities},
        {"created_at", orNull(createdAt)},
        {"updated_at", orNull(updatedAt)},
        {"archived_at", orNull(archivedAt)},
        {"landlord_name", orNull(landlordName)},
        {"units_count", orNull(unitsCount)},
        {"landlord_code", orNull(landlordCode)},
        {"landlord_company_name", orNull(landlordCompanyName)},
        {"landlord_contact_name", orNull(landlordContactName)},
        {"landlord_email", orNull(landlordEmail)},
        {"landlord_phone", orNull(landlordPhone)},
        {"profile_photo", orNull(profilePhoto)},
        {"units", units ? QJsonValue(*units) : QJsonValue(QJsonValue::Null)},
    };
}

QString Property::fullAddress() const
{
    QStringList parts;
    // The list holds pointers so that no optional is copied; the first star reaches the optional,
    // the second its text. The test for a value must come before isEmpty. Nothing is trimmed, so a
    // part of blanks still counts.
    for (const auto* part : {&addressLine1, &addressLine2, &city, &county, &postalCode, &country})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    return parts.join(QStringLiteral(", "));
}
