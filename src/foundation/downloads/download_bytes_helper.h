#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// Where every download ends: a unique time-stamped name, the save dialog,
// the write, and the success notice. Widget-free: the dialog comes through
// the UI bridge, so controllers may call it.
class DownloadBytesHelper {
public:
    // True when written, false when the user cancelled (nothing is shown then).
    // Throws AppException "Failed to download file: ..." when the chosen path
    // cannot be written; nothing is reported as downloaded in that case.
    static QCoro::Task<bool> download(QByteArray bytes, QString fileName);

    // The save step alone (no time stamp, no success notice): the written
    // path, or an empty text when cancelled. Throws like download.
    static QCoro::Task<QString> saveWithDialog(QByteArray bytes, QString fileName);

    // Appends "." + extension when `path` (in any letter case) lacks it.
    static QString withExtension(const QString& path, const QString& extension);
};
