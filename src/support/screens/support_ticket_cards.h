#pragma once

#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QStringList>
#include <QStyledItemDelegate>

// The user's tickets as list-kit rows, one column per part of a ticket card.
// The status and priority columns carry their colour name ("blue", "orange",
// "green", "red", "grey") under ColumnModelBase::ValueRole.
namespace SupportTickets {
enum Column { Number, Status, Subject, Description, Department, Priority, Date };
using Model = ColumnTableModel<QJsonObject>;
Model* makeModel(QObject* parent);
}

// Paints one ticket card per row of a ListCardView: the number and the status
// pill, the subject, at most two lines of the description, and a line with
// the department, the priority and the date. Heights follow the view's width.
class SupportTicketDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width the texts of a card get in a view `viewWidth` wide.
    static int textWidth(int viewWidth);
    // The description as painted: at most two lines of `width`, the second
    // cut with an ellipsis when the text goes on.
    static QStringList descriptionLines(const QString& text, int width);
};
