/*
 * Sends a file or a byte array to a signed address with one PUT and waits for the answer within a
 * limit set by its size. Each public call checks the address, opens a device and hands it to
 * putToStorageForStatus, which owns the request from there. The calls ending in ForStatus return
 * the HTTP status as it came, while the others go through putToStorage, which turns a status
 * outside 200 to 299 into an exception.
 */
#include "foundation/http/storage_upload.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/config/durations.h"
#include "foundation/http/storage_network.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace StorageUpload {

namespace {

QUrl checkedStorageUrl(const QString& signedUrl)
{
    // Strict parsing leaves a malformed text invalid instead of repairing it, so isAllowedUrl
    // refuses it.
    const QUrl url(signedUrl, QUrl::StrictMode);
    if (!StorageNetwork::isAllowedUrl(url))
        throw AppException(QStringLiteral("The storage address from the server is not a secure address."));
    return url;
}

// `device` is open and owned by nobody yet; the reply takes it. Any HTTP answer gives its status.
QCoro::Task<int> putToStorageForStatus(QUrl url, QIODevice* device, qint64 size, QString contentType)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", contentType.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // A 3xx answer comes back as a plain status, which putToStorage then reports as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = StorageNetwork::manager().put(request, device);
    // The device lives as long as the reply that reads it.
    device->setParent(reply);
    bool timedOut = false;
    // A reply that has already finished will not signal again, and waiting for it would run into
    // the full time-out.
    if (!reply->isFinished()) {
        auto wait = nextSignal(reply, &QNetworkReply::finished, timeoutFor(size));
        const bool finished = (co_await wait).has_value();
        if (!finished) {
            // abort() gives the reply a cancelled error rather than a time-out error, so the flag
            // is what tells the two apart below.
            timedOut = true;
            reply->abort();
        }
    }
    // Without an HTTP answer the attribute is missing and reads as 0. The status is tested before
    // timedOut, so one that is present is returned even after the wait ran out.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (status == 0) {
        if (timedOut || error == QNetworkReply::TimeoutError)
            throw TimeoutException(QStringLiteral("The upload to storage timed out."));
        throw SocketException(QStringLiteral("Could not reach the storage service."));
    }
    co_return status;
}

QCoro::Task<void> putToStorage(QUrl url, QIODevice* device, qint64 size, QString contentType)
{
    const int status = co_await putToStorageForStatus(url, device, size, std::move(contentType));
    if (status >= 200 && status <= 299)
        co_return;
    throw AppException(QStringLiteral("Failed to upload file to storage: ") + QString::number(status));
}

} // namespace

std::chrono::milliseconds timeoutFor(qint64 bytes)
{
    const Durations::Uploads& limits = Durations::current().uploads;
    constexpr qint64 mib = 1024 * 1024;
    // Rounds up to started MiB: 1 byte and 1048576 bytes both count as 1, 1048577 bytes count as
    // 2. An empty or negative size gets the base limit alone.
    const qint64 startedMib = bytes <= 0 ? 0 : (bytes + mib - 1) / mib;
    return limits.base + limits.perStartedMiB * startedMib;
}

QCoro::Task<void> putFile(QString signedUrl, QString filePath, QString contentType)
{
    const QUrl url = checkedStorageUrl(signedUrl);
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Unable to read the file to upload."));
    // Read into a local first, because the order in which call arguments are evaluated is not
    // fixed and release() empties the pointer.
    const qint64 size = file->size();
    co_await putToStorage(url, file.release(), size, contentType);
}

QCoro::Task<int> putFileForStatus(QString signedUrl, QString filePath, QString contentType)
{
    const QUrl url = checkedStorageUrl(signedUrl);
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Unable to read the file to upload."));
    const qint64 size = file->size();
    co_return co_await putToStorageForStatus(url, file.release(), size, contentType);
}

QCoro::Task<void> putBytes(QString signedUrl, QByteArray bytes, QString contentType)
{
    const QUrl url = checkedStorageUrl(signedUrl);
    auto* buffer = new QBuffer();
    // setData has no effect on an open buffer, so it has to come before open(). The parameters are
    // taken by value, which keeps them alive in the coroutine while it is suspended.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    co_await putToStorage(url, buffer, bytes.size(), contentType);
}

QCoro::Task<int> putBytesForStatus(QString signedUrl, QByteArray bytes, QString contentType)
{
    const QUrl url = checkedStorageUrl(signedUrl);
    auto* buffer = new QBuffer();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    co_return co_await putToStorageForStatus(url, buffer, bytes.size(), contentType);
}

} // namespace StorageUpload
