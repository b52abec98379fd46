/*
 * Carries a staff picture through a three-step upload and also deletes it. generateUploadUrl asks
 * the back end for a signed address, one of the two upload methods sends the content there, and
 * confirmUpload reports the finished upload with the ids the caller passes in. The back-end calls
 * use the HttpHelper, while the content goes through StorageUpload. No state is kept between the
 * steps, so the caller must carry the values and keep the order.
 */
#include "staff/api/agent_staff_profile_picture_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/storage_network.h"
#include "foundation/http/storage_upload.h"
#include "foundation/json_readers.h"

namespace {
const QString kProfilePictureBase = QStringLiteral("/api/agent/staff/profile-picture");

// The converter for `data` in all three back-end replies; a value of another type raises an
// AppException with a fixed text.
QJsonObject profilePictureObject(const QJsonValue& v)
{
    if (!v.isObject())
        throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
    return v.toObject();
}
} // namespace

AgentStaffProfilePictureApiService::AgentStaffProfilePictureApiService(HttpHelper http) : _http(std::move(http)) {}

QNetworkAccessManager& AgentStaffProfilePictureApiService::storageNetwork() { return StorageNetwork::manager(); }

bool AgentStaffProfilePictureApiService::isAllowedUploadUrl(const QUrl& url) { return StorageNetwork::isAllowedUrl(url); }

std::chrono::milliseconds AgentStaffProfilePictureApiService::uploadTimeout(qint64 bytes)
{
    return StorageUpload::timeoutFor(bytes);
}

QCoro::Task<QJsonObject> AgentStaffProfilePictureApiService::generateUploadUrl(qint64 staffId, QString fileName,
                                                                               QString fileType, qint64 fileSize)
{
    QJsonObject body;
    body.insert(QStringLiteral("staff_id"), staffId);
    body.insert(QStringLiteral("file_name"), fileName);
    body.insert(QStringLiteral("file_type"), fileType);
    body.insert(QStringLiteral("file_size"), fileSize);
    const HttpResponse response = co_await _http.post(kProfilePictureBase + QStringLiteral("/generate-upload-url"), QJsonValue(body));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const auto reply = ApiResponse<QJsonObject>::fromJson(answer, profilePictureObject);
    // A reply without a `success` field is refused too, since only an explicit true passes. The
    // data test also protects the dereference in the return below.
    if (reply.success != true || !reply.data)
        throw AppException(reply.message.value_or(QStringLiteral("Failed to generate upload URL")));
    co_return *reply.data;
}

QCoro::Task<void> AgentStaffProfilePictureApiService::uploadToS3(QString contentType, QByteArray bytes, QString signedUrl)
{
    // The storage helper takes the address first and the content type last, the reverse of this
    // method. Both are QStrings, so a swapped pair would still compile. There is no result to
    // inspect: a failure can only arrive as an exception.
    co_await StorageUpload::putBytes(std::move(signedUrl), std::move(bytes), std::move(contentType));
}

QCoro::Task<void> AgentStaffProfilePictureApiService::uploadFileToS3(QString contentType, QString filePath,
                                                                     QString signedUrl)
{
    co_await StorageUpload::putFile(std::move(signedUrl), std::move(filePath), std::move(contentType));
}

// Unlike generateUploadUrl, this returns the envelope without judging it. The caller has to test
// `success` and `data` itself.
QCoro::Task<ApiResponse<QJsonObject>> AgentStaffProfilePictureApiService::confirmUpload(QString s3Key, qint64 staffId,
                                                                                        QString uploadId)
{
    QJsonObject body;
    body.insert(QStringLiteral("staff_id"), staffId);
    body.insert(QStringLiteral("upload_id"), uploadId);
    body.insert(QStringLiteral("s3_key"), s3Key);
    const HttpResponse response = co_await _http.post(kProfilePictureBase + QStringLiteral("/confirm-upload"), QJsonValue(body));
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), profilePictureObject);
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffProfilePictureApiService::deleteProfilePicture(qint64 staffId)
{
    // The staff id travels in the path and no body is sent. As with confirmUpload, a refusal
    // inside the envelope is left to the caller.
    const HttpResponse response = co_await _http.deleteRequest(*ApiPath(kProfilePictureBase).id(staffId).path());
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), profilePictureObject);
}
