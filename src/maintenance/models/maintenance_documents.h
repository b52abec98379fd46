#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The link and kind of one entry of a request's "documents" list, read the
// same way by every portal's request page.
namespace MaintenanceDocuments {

// A value's standard text form ("" for null and absent).
QString textOf(const QJsonValue& value);
// The first present of view_url, signed_url, download_url; a present empty one ends the search.
std::optional<QString> documentUrl(const QJsonObject& document);
// The link when it may be loaded or offered here: https, or http to a loopback host.
std::optional<QString> usableDocumentUrl(const QJsonObject& document);
// An image by its type ("image/...") or its name's extension, in any case.
bool isImageDocument(const QJsonObject& document);
// "file_name", or "Attachment" when absent.
QString nameOf(const QJsonObject& document);
// "file_type", or "Unknown type" when absent.
QString typeOf(const QJsonObject& document);

} // namespace MaintenanceDocuments
