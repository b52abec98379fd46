#pragma once

#include <QAbstractSocket>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

// Used only to word a connection failure: a quick TCP connect to the back
// end's host tells a service that is down (refused, or silent once its
// address is known) from a machine without a network (the name does not
// resolve, no route to it).
class Reachability {
public:
    enum class Answer { Reachable, ServiceUnreachable, NoNetwork };

    Reachability(QString host, quint16 port, std::chrono::milliseconds wait = std::chrono::milliseconds(1500));
    virtual ~Reachability() = default;

    virtual QCoro::Task<Answer> check() const;
    // False only when there is no network at all.
    QCoro::Task<bool> hasInternetAccess() const;

    // What a failed connect says about the network.
    static Answer classify(QAbstractSocket::SocketError error);

private:
    QString _host;
    quint16 _port;
    std::chrono::milliseconds _wait;
};
