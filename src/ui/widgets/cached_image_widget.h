#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "ui/widgets/image_loader.h"

// A network picture (cover fit) with a shimmering placeholder while it loads
// and a grey box with a picture icon when there is no address or it fails.
// Backdrop fit shows the whole picture over its own blurred, darkened
// enlargement (blurred once per picture and size).
class CachedImageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Empty, Loading, Loaded };
    enum class Fit { Cover, Backdrop };
    struct Look {
        std::optional<int> width{};
        std::optional<int> height{};
        QString placeholderIcon = QStringLiteral("photo");
        std::optional<int> iconSize{};
        Fit fit = Fit::Cover;
        ImageLoader::Cache cache = ImageLoader::Cache::Disk;
        // The icon drawn after a failure (none: the placeholder).
        QString failureIcon{};
    };
    CachedImageWidget(const QString& imageUrl, const Look& look, QWidget* parent = nullptr);

    CachedImageWidget(const QString& imageUrl, std::optional<int> width = std::nullopt,
                      std::optional<int> height = std::nullopt, const QString& placeholderIcon = QStringLiteral("photo"),
                      QWidget* parent = nullptr);

    Phase phase() const { return _phase; }
    // The load failed (the phase is Empty again).
    bool failed() const { return _failed; }
    // After a failure: this icon in this colour above the text, instead of the placeholder.
    void setFailureLook(const QString& iconName, const QColor& color, const QString& text);
    // The placeholder icon's size: the look's, else half the width under 50, else 32.
    int placeholderIconSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintEmpty(QPainter& p);
    void paintShimmer(QPainter& p);
    void start();
    const QImage& backdrop();

    QUrl _url;
    Look _look;
    QImage _backdrop;
    std::optional<int> _width, _height;
    QString _iconName;
    bool _failed = false;
    QString _failureIcon;
    QColor _failureColor;
    QString _failureText;
    Phase _phase = Phase::Empty;
    QImage _image;
    QTimer _shimmer;
    double _shimmerPos = 0;
};
