#pragma once

#include <QLayout>
#include <QList>

// Items in full rows of equal columns, as many columns (up to a most, and
// dividing the items) as the width holds at the widest item's minimum width:
// four summary cards stand in one row on a wide page, two by two on a narrower
// one and one above the other when two no longer fit. A row is as high as its highest item (its height for
// the column's width when it has one). Its height follows the width it is given.
class ColumnsLayout : public QLayout {
public:
    explicit ColumnsLayout(int maxColumns, QWidget* parent = nullptr, int spacing = 16);
    ~ColumnsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The columns a width (inside the margins) holds.
    int columnsFor(int width) const;

private:
    int widestMinimum() const;
    QList<QLayoutItem*> shown() const;
    // Places the items in `rect` (only measures unless `apply`); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _maxColumns;
};
