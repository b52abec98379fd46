#pragma once

#include "foundation/list/latest_request.h"
#include "services/property_files/property_files_api_service.h"
#include "records/property_files/property_file.h"
#include "property_files/models/property_file_list_model.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The files of one property for the agent's files page, and every change to
// them. Made by the page as its child; nothing of it outlives the visit.
// Loads are numbered: only the newest writes the lists and the error and
// ends isLoading. Delete, flags and the download link share one busy mark:
// while one runs the others answer false (or none) and send nothing. An
// upload has a mark of its own (a second upload sends nothing), so those run
// beside it.
class PropertyFilesController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY filesChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)

public:
    // A file picked for upload: the name it had and where it lies.
    struct PickedFile {
        QString name{};
        QString path{};
    };
    struct Upload {
        PickedFile file{};
        QString description{};
        bool isPublic = false;
        bool isProfilePhoto = false;
        qint64 propertyId = 0;
        std::optional<qint64> unitId{};
    };

    // Throws RegistryLookupError when no PropertyFilesApiService is registered.
    explicit PropertyFilesController(QObject* parent = nullptr);

    PropertyFileListModel* files() { return &_files; }
    PropertyFileListModel* propertyFiles() { return &_propertyFiles; }
    PropertyFileListModel* unitFiles() { return &_unitFiles; }
    bool isLoading() const { return _isLoading; }
    // The newest load's failure, empty after a success.
    QString loadError() const { return _loadError; }
    bool isBusy() const { return _busy; }
    bool isUploading() const { return _uploading; }
    std::optional<qint64> propertyId() const { return _propertyId; }
    qint64 unitId() const { return _unitId; }
    std::optional<QString> fileCategory() const { return _fileCategory; }
    const std::optional<PropertyFileDownloadLink>& downloadLink() const { return _downloadLink; }

    // Stores the id and starts a load with the remembered filters.
    void setPropertyId(qint64 propertyId);
    // Given filters are remembered; absent ones take the remembered values.
    QCoro::Task<void> loadPropertyFiles(qint64 propertyId, std::optional<qint64> unitId = std::nullopt,
                                        std::optional<QString> fileCategory = std::nullopt);
    QCoro::Task<bool> uploadFile(Upload upload);
    QCoro::Task<bool> deleteFile(qint64 fileId);
    QCoro::Task<bool> toggleFileFlags(qint64 fileId, std::optional<bool> isProfilePhoto, std::optional<bool> isPublic);
    // The link when it carries an address, else none (already reported).
    QCoro::Task<std::optional<PropertyFileDownloadLink>> fetchDownloadLink(qint64 fileId);

    // The standard type of the name's extension, else "application/octet-stream".
    static QString resolveMimeType(const QString& fileName);

Q_SIGNALS:
    void filesChanged();
    void isLoadingChanged();
    void busyChanged();

private:
    QCoro::Task<void> reloadRemembered();
    // The remembered filters stated in full (-1 and "" when none).
    QCoro::Task<void> reloadStated();
    void setLoading(bool loading);

    PropertyFilesApiService* _api;
    PropertyFileListModel _files;
    PropertyFileListModel _propertyFiles;
    PropertyFileListModel _unitFiles;
    LatestRequest _loads;
    bool _isLoading = false;
    QString _loadError;
    bool _busy = false;
    bool _uploading = false;
    std::optional<qint64> _propertyId;
    qint64 _unitId = -1;
    std::optional<QString> _fileCategory;
    std::optional<PropertyFileDownloadLink> _downloadLink;
};
