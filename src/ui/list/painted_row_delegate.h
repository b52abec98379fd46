#pragma once

#include <QStyledItemDelegate>
#include <functional>

// The delegate of a list whose rows one function paints at one height (the
// narrow cards of the maintenance request lists). The painter is saved before
// and restored after each row.
class PaintedRowDelegate : public QStyledItemDelegate {
public:
    using Paint = std::function<void(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)>;

    PaintedRowDelegate(int height, Paint paint, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int _height;
    Paint _paint;
};
