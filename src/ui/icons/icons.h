#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The outline icons embedded at build time (listed in src/ui/resources.cmake),
// drawn in any colour.
namespace Icons {
bool has(const QString& name);
// `name` when it is embedded, else `fallback` (a missing name is reported once).
QString resolve(const QString& name, const QString& fallback);
QPixmap pixmap(const QString& name, const QColor& color, int size = 24, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name, const QColor& color, int size = 24);
}
