#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QVariant>

// A table column drawn as a status chip: a pill in a pale fill with a thin
// border and a small dot in the status colour before the text, which takes
// the cell's foreground colour. The fill, the dot colour and the border
// (none: the dot's at half strength) come from the column's value
// (ColumnModelBase::ValueRole), made by `colours`.
class StatusChipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QVariant colours(const QColor& fill, const QColor& dot, const QColor& border = QColor());
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
