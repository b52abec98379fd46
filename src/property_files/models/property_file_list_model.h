#pragma once

#include "records/property_files/property_file.h"

#include <QAbstractListModel>
#include <QList>

// One list of files for the views, in the order the server sent them.
class PropertyFileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { FileRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<PropertyFile>& files() const { return _files; }
    qsizetype size() const { return _files.size(); }
    bool isEmpty() const { return _files.isEmpty(); }
    const PropertyFile& at(qsizetype i) const { return _files.at(i); }

    void setFiles(QList<PropertyFile> files);

    // The original name, else the stored one, else `fallback`.
    static QString displayName(const PropertyFile& file, const QString& fallback);

private:
    QList<PropertyFile> _files;
};
