/*
 * Downloads and decodes pictures, reporting by signals that carry the URL, since one shared loader
 * serves all callers. load() turns down URLs the storage network doesn't allow, joins a request
 * already running for the same URL, or starts a new one. A started request ends in its finished
 * handler, with either loaded or failed.
 */
#include "ui/widgets/image_loader.h"

#include "foundation/http/storage_network.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

ImageLoader& ImageLoader::instance()
{
    // Created at first use and never deleted, so it isn't torn down among the static objects at
    // exit.
    static ImageLoader* loader = new ImageLoader();
    return *loader;
}

// Pictures go through the storage network: no cookies, no token, cached on disk.
ImageLoader::ImageLoader() = default;

bool ImageLoader::isLoadableUrl(const QUrl& url) { return StorageNetwork::isAllowedUrl(url); }

void ImageLoader::load(const QUrl& url, Cache cache)
{
    if (!isLoadableUrl(url)) {
        // Queued, so the failure arrives after load() has returned, as it would for a real
        // request.
        QMetaObject::invokeMethod(this, [this, url] { Q_EMIT failed(url); }, Qt::QueuedConnection);
        return;
    }
    // The running request's signals answer this call too; its cache mode stays that of the first
    // caller.
    if (_pending.contains(url))
        return;
    _pending.insert(url, true);
    QNetworkRequest request(url);
    if (cache == Cache::None) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    } else {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = StorageNetwork::manager().get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, url](qint64 received, qint64 total) {
        if (received > maxDownloadBytes) {
            // Aborting makes the reply finish with an error, so the handler below cleans up and
            // emits failed.
            reply->abort();
            return;
        }
        // An unknown or zero total is passed on as -1.
        Q_EMIT progress(url, received, total > 0 ? total : -1);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // Cleared before any signal goes out, so a receiver may load the same URL again at once.
        _pending.remove(url);
        if (reply->error() != QNetworkReply::NoError) {
            Q_EMIT failed(url);
            return;
        }
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Limits the memory of the decoded picture, which a small download can far exceed; beyond
        // it read() gives a null image and failed is emitted.
        reader.setAllocationLimit(decodeLimitMb);
        // Applies the orientation stored in the picture's metadata, so photos stand upright.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            Q_EMIT failed(url);
        else
            Q_EMIT loaded(url, image);
    });
}
