#include "ui/widgets/image_loader.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

namespace {
// Keeps no cookies at all.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
}

ImageLoader& ImageLoader::instance()
{
    static ImageLoader* loader = new ImageLoader();
    return *loader;
}

ImageLoader::ImageLoader()
{
    _network = new QNetworkAccessManager(this);
    _network->setCookieJar(new NoCookies(_network));
    auto* cache = new QNetworkDiskCache(_network);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
    _network->setCache(cache);
}

bool ImageLoader::isLoadableUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(url.host());
}

void ImageLoader::load(const QUrl& url)
{
    if (!isLoadableUrl(url)) {
        QMetaObject::invokeMethod(this, [this, url] { Q_EMIT failed(url); }, Qt::QueuedConnection);
        return;
    }
    if (_pending.contains(url))
        return;
    _pending.insert(url, true);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = _network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        _pending.remove(url);
        if (reply->error() != QNetworkReply::NoError) {
            Q_EMIT failed(url);
            return;
        }
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(decodeLimitMb);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            Q_EMIT failed(url);
        else
            Q_EMIT loaded(url, image);
    });
}
