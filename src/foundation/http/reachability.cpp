#include "foundation/http/reachability.h"
#include "foundation/signal_wait.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

Reachability::Reachability(QString host, quint16 port, std::chrono::milliseconds wait)
    : _host(std::move(host)), _port(port), _wait(wait)
{
}

Reachability::Answer Reachability::classify(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError: // the name does not resolve
    case QAbstractSocket::NetworkError:      // network unreachable, no route to host
        return Answer::NoNetwork;
    default: // refused, silent, closed: the network works, the service does not
        return Answer::ServiceUnreachable;
    }
}

QCoro::Task<Reachability::Answer> Reachability::check() const
{
    QTcpSocket socket;
    socket.connectToHost(_host, _port);
    QDeadlineTimer deadline(_wait);
    // A refusal answers at once; only silence waits out the limit.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState
           && !deadline.hasExpired()) {
        const auto left = std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
        auto wait = nextSignal(&socket, &QTcpSocket::stateChanged, left);
        co_await wait;
    }
    Answer answer = Answer::Reachable;
    if (socket.state() == QAbstractSocket::UnconnectedState)
        answer = classify(socket.error());
    else if (socket.state() == QAbstractSocket::HostLookupState)
        answer = Answer::NoNetwork; // the name did not resolve in time
    else if (socket.state() != QAbstractSocket::ConnectedState)
        answer = Answer::ServiceUnreachable; // an address, but silence
    socket.abort();
    co_return answer;
}

QCoro::Task<bool> Reachability::hasInternetAccess() const
{
    co_return (co_await check()) != Answer::NoNetwork;
}
