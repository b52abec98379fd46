/*
 * Holds the pictures a painted control needs, by url text, and tells it when to paint again. A url
 * goes from None to Loading at its request, then to Loaded or Failed when the shared loader
 * answers; answers, progress and spinner ticks emit changed(). One spinner animation serves all
 * urls and is stopped once none is loading.
 */
#include "ui/widgets/painted_images.h"

#include "ui/widgets/image_loader.h"

#include <QUrl>
#include <QVariantAnimation>
#include <algorithm>

PaintedImages::PaintedImages(QObject* parent) : QObject(parent)
{
    // Pictures arrive for every control that asked; only this holder's own are taken.
    connect(&ImageLoader::instance(), &ImageLoader::loaded, this, [this](const QUrl& url, const QImage& image) {
        const QString key = url.toString();
        if (!_loading.remove(key))
            return;
        _fractions.remove(key);
        _images.insert(key, image);
        if (_loading.isEmpty())
            _spin->stop();
        Q_EMIT loaded(key);
        Q_EMIT changed();
    });
    connect(&ImageLoader::instance(), &ImageLoader::failed, this, [this](const QUrl& url) {
        const QString key = url.toString();
        if (!_loading.remove(key))
            return;
        _fractions.remove(key);
        _failed.insert(key);
        if (_loading.isEmpty())
            _spin->stop();
        Q_EMIT failed(key);
        Q_EMIT changed();
    });
    connect(&ImageLoader::instance(), &ImageLoader::progress, this, [this](const QUrl& url, qint64 received, qint64 total) {
        const QString key = url.toString();
        if (!_loading.contains(key) || total <= 0)
            return;
        // A total of -1 has been turned away above, so a url of unknown size gets no fraction; 5
        // of 20 bytes gives 0.25.
        _fractions.insert(key, std::clamp(double(received) / double(total), 0.0, 1.0));
        Q_EMIT changed();
    });
    _spin = new QVariantAnimation(this);
    _spin->setStartValue(0);
    _spin->setEndValue(359);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, &PaintedImages::changed);
}

PaintedImages::State PaintedImages::state(const QString& url) const
{
    if (_images.contains(url))
        return State::Loaded;
    if (_failed.contains(url))
        return State::Failed;
    if (_loading.contains(url))
        return State::Loading;
    return State::None;
}

void PaintedImages::request(const QString& url, bool allowed)
{
    // Asking again is harmless: a url already loading or loaded is left alone, and a failed one is
    // not tried again.
    if (state(url) != State::None)
        return;
    const QUrl address(url);
    if (url.isEmpty() || !allowed || !ImageLoader::isLoadableUrl(address)) {
        // A refused url is Failed at once, with no signal; the caller sees it through state().
        _failed.insert(url);
        return;
    }
    // Noted before load(), as the handlers drop answers for urls not in this set.
    _loading.insert(url);
    if (_spin->state() != QAbstractAnimation::Running)
        _spin->start();
    ImageLoader::instance().load(address);
}

std::optional<double> PaintedImages::fraction(const QString& url) const
{
    const auto it = _fractions.constFind(url);
    if (it == _fractions.constEnd() || !_loading.contains(url))
        return std::nullopt;
    return *it;
}

int PaintedImages::spin() const
{
    return _spin->currentValue().toInt();
}
