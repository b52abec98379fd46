#include "ui/icons/icons.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>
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
}

namespace Icons {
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
