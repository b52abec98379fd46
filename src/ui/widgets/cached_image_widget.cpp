#include "ui/widgets/cached_image_widget.h"

#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/image_loader.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>

CachedImageWidget::CachedImageWidget(const QString& imageUrl, std::optional<int> width, std::optional<int> height,
                                     const QString& placeholderIcon, QWidget* parent)
    : CachedImageWidget(imageUrl, Look{.width = width, .height = height, .placeholderIcon = placeholderIcon}, parent)
{
}

CachedImageWidget::CachedImageWidget(const QString& imageUrl, const Look& look, QWidget* parent)
    : QWidget(parent), _url(imageUrl.trimmed()), _look(look), _width(look.width), _height(look.height),
      _iconName(look.placeholderIcon)
{
    setObjectName(QStringLiteral("CachedImageWidget"));
    if (_width)
        setFixedWidth(*_width);
    if (_height)
        setFixedHeight(*_height);
    // A side given in the look is fixed; a side left out grows with the layout.
    setSizePolicy(_width ? QSizePolicy::Fixed : QSizePolicy::Expanding, _height ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (!look.failureIcon.isEmpty()) {
        _failureIcon = look.failureIcon;
        _failureColor = Material::grey500;
    }
    // No address is not a failure: the phase stays Empty, failed() stays false and the plain
    // placeholder is drawn.
    if (imageUrl.trimmed().isEmpty())
        return;
    start();
}

void CachedImageWidget::start()
{
    // Set before the load, because both handlers below ignore results outside the Loading phase.
    _phase = Phase::Loading;
    connect(&_shimmer, &QTimer::timeout, this, [this] {
        // The position is the highlight's centre as a share of the width. At -0.5 and at 1.5 the
        // bright band lies fully outside the box, so the wrap is not seen. One pass is about 50
        // steps of 30 ms, or 1.5 seconds.
        _shimmerPos += 0.04;
        if (_shimmerPos > 1.5)
            _shimmerPos = -0.5;
        update();
    });
    _shimmer.start(30);
    auto& loader = ImageLoader::instance();
    connect(&loader, &ImageLoader::loaded, this, [this](const QUrl& url, const QImage& image) {
        // The loader is shared and also reports other widgets' addresses. The phase check drops a
        // second result for this one, so _image is not replaced under a cached backdrop.
        if (url != _url || _phase != Phase::Loading)
            return;
        _image = image;
        _phase = Phase::Loaded;
        _shimmer.stop();
        update();
    });
    connect(&loader, &ImageLoader::failed, this, [this](const QUrl& url) {
        if (url != _url || _phase != Phase::Loading)
            return;
        _phase = Phase::Empty;
        _failed = true;
        _shimmer.stop();
        update();
    });
    // Comes after the connections, so a result reported during this call would still be received.
    loader.load(_url, _look.cache);
}

void CachedImageWidget::setFailureLook(const QString& iconName, const QColor& color, const QString& text)
{
    _failureIcon = iconName;
    _failureColor = color;
    _failureText = text;
    update();
}

int CachedImageWidget::placeholderIconSize() const
{
    if (_look.iconSize)
        return *_look.iconSize;
    // A width of 40 gives 20; a width of 50, or none, gives 32.
    return (_width && *_width < 50) ? *_width / 2 : 32;
}

QSize CachedImageWidget::sizeHint() const { return QSize(_width.value_or(120), _height.value_or(120)); }

void CachedImageWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (_phase) {
    case Phase::Empty:
        paintEmpty(p);
        break;
    case Phase::Loading:
        paintShimmer(p);
        break;
    case Phase::Loaded: {
        if (_look.fit == Fit::Backdrop) {
            p.drawImage(rect(), backdrop());
            // The whole picture, centred: 400 x 200 in a 200 x 200 box becomes 200 x 100 at (0,
            // 50).
            const QSize fitted = _image.size().scaled(size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), _image);
            break;
        }
        // Cover: scale to fill, crop the overflow, centred.
        const QSize target = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The offset is negative on the side that overflows: 400 x 200 in a 100 x 100 box is drawn
        // 200 x 100 from x = -50, losing 50 on either side.
        const QRect drawn(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
        p.setClipRect(rect());
        p.drawImage(drawn, _image);
        break;
    }
    }
}

void CachedImageWidget::paintEmpty(QPainter& p)
{
    const bool dark = ThemeController::currentIsDark();
    p.fillRect(rect(), dark ? Material::grey900 : Material::grey200);
    const int s = placeholderIconSize();
    if (_failed && !_failureIcon.isEmpty()) {
        const QPixmap icon = Icons::pixmap(_failureIcon, _failureColor, s, devicePixelRatioF());
        const int textHeight = _failureText.isEmpty() ? 0 : fontMetrics().height() + 4;
        // Icon and text are centred as one block. With a height of 120, an icon of 32 and a font
        // height of 16, the block is 52 high, so the icon starts at 34 and the text at 70.
        const int top = (height() - s - textHeight) / 2;
        // Without an icon its space stays empty and the text keeps its place.
        if (!icon.isNull())
            p.drawPixmap(QPoint((width() - s) / 2, top), icon);
        if (textHeight) {
            p.setPen(dark ? Material::grey400 : Material::grey600);
            p.drawText(QRect(0, top + s + 4, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, _failureText);
        }
        return;
    }
    const QPixmap icon = Icons::pixmap(_iconName, dark ? Material::grey700 : Material::grey400, s, devicePixelRatioF());
    if (!icon.isNull())
        p.drawPixmap(QPoint((width() - s) / 2, (height() - s) / 2), icon);
}

void CachedImageWidget::paintShimmer(QPainter& p)
{
    const bool dark = ThemeController::currentIsDark();
    const QColor base = dark ? Material::grey800 : Material::grey300;
    const QColor highlight = dark ? Material::grey700 : Material::grey100;
    p.fillRect(rect(), Qt::white);
    // The gradient is one box wide around the position; outside it the end colour, which is the
    // base, continues.
    QLinearGradient g(QPointF(width() * (_shimmerPos - 0.5), 0), QPointF(width() * (_shimmerPos + 0.5), 0));
    g.setColorAt(0, base);
    g.setColorAt(0.5, highlight);
    g.setColorAt(1, base);
    p.fillRect(rect(), g);
}

// The picture covering the box, blurred (a deviation of about 15) under a 30 % black veil.
const QImage& CachedImageWidget::backdrop()
{
    // The size alone is enough as a key, since the picture does not change once loaded.
    if (!_backdrop.isNull() && _backdrop.size() == size())
        return _backdrop;
    const QSize target = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    QImage cover(size(), QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::black);
    {
        // The inner block ends this painter before the image is read below.
        QPainter p(&cover);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target), _image);
    }
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(cover));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(30);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    // The item owns the effect and the scene owns the item, so both go when the local scene does.
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    _backdrop = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    _backdrop.fill(Qt::black);
    QPainter p(&_backdrop);
    // The source is given explicitly because the blur reaches past the picture's edges; the
    // scene's own bounds would shrink the result.
    scene.render(&p, QRectF(_backdrop.rect()), QRectF(cover.rect()));
    // An alpha of 77 out of 255 is the 30 % veil.
    p.fillRect(_backdrop.rect(), QColor(0, 0, 0, 77));
    return _backdrop;
}
