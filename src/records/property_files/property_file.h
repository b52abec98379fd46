#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One stored file of a property or of one of its units. Each field is read
// from its snake_case key or, when that is absent or null, from its camelCase
// twin. Integers and flags are read tolerantly; a text field holding another
// JSON kind fails the read.
struct PropertyFile {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> propertyId;
    std::optional<QString> propertyName;
    std::optional<qint64> unitId;
    std::optional<QString> unitLabel;
    std::optional<QString> fileName;
    std::optional<QString> originalFileName;
    std::optional<QString> fileType;
    std::optional<qint64> fileSize;
    std::optional<double> fileSizeMb;
    std::optional<QString> fileCategory;
    std::optional<QString> storageBucket;
    std::optional<QString> storageKey;
    std::optional<QString> description;
    bool isPublic = false;
    bool isProfilePhoto = false;
    std::optional<qint64> uploadedBy;
    std::optional<QString> uploadedByName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> deletedAt;
    std::optional<QString> viewUrl;

    // Throws JsonTypeError for a text field of another kind.
    static PropertyFile fromJson(const QJsonObject& json);
    // Snake_case keys; entries without a value left out, the two flags always there.
    QJsonObject toJson() const;
    bool isImage() const { return fileCategory == QStringLiteral("image"); }

    // A flag, a number other than 0, or the text "true", "1" or "yes" (trimmed, any case).
    static bool tryParseBool(const QJsonValue& value);
};

// The files of one list answer, in the order sent.
struct PropertyFileListResponse {
    QList<PropertyFile> files;

    // `json` is the whole decoded answer: files under data, data.files or data.data.
    static PropertyFileListResponse fromJson(const QJsonObject& json);
};

// The answer to an upload-address request: where the bytes go, and what the
// confirmation reads its storage key from.
struct PropertyFileUploadInfo {
    std::optional<QString> uploadUrl;
    QJsonObject confirmData;

    // `data` is the answer's "data" object. A nested confirmation that is no
    // object, or a key or upload id that is no text, raises JsonTypeError.
    static PropertyFileUploadInfo fromJson(const QJsonObject& data);
};

// A short-lived address the file's bytes are fetched from.
struct PropertyFileDownloadLink {
    std::optional<QString> downloadUrl;
    std::optional<qint64> expiresIn;

    // `data` is the answer's "data" object; a nested "data" that a lookup
    // reaches and that is no object raises JsonTypeError.
    static PropertyFileDownloadLink fromJson(const QJsonObject& data);
};
