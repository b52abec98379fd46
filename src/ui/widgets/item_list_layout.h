#pragma once

#include <QLayout>
#include <QList>

// A layout that owns a plain list of its items (the kit's flowing and
// column layouts place them; this keeps them).
class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;

protected:
    // The items that take room (hidden widgets left out).
    QList<QLayoutItem*> shownItems() const;

    QList<QLayoutItem*> _items;
};
