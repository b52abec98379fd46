/*
 * Runs the two profile picture actions from the user's click to the final dialog. An upload picks
 * a file, checks its size and type, then requests an address, sends the file and confirms it; only
 * after that is the signed-in user's picture replaced. A deletion asks first and changes the user
 * after the server's reply. Both store an exception and report it after the try block, and both
 * watch for the controller being destroyed while they wait. The upload tracks its overlay in a
 * member shared with setProgress, the deletion in a local flag.
 */
#include "staff/controllers/agent_staff_profile_picture_controller.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response.h"
#include "foundation/json_readers.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace {
// One picker serves all controllers. It is created on first use and stays empty until
// setImagePicker is called.
AgentStaffProfilePictureController::ImagePicker& pickerSlot()
{
    static AgentStaffProfilePictureController::ImagePicker picker;
    return picker;
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds delay)
{
    // The timer lives in the coroutine's frame, so it survives the wait, and the event loop keeps
    // running meanwhile. It is started before the await, which waits for its timeout.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}
} // namespace

void AgentStaffProfilePictureController::setImagePicker(ImagePicker picker) { pickerSlot() = std::move(picker); }

// Only the addresses of the registry's objects are kept, so both services have to outlive this
// controller.
AgentStaffProfilePictureController::AgentStaffProfilePictureController()
    : _api(&Registry::instance().find<AgentStaffProfilePictureApiService>()),
      _auth(&Registry::instance().find<AuthController>())
{
}

void AgentStaffProfilePictureController::setProgress(const QString& text)
{
    // A repeated text sends no signal and leaves the overlay alone.
    if (_progressText == text)
        return;
    _progressText = text;
    Q_EMIT progressTextChanged(text);
    if (_overlayOpen && UiBridge::current())
        UiBridge::current()->setLoadingText(text);
}

QString AgentStaffProfilePictureController::mimeTypeFor(const QString& fileName, const QByteArray& content)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, content);
    // The default type is Qt's application/octet-stream, its answer when nothing matches; such
    // content is reported as image/jpeg. A file recognised as text/plain keeps that name and is
    // refused by the caller.
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("image/jpeg");
    return type.name();
}

QCoro::Task<void> AgentStaffProfilePictureController::_closeLoadingDialog(std::chrono::milliseconds delay)
{
    DialogBridge::hideLoadingDialog();
    // Cleared before the pause, so nothing that runs meanwhile takes the overlay for open. No
    // member is touched after the wait, because the controller may be gone by then; callers test
    // their own pointer.
    _overlayOpen = false;
    if (delay.count() > 0)
        co_await sleepFor(delay);
}

QCoro::Task<void> AgentStaffProfilePictureController::pickAndUploadProfilePicture()
{
    // Becomes null when the controller is destroyed. It is tested after each await before a member
    // is used again, and a new await needs the same test.
    QPointer<AgentStaffProfilePictureController> self(this);
    const std::optional<qint64> userId = _auth->getCurrentUserId();
    if (!userId) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("You must be logged in to update your profile picture."),
                                                    QStringLiteral("Error")),
                      QStringLiteral("ProfilePicture"));
        co_return;
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and shown
    // once the handler has ended.
    std::exception_ptr failure;
    try {
        std::optional<PickedFile> picked;
        // With no picker set, `picked` stays empty and the method ends silently, just as it does
        // when no file is chosen.
        if (pickerSlot())
            picked = co_await pickerSlot()();
        if (!self || !picked || picked->path.isEmpty())
            co_return;

        // The size is judged before anything is read, so a huge file is never loaded.
        // Only the leading bytes are read here (for the type); the upload streams the file.
        // Why the file is refused (message and title); empty: accepted so far.
        QString refusal, refusalTitle;
        QByteArray head;
        qint64 fileSize = 0;
        {
            // The enclosing block closes this handle before the upload is given the path. A file
            // of exactly maxPictureBytes is still accepted, as only a larger one is refused.
            QFile file(picked->path);
            if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
                refusal = QStringLiteral("Unable to read the selected image. Please try again.");
                refusalTitle = QStringLiteral("File Error");
            } else if (file.size() > maxPictureBytes) {
                refusal = QStringLiteral("Profile picture must be less than 10MB.");
                refusalTitle = QStringLiteral("File Too Large");
            } else {
                fileSize = file.size();
                head = file.read(4096);
                // The size was not zero, so an empty result means that reading failed.
                if (head.isEmpty()) {
                    refusal = QStringLiteral("Unable to read the selected image. Please try again.");
                    refusalTitle = QStringLiteral("File Error");
                }
            }
        }
        QString mime;
        if (refusal.isEmpty()) {
            mime = mimeTypeFor(picked->name, head);
            if (!mime.startsWith(QLatin1String("image/"))) {
                refusal = QStringLiteral("Please select an image file.");
                refusalTitle = QStringLiteral("Invalid File");
            }
        }
        // All file refusals meet here, before the overlay opens, so there is nothing to close. The
        // dialog is not awaited.
        if (!refusal.isEmpty()) {
            fireAndForget(DialogBridge::showErrorDialog(refusal, refusalTitle), QStringLiteral("ProfilePicture"));
            co_return;
        }

        // Set directly rather than through setProgress, because the overlay does not exist yet and
        // receives this text when it is created.
        _progressText = QStringLiteral("Preparing profile picture...");
        Q_EMIT progressTextChanged(_progressText);
        if (UiBridge::current())
            UiBridge::current()->showObservableLoadingDialog(_progressText);
        _overlayOpen = true;

        setProgress(QStringLiteral("Requesting secure upload..."));
        const QJsonObject data = co_await _api->generateUploadUrl(*userId, picked->name, mime, fileSize);
        if (!self)
            co_return;
        // A missing or wrongly typed field gives an empty object, so the test below catches it
        // together with missing single values.
        const QJsonObject confirmData = data.value(QStringLiteral("data_to_send_to_confirm_upload")).toObject();
        const QString signedUrl = json::str(data.value(QStringLiteral("signed_url")));
        const QString uploadId = json::str(confirmData.value(QStringLiteral("upload_id")));
        const QString s3Key = json::str(confirmData.value(QStringLiteral("s3_key")));
        if (signedUrl.isEmpty() || uploadId.isEmpty() || s3Key.isEmpty())
            throw AppException(QStringLiteral("Upload data from server was incomplete."));

        setProgress(QStringLiteral("Uploading image to storage..."));
        // The type sent here has to be the one announced in generateUploadUrl, so the same `mime`
        // is used for both.
        co_await _api->uploadFileToS3(mime, picked->path, signedUrl);
        if (!self)
            co_return;

        setProgress(QStringLiteral("Finalizing profile picture..."));
        const ApiResponse<QJsonObject> confirmed = co_await _api->confirmUpload(s3Key, *userId, uploadId);
        if (!self)
            co_return;
        // A refused or empty confirmation is not a new picture.
        if (confirmed.success == false)
            throw ApiEnvelopeError(confirmed.message.value_or(QStringLiteral("Failed to upload profile picture.")));
        // A reply without `success` gets this far, so the picture value decides. A blank one is
        // refused before it can replace the user's current picture.
        const QString picture =
            confirmed.data ? json::str(confirmed.data->value(QStringLiteral("profile_picture"))) : QString();
        if (picture.trimmed().isEmpty())
            throw AppException(QStringLiteral("The server did not return the new profile picture."));

        setProgress(QStringLiteral("Refreshing your profile..."));
        if (_auth->currentUser())
            _auth->setCurrentUser(_auth->currentUser()->copyWith(picture));

        // The overlay has to be gone before the success dialog opens. This also clears
        // _overlayOpen, so an exception from that dialog does not close the overlay a second time.
        co_await _closeLoadingDialog(std::chrono::milliseconds(150));
        if (!self)
            co_return;
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Profile picture updated successfully."),
                                                 QStringLiteral("Success"), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (_overlayOpen)
            co_await _closeLoadingDialog(std::chrono::milliseconds(150));
        if (self)
            co_await ErrorUtils::showError(failure, QStringLiteral("Failed to upload profile picture."),
                                           QStringLiteral("Upload Failed"));
    }
    if (!self)
        co_return;
    // The overlay is already closed on both the success and the failure path, so this only resets
    // the text for listeners of the signal.
    setProgress(QString());
    if (_overlayOpen)
        co_await _closeLoadingDialog();
}

QCoro::Task<void> AgentStaffProfilePictureController::deleteProfilePicture()
{
    QPointer<AgentStaffProfilePictureController> self(this);
    const std::optional<qint64> userId = _auth->getCurrentUserId();
    if (!userId) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("You must be logged in to delete your profile picture."),
                                                    QStringLiteral("Error")),
                      QStringLiteral("ProfilePicture"));
        co_return;
    }
    // The answer is optional: a refusal and a dialog closed without an answer both stop here,
    // since only true goes on.
    const std::optional<bool> answer = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete your profile picture?"),
        QStringLiteral("Delete Profile Picture"), QStringLiteral("Cancel"));
    if (!self || answer != true)
        co_return;
    std::exception_ptr failure;
    bool overlay = false;
    try {
        DialogBridge::loadingDialog(QStringLiteral("Deleting profile picture..."));
        overlay = true;
        const ApiResponse<QJsonObject> reply = co_await _api->deleteProfilePicture(*userId);
        if (!self)
            co_return;
        // A refusal inside a 2xx answer is not a deletion.
        if (reply.success == false)
            throw ApiEnvelopeError(reply.message.value_or(QStringLiteral("Failed to delete profile picture.")));
        if (_auth->currentUser())
            _auth->setCurrentUser(_auth->currentUser()->copyWith(std::nullopt));
        DialogBridge::hideLoadingDialog();
        // Tells the code after the catch that the overlay is gone, should the success dialog
        // throw.
        overlay = false;
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Profile picture deleted successfully."),
                                                 QStringLiteral("Success"), true);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on only locals and static calls are used, so the controller's pointer needs no
    // further test.
    if (!failure)
        co_return;
    if (overlay)
        DialogBridge::hideLoadingDialog();
    co_await DialogBridge::showErrorDialog(ErrorUtils::getErrorMessage(failure, QStringLiteral("An unexpected error occurred.")),
                                           QStringLiteral("Delete Failed"));
}
