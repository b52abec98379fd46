/*
 * Downloads a signed storage address into memory and returns its status and bytes. The address is
 * checked before anything is sent, and the request goes out through the storage manager without
 * cookies, cache or automatic redirects. A timer restarted by download progress aborts a silent
 * transfer, and a reply that ends without an HTTP status is raised as a timeout or a connection
 * failure.
 */
#include "foundation/http/storage_download.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/config/durations.h"
#include "foundation/http/storage_network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace StorageDownload {

QCoro::Task<Result> get(QString signedUrl)
{
    const QUrl url(signedUrl, QUrl::StrictMode);
    if (!StorageNetwork::isAllowedUrl(url))
        throw AppException(QStringLiteral("The download address from the server is not a secure address."));
    QNetworkRequest request(url);
    // A redirect is not followed; its 3xx status goes back to the caller like any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A signed address is read once; the picture cache is not for it.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = StorageNetwork::manager().get(request);

    // Each arriving byte restarts the idle limit.
    auto idle = std::make_shared<bool>(false);
    // A child of the reply, so it is deleted with it and cannot fire on a dead one.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(Durations::current().storageReads.inactivity);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, idle] {
        *idle = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, [timer] { timer->start(); });
    // Started by hand once, so the limit also covers the time before the first byte.
    timer->start();
    if (!reply->isFinished()) {
        auto wait = nextSignal(reply, &QNetworkReply::finished);
        co_await wait;
    }
    timer->stop();

    Result result;
    // A missing attribute converts to 0, which the checks below read as "no HTTP answer".
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (result.status != 0)
        result.bytes = reply->readAll();
    reply->deleteLater();
    if (result.status == 0) {
        if (*idle || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            throw TimeoutException(QStringLiteral("The download from storage timed out."));
        throw SocketException(QStringLiteral("Could not reach the storage service."));
    }
    co_return result;
}

} // namespace StorageDownload
