#pragma once

#include "auth/services/realtime_ports.h"
#include "foundation/app_lifecycle.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "realtime/realtime_timings.h"
#include "realtime/socketio/socket_io_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace realtime_detail {
// One connect attempt's outcome, settled once by whichever comes first: the
// connect event, an error, a disconnect, or the time limit.
class ConnectWaiter : public QObject {
    Q_OBJECT
public:
    bool pending = true;
    bool cancelled = false;
    std::optional<QString> failure;
    void complete();
    void fail(const QString& text);
    void cancel();
Q_SIGNALS:
    void settled();
};
}

// The one live connection to the back end for the whole session: connects
// with the access token, publishes its state, sends a heartbeat, retries a
// dropped connection with its own back-off and asks the session for one token
// refresh when the server rejects the token. Registered as a re-creatable
// factory, and under RealtimeChannel for the session.
class SocketService : public QObject, public Lifecycle, public AppLifecycleObserver, public RealtimeChannel {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
public:
    // Every duration the service uses (tests shorten them through Durations).
    using Timings = SocketTimings;
    static const Timings& timings();

    // The server address: the back end's base URL, unless a test points it elsewhere.
    static QString serverUrl();
    static void setServerUrlForTesting(const QString& url);
    static QString socketPath() { return QStringLiteral("/socket.io"); }

    static constexpr int kMaxReconnectAttempts = 5;

    explicit SocketService(QObject* parent = nullptr);
    ~SocketService() override;

    // RealtimeChannel
    QCoro::Task<void> connect(QString accessToken) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> reconnectWithNewToken(QString accessToken) override;

    bool isConnected() const { return _isConnected; }
    bool isSocketConnected() const { return _isConnected; }
    // "disconnected", "connecting", "connected" or "error".
    QString connectionStatus() const { return _connectionStatus; }
    // The current client socket, or none. Chat emits on it while connected.
    socketio::SocketIoClient* socket() const { return _socket; }

    void sendHeartbeat();

    // Listeners for server events, kept across reconnections (every new
    // socket gets them). The payload is the event's first argument.
    using EventListener = std::function<void(const QJsonValue& payload)>;
    int addEventListener(const QString& event, EventListener listener);
    void removeEventListener(int listenerId);
    // Sends one event when connected; false (dropped, not queued) otherwise.
    bool emitEvent(const QString& event, const QJsonObject& payload);

    // Lifecycle
    void onInit() override;
    void onClose() override;
    void didChangeAppLifecycleState(AppLifecycleState state) override;

    // Read-outs for diagnostics and tests.
    int reconnectAttempts() const { return _reconnectAttempts; }
    bool hasPendingReconnect() const { return _reconnectTimer && _reconnectTimer->isActive(); }
    bool holdsToken() const { return !_token.isEmpty(); }
    bool isRefreshingToken() const { return _refreshing; }
    bool hasHeartbeat() const { return _heartbeatTimer && _heartbeatTimer->isActive(); }

    // The parsed fields of a connect error value.
    struct ConnectErrorInfo {
        QString code;           // "null" when absent
        std::optional<int> status;
        QString details;
        bool authError = false;
    };
    static ConnectErrorInfo classifyConnectError(const QJsonValue& error);
    static bool isTransientTransportError(const QString& text);
    // Delay of the next reconnection in back-off seconds, for 0-based attempts.
    static int backoffSeconds(int attempts);

Q_SIGNALS:
    void isConnectedChanged(bool connected);
    void connectionStatusChanged(const QString& status);
    // Every server event, after the listeners ran.
    void serverEvent(const QString& event, const QJsonValue& payload);

private:
    void setConnected(bool value);
    void setStatus(const QString& status);
    void registerListeners(socketio::SocketIoClient* socket);
    void disposeSocket(socketio::SocketIoClient* socket);
    void onSocketConnect(socketio::SocketIoClient* socket);
    void onSocketDisconnect(const QString& reason);
    void onSocketConnectError(const QJsonValue& error);
    void onSocketError(const QJsonValue& error);
    void onSocketAuthError(const QJsonValue& payload);
    void startHeartbeat();
    void scheduleReconnection();
    void cancelReconnectTimer();
    QCoro::Task<void> refreshTokenForChannel(QString reason);
    static QString currentRoute();

    QPointer<socketio::SocketIoClient> _socket;
    bool _isConnected = false;
    QString _connectionStatus = QStringLiteral("disconnected");
    QString _token;
    bool _connecting = false;
    std::shared_ptr<realtime_detail::ConnectWaiter> _waiter;
    QPointer<QTimer> _reconnectTimer;
    QPointer<QTimer> _heartbeatTimer;
    int _reconnectAttempts = 0;
    bool _refreshing = false;
    // disconnect() calls under way, and connect attempts started so far.
    int _disconnecting = 0;
    int _connectGeneration = 0;
    struct Listener {
        int id;
        QString event;
        EventListener listener;
    };
    QList<Listener> _listeners;
    int _nextListenerId = 1;
};
