/*
 * Passes a source model through as it is, except that the accessible text comes from a callback,
 * which is given the source's own index, not the proxy's.
 */
#include "ui/list/accessible_rows_model.h"

AccessibleRowsModel::AccessibleRowsModel(QAbstractItemModel* source, std::function<QString(const QModelIndex&)> textOf,
                                         QObject* parent)
    : QIdentityProxyModel(parent), _textOf(std::move(textOf))
{
    setSourceModel(source);
}

QVariant AccessibleRowsModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::AccessibleTextRole && index.isValid())
        return _textOf(mapToSource(index));
    return QIdentityProxyModel::data(index, role);
}
