#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

// One file as the picker gives it: its name, size and whole content.
struct MaintenancePickedFile {
    QString name;
    qint64 size = 0;
    QByteArray bytes;
    bool loaded = true; // false: the picker could not read the content

    bool operator==(const MaintenancePickedFile& other) const
    {
        return name == other.name && size == other.size && bytes == other.bytes && loaded == other.loaded;
    }
};

// Asks the back end where to upload one file: (fileName, fileType, fileSize, propertyId, unitId, visibility).
using MaintenanceUploadUrlFn =
    std::function<QCoro::Task<QJsonObject>(QString, QString, qint64, QJsonValue, QJsonValue, QString)>;
using MaintenanceConfirmFn = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;

// The pre-signed upload of picked files, shared by every portal: for each file
// in turn, an upload address, a PUT of the bytes to storage, a confirmation.
// Any failure ends the batch with no list; files already confirmed stay.
class MaintenanceAttachmentUploader {
public:
    static QCoro::Task<QList<QJsonObject>> uploadFiles(QList<MaintenancePickedFile> files, QStringList visibilities,
                                                       QJsonValue propertyId, QJsonValue unitId,
                                                       MaintenanceUploadUrlFn uploadUrl, MaintenanceConfirmFn confirm);

    // The upload-address request of one file: file_name, file_type,
    // file_size, visibility, then property_id and unit_id only when given
    // (each as the caller gave it, number or text).
    static QJsonObject uploadAddressBody(const QString& fileName, const QString& fileType, qint64 fileSize,
                                         const QJsonValue& propertyId, const QJsonValue& unitId,
                                         const QString& visibility);

    // The type of the name and the first 32 bytes, "application/octet-stream" when none.
    static QString mimeTypeOf(const QString& fileName, const QByteArray& bytes);
};
