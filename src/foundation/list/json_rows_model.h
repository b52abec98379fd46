#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <functional>

// Rows kept as the back end sent them (JSON objects), as a list model: views
// observe the whole list (reset, inserted, removed rows) and single rows
// (dataChanged). The display role is empty; the row is under RowRole.
class JsonRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QJsonObject>& rows() const { return _rows; }
    qsizetype size() const { return _rows.size(); }
    bool isEmpty() const { return _rows.isEmpty(); }
    QJsonObject at(qsizetype index) const { return _rows.value(index); }
    // The first row that passes the test, -1 when none.
    qsizetype indexWhere(const std::function<bool(const QJsonObject&)>& test) const;

    void setRows(QList<QJsonObject> rows);
    void clear() { setRows({}); }
    void append(const QList<QJsonObject>& rows);
    void insertFront(const QJsonObject& row);
    void replace(qsizetype index, const QJsonObject& row);
    void removeAt(qsizetype index);
    // Runs `change` on every row (true: it changed the row) and tells the
    // views once, over the span of the rows changed. Answers how many changed.
    qsizetype updateRows(const std::function<bool(QJsonObject&)>& change);

Q_SIGNALS:
    // Any change of the rows, after the model's own signals.
    void rowsChanged();

private:
    QList<QJsonObject> _rows;
};
