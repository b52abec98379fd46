/*
 * Arranges the shown items in equal columns, with as many columns as fit and still leave no row
 * part-filled. columnsFor makes that choice from the widest minimum width. arrange does both
 * measuring and placing: heightForWidth runs it without applying and setGeometry runs it with
 * applying, so the height promised and the height used follow the same rules.
 */
#include "ui/widgets/columns_layout.h"

#include <QWidget>
#include <algorithm>

ColumnsLayout::ColumnsLayout(int maxColumns, QWidget* parent, int spacing)
    : ItemListLayout(parent), _maxColumns(std::max(1, maxColumns))
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

int ColumnsLayout::widestMinimum() const
{
    int widest = 0;
    for (const QLayoutItem* item : shownItems())
        widest = std::max(widest, item->minimumSize().width());
    return widest;
}

int ColumnsLayout::columnsFor(int width) const
{
    const int items = int(shownItems().size());
    if (items == 0)
        return 1;
    const int widest = std::max(1, widestMinimum());
    // Four items of 100 with gaps of 10 in a width of 350: four columns need 430, three need 320
    // but leave one item over, so two are used. Five items under a limit of four end in one
    // column. One column is kept even when it does not fit.
    int columns = std::min(_maxColumns, items);
    // Full rows only (four cards stand four, two by two or one by one, never three and one).
    while (columns > 1 && (columns * widest + (columns - 1) * spacing() > width || items % columns != 0))
        --columns;
    return columns;
}

// The rectangle's height is not read, so 0 will do; the width includes the margins, which arrange
// takes off.
int ColumnsLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize ColumnsLayout::minimumSize() const
{
    // One column: as narrow as the widest item, as high as all of them.
    const QMargins m = contentsMargins();
    const QList<QLayoutItem*> items = shownItems();
    int height = 0;
    for (const QLayoutItem* item : items)
        height += item->minimumSize().height();
    height += std::max(0, int(items.size()) - 1) * spacing();
    return QSize(widestMinimum() + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize ColumnsLayout::sizeHint() const
{
    // Every item in one row at its preferred width, as far as the most columns allow.
    const QMargins m = contentsMargins();
    int widest = 0;
    for (const QLayoutItem* item : shownItems())
        widest = std::max(widest, item->sizeHint().width());
    const int columns = std::min(_maxColumns, std::max(1, int(shownItems().size())));
    const int width = columns * widest + (columns - 1) * spacing() + m.left() + m.right();
    // The height is measured at the hinted width, so it follows the columns that columnsFor picks
    // there.
    return QSize(width, heightForWidth(width));
}

void ColumnsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ColumnsLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const QList<QLayoutItem*> items = shownItems();
    const int columns = columnsFor(area.width());
    const int gap = spacing();
    // The room left for items once the gaps are taken out, or zero when the gaps alone fill the
    // area.
    const int free = std::max(0, area.width() - (columns - 1) * gap);
    int y = area.y();
    for (int first = 0; first < items.size(); first += columns) {
        int rowHeight = 0;
        const int last = std::min(int(items.size()), first + columns);
        // Column edges from the rounded share, so the row ends at the area's right edge.
        const auto left = [&](int column) { return area.x() + column * gap + free * column / columns; };
        // The row's height must be known before anything is placed, because the items of a row
        // share it.
        for (int i = first; i < last; ++i) {
            const QLayoutItem* item = items.at(i);
            const int column = i - first;
            // The width is the distance between two edges, so spare pixels are spread out: 101
            // wide with three columns and gaps of 5 leaves 91, giving edges 0, 35 and 70 and
            // widths 30, 30 and 31.
            const int width = left(column + 1) - left(column) - gap;
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            // A preferred height below the item's minimum is raised to that minimum.
            rowHeight = std::max(rowHeight, std::max(height, item->minimumSize().height()));
        }
        if (apply)
            for (int i = first; i < last; ++i) {
                const int column = i - first;
                const int x = left(column);
                items.at(i)->setGeometry(QRect(x, y, left(column + 1) - x - gap, rowHeight));
            }
        // The last row adds no gap, so the returned height ends at its lower edge plus the margin.
        y += rowHeight + (last < items.size() ? gap : 0);
    }
    // With no items the loop is skipped and the margins alone remain.
    return y - area.y() + m.top() + m.bottom();
}
