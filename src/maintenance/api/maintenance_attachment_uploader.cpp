/*
 * Carries picked files to storage and hands back the payload the back end gave for each.
 * uploadFiles() works through the files one after another: it asks uploadUrl for a target, PUTs
 * the bytes to the address found there, then passes the target's own confirmation map, completed
 * with the file's facts, to confirm. The two callbacks are the only link to a particular portal,
 * so the order of these steps lives here alone. No state is kept between calls.
 */
#include "maintenance/api/maintenance_attachment_uploader.h"

#include "foundation/app_exception.h"
#include "foundation/http/storage_upload.h"
#include "foundation/strict_json.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace {
// A map under `key`: missing or null gives none, another kind is a type error.
std::optional<QJsonObject> uploaderMap(const QJsonObject& answer, const char* key)
{
    return strictjson::object(answer, QString::fromLatin1(key));
}

QString uploaderUrl(const QJsonObject& answer)
{
    // signed_url wins. presigned_url is read only when the first is missing or null, so a
    // signed_url of another kind, such as a number, gives an empty text and the caller raises.
    QJsonValue url = answer.value(QStringLiteral("signed_url"));
    if (url.isUndefined() || url.isNull())
        url = answer.value(QStringLiteral("presigned_url"));
    return url.isString() ? url.toString() : QString();
}
} // namespace

QString MaintenanceAttachmentUploader::mimeTypeOf(const QString& fileName, const QByteArray& bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, bytes.left(32));
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QCoro::Task<QList<QJsonObject>> MaintenanceAttachmentUploader::uploadFiles(QList<MaintenancePickedFile> files,
                                                                         QStringList visibilities, QJsonValue propertyId,
                                                                         QJsonValue unitId, MaintenanceUploadUrlFn uploadUrl,
                                                                         MaintenanceConfirmFn confirm)
{
    QList<QJsonObject> payloads;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const MaintenancePickedFile& file = files.at(i);
        // Checked when the file's turn comes, not up front: if the third file is unreadable, the
        // first two are already stored and confirmed.
        if (!file.loaded)
            throw AppException(QStringLiteral("Unable to read ") + file.name + QLatin1Char('.'));
        if (i >= visibilities.size())
            throw AppException(QStringLiteral("No visibility was chosen for ") + file.name + QLatin1Char('.'));
        const QString type = mimeTypeOf(file.name, file.bytes);
        // The same type text goes to the address request, the PUT and the confirmation, so the
        // three cannot disagree.
        const QJsonObject target = co_await uploadUrl(file.name, type, file.size, propertyId, unitId, visibilities.at(i));
        const QString url = uploaderUrl(target);
        if (url.isEmpty())
            throw AppException(QStringLiteral("Upload URL was not returned for ") + file.name + QLatin1Char('.'));
        const int status = co_await StorageUpload::putBytesForStatus(url, file.bytes, type);
        // Storage must answer 200 or 204; another status, even 201, ends the batch before this
        // file is confirmed.
        if (status != 200 && status != 204)
            throw AppException(QStringLiteral("Failed to upload ") + file.name + QStringLiteral(" to storage."));
        // The back end's own map is the base and the three file facts overwrite its entries of the
        // same name. Without a map the confirmation holds just those three.
        QJsonObject confirmation = uploaderMap(target, "data_to_send_to_confirm_upload").value_or(QJsonObject());
        confirmation.insert(QStringLiteral("file_name"), file.name);
        confirmation.insert(QStringLiteral("file_type"), type);
        confirmation.insert(QStringLiteral("file_size"), file.size);
        const QJsonObject confirmed = co_await confirm(confirmation);
        std::optional<QJsonObject> payload = uploaderMap(confirmed, "document_payload");
        // The second key is tried only when the first is missing or null. An empty
        // document_payload map does not fall through to it: it raises below.
        if (!payload)
            payload = uploaderMap(confirmed, "data_to_send_to_create_request");
        if (!payload || payload->isEmpty())
            throw AppException(QStringLiteral("Upload confirmation did not return a document payload."));
        payloads.append(*payload);
    }
    co_return payloads;
}

QJsonObject MaintenanceAttachmentUploader::uploadAddressBody(const QString& fileName, const QString& fileType,
                                                             qint64 fileSize, const QJsonValue& propertyId,
                                                             const QJsonValue& unitId, const QString& visibility)
{
    QJsonObject body{{QStringLiteral("file_name"), fileName},
                     {QStringLiteral("file_type"), fileType},
                     {QStringLiteral("file_size"), fileSize},
                     {QStringLiteral("visibility"), visibility}};
    // Undefined and null both mean not given. A zero or an empty text is still a value and is
    // sent.
    if (!propertyId.isUndefined() && !propertyId.isNull())
        body.insert(QStringLiteral("property_id"), propertyId);
    if (!unitId.isUndefined() && !unitId.isNull())
        body.insert(QStringLiteral("unit_id"), unitId);
    return body;
}
