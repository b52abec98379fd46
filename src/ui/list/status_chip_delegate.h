#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QVariant>

// A table column drawn as a status chip: a pill in a pale fill with a thin
// border and a small dot in the status colour before the text, which takes
// the cell's foreground colour. The fill and the dot colour come from the
// column's value (ColumnModelBase::ValueRole), made by `colours`.
class StatusChipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QVariant colours(const QColor& fill, const QColor& dot);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
