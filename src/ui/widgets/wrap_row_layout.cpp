/*
 * Lays items out left to right in rows that break when the next preferred width no longer fits,
 * and converts existing horizontal boxes to that layout. One routine, arrange, serves both
 * heightForWidth, which measures, and setGeometry, which also places the items, so the height
 * promised and the height used agree. The items and their stretch factors live in one list that
 * addItem fills and takeAt empties. wrapRowsOf walks a widget tree and lets the helpers at the end
 * swap a box's contents for one wrapping row.
 */
#include "ui/widgets/wrap_row_layout.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

WrapRowLayout::WrapRowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _hSpace(horizontalSpacing), _vSpace(verticalSpacing)
{
    // Without this, a layout set on a widget takes the style's default margins, which would inset
    // the rows.
    setContentsMargins(0, 0, 0, 0);
}

WrapRowLayout::~WrapRowLayout()
{
    // The layout owns its items; deleting a QWidgetItem leaves its widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRowLayout::addItem(QLayoutItem* item) { addItem(item, 0); }

void WrapRowLayout::addItem(QLayoutItem* item, int stretch)
{
    if (QLayout* sub = item->layout()) {
        // A box moved here from another layout becomes this one's child.
        if (sub->parent() && sub->parent() != this)
            sub->setParent(nullptr);
        // If this layout already sits on a widget, the sub-layout's widgets are reparented to that
        // widget here.
        if (!sub->parent())
            addChildLayout(sub);
    }
    _items.append({item, stretch});
    invalidate();
}

void WrapRowLayout::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    item->setAlignment(alignment);
    addItem(item, stretch);
}

QLayoutItem* WrapRowLayout::itemAt(int index) const
{
    // Out of range gives null, which is how Qt's layout walks find the end.
    return index >= 0 && index < _items.size() ? _items.at(index).item : nullptr;
}

QLayoutItem* WrapRowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    // Ownership passes to the caller, who must delete the item or add it elsewhere.
    QLayoutItem* item = _items.takeAt(index).item;
    invalidate();
    return item;
}

// The zero height does no harm: arrange works from the width and the position.
int WrapRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapRowLayout::minimumSize() const
{
    // As narrow as the widest item: the others move to rows of their own.
    QSize size;
    for (const Entry& e : _items)
        if (!e.item->isEmpty())
            size = size.expandedTo(e.item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Asks for one unbroken row: hints of 100 and 60 with a spacing of 8 give 168, plus margins.
QSize WrapRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry& e : _items) {
        if (e.item->isEmpty())
            continue;
        const QSize hint = e.item->sizeHint();
        width += hint.width() + (shown++ ? _hSpace : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height needed at the rect's width, margins included. With room for 200 and a spacing
// of 8, widths 90, 90 and 60 break after the second: 90 + 8 + 90 = 188 fits, 188 + 8 + 60 = 256
// does not.
int WrapRowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int room = std::max(area.width(), 0);
    // The rows: runs of items whose preferred widths fit side by side.
    QList<QList<const Entry*>> rows(1);
    int used = 0;
    for (const Entry& e : _items) {
        if (e.item->isEmpty())
            continue;
        const int w = std::min(e.item->sizeHint().width(), room);
        // The first item of a row is taken whatever its width, so no break leaves an empty row
        // behind.
        if (!rows.last().isEmpty() && used + _hSpace + w > room) {
            rows.append(QList<const Entry*>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : _hSpace) + w;
        rows.last().append(&e);
    }
    int y = area.y();
    bool firstRow = true;
    for (const QList<const Entry*>& row : rows) {
        if (row.isEmpty())
            continue;
        if (!firstRow)
            y += _vSpace;
        firstRow = false;
        QList<int> widths;
        int height = 0;
        int sum = 0;
        int stretch = 0;
        for (const Entry* e : row) {
            const int w = std::max(std::min(e->item->sizeHint().width(), room), std::min(e->item->minimumSize().width(), room));
            widths << w;
            sum += w;
            stretch += e->stretch;
            height = std::max(height, e->item->sizeHint().height());
        }
        sum += _hSpace * int(row.size() - 1);
        // The room left goes to the stretching items, as in a box.
        int spare = std::max(0, room - sum);
        for (int i = 0; i < row.size() && stretch > 0; ++i) {
            // With 100 pixels spare, stretches 1 and 3 get 25 and 75.
            const int want = spare * row[i]->stretch / stretch;
            const int cap = row[i]->item->maximumSize().width();
            // Growth stops at the item's maximum width, but a width already granted is not taken
            // back.
            widths[i] = std::min(widths[i] + want, std::max(widths[i], cap));
        }
        if (apply) {
            int x = area.x();
            for (int i = 0; i < row.size(); ++i) {
                QLayoutItem* item = row[i]->item;
                const Qt::Alignment align = item->alignment();
                int h = height;
                // An item that can grow vertically and has no vertical alignment fills the row;
                // others keep their own height and are centred unless aligned.
                if (!(item->expandingDirections() & Qt::Vertical) || (align & Qt::AlignVertical_Mask))
                    h = std::min(height, std::max(item->sizeHint().height(), item->minimumSize().height()));
                h = std::min(h, item->maximumSize().height());
                int top = y + (height - h) / 2;
                if (align & Qt::AlignTop)
                    top = y;
                else if (align & Qt::AlignBottom)
                    top = y + height - h;
                item->setGeometry(QRect(x, top, widths[i], h));
                x += widths[i] + _hSpace;
            }
        }
        y += height;
    }
    return y - rect.y() + m.bottom();
}

namespace {

// Moves what `box` holds into a wrapping row that then becomes the box's one
// item. The box itself stays where it is: a page that adds to it later adds
// beside the row, and nothing it holds changes its parent or its Tab order.
void wrapInPlace(QHBoxLayout* box)
{
    // Already wrapped, so a second pass over the same container changes nothing.
    if (box->count() == 1 && dynamic_cast<WrapRowLayout*>(box->itemAt(0)->layout()))
        return;
    auto* row = new WrapRowLayout(nullptr, box->spacing() >= 0 ? box->spacing() : 8, 8);
    QList<std::pair<QLayoutItem*, int>> items;
    // Stretch factors are read first, since the box drops them along with the items.
    for (int i = 0; i < box->count(); ++i)
        items.append({box->itemAt(i), box->stretch(i)});
    while (box->count() > 0)
        box->takeAt(0);
    for (auto [item, stretch] : items) {
        // A box's fixed spacing has no use once rows wrap; a stretch keeps pushing what follows.
        if (item->spacerItem() && !(item->expandingDirections() & Qt::Horizontal) && stretch == 0) {
            // The box has given the spacer up, so nobody else would delete it.
            delete item;
            continue;
        }
        // arrange shares spare room by stretch, so an expanding spacer with stretch 0 needs 1 to
        // go on pushing.
        row->addItem(item, item->spacerItem() && stretch == 0 ? 1 : stretch);
    }
    box->addLayout(row, 1);
}

// The search ends at a horizontal box; other layouts are searched for boxes inside them.
void wrapNested(QLayout* layout)
{
    if (auto* h = qobject_cast<QHBoxLayout*>(layout)) {
        wrapInPlace(h);
        return;
    }
    if (dynamic_cast<WrapRowLayout*>(layout))
        return;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* sub = layout->itemAt(i)->layout())
            wrapNested(sub);
}

// Containers only: a control of its own (a date range, a search field) keeps its inner row.
bool isPlainContainer(const QWidget* w)
{
    // The comparison is exact: a QLabel inherits QFrame but reports its own name and is left
    // alone.
    const char* name = w->metaObject()->className();
    for (const char* plain : {"QWidget", "QFrame", "QStackedWidget", "CurrentPageStack"})
        if (qstrcmp(name, plain) == 0)
            return true;
    return false;
}

} // namespace

void WrapRowLayout::wrapRowsOf(QWidget* container)
{
    if (container->layout())
        wrapNested(container->layout());
    for (QObject* o : container->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow() && isPlainContainer(child))
            wrapRowsOf(child);
}
