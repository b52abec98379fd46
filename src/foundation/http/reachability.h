#pragma once

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

// Answers one question, used only to word a connection failure: can the back
// end's host be reached now? A quick TCP connect to it.
class Reachability {
public:
    Reachability(QString host, quint16 port, std::chrono::milliseconds wait = std::chrono::milliseconds(1500));
    QCoro::Task<bool> hasInternetAccess() const;

private:
    QString _host;
    quint16 _port;
    std::chrono::milliseconds _wait;
};
