/*
 * Builds the requests for listing, uploading, flagging, deleting and downloading property files,
 * and turns the answers into records. Each call puts together a path with a query or body, awaits
 * the HTTP helper and passes the response through ApiResponseHandler before reading it. An upload
 * takes two calls with the same request: one for the upload address, and a later one that confirms
 * the file under its storage key. The address and download calls unwrap the data themselves and
 * throw without it, while confirm, delete and toggle hand back an ApiResponse.
 */
#include "services/property_files/property_files_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Used directly by propertyFilesSucceededData and as the data reader given to
// ApiResponse::fromJson. It throws on a list, text or null, because toObject() would quietly turn
// those into an empty object.
QJsonObject propertyFilesDataObject(const QJsonValue& v)
{
    if (!v.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return v.toObject();
}

// The "data" object of an answer whose "success" is the boolean true; else
// the answer's "error" (as it prints), or `fallback`.
QJsonObject propertyFilesSucceededData(const QJsonObject& answer, const QString& fallback)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // The comparison includes the JSON type, so the number 1 or the text "true" does not count as
    // success. A true "success" with missing or null data also falls through to the error texts
    // below.
    if (answer.value(QStringLiteral("success")) == QJsonValue(true) && !data.isUndefined() && !data.isNull())
        return propertyFilesDataObject(data);
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull())
        throw AppException(fallback);
    if (error.isString())
        throw AppException(error.toString());
    // QJsonDocument takes only an object or array at the top, so the value is wrapped in an array,
    // printed, and stripped of the two brackets. An error of 42 prints as [42] and gives "42";
    // {"code":5} prints as [{"code":5}] and gives {"code":5}.
    throw AppException(QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

// Shared by both upload bodies so that the address request and the confirmation agree on the
// optional fields. Without a unit the key is left out, unlike in the list queries, where a missing
// unit is sent as the text "null".
void appendUploadTail(FormBody::Body& body, const PropertyFileUploadRequest& request)
{
    if (request.unitId)
        body.append({QStringLiteral("unit_id"), *request.unitId});
    if (!request.description.isEmpty())
        body.append({QStringLiteral("description"), request.description});
}

} // namespace

PropertyFilesApiService::PropertyFilesApiService(HttpHelper helper) : _http(std::move(helper)) {}

// Leaving the key out and sending "null" mean different things, so a caller that wants the files
// of all units must pass 0 or a negative number, not an empty optional. Unit 7 gives unit_id=7, no
// unit gives unit_id=null, and 0 adds nothing.
void PropertyFilesApiService::appendUnit(QueryParams& query, std::optional<qint64> unitId)
{
    if (!unitId)
        query.append({QStringLiteral("unit_id"), QStringLiteral("null")});
    else if (*unitId > 0)
        query.append({QStringLiteral("unit_id"), QString::number(*unitId)});
}

// Property 12, unit 3 and category "lease" give property_id=12, unit_id=3, file_category=lease, in
// that order. An empty category counts as no filter and is left out, just like an absent one.
QueryParams PropertyFilesApiService::filesQuery(qint64 propertyId, std::optional<qint64> unitId,
                                                const std::optional<QString>& fileCategory)
{
    QueryParams query;
    query.append({QStringLiteral("property_id"), QString::number(propertyId)});
    appendUnit(query, unitId);
    if (fileCategory && !fileCategory->isEmpty())
        query.append({QStringLiteral("file_category"), *fileCategory});
    return query;
}

QCoro::Task<PropertyFileListResponse> PropertyFilesApiService::getPropertyFiles(qint64 propertyId,
                                                                                std::optional<qint64> unitId,
                                                                                std::optional<QString> fileCategory)
{
    const QueryParams query = filesQuery(propertyId, unitId, fileCategory);
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kBase) + QStringLiteral("/get-property-files"), query);
    co_return PropertyFileListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<PropertyFileListResponse> PropertyFilesApiService::getLandlordPropertyFiles(qint64 propertyId,
                                                                                        std::optional<qint64> unitId)
{
    // The property id is part of the path here, so the query carries the unit at most and stays
    // empty for a unit of 0 or below.
    QueryParams query;
    appendUnit(query, unitId);
    const QString path = *ApiPath(QStringLiteral("/api/landlord/properties")).id(propertyId).lit(QStringLiteral("files")).path();
    const HttpResponse response = co_await _http.get(path, query);
    co_return PropertyFileListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<PropertyFileListResponse> PropertyFilesApiService::getTenantPropertyFiles(qint64 propertyId,
                                                                                      std::optional<qint64> unitId)
{
    // Same unit rule and record as the landlord list; just the path prefix differs.
    QueryParams query;
    appendUnit(query, unitId);
    const QString path = *ApiPath(QStringLiteral("/api/tenant/tenants/get-my/properties"))
                              .id(propertyId)
                              .lit(QStringLiteral("files"))
                              .path();
    const HttpResponse response = co_await _http.get(path, query);
    co_return PropertyFileListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// These fields describe the file before it is stored, so there is no storage key yet. The two
// flags are sent even when false; the unit and description follow only when set.
FormBody::Body PropertyFilesApiService::uploadUrlBody(const PropertyFileUploadRequest& request)
{
    FormBody::Body body{{QStringLiteral("property_id"), request.propertyId},
                        {QStringLiteral("file_name"), request.fileName},
                        {QStringLiteral("file_type"), request.fileType},
                        {QStringLiteral("file_size"), request.fileSize},
                        {QStringLiteral("is_public"), request.isPublic},
                        {QStringLiteral("is_profile_photo"), request.isProfilePhoto}};
    appendUploadTail(body, request);
    return body;
}

// Must be built from the same request as uploadUrlBody, so that name, type, size and flags match
// what was announced. The storage key is the one value that comes from outside the request.
FormBody::Body PropertyFilesApiService::confirmBody(const PropertyFileUploadRequest& request, const QString& s3Key)
{
    // The client keeps no other name: the stored and the original name are the picked one.
    FormBody::Body body{{QStringLiteral("property_id"), request.propertyId},
                        {QStringLiteral("file_name"), request.fileName},
                        {QStringLiteral("original_file_name"), request.fileName},
                        {QStringLiteral("s3_key"), s3Key},
                        {QStringLiteral("file_size"), request.fileSize},
                        {QStringLiteral("file_type"), request.fileType},
                        {QStringLiteral("is_public"), request.isPublic},
                        {QStringLiteral("is_profile_photo"), request.isProfilePhoto}};
    appendUploadTail(body, request);
    return body;
}

// An absent flag is left out of the body, while false is sent as a value: no photo flag and a
// public flag of false give just is_public=false. The parameters run photo then public, the body
// the other way round; both have the same type, so the compiler does not catch swapped arguments.
FormBody::Body PropertyFilesApiService::flagsBody(std::optional<bool> isProfilePhoto, std::optional<bool> isPublic)
{
    FormBody::Body body;
    if (isPublic)
        body.append({QStringLiteral("is_public"), *isPublic});
    if (isProfilePhoto)
        body.append({QStringLiteral("is_profile_photo"), *isProfilePhoto});
    return body;
}

// The request is taken by value because a coroutine keeps its own copy of such parameters, so the
// caller's object need not outlive the wait.
QCoro::Task<PropertyFileUploadInfo> PropertyFilesApiService::generatePropertyFileUploadUrl(PropertyFileUploadRequest request)
{
    const QJsonValue body(FormBody::toObject(uploadUrlBody(request)));
    const HttpResponse response = co_await _http.post(QString::fromLatin1(kBase) + QStringLiteral("/generate-upload-url"), body);
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    // Throws when the answer holds no usable data, so the record is read from a real data object.
    co_return PropertyFileUploadInfo::fromJson(
        propertyFilesSucceededData(answer, QStringLiteral("Failed to generate upload URL")));
}

// Call it with the request used for the upload address. The answer is not put through
// propertyFilesSucceededData; it goes whole to ApiResponse::fromJson, and the caller receives that
// wrapper instead of bare data.
QCoro::Task<ApiResponse<QJsonObject>> PropertyFilesApiService::confirmPropertyFileUpload(PropertyFileUploadRequest request,
                                                                                         QString s3Key)
{
    const QJsonValue body(FormBody::toObject(confirmBody(request, s3Key)));
    const HttpResponse response = co_await _http.post(QString::fromLatin1(kBase) + QStringLiteral("/confirm-upload"), body);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), propertyFilesDataObject);
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyFilesApiService::deletePropertyFile(qint64 fileId)
{
    // The segments follow the order of the calls, so file 9 gives
    // /api/agent/properties/files/delete-file/9.
    const QString path = *ApiPath(QString::fromLatin1(kBase)).lit(QStringLiteral("delete-file")).id(fileId).path();
    const HttpResponse response = co_await _http.deleteRequest(path);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), propertyFilesDataObject);
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyFilesApiService::togglePropertyFileFlags(qint64 fileId,
                                                                                       std::optional<bool> isProfilePhoto,
                                                                                       std::optional<bool> isPublic)
{
    const QString path = *ApiPath(QString::fromLatin1(kBase)).lit(QStringLiteral("toggle")).id(fileId).path();
    // With both flags absent the body is an empty object, and the PUT is still sent.
    const QJsonValue body(FormBody::toObject(flagsBody(isProfilePhoto, isPublic)));
    const HttpResponse response = co_await _http.put(path, body);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), propertyFilesDataObject);
}

QCoro::Task<PropertyFileDownloadLink> PropertyFilesApiService::downloadPropertyFile(qint64 fileId)
{
    const QString path = *ApiPath(QString::fromLatin1(kBase)).lit(QStringLiteral("download-file")).id(fileId).path();
    QueryParams query;
    query.append({QStringLiteral("expires_in"), QStringLiteral("3600")});
    const HttpResponse response = co_await _http.get(path, query);
    // Two checks in a row: the handler deals with the HTTP response, then
    // propertyFilesSucceededData with the "success" and "data" fields inside the answer.
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    co_return PropertyFileDownloadLink::fromJson(
        propertyFilesSucceededData(answer, QStringLiteral("Failed to get download URL")));
}
