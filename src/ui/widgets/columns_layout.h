#pragma once

#include "ui/widgets/item_list_layout.h"

// Items in full rows of equal columns, as many columns (up to a most, and
// dividing the items) as the width holds at the widest item's minimum width:
// four summary cards stand in one row on a wide page, two by two on a narrower
// one and one above the other when two no longer fit. A row is as high as
// its highest item (its height for the column's width when it has one). Its
// height follows the width it is given.
class ColumnsLayout : public ItemListLayout {
public:
    explicit ColumnsLayout(int maxColumns, QWidget* parent = nullptr, int spacing = 16);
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
    // Places the items in `rect` (only measures unless `apply`); the height used.
    int arrange(const QRect& rect, bool apply) const;

    int _maxColumns;
};
