#include "staff/api/agent_staff_profile_picture_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace {
const QString kBase = QStringLiteral("/api/agent/staff/profile-picture");

// A jar that never keeps nor hands out a cookie.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
};

std::optional<std::chrono::milliseconds>& timeoutOverride()
{
    static std::optional<std::chrono::milliseconds> value;
    return value;
}

QJsonObject objectReader(const QJsonValue& v)
{
    if (!v.isObject())
        throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
    return v.toObject();
}
} // namespace

AgentStaffProfilePictureApiService::AgentStaffProfilePictureApiService(HttpHelper http) : _http(std::move(http)) {}

QNetworkAccessManager& AgentStaffProfilePictureApiService::storageNetwork()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        m->setCookieJar(new NoCookies(m));
        m->setCache(nullptr);
        return m;
    }();
    return *manager;
}

bool AgentStaffProfilePictureApiService::isAllowedUploadUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

std::chrono::milliseconds AgentStaffProfilePictureApiService::uploadTimeout(qint64 bytes)
{
    if (timeoutOverride())
        return *timeoutOverride();
    constexpr qint64 mib = 1024 * 1024;
    const qint64 startedMib = bytes <= 0 ? 0 : (bytes + mib - 1) / mib;
    return std::chrono::milliseconds(30000 + 10000 * startedMib);
}

void AgentStaffProfilePictureApiService::setUploadTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    timeoutOverride() = timeout;
}

QCoro::Task<QJsonObject> AgentStaffProfilePictureApiService::generateUploadUrl(qint64 staffId, QString fileName,
                                                                               QString fileType, qint64 fileSize)
{
    QJsonObject body;
    body.insert(QStringLiteral("staff_id"), staffId);
    body.insert(QStringLiteral("file_name"), fileName);
    body.insert(QStringLiteral("file_type"), fileType);
    body.insert(QStringLiteral("file_size"), fileSize);
    const HttpResponse response = co_await _http.post(kBase + QStringLiteral("/generate-upload-url"), QJsonValue(body));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const auto reply = ApiResponse<QJsonObject>::fromJson(answer, objectReader);
    if (reply.success != true || !reply.data)
        throw AppException(reply.message.value_or(QStringLiteral("Failed to generate upload URL")));
    co_return *reply.data;
}

QCoro::Task<void> AgentStaffProfilePictureApiService::uploadToS3(QString contentType, QByteArray bytes, QString signedUrl)
{
    const QUrl url(signedUrl, QUrl::StrictMode);
    if (!isAllowedUploadUrl(url))
        throw AppException(QStringLiteral("The storage address from the server is not a secure address."));
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", contentType.toUtf8());
    // A redirect would carry the bytes somewhere the server did not sign.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = storageNetwork().put(request, bytes);
    // The whole transfer must end within the limit for its size.
    bool timedOut = false;
    if (!reply->isFinished()) {
        const bool finished =
            (co_await qCoro(reply, &QNetworkReply::finished, uploadTimeout(bytes.size()))).has_value();
        if (!finished) {
            timedOut = true;
            reply->abort();
        }
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (status >= 200 && status <= 299)
        co_return;
    if (status == 0) {
        if (timedOut || error == QNetworkReply::TimeoutError)
            throw TimeoutException(QStringLiteral("The upload to storage timed out."));
        throw SocketException(QStringLiteral("Could not reach the storage service."));
    }
    throw AppException(QStringLiteral("Failed to upload file to storage: ") + QString::number(status));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffProfilePictureApiService::confirmUpload(QString s3Key, qint64 staffId,
                                                                                        QString uploadId)
{
    QJsonObject body;
    body.insert(QStringLiteral("staff_id"), staffId);
    body.insert(QStringLiteral("upload_id"), uploadId);
    body.insert(QStringLiteral("s3_key"), s3Key);
    const HttpResponse response = co_await _http.post(kBase + QStringLiteral("/confirm-upload"), QJsonValue(body));
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), objectReader);
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffProfilePictureApiService::deleteProfilePicture(qint64 staffId)
{
    const HttpResponse response = co_await _http.deleteRequest(kBase + QLatin1Char('/') + QString::number(staffId));
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), objectReader);
}
