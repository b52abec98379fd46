#include "ui/icons/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString path(const QString& name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }
}

namespace Icons {
bool has(const QString& name) { return QFile::exists(path(name)); }

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QPixmap pm = pixmap(name, color, size, dpr);
    if (pm.isNull())
        return {};
    QIcon i;
    i.addPixmap(pm);
    return i;
}
}
