/*
 * Keeps a flat list of JSON objects and reports edits to the views. An edit that changes rows
 * sends the model's own signal for that kind of change first and rowsChanged last, so a listener
 * to rowsChanged alone reads the finished list. An index out of range is ignored by the edits and
 * gives an empty value on reading.
 */
#include "foundation/list/json_rows_model.h"

// A valid parent is itself a row, and rows have no children.
int JsonRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant JsonRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size())
        return {};
    if (role == RowRole)
        return QVariant::fromValue(_rows.at(index.row()));
    return {};
}

QHash<int, QByteArray> JsonRowsModel::roleNames() const { return {{RowRole, "row"}}; }

qsizetype JsonRowsModel::indexWhere(const std::function<bool(const QJsonObject&)>& test) const
{
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (test(_rows.at(i)))
            return i;
    return -1;
}

void JsonRowsModel::setRows(QList<QJsonObject> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    Q_EMIT rowsChanged();
}

void JsonRowsModel::append(const QList<QJsonObject>& rows)
{
    // An empty append has to stop here, as the range announced below would end before it starts.
    if (rows.isEmpty())
        return;
    // Both ends are inclusive: 2 rows added to 3 held announce 3 to 4.
    beginInsertRows({}, int(_rows.size()), int(_rows.size() + rows.size() - 1));
    _rows.append(rows);
    endInsertRows();
    Q_EMIT rowsChanged();
}

void JsonRowsModel::insertFront(const QJsonObject& row)
{
    beginInsertRows({}, 0, 0);
    _rows.prepend(row);
    endInsertRows();
    Q_EMIT rowsChanged();
}

void JsonRowsModel::replace(qsizetype index, const QJsonObject& row)
{
    if (index < 0 || index >= _rows.size())
        return;
    _rows[index] = row;
    const QModelIndex at = this->index(int(index));
    Q_EMIT dataChanged(at, at);
    Q_EMIT rowsChanged();
}

void JsonRowsModel::removeAt(qsizetype index)
{
    if (index < 0 || index >= _rows.size())
        return;
    beginRemoveRows({}, int(index), int(index));
    _rows.removeAt(index);
    endRemoveRows();
    Q_EMIT rowsChanged();
}

qsizetype JsonRowsModel::updateRows(const std::function<bool(QJsonObject&)>& change)
{
    qsizetype first = -1, last = -1, count = 0;
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (change(_rows[i])) {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    if (count > 0) {
        // One span from the first to the last changed row: changes in rows 2 and 5 announce 2 to
        // 5, unchanged ones between included.
        Q_EMIT dataChanged(index(int(first)), index(int(last)));
        Q_EMIT rowsChanged();
    }
    return count;
}
