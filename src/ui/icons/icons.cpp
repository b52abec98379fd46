/*
 * Turns embedded SVG files into coloured pixmaps and icons. An icon holds an engine that keeps
 * just the name, colour and size; when Qt asks for a picture, the engine limits the size, then
 * gets the pixmap through drawnOnce(), which runs pixmap() only when the application's cache has
 * no entry. The same three values are written into the icon's name, which goes into the cache key
 * and lets tint() read them back later.
 */
#include "ui/icons/icons.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QApplication>
#include <QIconEngine>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {
QString path(const QString& name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }

// An icon left out of the embedded list draws nothing (or its fallback); say so once.
void reportMissingIcon(const QString& name)
{
    static QSet<QString> told;
    if (name.isEmpty() || told.contains(name))
        return;
    told.insert(name);
    qWarning().noquote() << "Icon not embedded:" << name;
}

// An outline icon in one colour, drawn for each size and scale asked up to
// the size it was made for. Its name carries the icon's name and colour for Icons::tint.
constexpr const char* kTintPrefix = "quorvel-tint:";

class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QString name, QColor color, int size) : _name(std::move(name)), _color(std::move(color)), _size(size) {}

    QIconEngine* clone() const override { return new TintedIconEngine(_name, _color, _size); }
    QString key() const override { return QStringLiteral("quorvel-tint"); }
    // Opaque red at 24 for `x` gives "quorvel-tint:#ffff0000:24:x". tint() parses this form and
    // draw() builds its cache key from it, so a change here must be matched there.
    QString iconName() override
    {
        return QLatin1String(kTintPrefix) + _color.name(QColor::HexArgb) + QLatin1Char(':') + QString::number(_size) +
               QLatin1Char(':') + _name;
    }
    // Never larger than the size it was made for, as an icon from a pixmap.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return square(size, 1.0); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return draw(square(size, 1.0), mode); }
    // The limit grows with the scale: an icon made for 24 gives at most 48 pixels at scale 2.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return draw(square(size, scale), mode);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = draw(square(rect.size() * dpr, dpr), mode);
        // Changing the ratio detaches this copy, so the cached pixmap keeps its own.
        pm.setDevicePixelRatio(dpr);
        const QSize shown = (QSizeF(pm.size()) / dpr).toSize();
        painter->drawPixmap(QRect(rect.center() - QPoint(shown.width() / 2, shown.height() / 2), shown), pm);
    }

private:
    QSize square(const QSize& asked, qreal scale) const
    {
        // The picture is square, so the shorter side counts; a zero or negative side gives an
        // empty size, for which draw() returns a null pixmap.
        const int side = std::min({asked.width(), asked.height(), int(std::lround(_size * scale))});
        return side > 0 ? QSize(side, side) : QSize();
    }
    QPixmap draw(const QSize& side, QIcon::Mode mode)
    {
        if (side.isEmpty())
            return {};
        // Size and mode join the name in the key, since a disabled icon looks different from a
        // normal one.
        const QString cacheKey = iconName() + QLatin1Char('/') + QString::number(side.width()) + QLatin1Char('/') +
                                 QString::number(int(mode));
        return Icons::drawnOnce(cacheKey, [&] {
            QPixmap pm = Icons::pixmap(_name, _color, side.width(), 1.0);
            if (mode == QIcon::Disabled || mode == QIcon::Selected) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                // Widget styles need a QApplication; under a plain QGuiApplication the normal
                // picture is used.
                if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                    pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            }
            return pm;
        });
    }

    QString _name;
    QColor _color;
    int _size;
};
} // namespace

namespace Icons {
// The key must hold everything that affects the picture, as a hit returns the stored pixmap
// without calling `draw`.
QPixmap drawnOnce(const QString& key, const std::function<QPixmap()>& draw)
{
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = draw();
    QPixmapCache::insert(key, pm);
    return pm;
}

QString keyOf(const QIcon& icon)
{
    if (icon.isNull())
        return QStringLiteral("-");
    // An icon of ours is named by its name, colour and size; any other by its own key.
    const QString name = icon.name();
    return name.isEmpty() ? QString::number(icon.cacheKey()) : name;
}

bool has(const QString& name) { return QFile::exists(path(name)); }

QString resolve(const QString& name, const QString& fallback)
{
    if (has(name))
        return name;
    reportMissingIcon(name);
    return fallback;
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly)) {
        reportMissingIcon(name);
        return {};
    }
    QByteArray svg = file.readAll();
    // Only red, green and blue go into the SVG; alpha is applied as painter opacity below. A red
    // with alpha 128 becomes "#ff0000" drawn at about 0.5.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    // The painter works in logical units: size 24 at ratio 2 is a 48-pixel pixmap, still rendered
    // into 24 by 24.
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    if (!has(name)) {
        reportMissingIcon(name);
        return {};
    }
    // QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(name, color, size));
}

std::optional<Tint> tint(const QIcon& icon)
{
    const QString name = icon.name();
    if (!name.startsWith(QLatin1String(kTintPrefix)))
        return std::nullopt;
    // "quorvel-tint:#aarrggbb:size:name"
    const QStringList parts = name.mid(int(qstrlen(kTintPrefix))).split(QLatin1Char(':'));
    // A colon inside the name would give more than three parts and count as no tint.
    if (parts.size() != 3)
        return std::nullopt;
    const QColor color = QColor::fromString(parts[0]);
    bool whole = false;
    const int size = parts[1].toInt(&whole);
    if (!color.isValid() || !whole)
        return std::nullopt;
    return Tint{parts[2], color, size};
}
}
