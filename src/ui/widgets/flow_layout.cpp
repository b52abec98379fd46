/*
 * Flows visible items into rows, with one routine, arrange(), both measuring and placing.
 * heightForWidth() runs it without applying and setGeometry() runs it with, so the height promised
 * for a width is the height the rows then take. The two size hints are worked out separately, from
 * the items' own hints.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent), _hSpace(horizontalSpacing), _vSpace(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else may move to rows of its own.
    QSize size;
    for (const QLayoutItem* item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap goes before each shown item but the first: widths 30, 40 and 50 with a gap of 10
        // give 140.
        width += hint.width() + (shown++ ? _hSpace : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowEmpty = true;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100 with a gap of 10, a
        // second 45 wide item starts at 55, ends at exactly 100 and stays. An item too wide for
        // the area still takes the row if it is the first there, so no empty row appears.
        if (!rowEmpty && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _vSpace;
            rowHeight = 0;
        }
        // An item wider than the area is cut to its width but keeps its hinted height.
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), std::max(area.width(), 0)), hint.height())));
        x += hint.width() + _hSpace;
        rowHeight = std::max(rowHeight, hint.height());
        rowEmpty = false;
    }
    // Two rows of 20 with a gap of 10 and no margins give 30 + 20 = 50; with no items just the
    // margins remain.
    return y + rowHeight - rect.y() + m.bottom();
}
