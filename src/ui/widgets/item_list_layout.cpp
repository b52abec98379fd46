/*
 * Keeps a layout's items in a plain list and owns them, while subclasses place them.
 */
#include "ui/widgets/item_list_layout.h"

ItemListLayout::~ItemListLayout()
{
    // takeAt gives up ownership and answers null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
    invalidate();
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    QLayoutItem* item = _items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> ItemListLayout::shownItems() const
{
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : _items)
        if (!item->isEmpty())
            out.append(item);
    return out;
}
