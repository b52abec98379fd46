#include "foundation/http/reachability.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <qcoro/qcorosignal.h>

Reachability::Reachability(QString host, quint16 port, std::chrono::milliseconds wait)
    : _host(std::move(host)), _port(port), _wait(wait)
{
}

QCoro::Task<bool> Reachability::hasInternetAccess() const
{
    QTcpSocket socket;
    socket.connectToHost(_host, _port);
    QDeadlineTimer deadline(_wait);
    // A refusal answers at once; only silence waits out the limit.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState
           && !deadline.hasExpired()) {
        const auto left = std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
        co_await qCoro(&socket, &QTcpSocket::stateChanged, left);
    }
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}
