/*
 * Runs one namespace socket over a single EngineConnection at a time. open() starts an attempt,
 * the engine's opened signal sends CONNECT, and the server's CONNECT reply sets _connected, after
 * which events and acks are handled. _active means a connection is still wanted, _connected that
 * the namespace has accepted us. Lost engines and timed-out attempts go to scheduleReconnect,
 * while close(), a server DISCONNECT and a CONNECT_ERROR clear _active and so end the retries.
 */
#include "realtime/socketio/socket_io_client.h"

#include "realtime/socketio/engine_connection.h"

#include <QRandomGenerator>
#include <cmath>

namespace socketio {

SocketIoClient::SocketIoClient(ClientOptions options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
{
    _attemptTimer.setSingleShot(true);
    _reconnectTimer.setSingleShot(true);
    // The limit covers the whole attempt up to the server's CONNECT reply, not just the opening of
    // the transport, because handlePacket is what stops this timer on success.
    QObject::connect(&_attemptTimer, &QTimer::timeout, this, [this] {
        dropEngine();
        Q_EMIT connectError(QJsonValue(QStringLiteral("timeout")));
        scheduleReconnect();
    });
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        if (_active && !_connected)
            startAttempt();
    });
    if (_options.autoConnect)
        QTimer::singleShot(0, this, [this] { open(); });
}

SocketIoClient::~SocketIoClient()
{
    dropEngine();
}

QString SocketIoClient::transportName() const
{
    return _engine && _engine->state() == EngineConnection::State::Open ? _engine->transportName() : QString();
}

void SocketIoClient::open()
{
    if (_active)
        return;
    _active = true;
    _attempts = 0;
    startAttempt();
}

void SocketIoClient::startAttempt()
{
    // A previous engine is cut off first, so that signals from just one engine reach this object.
    dropEngine();
    auto* engine = new EngineConnection(_options.url, _options.path, _options.transports, this);
    _engine = engine;
    QObject::connect(engine, &EngineConnection::opened, this, &SocketIoClient::onEngineOpened);
    QObject::connect(engine, &EngineConnection::message, this, &SocketIoClient::onEngineMessage);
    QObject::connect(engine, &EngineConnection::upgraded, this, &SocketIoClient::transportChanged);
    QObject::connect(engine, &EngineConnection::closed, this, &SocketIoClient::onEngineClosed);
    // Started before engine->open(): should the engine close during that call, onEngineClosed
    // stops a timer that is already running. In the other order it would be left running into the
    // wait for the next attempt.
    _attemptTimer.start(_options.timeoutMs);
    engine->open();
}

void SocketIoClient::onEngineOpened()
{
    Packet connect;
    connect.type = PacketType::Connect;
    connect.nsp = _options.nsp;
    if (!_options.auth.isEmpty())
        connect.data = QJsonValue(_options.auth);
    sendPacket(connect);
}

void SocketIoClient::onEngineMessage(const QByteArray& data)
{
    auto decoded = decodePacket(data);
    if (!decoded.packet) {
        // Dropping the engine first disconnects its signals, so its own closed signal cannot
        // report the same loss again. The direct call then treats bad data like a lost connection,
        // retry included.
        dropEngine();
        onEngineClosed(QStringLiteral("parse error"), {});
        return;
    }
    if (decoded.packet->nsp != _options.nsp)
        return;
    handlePacket(*decoded.packet);
}

void SocketIoClient::handlePacket(const Packet& packet)
{
    switch (packet.type) {
    case PacketType::Connect: {
        _attemptTimer.stop();
        _connected = true;
        // A successful connect restarts the backoff, so the next loss begins again at the shortest
        // delay.
        _attempts = 0;
        _id = packet.data ? packet.data->toObject().value(QStringLiteral("sid")).toString() : QString();
        Q_EMIT connected();
        break;
    }
    case PacketType::ConnectError: {
        // The namespace refused us: no retry on our own, the owner decides.
        _attemptTimer.stop();
        _reconnectTimer.stop();
        dropEngine();
        _connected = false;
        _active = false;
        Q_EMIT connectError(packet.data.value_or(QJsonValue()));
        break;
    }
    case PacketType::Event: {
        if (!_connected)
            return;
        QJsonArray args = packet.data->toArray();
        const QJsonValue name = args.takeAt(0);
        // A numeric name is matched by its text: the event [7,"x"] reaches listeners registered
        // for "7".
        const QString event = name.isString() ? name.toString() : QString::number(name.toDouble());
        // A listener may delete this client, so self is tested before a member is touched again.
        // The loop walks a copy of the list, which lets listeners call on() and off(); one removed
        // during the loop still receives this event.
        QPointer<SocketIoClient> self(this);
        const auto listeners = _listeners;
        for (const auto& entry : listeners) {
            if (entry.event == event)
                entry.listener(args, packet.id);
            if (!self)
                return;
        }
        Q_EMIT eventReceived(event, args);
        break;
    }
    case PacketType::Ack: {
        if (!packet.id)
            return;
        // take() removes the callback before it runs, so a second ack with the same id finds an
        // empty function and is ignored.
        auto callback = _acks.take(*packet.id);
        if (callback)
            callback(packet.data->toArray());
        break;
    }
    case PacketType::Disconnect: {
        _reconnectTimer.stop();
        dropEngine();
        // The flags are cleared before the signal goes out, so a slot that calls open() is not
        // turned away by the _active check there.
        const bool was = _connected;
        _connected = false;
        _active = false;
        _id.clear();
        _acks.clear();
        if (was)
            Q_EMIT disconnected(QStringLiteral("io server disconnect"));
        break;
    }
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck:
        // Binary attachments are not used by this system's server.
        break;
    }
}

void SocketIoClient::onEngineClosed(const QString& reason, const QString& description)
{
    _attemptTimer.stop();
    if (_engine)
        dropEngine();
    // A loss while connected ends in disconnected, a failed attempt in connectError. Pending ack
    // callbacks are discarded without being called. Slots may delete the client, hence the self
    // checks before going on to scheduleReconnect.
    if (_connected) {
        _connected = false;
        _id.clear();
        _acks.clear();
        QPointer<SocketIoClient> self(this);
        if (reason == QLatin1String("transport error"))
            Q_EMIT errorOccurred(QJsonValue(description.isEmpty() ? reason : description));
        if (!self)
            return;
        Q_EMIT disconnected(reason);
        if (!self)
            return;
    } else {
        QPointer<SocketIoClient> self(this);
        Q_EMIT connectError(QJsonValue(description.isEmpty() ? reason : description));
        if (!self)
            return;
    }
    scheduleReconnect();
}

void SocketIoClient::scheduleReconnect()
{
    if (!_active)
        return;
    if (!_options.reconnection) {
        _active = false;
        return;
    }
    if (_attempts >= _options.reconnectionAttempts) {
        _active = false;
        Q_EMIT reconnectFailed();
        return;
    }
    // The wait doubles each time: with the defaults 2000, 4000, 8000, 16000 and 32000 ms before
    // the random shift. The next call finds _attempts at 5 and gives up.
    double ms = _options.reconnectionDelayMs * std::pow(2.0, _attempts);
    if (_options.randomizationFactor > 0) {
        // One random number sets both the size and the direction of the shift. With rand 0.25,
        // factor 0.5 and ms 2000 the deviation is 250, and floor(2.5) is even, so the wait becomes
        // 1750.
        const double rand = QRandomGenerator::global()->generateDouble();
        const double deviation = std::floor(rand * _options.randomizationFactor * ms);
        ms = (static_cast<int>(std::floor(rand * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
    }
    // Capped after the shift, so the random part cannot push the wait past the maximum.
    ms = std::min<double>(ms, _options.reconnectionDelayMaxMs);
    ++_attempts;
    _reconnectTimer.start(static_cast<int>(std::max(0.0, ms)));
}

void SocketIoClient::close()
{
    _reconnectTimer.stop();
    _attemptTimer.stop();
    const bool was = _connected;
    if (_engine) {
        if (_connected) {
            Packet bye;
            bye.type = PacketType::Disconnect;
            bye.nsp = _options.nsp;
            sendPacket(bye);
        }
        _engine->close();
        dropEngine();
    }
    _connected = false;
    _active = false;
    _id.clear();
    _acks.clear();
    if (was)
        Q_EMIT disconnected(QStringLiteral("io client disconnect"));
}

void SocketIoClient::dropEngine()
{
    if (auto* engine = _engine.data()) {
        // The pointer is cleared and the signals are cut before close(), so a closed signal raised
        // by it does not come back to onEngineClosed. deleteLater is needed because this can run
        // inside a slot that the same engine called.
        _engine = nullptr;
        QObject::disconnect(engine, nullptr, this, nullptr);
        engine->close();
        engine->deleteLater();
    }
}

int SocketIoClient::on(const QString& event, Listener listener)
{
    const int id = _nextListenerId++;
    _listeners.append({id, event, std::move(listener)});
    return id;
}

void SocketIoClient::off(int listenerId)
{
    _listeners.removeIf([listenerId](const Entry& e) { return e.id == listenerId; });
}

bool SocketIoClient::emitEvent(const QString& event, const QJsonArray& args, AckCallback ack)
{
    if (!_connected || !_engine || isReservedEventName(event))
        return false;
    Packet packet;
    packet.type = PacketType::Event;
    packet.nsp = _options.nsp;
    // The name goes in front of the arguments, where handlePacket takes it off on receipt: "join"
    // with [5] is sent as ["join",5].
    QJsonArray data{event};
    for (const auto& a : args)
        data.append(a);
    packet.data = QJsonValue(data);
    if (ack) {
        packet.id = _nextAckId++;
        // Stored before sending, so the callback is in place whenever the reply comes.
        _acks.insert(*packet.id, std::move(ack));
    }
    sendPacket(packet);
    return true;
}

void SocketIoClient::sendAck(qint64 ackId, const QJsonArray& args)
{
    if (!_connected || !_engine)
        return;
    Packet packet;
    packet.type = PacketType::Ack;
    packet.nsp = _options.nsp;
    packet.id = ackId;
    packet.data = QJsonValue(args);
    sendPacket(packet);
}

void SocketIoClient::sendPacket(const Packet& packet)
{
    if (_engine)
        _engine->send(encodePacket(packet));
}

}
