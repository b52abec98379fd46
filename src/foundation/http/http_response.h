#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A raw answer of the back end: status, headers and body bytes, for every status.
struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive header lookup; empty when absent.
    QByteArray header(const QByteArray& name) const;
};
