#include "properties/models/property_list_response.h"

#include "foundation/json_readers.h"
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

PropertyListPagination PropertyListPagination::fromJson(const QJsonObject& json)
{
    using strictjson::integer;
    return {integer(json, "page"), integer(json, "limit"), integer(json, "total"), integer(json, "totalPages")};
}

QJsonObject PropertyListPagination::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{{"page", orNull(page)}, {"limit", orNull(limit)}, {"total", orNull(total)},
                       {"totalPages", orNull(totalPages)}};
}

PropertyListData PropertyListData::fromJson(const QJsonObject& json)
{
    PropertyListData d;
    if (const auto rows = strictjson::objects(json, "properties")) {
        QList<PropertyListItem> items;
        items.reserve(rows->size());
        for (const QJsonObject& row : *rows)
            items.append(PropertyListItem::fromJson(row));
        d.properties = items;
    }
    if (const auto pagination = strictjson::object(json, "pagination"))
        d.pagination = PropertyListPagination::fromJson(*pagination);
    return d;
}

QJsonObject PropertyListData::toJson() const
{
    QJsonValue rows(QJsonValue::Null);
    if (properties) {
        QJsonArray list;
        for (const auto& p : *properties)
            list.append(p.toJson());
        rows = list;
    }
    return QJsonObject{{"properties", rows},
                       {"pagination", pagination ? QJsonValue(pagination->toJson()) : QJsonValue(QJsonValue::Null)}};
}

PropertyListResponse PropertyListResponse::fromJson(const QJsonObject& json)
{
    PropertyListResponse r;
    r.success = boolFromJson(json.value(QStringLiteral("success")));
    r.message = strictjson::text(json, "message");
    if (const auto data = strictjson::object(json, "data"))
        r.data = PropertyListData::fromJson(*data);
    return r;
}

QJsonObject PropertyListResponse::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{{"success", orNull(success)},
                       {"message", orNull(message)},
                       {"data", data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)}};
}
