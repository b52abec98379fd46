#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

// The outline icons embedded at build time (listed in src/ui/resources.cmake),
// drawn in any colour.
namespace Icons {
bool has(const QString& name);
// `name` when it is embedded, else `fallback` (a missing name is reported once).
QString resolve(const QString& name, const QString& fallback);
QPixmap pixmap(const QString& name, const QColor& color, int size = 24, qreal devicePixelRatio = 1.0);
// Drawn at whatever size it is asked for; the icon remembers its name and
// colour (see tint), so a theme switch can draw it again in another colour.
QIcon icon(const QString& name, const QColor& color, int size = 24);

// The picture `draw` makes, kept under `key` in the application's pixmap cache:
// what a view asks for on every paint (a row's badge, its stars) is drawn once,
// and the same inputs give the same pixmap, so a view that draws it again
// adds nothing to the cache (a fresh pixmap each paint is a new entry).
QPixmap drawnOnce(const QString& key, const std::function<QPixmap()>& draw);
// A key part that names `icon` whenever the same icon is asked for again.
QString keyOf(const QIcon& icon);

struct Tint {
    QString name;
    QColor color;
    int size = 24;
};
// The name and colour of an icon made by icon(); none for any other icon.
std::optional<Tint> tint(const QIcon& icon);
}
Q_DECLARE_METATYPE(Icons::Tint)
