#pragma once

#include <QLayout>
#include <QWidget>

namespace LayoutItems {
// Empties `layout` (and the layouts in it) to be filled anew: its widgets
// leave the tree at once, so new ones may carry the same names, and are
// deleted once the event loop is back (one may be running the signal that
// asked for this).
inline void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}
} // namespace LayoutItems
