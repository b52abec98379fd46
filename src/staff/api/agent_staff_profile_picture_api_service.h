#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The signed-in staff member's picture: the back-end requests under
// "/api/agent/staff/profile-picture" and the PUT into object storage.
class AgentStaffProfilePictureApiService {
public:
    explicit AgentStaffProfilePictureApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // The reply's `data`; raises the reply's message (or a fixed text) unless `success` is true.
    QCoro::Task<QJsonObject> generateUploadUrl(qint64 staffId, QString fileName, QString fileType, qint64 fileSize);
    // PUTs the bytes to the pre-signed address. It goes through a network
    // manager of its own that keeps no cookies and never adds the bearer token,
    // only to https (or http on this machine), with a time-out that grows with the size.
    QCoro::Task<void> uploadToS3(QString contentType, QByteArray bytes, QString signedUrl);
    // The same, streamed from the file at `filePath`.
    QCoro::Task<void> uploadFileToS3(QString contentType, QString filePath, QString signedUrl);
    QCoro::Task<ApiResponse<QJsonObject>> confirmUpload(QString s3Key, qint64 staffId, QString uploadId);
    QCoro::Task<ApiResponse<QJsonObject>> deleteProfilePicture(qint64 staffId);

    // Storage addresses that may receive the bytes.
    static bool isAllowedUploadUrl(const QUrl& url);
    // 30 s plus 10 s per started MiB.
    static std::chrono::milliseconds uploadTimeout(qint64 bytes);
    // The storage network manager (no cookie jar shared with the back end).
    static QNetworkAccessManager& storageNetwork();

private:
    HttpHelper _http;
};
