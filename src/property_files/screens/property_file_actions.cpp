/*
 * Carries out what a user picks for one file, from the action's string to the dialog that reports
 * the outcome. handle() sends each string to one coroutine, and menuEntries() produces the strings
 * used by the card menu. Flag changes, deletion and download links go through the controller and
 * are dropped while it is busy; viewing does not ask it. The object, controller or page can be
 * destroyed while a coroutine is suspended, so they are watched through QPointer, and files are
 * passed by value to outlive their widgets.
 */
#include "property_files/screens/property_file_actions.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_bytes_helper.h"
#include "foundation/http/storage_download.h"
#include "foundation/http/storage_network.h"
#include "property_files/controllers/property_files_controller.h"
#include "property_files/models/property_file_groups.h"
#include "property_files/models/property_file_list_model.h"
#include "property_files/screens/property_file_galleries.h"

#include <QDesktopServices>

namespace {

// One opener for the whole process, created on first use and shared by setUrlOpener() and
// viewFile(). While it is empty, viewFile() falls back to the desktop's handler, so setting an
// empty function restores that.
PropertyFileActions::UrlOpener& propertyFileUrlOpener()
{
    static PropertyFileActions::UrlOpener opener;
    return opener;
}

QCoro::Task<void> propertyFileError(QString message)
{
    co_await DialogBridge::showErrorDialog(std::move(message), QStringLiteral("Error"));
}

} // namespace

void PropertyFileActions::setUrlOpener(UrlOpener opener) { propertyFileUrlOpener() = std::move(opener); }

// Each text names the state the click leads to, not the present one: a private image offers "Set"
// or "Unset" and "Public", and a public document offers just "Private" beside "Delete". "Delete"
// has to stay first, because PropertyFileCard's style sheet colours the menu's first item red.
QList<PropertyFileActions::MenuEntry> PropertyFileActions::menuEntries(const PropertyFile& file)
{
    const bool hasId = file.id.has_value();
    QList<MenuEntry> entries{{QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("trash"), hasId}};
    if (file.isImage())
        entries.append(file.isProfilePhoto
                           ? MenuEntry{QStringLiteral("toggle_profile"), QStringLiteral("Unset"), QStringLiteral("star-off"), hasId}
                           : MenuEntry{QStringLiteral("toggle_profile"), QStringLiteral("Set"), QStringLiteral("star"), hasId});
    entries.append(file.isPublic
                       ? MenuEntry{QStringLiteral("toggle_public"), QStringLiteral("Private"), QStringLiteral("eye-off"), hasId}
                       : MenuEntry{QStringLiteral("toggle_public"), QStringLiteral("Public"), QStringLiteral("world"), hasId});
    return entries;
}

// The page becomes the QObject parent and so deletes this object with itself; the controller is
// watched but not owned.
PropertyFileActions::PropertyFileActions(PropertyFilesController* controller, QWidget* page)
    : QObject(page), _controller(controller), _page(page)
{
}

QCoro::Task<void> PropertyFileActions::handle(QString action, PropertyFile file)
{
    // Images open in the viewer inside the application, other files in the system's program for
    // their address.
    if (action == QLatin1String("view")) {
        if (file.isImage())
            co_await viewImage(file);
        else
            co_await viewFile(file);
    } else if (action == QLatin1String("download")) {
        co_await downloadFile(file);
    } else if (action == QLatin1String("toggle_profile")) {
        co_await toggleProfile(file);
    } else if (action == QLatin1String("toggle_public")) {
        co_await togglePublic(file);
    } else if (action == QLatin1String("delete")) {
        co_await deleteFile(file);
    }
}

QCoro::Task<void> PropertyFileActions::toggleProfile(PropertyFile file)
{
    // A file without an id, a vanished controller or a running change ends the action silently,
    // with no dialog.
    if (!file.id || !_controller || _controller->isBusy())
        co_return;
    // The page may close during the request and take this object with it, so self is checked
    // before going on.
    const QPointer<PropertyFileActions> self(this);
    // The new value is the opposite of the flag in the file's JSON: a stored true gives false,
    // which leads to the "removed" text below.
    const bool value = !PropertyFile::tryParseBool(file.toJson().value(QStringLiteral("is_profile_photo")));
    const std::optional<bool> profile = value;
    // An empty optional stands for the flag this action leaves alone. The profile flag is the
    // first argument and the public flag the second.
    const std::optional<bool> unchanged;
    const bool done = co_await _controller->toggleFileFlags(*file.id, profile, unchanged);
    if (!done || !self)
        co_return;
    // Removal has one text for both cases; only setting tells a unit's photo (unitId present) from
    // the property's.
    const QString text = !value ? QStringLiteral("Profile photo removed")
                         : file.unitId ? QStringLiteral("Unit profile photo updated")
                                       : QStringLiteral("Property profile photo updated");
    co_await DialogBridge::showSuccessDialog(text, QStringLiteral("Updated"));
}

QCoro::Task<void> PropertyFileActions::togglePublic(PropertyFile file)
{
    if (!file.id || !_controller || _controller->isBusy())
        co_return;
    const QPointer<PropertyFileActions> self(this);
    const bool value = !PropertyFile::tryParseBool(file.toJson().value(QStringLiteral("is_public")));
    const std::optional<bool> shown = value;
    const std::optional<bool> unchanged;
    // The same call as in toggleProfile() with the roles swapped: here the profile flag is the
    // empty one.
    const bool done = co_await _controller->toggleFileFlags(*file.id, unchanged, shown);
    if (!done || !self)
        co_return;
    co_await DialogBridge::showSuccessDialog(value ? QStringLiteral("File is now public") : QStringLiteral("File is now private"),
                                             QStringLiteral("Updated"));
}

QCoro::Task<void> PropertyFileActions::deleteFile(PropertyFile file)
{
    if (!_controller || _controller->isBusy())
        co_return;
    const QPointer<PropertyFileActions> self(this);
    const QString name = PropertyFileListModel::displayName(file, QStringLiteral("File"));
    const QString message = QStringLiteral("Are you sure you want to delete \"") + name
                            + QStringLiteral("\"? This action cannot be undone.");
    // The answer is optional, and an empty one counts as a no, just like false; only an explicit
    // true deletes.
    const std::optional<bool> answer = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), message, QStringLiteral("Delete File"), QStringLiteral("Cancel"));
    // The question can stay open for long, so both this object and the controller are checked
    // again before they are used.
    if (!self || !_controller || answer != true || !file.id)
        co_return;
    co_await _controller->deleteFile(*file.id);
}

// Works in three steps: fetch a link for the id, get the bytes from it, hand them to the download
// helper. A refusal is a step that answered without a usable result, a failure is one that threw;
// at most one of the two is reported, after the try block.
QCoro::Task<void> PropertyFileActions::downloadFile(PropertyFile file)
{
    if (!_controller || _controller->isBusy())
        co_return;
    const QPointer<PropertyFileActions> self(this);
    if (!file.id) {
        co_await propertyFileError(QStringLiteral("Failed to download file: the file has no id"));
        co_return;
    }
    const QString saved = PropertyFileGroups::saveName(PropertyFileListModel::displayName(file, QStringLiteral("download")));
    // co_await is not allowed inside a catch handler, so the exception is kept here and its dialog
    // is shown once the handler has ended.
    std::exception_ptr failure;
    QString refusal;
    try {
        const std::optional<PropertyFileDownloadLink> link = co_await _controller->fetchDownloadLink(*file.id);
        if (!link || !link->downloadUrl || link->downloadUrl->isEmpty()) {
            refusal = QStringLiteral("Download URL not available");
        } else {
            const StorageDownload::Result got = co_await StorageDownload::get(*link->downloadUrl);
            // Any status outside 200 to 299 counts as refused, so a 404 reads "Could not download
            // file (404)" and its body is not saved.
            if (got.status < 200 || got.status > 299)
                refusal = QStringLiteral("Could not download file (") + QString::number(got.status) + QLatin1Char(')');
            else
                co_await DownloadBytesHelper::download(got.bytes, saved);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers all the awaits above: if the object went away meanwhile, the outcome is not reported.
    if (!self)
        co_return;
    if (failure) {
        // An aborted request is not an error to the user, so it ends without a dialog.
        if (isRequestAborted(failure))
            co_return;
        QString reason = ErrorUtils::getErrorMessage(failure);
        // The helper's own failures already say so.
        const QString prefix = QStringLiteral("Failed to download file: ");
        // "Disk full" becomes "Failed to download file: Disk full", while a message that already
        // starts this way is not prefixed twice.
        if (!reason.startsWith(prefix))
            reason.prepend(prefix);
        co_await propertyFileError(reason);
    } else if (!refusal.isEmpty()) {
        co_await propertyFileError(refusal);
    }
}

QCoro::Task<void> PropertyFileActions::viewFile(PropertyFile file)
{
    if (!file.viewUrl) {
        co_await propertyFileError(QStringLiteral("File URL not available"));
        co_return;
    }
    // Strict parsing makes a malformed address invalid instead of letting Qt repair it into
    // something else.
    const QUrl url(*file.viewUrl, QUrl::StrictMode);
    // Addresses from data open only when secure or on this machine.
    if (!url.isValid() || !StorageNetwork::isAllowedUrl(url)) {
        co_await propertyFileError(QStringLiteral("Could not open file"));
        co_return;
    }
    // Three outcomes are told apart below: an exception with a text, an opener that returned
    // false, and success, which shows nothing. An exception with an empty text leaves opened false
    // and so still gets the general message.
    bool opened = false;
    QString failure;
    try {
        opened = propertyFileUrlOpener() ? propertyFileUrlOpener()(url) : QDesktopServices::openUrl(url);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        co_await propertyFileError(QStringLiteral("Failed to open file: ") + failure);
    else if (!opened)
        co_await propertyFileError(QStringLiteral("Could not open file"));
}

QCoro::Task<void> PropertyFileActions::viewImage(PropertyFile file)
{
    if (!file.viewUrl) {
        co_await propertyFileError(QStringLiteral("File URL not available"));
        co_return;
    }
    if (!_page)
        co_return;
    // The viewer receives this object so that its "Download" button can run downloadFile() while
    // the viewer is still open.
    auto* viewer = new PropertyFileImageViewer(file, this);
    co_await PropertyFileImageViewer::open(viewer, _page);
}
