#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

// A PUT of one file's bytes to a pre-signed storage address, through the
// storage network (no cookies, never the bearer token). Only https, or http
// to a loopback host, is accepted; anything else is refused before a request
// is made. Redirects are not followed (they would carry the bytes somewhere
// the server did not sign). The whole transfer must end within a limit that
// grows with the size. Failure texts never contain the signed address.
namespace StorageUpload {

// 30 s plus 10 s per started MiB (Durations::uploads).
std::chrono::milliseconds timeoutFor(qint64 bytes);

// Streams the file from disk (never read whole into memory).
QCoro::Task<void> putFile(QString signedUrl, QString filePath, QString contentType);
QCoro::Task<void> putBytes(QString signedUrl, QByteArray bytes, QString contentType);
// As putBytes, but any HTTP answer completes with its status: the caller
// decides which statuses count (a refused address, no connection and the
// time-out still raise).
QCoro::Task<int> putBytesForStatus(QString signedUrl, QByteArray bytes, QString contentType);
// putFile with the answer's status, as putBytesForStatus.
QCoro::Task<int> putFileForStatus(QString signedUrl, QString filePath, QString contentType);

} // namespace StorageUpload
