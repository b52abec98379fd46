#pragma once

#include "realtime/socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

namespace socketio {

class EngineConnection;

struct ClientOptions {
    QUrl url;                                  // scheme, host, port of the server
    QString path = QStringLiteral("/socket.io");
    QStringList transports{QStringLiteral("polling"), QStringLiteral("websocket")};
    QJsonObject auth;                          // sent with the namespace CONNECT
    QString nsp = QStringLiteral("/");
    bool autoConnect = false;
    bool reconnection = true;
    int reconnectionAttempts = 5;
    int reconnectionDelayMs = 2000;
    int reconnectionDelayMaxMs = 60000;
    double randomizationFactor = 0.5;
    int timeoutMs = 20000;                     // limit for each connection attempt
};

// A Socket.IO 5 client socket on one namespace, with its own reconnection.
// Emitting while disconnected drops the event (nothing is buffered).
class SocketIoClient : public QObject {
    Q_OBJECT
public:
    using AckCallback = std::function<void(const QJsonArray& args)>;
    // args: the event's arguments after its name; ackId set when the server
    // wants an answer (reply with sendAck).
    using Listener = std::function<void(const QJsonArray& args, std::optional<qint64> ackId)>;

    explicit SocketIoClient(ClientOptions options, QObject* parent = nullptr);
    ~SocketIoClient() override;

    const ClientOptions& options() const { return _options; }

    // Starts connecting (also after a close); does nothing while active.
    void open();
    // Our own disconnect: reason "io client disconnect"; no reconnection.
    void close();

    bool isConnected() const { return _connected; }
    // Connecting, connected or waiting to reconnect.
    bool isActive() const { return _active; }
    // The socket id the server gave, empty while not connected.
    QString id() const { return _id; }
    // "polling", "websocket" or empty.
    QString transportName() const;
    int reconnectAttempts() const { return _attempts; }

    // Event listeners by name; the id removes one.
    int on(const QString& event, Listener listener);
    void off(int listenerId);

    // False (and nothing sent) while disconnected or for a reserved name.
    bool emitEvent(const QString& event, const QJsonArray& args = {}, AckCallback ack = {});
    bool emitEvent(const QString& event, const QJsonValue& payload) { return emitEvent(event, QJsonArray{payload}); }
    void sendAck(qint64 ackId, const QJsonArray& args);

Q_SIGNALS:
    void connected();
    void disconnected(const QString& reason);
    // The server refused the namespace (its CONNECT_ERROR data), or an attempt
    // failed ("timeout", "xhr poll error", "websocket error").
    void connectError(const QJsonValue& error);
    // A transport failure while connected, before the disconnect it causes.
    void errorOccurred(const QJsonValue& error);
    void eventReceived(const QString& event, const QJsonArray& args);
    void transportChanged(const QString& transport);
    // Every reconnection attempt was used up.
    void reconnectFailed();

private:
    void startAttempt();
    void onEngineOpened();
    void onEngineMessage(const QByteArray& data);
    void onEngineClosed(const QString& reason, const QString& description);
    void handlePacket(const Packet& packet);
    void dropEngine();
    void scheduleReconnect();
    void sendPacket(const Packet& packet);

    ClientOptions _options;
    QPointer<EngineConnection> _engine;
    QTimer _attemptTimer;
    QTimer _reconnectTimer;
    bool _connected = false;
    bool _active = false;
    QString _id;
    int _attempts = 0;
    qint64 _nextAckId = 0;
    QMap<qint64, AckCallback> _acks;
    struct Entry {
        int id;
        QString event;
        Listener listener;
    };
    QList<Entry> _listeners;
    int _nextListenerId = 1;
};

}
