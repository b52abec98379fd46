/*
 * Turns JSON answers about stored files into records, and a file record back into JSON. The small
 * helpers at the top look a value up under several key spellings and check its kind; the fromJson
 * methods are built on them. PropertyFileListResponse finds the array in one of three places and
 * hands each object in it to PropertyFile::fromJson. The upload and download readers also look
 * into a nested object, for which a second group of helpers serves. A JsonTypeError is not caught
 * here, so it ends the whole read and reaches the caller.
 */
#include "records/property_files/property_file.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <cmath>
#include <initializer_list>

namespace {

// The first of `keys` whose value is present and not null.
QJsonValue propertyFileValue(const QJsonObject& json, std::initializer_list<const char*> keys)
{
    // The order of the keys is their precedence. With "property_id" null and "propertyId" 7 the
    // result is 7; with both set, the first one listed wins.
    for (const char* key : keys) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    // An absent key and a null one both come out as Null, so callers need just the isNull test and
    // never see Undefined.
    return QJsonValue(QJsonValue::Null);
}

// The first value that is present decides: if it is not text the read fails, even when a later key
// holds good text. The message names the first key of the list, whichever key held the value. The
// list must not be empty, as that first key is dereferenced.
std::optional<QString> propertyFileText(const QJsonObject& json, std::initializer_list<const char*> keys)
{
    const QJsonValue v = propertyFileValue(json, keys);
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw JsonTypeError(std::string("type error: \"") + *keys.begin() + "\" is not text");
    return v.toString();
}

std::optional<qint64> propertyFileInt(const QJsonObject& json, std::initializer_list<const char*> keys)
{
    return intFromJson(propertyFileValue(json, keys));
}

} // namespace

// Numbers and texts follow different rules: the number 2 is true, but the text "2" is false. " Yes
// " is trimmed and lower-cased to "yes" and so is true. Null, arrays and objects fall through to
// false, so a flag never fails a read.
bool PropertyFile::tryParseBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
    }
    return false;
}

PropertyFile PropertyFile::fromJson(const QJsonObject& json)
{
    PropertyFile f;
    f.id = propertyFileInt(json, {"id"});
    f.agentId = propertyFileInt(json, {"agent_id", "agentId"});
    f.propertyId = propertyFileInt(json, {"property_id", "propertyId"});
    f.propertyName = propertyFileText(json, {"property_name", "propertyName"});
    f.unitId = propertyFileInt(json, {"unit_id", "unitId"});
    f.unitLabel = propertyFileText(json, {"unit_label", "unitLabel"});
    f.fileName = propertyFileText(json, {"file_name", "fileName"});
    f.originalFileName = propertyFileText(json, {"original_file_name", "originalFileName"});
    f.fileType = propertyFileText(json, {"file_type", "fileType"});
    f.fileSize = propertyFileInt(json, {"file_size", "fileSize"});
    // The size in units of 1048576 bytes is worked out here, not read from the answer: a fileSize
    // of 5242880 gives 5.0. Without a fileSize it stays absent.
    if (f.fileSize)
        f.fileSizeMb = static_cast<double>(*f.fileSize) / 1048576.0;
    f.fileCategory = propertyFileText(json, {"file_category", "fileCategory"});
    f.storageBucket = propertyFileText(json, {"storage_bucket", "storageBucket"});
    // Three spellings are accepted, but toJson writes the value back under "storage_key" alone.
    f.storageKey = propertyFileText(json, {"storage_key", "s3_key", "storageKey"});
    f.description = propertyFileText(json, {"description"});
    f.isPublic = tryParseBool(propertyFileValue(json, {"is_public", "isPublic"}));
    f.isProfilePhoto = tryParseBool(propertyFileValue(json, {"is_profile_photo", "isProfilePhoto"}));
    f.uploadedBy = propertyFileInt(json, {"uploaded_by", "uploadedBy"});
    f.uploadedByName = propertyFileText(json, {"uploaded_by_name", "uploadedByName"});
    f.createdAt = propertyFileText(json, {"created_at", "createdAt"});
    f.updatedAt = propertyFileText(json, {"updated_at", "updatedAt"});
    f.deletedAt = propertyFileText(json, {"deleted_at", "deletedAt"});
    f.viewUrl = propertyFileText(json, {"view_url", "viewUrl"});
    return f;
}

QJsonObject PropertyFile::toJson() const
{
    QJsonObject o;
    // Generic because the optionals hold different types. An empty optional adds no key at all,
    // rather than a null.
    auto put = [&o](const char* key, const auto& value) {
        if (value)
            o.insert(QLatin1String(key), strictjson::orNull(value));
    };
    put("id", id);
    put("agent_id", agentId);
    put("property_id", propertyId);
    put("property_name", propertyName);
    put("unit_id", unitId);
    put("unit_label", unitLabel);
    put("file_name", fileName);
    put("original_file_name", originalFileName);
    put("file_type", fileType);
    put("file_size", fileSize);
    put("file_size_mb", fileSizeMb);
    put("file_category", fileCategory);
    put("storage_bucket", storageBucket);
    put("storage_key", storageKey);
    put("description", description);
    // The flags are plain bools, so they bypass put, whose test would drop a false one.
    o.insert(QStringLiteral("is_public"), isPublic);
    o.insert(QStringLiteral("is_profile_photo"), isProfilePhoto);
    put("uploaded_by", uploadedBy);
    put("uploaded_by_name", uploadedByName);
    put("created_at", createdAt);
    put("updated_at", updatedAt);
    put("deleted_at", deletedAt);
    return o;
}

PropertyFileListResponse PropertyFileListResponse::fromJson(const QJsonObject& json)
{
    // The message and the count are checked for their kind but not kept; a wrong kind still fails
    // the read before any file is looked at.
    const QJsonValue message = json.value(QStringLiteral("message"));
    if (!message.isUndefined() && !message.isNull() && !message.isString())
        throw JsonTypeError("type error: \"message\" is not text");
    const QJsonValue count = json.value(QStringLiteral("count"));
    // Comparing with the floor accepts 3 and 3.0 and rejects 3.5. The count is not compared with
    // the number of files.
    if (!count.isUndefined() && !count.isNull() && !(count.isDouble() && count.toDouble() == std::floor(count.toDouble())))
        throw JsonTypeError("type error: \"count\" is not an integer");

    const QJsonValue data = json.value(QStringLiteral("data"));
    // Stays Null when data is neither an array nor an object, which leads to the empty result
    // below.
    QJsonValue list;
    if (data.isArray()) {
        list = data;
    } else if (data.isObject()) {
        const QJsonObject d = data.toObject();
        const QJsonValue files = d.value(QStringLiteral("files"));
        // "data.data" is used only when "files" is absent or null. A "files" of another kind is
        // still chosen, and then gives an empty result because it is no array.
        list = (files.isUndefined() || files.isNull()) ? d.value(QStringLiteral("data")) : files;
    }
    PropertyFileListResponse out;
    if (!list.isArray())
        return out;
    // Elements that are not objects are skipped, so the result can be shorter than the array. An
    // object with a text field of the wrong kind fails the whole list.
    for (const QJsonValue& v : list.toArray())
        if (v.isObject())
            out.files.append(PropertyFile::fromJson(v.toObject()));
    return out;
}

namespace {

// The nested object under `key`, none when absent or null; another kind raises.
std::optional<QJsonObject> propertyFileObject(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        throw JsonTypeError(std::string("type error: \"") + key + "\" is not an object");
    return v.toObject();
}

// The first present, non-null value over several objects and keys; it must be text.
void propertyFileRequireText(std::initializer_list<std::pair<const QJsonObject*, const char*>> places)
{
    for (const auto& [object, key] : places) {
        // A null object pointer stands for a nested object that was not sent; its place is passed
        // over.
        if (!object)
            continue;
        const QJsonValue v = object->value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            continue;
        if (!v.isString())
            throw JsonTypeError(std::string("type error: \"") + key + "\" is not text");
        // The first value found settles the check, so later places are not examined, even if they
        // hold another kind.
        return;
    }
}

} // namespace

PropertyFileUploadInfo PropertyFileUploadInfo::fromJson(const QJsonObject& data)
{
    const std::optional<QJsonObject> nested = propertyFileObject(data, "data_to_send_to_confirm_upload");
    // Points into the local optional above, so it is valid only while that optional lives and is
    // unchanged.
    const QJsonObject* inner = nested ? &*nested : nullptr;
    // These two calls only check and return nothing. The nested object comes first, then the outer
    // one under its two spellings.
    propertyFileRequireText({{inner, "s3_key"}, {&data, "s3_key"}, {&data, "key"}});
    propertyFileRequireText({{inner, "upload_id"}, {&data, "upload_id"}, {&data, "uploadId"}});
    PropertyFileUploadInfo info;
    info.uploadUrl = propertyFileText(data, {"signed_url", "presigned_url", "url"});
    // With no nested object the whole outer one is kept, so confirmData is filled either way.
    info.confirmData = nested ? *nested : data;
    return info;
}

PropertyFileDownloadLink PropertyFileDownloadLink::fromJson(const QJsonObject& data)
{
    PropertyFileDownloadLink link;
    link.downloadUrl = propertyFileText(data, {"download_url", "downloadUrl"});
    std::optional<QJsonObject> nested;
    // Kept apart from the optional because an absent nested object also leaves that empty; the
    // flag stops a second lookup. Reading on demand means a wrongly typed nested "data" raises
    // nothing when the outer object already gives both the address and the expiry.
    bool nestedRead = false;
    auto inner = [&]() -> const std::optional<QJsonObject>& {
        if (!nestedRead) {
            nested = propertyFileObject(data, "data");
            nestedRead = true;
        }
        return nested;
    };
    // The order is the outer download address, then the nested one, then the outer "url". A plain
    // "url" therefore counts only when neither object has the more specific key.
    if (!link.downloadUrl && inner())
        link.downloadUrl = propertyFileText(*inner(), {"download_url", "downloadUrl"});
    if (!link.downloadUrl)
        link.downloadUrl = propertyFileText(data, {"url"});
    // The expiry is looked up on its own, so it may come from a different object than the address.
    link.expiresIn = propertyFileInt(data, {"expires_in", "expiresIn"});
    if (!link.expiresIn && inner())
        link.expiresIn = propertyFileInt(*inner(), {"expires_in", "expiresIn"});
    return link;
}
