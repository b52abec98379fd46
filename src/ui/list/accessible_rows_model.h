#pragma once

#include <QIdentityProxyModel>
#include <functional>

// Rows as they are, each with the accessible text `textOf` gives it (what a
// screen reader says for a painted row).
class AccessibleRowsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    AccessibleRowsModel(QAbstractItemModel* source, std::function<QString(const QModelIndex&)> textOf, QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::function<QString(const QModelIndex&)> _textOf;
};
