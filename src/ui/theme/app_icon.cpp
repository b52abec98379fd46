/*
 * Renders the embedded SVG mark into square images and gathers several sizes into one icon.
 */
#include "ui/theme/app_icon.h"

#include "ui/theme/material_colors.h"

#include <QPainter>
#include <QSvgRenderer>

namespace AppIcon {

QImage image(int size)
{
    QSvgRenderer renderer(kResource);
    // A resource that cannot be read gives a null image, which `icon` skips, leaving that icon
    // empty.
    if (!renderer.isValid() || size <= 0)
        return {};
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, and the mark is blended over them.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&p, QRectF(0, 0, size, size));
    return out;
}

QIcon icon()
{
    QIcon out;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage img = image(size);
        if (!img.isNull())
            out.addPixmap(QPixmap::fromImage(img));
    }
    return out;
}

QColor background() { return Material::blue; }

}
