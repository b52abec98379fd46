#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

// Network pictures for image controls and avatars, through the storage
// network (no cookies, never the bearer token, a disk cache in the cache
// folder). Loads only https, or http to a loopback host, and decodes under a
// size limit.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader& instance();

    static bool isLoadableUrl(const QUrl& url);
    // Largest decoded picture, in megabytes.
    static constexpr int decodeLimitMb = 64;
    // Largest download accepted, in bytes.
    static constexpr qint64 maxDownloadBytes = 25 * 1024 * 1024;

    enum class Cache { Disk, None };
    // Starts (or joins) a load; `loaded` or `failed` follows for this url.
    // Cache::None goes to the network and keeps nothing on disk.
    void load(const QUrl& url, Cache cache = Cache::Disk);

Q_SIGNALS:
    void loaded(const QUrl& url, const QImage& image);
    void failed(const QUrl& url);
    // Bytes of `url` received so far; `total` is -1 while the size is not known.
    void progress(const QUrl& url, qint64 received, qint64 total);

private:
    ImageLoader();
    QHash<QUrl, bool> _pending;
};
