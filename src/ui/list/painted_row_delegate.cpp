/*
 * Forwards every row to the one stored function, so pen, font or clip changes made there end with
 * that row; the height never depends on the index.
 */
#include "ui/list/painted_row_delegate.h"

#include <QPainter>

PaintedRowDelegate::PaintedRowDelegate(int height, Paint paint, QObject* parent)
    : QStyledItemDelegate(parent), _height(height), _paint(std::move(paint))
{
}

void PaintedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    _paint(painter, option, index);
    painter->restore();
}

QSize PaintedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), _height};
}
