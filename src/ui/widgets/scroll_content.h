#pragma once

#include "ui/widgets/scroll_memory.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace ScrollContent {
// Puts `content` in place of what `area` shows. The old content is deleted
// once the event loop is back, since a button in it may be running the
// signal that asked for the new one; with `keepPosition` the reader stays
// where they were, once the new content is laid out tall enough.
inline void replace(QScrollArea* area, QWidget* content, bool keepPosition = true)
{
    const int at = area->verticalScrollBar()->value();
    QWidget* old = area->takeWidget();
    area->setWidget(content);
    if (old)
        old->deleteLater();
    if (keepPosition)
        scrollWhenReachable(area->verticalScrollBar(), at);
}
} // namespace ScrollContent
