#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "records/property_files/property_file.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// What an upload sends twice: to ask for the address and to confirm it.
struct PropertyFileUploadRequest {
    qint64 propertyId = 0;
    QString fileName{};
    QString fileType{};
    qint64 fileSize = 0;
    bool isPublic = false;
    bool isProfilePhoto = false;
    std::optional<qint64> unitId{};
    QString description{};
};

// The property files endpoints of the three portals. Failures reach the
// caller as HttpHelper and ApiResponseHandler raise them.
class PropertyFilesApiService {
public:
    static constexpr const char* kBase = "/api/agent/properties/files";

    explicit PropertyFilesApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // Unit rule of every list: none asks for the property's own files
    // ("null"), a unit above 0 for that unit's, anything else for every file
    // of the property.
    static void appendUnit(QueryParams& query, std::optional<qint64> unitId);
    static QueryParams filesQuery(qint64 propertyId, std::optional<qint64> unitId,
                                  const std::optional<QString>& fileCategory);

    QCoro::Task<PropertyFileListResponse> getPropertyFiles(qint64 propertyId, std::optional<qint64> unitId,
                                                           std::optional<QString> fileCategory = std::nullopt);
    QCoro::Task<PropertyFileListResponse> getLandlordPropertyFiles(qint64 propertyId, std::optional<qint64> unitId);
    QCoro::Task<PropertyFileListResponse> getTenantPropertyFiles(qint64 propertyId, std::optional<qint64> unitId);

    // Succeeds only for "success" true (the boolean) with data; else the
    // answer's "error", or "Failed to generate upload URL".
    QCoro::Task<PropertyFileUploadInfo> generatePropertyFileUploadUrl(PropertyFileUploadRequest request);
    QCoro::Task<ApiResponse<QJsonObject>> confirmPropertyFileUpload(PropertyFileUploadRequest request, QString s3Key);
    QCoro::Task<ApiResponse<QJsonObject>> deletePropertyFile(qint64 fileId);
    QCoro::Task<ApiResponse<QJsonObject>> togglePropertyFileFlags(qint64 fileId, std::optional<bool> isProfilePhoto,
                                                                  std::optional<bool> isPublic);
    // A link living an hour; the same success rule, "Failed to get download URL".
    QCoro::Task<PropertyFileDownloadLink> downloadPropertyFile(qint64 fileId);

    // The bodies in the order they are sent.
    static FormBody::Body uploadUrlBody(const PropertyFileUploadRequest& request);
    static FormBody::Body confirmBody(const PropertyFileUploadRequest& request, const QString& s3Key);
    static FormBody::Body flagsBody(std::optional<bool> isProfilePhoto, std::optional<bool> isPublic);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
