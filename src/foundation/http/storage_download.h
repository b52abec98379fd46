#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// A GET of a signed storage address through the storage network (no
// cookies, never the bearer token, no redirects). Only https, or http to a
// loopback host, is fetched. The read ends when nothing arrived for
// Durations::storageReads.inactivity. Failure texts never carry the address.
namespace StorageDownload {

struct Result {
    int status = 0;
    QByteArray bytes{};
};

// Any HTTP answer completes with its status and body; a refused address,
// no connection and the inactivity limit raise.
QCoro::Task<Result> get(QString signedUrl);

} // namespace StorageDownload
