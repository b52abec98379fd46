#include "ui/list/column_table_model.h"

#include "ui/theme/appearance_notifier.h"

ColumnModelBase::ColumnModelBase(QObject* parent) : QAbstractTableModel(parent)
{
    // Keyed headings are looked up as they are drawn: a language switch has
    // every view draw them again, on every table at once.
    onLanguageChange(this, [this] {
        const int columns = columnCount();
        if (columns > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
    });
}
