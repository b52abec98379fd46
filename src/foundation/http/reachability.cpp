#include "foundation/http/reachability.h"

#include <QTcpSocket>
#include <qcoro/qcoroabstractsocket.h>

Reachability::Reachability(QString host, quint16 port, std::chrono::milliseconds wait)
    : _host(std::move(host)), _port(port), _wait(wait)
{
}

QCoro::Task<bool> Reachability::hasInternetAccess() const
{
    QTcpSocket socket;
    const bool connected = co_await qCoro(socket).connectToHost(_host, _port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, _wait);
    socket.abort();
    co_return connected;
}
