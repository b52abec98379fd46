#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class QVariantAnimation;

// Network pictures for views that paint their rows (no widget per row):
// each address is loaded once through ImageLoader and kept; `changed`
// asks the view to paint again. While any picture is on its way `spin`
// turns (0 to 359), for a loading ring. Addresses the caller refuses are
// marked failed without a load.
class PaintedImages : public QObject {
    Q_OBJECT
public:
    enum class State { None, Loading, Loaded, Failed };
    explicit PaintedImages(QObject* parent = nullptr);

    State state(const QString& url) const;
    // The loaded picture (null unless Loaded).
    QImage image(const QString& url) const { return _images.value(url); }
    // Starts a load unless one ran; `allowed` false marks the address failed at once.
    void request(const QString& url, bool allowed);
    int spin() const;
    // Loaded bytes over expected bytes (0 to 1) while the picture loads and
    // its size is known; none otherwise (the ring spins).
    std::optional<double> fraction(const QString& url) const;

Q_SIGNALS:
    void changed();
    void loaded(const QString& url);
    void failed(const QString& url);

private:
    QHash<QString, QImage> _images;
    QSet<QString> _loading;
    QSet<QString> _failed;
    QHash<QString, double> _fractions;
    QVariantAnimation* _spin = nullptr;
};
