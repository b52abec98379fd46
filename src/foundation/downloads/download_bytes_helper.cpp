/*
 * Takes bytes in memory to a file at the path the user picks. download() cleans and stamps the
 * name, then saveWithDialog() asks through the UI bridge and writes. An empty path coming back
 * means nothing was written, so the notice is skipped; a failed write throws past both the log
 * line and the notice.
 */
#include "foundation/downloads/download_bytes_helper.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_names.h"
#include "foundation/log.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
void writeAll(const QString& path, const QByteArray& bytes)
{
    // QSaveFile: a failed write leaves no half-written file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Failed to download file: ") + file.errorString());
    // A short count is a failure as well as -1: 60 of 100 bytes written must not be committed.
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelling, so that the text still describes the failed write.
        const QString why = file.errorString();
        file.cancelWriting();
        throw AppException(QStringLiteral("Failed to download file: ") + why);
    }
    // The bytes sit in a temporary file until commit() renames it, so an existing file at the path
    // survives the failures above.
    if (!file.commit())
        throw AppException(QStringLiteral("Failed to download file: ") + file.errorString());
}
}

QString DownloadBytesHelper::withExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty())
        return path;
    // With "pdf", "a.PDF" stays as it is and "a.v2" becomes "a.v2.pdf".
    if (path.toLower().endsWith(QLatin1Char('.') + extension.toLower()))
        return path;
    return path + QLatin1Char('.') + extension;
}

QCoro::Task<QString> DownloadBytesHelper::saveWithDialog(QByteArray bytes, QString fileName)
{
    const DownloadNames::SplitName parts = DownloadNames::splitExtension(fileName);
    // Drops the leading dot: ".pdf" becomes "pdf" and the filter reads "PDF files (*.pdf)".
    const QString extension = parts.extension.mid(1);
    const QString filter = extension.isEmpty()
        ? QStringLiteral("All files (*)")
        : QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension);

    std::optional<QString> chosen;
    if (auto* bridge = UiBridge::current())
        chosen = co_await bridge->getSaveFileName(QStringLiteral("Save your file"), parts.base, filter);
    if (!chosen || chosen->isEmpty())
        co_return QString();

    const QString path = withExtension(*chosen, extension);
    writeAll(path, bytes);
    logLine(QStringLiteral("File downloaded successfully: ") + path);
    co_return path;
}

QCoro::Task<bool> DownloadBytesHelper::download(QByteArray bytes, QString fileName)
{
    // Cleaning comes first, so the stamp is added to the final name.
    const QString name = DownloadNames::timestamped(DownloadNames::sanitizeOr(fileName, QStringLiteral("download")));
    const QString path = co_await saveWithDialog(std::move(bytes), name);
    if (path.isEmpty())
        co_return false;
    // The name of the file written: the user may have chosen another in the dialog.
    fireAndForget(DialogBridge::showSavedFile(QStringLiteral("Downloaded ") + QFileInfo(path).fileName(), path),
                  QStringLiteral("DownloadBytesHelper"));
    co_return true;
}
