/*
 * Reads and writes one row of the paged property list. The row is a flat subset of the property
 * record, and both directions go through the same key names, so they must change together. A field
 * without a value is written as null, not left out.
 */
#include "properties/models/property_list_response.h"

#include "foundation/strict_json.h"

#include <QJsonArray>

PropertyListItem PropertyListItem::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    PropertyListItem r;
    r.id = integer(json, "id");
    r.propertyCode = text(json, "property_code");
    r.propertyName = text(json, "property_name");
    r.propertyType = text(json, "property_type");
    r.status = text(json, "status");
    r.landlordId = integer(json, "landlord_id");
    r.city = text(json, "city");
    r.county = text(json, "county");
    r.totalUnits = integer(json, "total_units");
    r.totalImages = integer(json, "total_images");
    r.totalFiles = integer(json, "total_files");
    r.profilePhoto = text(json, "profile_photo");
    // Both times stay as the text received, unlike in Property, where they are parsed. A text that
    // is no date therefore does not fail the row, and toJson gives it back unchanged.
    r.createdAt = text(json, "created_at");
    r.updatedAt = text(json, "updated_at");
    return r;
}

QJsonObject PropertyListItem::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{
        {"id", orNull(id)},
        {"property_code", orNull(propertyCode)},
        {"property_name", orNull(propertyName)},
        {"property_type", orNull(propertyType)},
        {"status", orNull(status)},
        {"landlord_id", orNull(landlordId)},
        {"city", orNull(city)},
        {"county", orNull(county)},
        {"total_units", orNull(totalUnits)},
        {"total_images", orNull(totalImages)},
        {"total_files", orNull(totalFiles)},
        {"profile_photo", orNull(profilePhoto)},
        {"created_at", orNull(createdAt)},
        {"updated_at", orNull(updatedAt)},
    };
}
