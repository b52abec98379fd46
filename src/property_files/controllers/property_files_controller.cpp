/*
 * Loads one property's files into three list models and runs the upload, delete, flag and
 * download-link requests. A load draws a ticket, and a result that is no longer current is dropped
 * before it touches the models. Upload, delete and flag changes are described as a ChangeOperation
 * with a guard, a request and texts, followed by a reload that keeps the remembered unit and
 * category. The controller may be destroyed during an await, so loading and link fetching check a
 * QPointer before they use members again, and the requests capture the service pointer instead of
 * this.
 */
#include "property_files/controllers/property_files_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/storage_upload.h"
#include "foundation/log.h"
#include "foundation/registry.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

namespace {
const QString kPropertyFilesTag = QStringLiteral("PropertyFilesController");
const QString kUploadErrorTitle = QStringLiteral("Upload Error");

// Reports an upload step that failed without an exception: the message and title travel back to
// the operation as data.
ChangeReply propertyFilesRefusal(QString text, QString title)
{
    ChangeReply reply;
    reply.accepted = false;
    reply.message = std::move(text);
    reply.title = std::move(title);
    return reply;
}
} // namespace

// Hides the overlay whichever way an upload step ends.
class PropertyFilesOverlay {
public:
    explicit PropertyFilesOverlay(const QString& text) { DialogBridge::loadingDialog(text); }
    ~PropertyFilesOverlay() { DialogBridge::hideLoadingDialog(); }
    // Copying is barred because the destructor of a copy would hide the overlay a second time,
    // possibly while a later step shows its own.
    PropertyFilesOverlay(const PropertyFilesOverlay&) = delete;
    PropertyFilesOverlay& operator=(const PropertyFilesOverlay&) = delete;
};

// The service is looked up once and kept as a raw pointer, so the registered object must outlive
// this controller and its running requests.
PropertyFilesController::PropertyFilesController(QObject* parent)
    : QObject(parent), _api(&Registry::instance().find<PropertyFilesApiService>())
{
}

void PropertyFilesController::setLoading(bool loading)
{
    // A load started while another runs finds the flag already set and emits nothing.
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void PropertyFilesController::setPropertyId(qint64 propertyId)
{
    // The id is stored before the load starts because both reload methods read it and do nothing
    // while it is unset.
    _propertyId = propertyId;
    fireAndForget(loadPropertyFiles(propertyId), kPropertyFilesTag);
}

QCoro::Task<void> PropertyFilesController::loadPropertyFiles(qint64 propertyId, std::optional<qint64> unitId,
                                                             std::optional<QString> fileCategory)
{
    // With unit 5 remembered, an absent unit asks for 5 again, while -1 overwrites it and lifts
    // the unit filter. The service's "null" case is not reached from here, since a plain number is
    // passed on.
    if (unitId)
        _unitId = *unitId;
    if (fileCategory)
        _fileCategory = *fileCategory;
    // Copied before the await, so a later call that changes the filters cannot alter this request.
    const qint64 unit = _unitId;
    const std::optional<QString> category = _fileCategory;
    const LatestRequest::Ticket ticket = _loads.begin();
    setLoading(true);
    const QPointer<PropertyFilesController> self(this);
    PropertyFilesApiService* api = _api;
    std::exception_ptr failure;
    PropertyFileListResponse answer;
    try {
        answer = co_await api->getPropertyFiles(propertyId, unit, category);
    } catch (...) {
        // The exception is only kept here and handled after the check below, so the failure of a
        // superseded load is neither logged nor shown.
        failure = std::current_exception();
    }
    // The pointer is tested first, before any member is used. A superseded load also leaves
    // isLoading on, because the newer load is the one to end it.
    if (!self || !ticket.isCurrent())
        co_return;
    QList<PropertyFile> own;
    QList<PropertyFile> ofUnits;
    if (failure) {
        logLine(QStringLiteral("####### Error loading property files: ") + describeFailure(failure));
        // A failed load empties all three lists, so files of an earlier load do not stay beside
        // the error.
        answer.files.clear();
        _loadError = ErrorUtils::getErrorMessage(failure, QStringLiteral("Failed to load files"));
    } else {
        _loadError.clear();
        // A file with a unit id goes to the unit list and the others to the property's own; _files
        // holds both kinds in the order received.
        for (const PropertyFile& f : answer.files)
            (f.unitId ? ofUnits : own).append(f);
    }
    // All three models are filled before filesChanged goes out. loadError shares that signal, so a
    // listener reads lists and error of the same load.
    _files.setFiles(answer.files);
    _propertyFiles.setFiles(own);
    _unitFiles.setFiles(ofUnits);
    Q_EMIT filesChanged();
    setLoading(false);
}

// Follows an upload or a delete. Both filters are left absent, so loadPropertyFiles takes the
// remembered ones.
QCoro::Task<void> PropertyFilesController::reloadRemembered()
{
    // Named, not made inside the awaited call (see "Asynchronous work").
    const std::optional<qint64> unit;
    const std::optional<QString> category;
    if (_propertyId)
        co_await loadPropertyFiles(*_propertyId, unit, category);
}

QCoro::Task<void> PropertyFilesController::reloadStated()
{
    if (!_propertyId)
        co_return;
    const std::optional<qint64> unit = _unitId;
    // An unset category becomes an empty text, which loadPropertyFiles then remembers; filesQuery
    // leaves empty categories out, so the request stays the same.
    const std::optional<QString> category = _fileCategory.value_or(QString());
    co_await loadPropertyFiles(*_propertyId, unit, category);
}

QString PropertyFilesController::resolveMimeType(const QString& fileName)
{
    // MatchExtension looks at the name alone, so the file's content is not read: "photo.png" gives
    // image/png.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QCoro::Task<bool> PropertyFilesController::uploadFile(Upload upload)
{
    // Tested ahead of the file probe, so a second call during an upload ends quietly, without a
    // file error dialog.
    if (_uploading)
        co_return false;
    // The size sent is that of the file as it is opened now; the bytes are streamed later.
    QFileInfo info(upload.file.path);
    QFile probe(upload.file.path);
    // isFile rules out folders and missing paths, and the trial open catches an unreadable file
    // before an upload URL is requested.
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("####### Error reading file bytes: the file cannot be opened"));
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Unable to read selected file. Please try again."),
                                                    QStringLiteral("File Error")),
                      kPropertyFilesTag);
        co_return false;
    }
    PropertyFileUploadRequest request;
    request.propertyId = upload.propertyId;
    request.fileName = upload.file.name;
    // The same type goes into the URL request and to the storage upload, so the two agree.
    request.fileType = resolveMimeType(upload.file.name);
    request.fileSize = probe.size();
    request.isPublic = upload.isPublic;
    request.isProfilePhoto = upload.isProfilePhoto;
    request.unitId = upload.unitId;
    request.description = upload.description;
    probe.close();

    PropertyFilesApiService* api = _api;
    const QString path = upload.file.path;
    ChangeOperation op(this, kPropertyFilesTag);
    op.guard = ChangeGuard::flag(&_uploading, [this] { Q_EMIT busyChanged(); });
    // Three steps run in order: get an upload URL, send the file to storage, confirm with the
    // server. A lambda coroutine reads its captures from the closure object, not from its own
    // frame, so op has to stay alive until the request ends; awaiting run() below keeps it in this
    // frame.
    op.request = [api, request, path]() -> QCoro::Task<ChangeReply> {
        std::exception_ptr failure;
        try {
            PropertyFileUploadInfo info;
            {
                // The inner block hides this overlay as soon as the await returns or throws,
                // before the next step puts up its own.
                PropertyFilesOverlay overlay(QStringLiteral("Requesting upload URL..."));
                info = co_await api->generatePropertyFileUploadUrl(request);
            }
            if (!info.uploadUrl || info.uploadUrl->isEmpty())
                co_return propertyFilesRefusal(QStringLiteral("Upload URL was not provided by the server."), kUploadErrorTitle);
            int status = 0;
            {
                PropertyFilesOverlay overlay(QStringLiteral("Uploading to storage..."));
                status = co_await StorageUpload::putFileForStatus(*info.uploadUrl, path, request.fileType);
            }
            // The whole 2xx range passes: 204 goes on to the confirmation, while 403 is refused
            // with its number in the message.
            if (status < 200 || status > 299)
                co_return propertyFilesRefusal(QStringLiteral("Failed to upload file to storage: ") + QString::number(status),
                                  QStringLiteral("Upload Failed"));
            logLine(QStringLiteral("####### File uploaded to S3 successfully"));
            // An absent key yields an undefined value, which isString rejects just as it rejects
            // null or a number. Without the key there is nothing to confirm with.
            const QJsonValue key = info.confirmData.value(QStringLiteral("s3_key"));
            if (!key.isString() || key.toString().isEmpty())
                co_return propertyFilesRefusal(QStringLiteral("S3 key was not provided by the server."), kUploadErrorTitle);
            ApiResponse<QJsonObject> confirmed;
            {
                PropertyFilesOverlay overlay(QStringLiteral("Confirming upload..."));
                confirmed = co_await api->confirmPropertyFileUpload(request, key.toString());
            }
            // A refused confirmation stored nothing, whatever its status.
            if (confirmed.success != true)
                co_return propertyFilesRefusal(QStringLiteral("An error occurred while uploading: ")
                                      + ChangeOperation::messageOr(confirmed.message,
                                                                   QStringLiteral("Failed to confirm upload")),
                                  kUploadErrorTitle);
            co_return ChangeReply{};
        } catch (...) {
            failure = std::current_exception();
        }
        logLine(QStringLiteral("####### Error uploading file: ") + describeFailure(failure));
        // Thrown again after logging, so the operation sees a failure as an exception, while
        // refusals reach it as replies.
        std::rethrow_exception(failure);
    };
    op.failurePrefix = QStringLiteral("An error occurred while uploading: ");
    op.errorTitle = kUploadErrorTitle;
    op.successText = QStringLiteral("File uploaded successfully");
    op.successFromServer = false;
    // The reload keeps the filters in force, so a file uploaded for unit 9 need not appear while
    // unit 5 is selected.
    op.thenSuccess(false).thenAwait([this] { return reloadRemembered(); });
    co_return co_await op.run();
}

QCoro::Task<bool> PropertyFilesController::deleteFile(qint64 fileId)
{
    PropertyFilesApiService* api = _api;
    ChangeOperation op(this, kPropertyFilesTag);
    op.guard = ChangeGuard::flag(&_busy, [this] { Q_EMIT busyChanged(); });
    // As in uploadFile, the request holds the service pointer and the id, not this, and passes its
    // exception on once it is logged.
    op.request = [api, fileId]() -> QCoro::Task<ChangeReply> {
        std::exception_ptr failure;
        try {
            const ApiResponse<QJsonObject> answer = co_await api->deletePropertyFile(fileId);
            co_return ChangeReply::of(answer);
        } catch (...) {
            failure = std::current_exception();
        }
        logLine(QStringLiteral("####### Error deleting file: ") + describeFailure(failure));
        std::rethrow_exception(failure);
    };
    op.loadingText = QStringLiteral("Deleting file...");
    op.refusedText = QStringLiteral("Failed to delete file");
    op.failureFallback = op.refusedText;
    op.successText = QStringLiteral("File deleted successfully");
    op.successFromServer = false;
    op.thenSuccess(false).thenAwait([this] { return reloadRemembered(); });
    co_return co_await op.run();
}

QCoro::Task<bool> PropertyFilesController::toggleFileFlags(qint64 fileId, std::optional<bool> isProfilePhoto,
                                                           std::optional<bool> isPublic)
{
    PropertyFilesApiService* api = _api;
    ChangeOperation op(this, kPropertyFilesTag);
    op.guard = ChangeGuard::flag(&_busy, [this] { Q_EMIT busyChanged(); });
    // The flags travel as optionals, so the service can tell an unset flag from false. An
    // exception goes straight to the operation, without a log line here.
    op.request = [api, fileId, isProfilePhoto, isPublic]() -> QCoro::Task<ChangeReply> {
        const ApiResponse<QJsonObject> answer = co_await api->togglePropertyFileFlags(fileId, isProfilePhoto, isPublic);
        co_return ChangeReply::of(answer);
    };
    op.loadingText = QStringLiteral("Updating file settings...");
    op.refusedText = QStringLiteral("Failed to update file settings");
    op.failureFallback = op.refusedText;
    // The page says what changed; the reload states the remembered filters.
    op.thenAwait([this] { return reloadStated(); });
    co_return co_await op.run();
}

// Returns a link, not a bool, so it does by hand what the changes leave to ChangeOperation: guard,
// overlay and error report.
QCoro::Task<std::optional<PropertyFileDownloadLink>> PropertyFilesController::fetchDownloadLink(qint64 fileId)
{
    // Tested before the guard is held, so a refused call shows no overlay and leaves the running
    // action's mark alone.
    if (_busy)
        co_return std::nullopt;
    ChangeGuard guard = ChangeGuard::flag(&_busy, [this] { Q_EMIT busyChanged(); });
    guard.hold();
    const QPointer<PropertyFilesController> self(this);
    PropertyFilesApiService* api = _api;
    DialogBridge::loadingDialog(QStringLiteral("Preparing download..."));
    std::exception_ptr failure;
    PropertyFileDownloadLink link;
    try {
        link = co_await api->downloadPropertyFile(fileId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Hidden before the self check: the overlay is not the controller's, and returning first would
    // leave it up after the page is gone.
    DialogBridge::hideLoadingDialog();
    if (!self)
        co_return std::nullopt;
    // Released before the outcome is reported, so an open error dialog does not keep the
    // controller busy.
    guard.release();
    if (failure) {
        logLine(QStringLiteral("####### Error fetching download link: ") + describeFailure(failure));
        // An aborted request is logged but raises no dialog; the caller gets none either way.
        if (!isRequestAborted(failure))
            fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to fetch download link")), kPropertyFilesTag);
        co_return std::nullopt;
    }
    // Stored before the address is checked, so downloadLink() can hold a link even when this call
    // answers none. A failed request leaves the previous link in place.
    _downloadLink = link;
    if (link.downloadUrl && !link.downloadUrl->isEmpty()) {
        logLine(QStringLiteral("####### Download link is valid, proceeding with download"));
        co_return link;
    }
    logLine(QStringLiteral("####### ERROR: downloadUrl is null or empty after parsing"));
    fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Download URL was not provided by the server."),
                                                QStringLiteral("Download Error")),
                  kPropertyFilesTag);
    co_return std::nullopt;
}
