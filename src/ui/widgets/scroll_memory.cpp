#include "ui/widgets/scroll_memory.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

constexpr int kKeptLocations = 24;
// A layout settles within this; a shorter list never reaches the old place.
constexpr int kRestoreWindowMs = 1000;

// An area's name under the page: the object names on the way down, so the
// same part of a page made anew has the same name.
QString areaName(const QWidget* page, const QAbstractScrollArea* area)
{
    QStringList names;
    for (const QWidget* w = area; w && w != page; w = w->parentWidget())
        names.prepend(w->objectName() + QLatin1Char(':') + QLatin1String(w->metaObject()->className()));
    return names.join(QLatin1Char('/'));
}

QList<QPair<QString, QAbstractScrollArea*>> areasOf(const QWidget* page)
{
    QList<QPair<QString, QAbstractScrollArea*>> out;
    QHash<QString, int> seen;
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>()) {
        const QString name = areaName(page, area);
        out.append({name + QLatin1Char('#') + QString::number(seen[name]++), area});
    }
    return out;
}


} // namespace

void scrollWhenReachable(QScrollBar* bar, int value)
{
    if (bar->maximum() >= value) {
        bar->setValue(value);
        return;
    }
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, waiting](int, int max) {
        bar->setValue(std::min(value, max));
        if (max >= value)
            QObject::disconnect(*waiting);
    });
    QTimer::singleShot(kRestoreWindowMs, bar, [waiting] { QObject::disconnect(*waiting); });
}

void ScrollMemory::keep(const QString& location, const QWidget* page)
{
    if (!page || location.isEmpty())
        return;
    QList<Noted> noted;
    for (const auto& [name, area] : areasOf(page))
        if (const int value = area->verticalScrollBar()->value(); value > 0)
            noted.append({name, value});
    _order.removeAll(location);
    if (noted.isEmpty()) {
        _byLocation.remove(location);
        return;
    }
    _byLocation.insert(location, noted);
    _order.append(location);
    while (_order.size() > kKeptLocations)
        _byLocation.remove(_order.takeFirst());
}

void ScrollMemory::restore(const QString& location, QWidget* page) const
{
    if (!page)
        return;
    const auto found = _byLocation.constFind(location);
    if (found == _byLocation.constEnd())
        return;
    const QList<Noted> noted = *found;
    // After the page's first layout: the areas it makes while being shown exist then.
    QTimer::singleShot(0, page, [page, noted] {
        const auto areas = areasOf(page);
        for (const Noted& n : noted)
            for (const auto& [name, area] : areas)
                if (name == n.area)
                    scrollWhenReachable(area->verticalScrollBar(), n.value);
    });
}
