/*
 * Reads the link, name and type out of loosely typed document entries, with null and absent
 * treated alike. The readers share one text conversion, and the usable link is the plain link
 * passed through the storage layer's URL check.
 */
#include "maintenance/models/maintenance_documents.h"

#include "foundation/http/storage_network.h"
#include "foundation/json_readers.h"

#include <QUrl>

namespace MaintenanceDocuments {

QString textOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return json::str(value);
}

std::optional<QString> documentUrl(const QJsonObject& document)
{
    for (const char* key : {"view_url", "signed_url", "download_url"}) {
        const QJsonValue v = document.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            continue;
        const QString url = textOf(v);
        if (url.isEmpty())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

std::optional<QString> usableDocumentUrl(const QJsonObject& document)
{
    const auto url = documentUrl(document);
    // Strict mode makes a malformed link an invalid QUrl instead of letting Qt repair it.
    if (!url || !StorageNetwork::isAllowedUrl(QUrl(*url, QUrl::StrictMode)))
        return std::nullopt;
    return url;
}

bool isImageDocument(const QJsonObject& document)
{
    if (textOf(document.value(QStringLiteral("file_type"))).toLower().startsWith(QLatin1String("image/")))
        return true;
    // Reached for a missing or non-image type too, so "application/octet-stream" with the name
    // "Photo.JPG" still counts as an image.
    const QString name = textOf(document.value(QStringLiteral("file_name"))).toLower();
    for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp"})
        if (name.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

namespace {
QString textOr(const QJsonObject& document, const char* key, const char* fallback)
{
    const QJsonValue v = document.value(QLatin1String(key));
    // The fallback covers only null and absent; a present but empty text does not get it.
    return v.isUndefined() || v.isNull() ? QString::fromLatin1(fallback) : textOf(v);
}
} // namespace

QString nameOf(const QJsonObject& document) { return textOr(document, "file_name", "Attachment"); }

QString typeOf(const QJsonObject& document) { return textOr(document, "file_type", "Unknown type"); }

} // namespace MaintenanceDocuments
