/*
 * Offers a list of property files to Qt views, replaced as a whole by setFiles and read row by row
 * through data.
 */
#include "property_files/models/property_file_list_model.h"

int PropertyFileListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(_files.size());
}

QVariant PropertyFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _files.size())
        return {};
    const PropertyFile& file = _files.at(index.row());
    if (role == Qt::DisplayRole)
        return displayName(file, QStringLiteral("File"));
    if (role == FileRole)
        return file.toJson();
    return {};
}

void PropertyFileListModel::setFiles(QList<PropertyFile> files)
{
    // The swap must lie between the two reset calls, or views would keep indexes into the old
    // list.
    beginResetModel();
    _files = std::move(files);
    endResetModel();
}

QString PropertyFileListModel::displayName(const PropertyFile& file, const QString& fallback)
{
    // An empty name counts as missing.
    if (file.originalFileName && !file.originalFileName->isEmpty())
        return *file.originalFileName;
    if (file.fileName && !file.fileName->isEmpty())
        return *file.fileName;
    return fallback;
}
