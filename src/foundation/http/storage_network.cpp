/*
 * Builds one network manager on first use and hands that same object to later callers, and decides
 * which addresses may be contacted. The manager owns its cookie jar and its disk cache, so both go
 * when it goes. manager() does not apply the address rule, so a caller has to pass an address
 * through isAllowedUrl before sending to it.
 */
#include "foundation/http/storage_network.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QStandardPaths>

namespace {

// A jar that never keeps nor hands out a cookie.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
};

// The QPointer turns null by itself when the manager is destroyed, so deleting through it a second
// time does nothing.
QPointer<QNetworkAccessManager>& storageSlot()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

// As for the back end's manager: its worker thread must stop before Qt goes.
void dropStorageNetwork() { delete storageSlot().data(); }

} // namespace

namespace StorageNetwork {

QNetworkAccessManager& manager()
{
    auto& manager = storageSlot();
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookies(manager));
        // Only GET answers are cached: pictures, never an upload.
        auto* cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                 + QStringLiteral("/images"));
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        manager->setCache(cache);
        // Post routines run at the start of the application object's destructor, before its
        // children are deleted, so the manager goes first.
        qAddPostRoutine(dropStorageNetwork);
    }
    return *manager;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace StorageNetwork
