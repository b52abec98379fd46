/*
 * Runs one Socket.IO connection with an access token and passes its events to the registered
 * listeners and the serverEvent signal. connect builds a client and suspends on a ConnectWaiter,
 * which the client's callbacks, a timeout or disconnect settle. A lost connection or a failure
 * that is no auth error goes to scheduleReconnection, which calls connect again after a growing
 * delay; auth errors go to the registered TokenRefresher instead. With an empty _token neither a
 * retry nor resuming the app opens a connection. The coroutines hold a QPointer to the service and
 * test it after a suspension, because the service may be deleted meanwhile.
 */
#include "realtime/services/socket_service.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/log.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "foundation/session_ports.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace {

// One override for the whole process; while it is unset, serverUrl falls back to the HTTP base
// address.
std::optional<QString>& socketServerUrlOverride()
{
    static std::optional<QString> value;
    return value;
}

const QString kSocketLog = QStringLiteral("[SocketService] ");

// Objects and arrays become compact JSON, and a missing value reads "null" like an explicit one.
// Numbers keep six significant digits: 401 gives "401", 1234567 gives "1.23457e+06".
QString socketValueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("null");
}

QString socketFailureText(std::exception_ptr failure)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null, and the callers test that first. AppException is caught first so that its own text is
    // used.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

}

namespace realtime_detail {
// The first outcome wins: complete, fail and cancel do nothing once one of them has run, so
// settled is emitted at most once. The fields are set before the signal, so whoever it wakes sees
// the final state.
void ConnectWaiter::complete()
{
    if (!pending)
        return;
    pending = false;
    Q_EMIT settled();
}
void ConnectWaiter::fail(const QString& text)
{
    if (!pending)
        return;
    pending = false;
    failure = text;
    Q_EMIT settled();
}
void ConnectWaiter::cancel()
{
    if (!pending)
        return;
    pending = false;
    // Kept apart from failure so that connect returns quietly after a deliberate disconnect
    // instead of throwing.
    cancelled = true;
    Q_EMIT settled();
}
}

using realtime_detail::ConnectWaiter;

const SocketService::Timings& SocketService::timings() { return SocketTimings::current(); }

QString SocketService::serverUrl()
{
    return socketServerUrlOverride().value_or(HttpHelper::defaultBaseUrl());
}

void SocketService::setServerUrlForTesting(const QString& url) { socketServerUrlOverride() = url; }

SocketService::SocketService(QObject* parent)
    : QObject(parent)
{
}

SocketService::~SocketService()
{
    // onClose does this too; repeating it here covers a service destroyed without having been
    // closed.
    AppLifecycle::instance().removeObserver(this);
    // Wakes a connect that is still waiting, so it need not sit out its timeout.
    if (_waiter)
        _waiter->cancel();
}

QString SocketService::currentRoute()
{
    if (auto* router = RouterDelegate::root())
        return router->currentLocation();
    if (auto* nav = Registry::instance().tryFind<NavigationController>())
        return nav->activeRoute();
    return {};
}

void SocketService::setConnected(bool value)
{
    if (_isConnected == value)
        return;
    // Stored before the signal goes out, so a slot that reads the state back sees the new value.
    // setStatus keeps the same order.
    _isConnected = value;
    Q_EMIT isConnectedChanged(value);
}

void SocketService::setStatus(const QString& status)
{
    if (_connectionStatus == status)
        return;
    _connectionStatus = status;
    Q_EMIT connectionStatusChanged(status);
}

QCoro::Task<void> SocketService::connect(QString accessToken)
{
    QPointer<SocketService> self(this);
    logLine(kSocketLog + QStringLiteral("connect() called route=") + currentRoute() + QStringLiteral(" socketUrl=")
            + serverUrl() + QStringLiteral(" socketPath=") + socketPath());
    // A call during a running attempt returns at once: it does not wait for that attempt, and its
    // token is not used.
    if (_connecting)
        co_return;
    if (accessToken.isEmpty()) {
        const QString text = QStringLiteral("Cannot connect to socket: Authentication token is required.");
        logLine(text);
        setStatus(QStringLiteral("error"));
        throw AppException(text);
    }
    // Connected with the same token, there is nothing to do. A different token needs a new client,
    // because the token is handed over in the client's options, so the old connection is taken
    // down first.
    if (_isConnected && accessToken == _token)
        co_return;
    if (_isConnected) {
        co_await disconnect();
        if (!self)
            co_return;
    }

    // Must come after the disconnect above, which resets this flag to false.
    _connecting = true;
    // Tells a disconnect that is still waiting out its grace that a newer connection owns the
    // state, so it leaves status and token alone.
    ++_connectGeneration;
    // Shared, so this coroutine keeps its own waiter alive even when a later connect puts another
    // one into _waiter.
    auto waiter = std::make_shared<ConnectWaiter>();
    _waiter = waiter;
    _token = accessToken;
    setStatus(QStringLiteral("connecting"));

    std::exception_ptr failure;
    try {
        if (auto* old = _socket.data()) {
            // Cleared before the old client is closed, so its callbacks fail their comparison with
            // _socket.
            _socket = nullptr;
            disposeSocket(old);
        }
        const Timings t = timings();
        socketio::ClientOptions options;
        options.url = QUrl(serverUrl());
        options.path = socketPath();
        options.transports = {QStringLiteral("polling"), QStringLiteral("websocket")};
        options.auth = QJsonObject{{QStringLiteral("token"), accessToken}};
        // The client must not start by itself: the listeners go on first, then open is called, so
        // no early signal is missed.
        options.autoConnect = false;
        // These are the client's own retries, up to five; the service counts its retries
        // separately in _reconnectAttempts.
        options.reconnection = true;
        options.reconnectionAttempts = 5;
        options.reconnectionDelayMs = static_cast<int>(t.clientReconnectionDelay.count());
        options.reconnectionDelayMaxMs = static_cast<int>(t.clientReconnectionDelayMax.count());
        options.timeoutMs = static_cast<int>(t.clientConnectTimeout.count());
        auto* socket = new socketio::SocketIoClient(options, this);
        _socket = socket;
        registerListeners(socket);
        socket->open();

        // open may already have settled the waiter. Waiting then for a signal that has gone out
        // would only end in the timeout.
        if (waiter->pending) {
            auto wait = nextSignal(waiter.get(), &ConnectWaiter::settled, t.connectTimeout);
            const auto settled = co_await wait;
            if (!self)
                co_return;
            // An empty result means the time ran out. The second test lets an outcome that arrived
            // right at the limit still count.
            if (!settled && waiter->pending)
                throw TimeoutException(QStringLiteral("Socket connection timed out before onConnect was received."));
        }
        if (waiter->cancelled)
            co_return; // an explicit disconnect ended the attempt
        if (waiter->failure)
            throw AppException(*waiter->failure);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;

    const QString text = socketFailureText(failure);
    // A newer connect has put its own waiter into _waiter, and its flag must not be cleared by
    // this older attempt.
    if (_waiter == waiter)
        _connecting = false;
    // After a timeout the waiter is still pending; settling it here makes a late complete or fail
    // from the client's callbacks do nothing.
    waiter->fail(text);
    logLine(kSocketLog + QStringLiteral("Failed to initialize socket connection: ") + text);
    setStatus(QStringLiteral("error"));
    // A retry already scheduled for a transient failure needs the token.
    if (!hasPendingReconnect())
        _token.clear();
    throw AppException(QStringLiteral("Failed to initialize socket connection: ") + text);
}

void SocketService::registerListeners(socketio::SocketIoClient* socket)
{
    // Each callback tests that its client still exists and is the current one, so late signals
    // from a replaced client cannot change the state of its successor.
    QPointer<socketio::SocketIoClient> guard(socket);
    QObject::connect(socket, &socketio::SocketIoClient::connected, this, [this, guard] {
        if (guard && guard == _socket)
            onSocketConnect(guard);
    });
    QObject::connect(socket, &socketio::SocketIoClient::disconnected, this, [this, guard](const QString& reason) {
        if (guard && guard == _socket)
            onSocketDisconnect(reason);
    });
    QObject::connect(socket, &socketio::SocketIoClient::connectError, this, [this, guard](const QJsonValue& error) {
        if (guard && guard == _socket)
            onSocketConnectError(error);
    });
    QObject::connect(socket, &socketio::SocketIoClient::errorOccurred, this, [this, guard](const QJsonValue& error) {
        if (guard && guard == _socket)
            onSocketError(error);
    });
    // This handler is not a signal connection with the service as receiver, so disposeSocket's
    // disconnect is not what ends it; the guard is.
    socket->on(QStringLiteral("socket_auth_error"), [this, guard](const QJsonArray& args, std::optional<qint64>) {
        if (guard && guard == _socket)
            onSocketAuthError(args.isEmpty() ? QJsonValue() : args.first());
    });
    QObject::connect(socket, &socketio::SocketIoClient::eventReceived, this,
                     [this, guard](const QString& event, const QJsonArray& args) {
                         if (!guard || guard != _socket)
                             return;
                         // Only the first argument of an event is passed on; an event without
                         // arguments gives a null value.
                         const QJsonValue payload = args.isEmpty() ? QJsonValue() : args.first();
                         QPointer<SocketService> self(this);
                         // A copy, so listeners may add or remove entries during the loop. One
                         // removed by an earlier listener in the same round is still called this
                         // time.
                         const auto listeners = _listeners;
                         for (const auto& entry : listeners) {
                             if (entry.event != event)
                                 continue;
                             try {
                                 entry.listener(payload);
                             } catch (...) {
                                 // one listener's failure never reaches the connection
                             }
                             // A listener may have deleted the service; after that neither the
                             // members nor the signal below may be touched.
                             if (!self)
                                 return;
                         }
                         Q_EMIT serverEvent(event, payload);
                     });
}

void SocketService::disposeSocket(socketio::SocketIoClient* socket)
{
    if (!socket)
        return;
    // Cut before close, so signals raised by closing do not come back as a lost connection.
    // Deletion is deferred because this can run inside one of the client's own callbacks.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
}

void SocketService::onSocketConnect(socketio::SocketIoClient* socket)
{
    _connecting = false;
    // State and status are set before the waiter completes, so a resumed caller of connect already
    // finds the service connected.
    setConnected(true);
    setStatus(QStringLiteral("connected"));
    _reconnectAttempts = 0;
    logLine(kSocketLog + QStringLiteral("onConnect socketId=") + socket->id());
    if (_waiter)
        _waiter->complete();
    // The client may have come back by its own retry while one of the service's was scheduled;
    // that one is no longer needed.
    cancelReconnectTimer();
    startHeartbeat();
}

void SocketService::onSocketDisconnect(const QString& reason)
{
    _connecting = false;
    setConnected(false);
    setStatus(QStringLiteral("disconnected"));
    logLine(kSocketLog + QStringLiteral("onDisconnect reason=") + reason);
    // "io client disconnect" is Socket.IO's reason for a close from this side, which needs no
    // retry. During a token refresh none is scheduled either, since it would use the old token.
    if (reason != QLatin1String("io client disconnect") && !_token.isEmpty() && !_refreshing)
        scheduleReconnection();
}

SocketService::ConnectErrorInfo SocketService::classifyConnectError(const QJsonValue& error)
{
    QJsonValue message, code, status;
    if (error.isObject()) {
        const QJsonObject o = error.toObject();
        // A data object holds the server's details and is preferred: its error, then its message,
        // then the outer message. Code and status then come from data alone. {"message": "x",
        // "data": {"code": "TOKEN_EXPIRED", "status": 401}} gives details "x", that code and 401.
        if (o.value(QStringLiteral("data")).isObject()) {
            const QJsonObject data = o.value(QStringLiteral("data")).toObject();
            message = data.contains(QStringLiteral("error")) && !data.value(QStringLiteral("error")).isNull()
                ? data.value(QStringLiteral("error"))
                : data.contains(QStringLiteral("message")) && !data.value(QStringLiteral("message")).isNull()
                ? data.value(QStringLiteral("message"))
                : o.value(QStringLiteral("message"));
            code = data.value(QStringLiteral("code"));
            status = data.value(QStringLiteral("status"));
        } else {
            message = o.contains(QStringLiteral("error")) && !o.value(QStringLiteral("error")).isNull()
                ? o.value(QStringLiteral("error"))
                : o.value(QStringLiteral("message"));
            code = o.value(QStringLiteral("code"));
            status = o.value(QStringLiteral("status"));
        }
    } else {
        message = QJsonValue(socketValueText(error));
    }

    ConnectErrorInfo info;
    // A missing code becomes the text "null", which matches none of the auth codes and shows as
    // such in the log.
    info.code = (code.isUndefined() || code.isNull()) ? QStringLiteral("null") : socketValueText(code);
    // Only a whole number is taken: 401 is kept, while "401" as text or 401.5 leaves the status
    // unset.
    if (status.isDouble() && status.toDouble() == std::floor(status.toDouble()))
        info.status = static_cast<int>(status.toDouble());
    // Without a message the whole error as text stands in, so the word search below then covers
    // its field names too.
    info.details = (message.isUndefined() || message.isNull()) ? socketValueText(error) : socketValueText(message);
    static const QStringList authCodes{QStringLiteral("AUTH_TOKEN_EXPIRED"), QStringLiteral("AUTH_TOKEN_REVOKED"),
                                       QStringLiteral("AUTH_TOKEN_INVALID"), QStringLiteral("AUTH_TOKEN_MISSING"),
                                       QStringLiteral("TOKEN_EXPIRED")};
    const QString lower = info.details.toLower();
    // One sign is enough. An error without code or status whose text reads "Invalid Token" still
    // counts as an auth error, because the search ignores case.
    info.authError = authCodes.contains(info.code) || info.status == 401 || lower.contains(QLatin1String("token"))
        || lower.contains(QLatin1String("revoked")) || lower.contains(QLatin1String("expired"))
        || lower.contains(QLatin1String("unauthorized"));
    return info;
}

// Decides only whether onSocketError turns the status to "error"; it schedules nothing.
bool SocketService::isTransientTransportError(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("timeout")) || lower.contains(QLatin1String("websocket error"))
        || lower.contains(QLatin1String("transporterror")) || lower.contains(QLatin1String("xhr poll error"));
}

void SocketService::onSocketConnectError(const QJsonValue& error)
{
    const ConnectErrorInfo info = classifyConnectError(error);
    _connecting = false;
    const QString status = info.status ? QString::number(*info.status) : QStringLiteral("null");
    logLine(kSocketLog + QStringLiteral("onConnectError code=%1 status=%2 details=%3 authError=%4")
                       .arg(info.code, status, stripUrls(info.details),
                            info.authError ? QStringLiteral("true") : QStringLiteral("false")));
    if (_waiter)
        _waiter->fail(QStringLiteral("Socket connect error: code=%1 status=%2 details=%3")
                          .arg(info.code, status, info.details));
    // A retry would send the same token again, so an auth error asks for a new one and schedules
    // nothing here. Other failures go through the delayed retry.
    if (info.authError) {
        logLine(kSocketLog + QStringLiteral("Socket connection error: ") + stripUrls(info.details));
        fireAndForget(refreshTokenForChannel(info.details), QStringLiteral("SocketService"));
    } else {
        setStatus(QStringLiteral("error"));
        scheduleReconnection();
    }
}

void SocketService::onSocketError(const QJsonValue& error)
{
    const QString text = socketValueText(error);
    const bool transient = isTransientTransportError(text);
    logLine(kSocketLog + QStringLiteral("Socket error: ") + stripUrls(text));
    logLine(kSocketLog + QStringLiteral("onError details=%1 transient=%2")
                       .arg(stripUrls(text), transient ? QStringLiteral("true") : QStringLiteral("false")));
    // Even a transient error ends a connect that is still waiting; transient only spares the
    // status below.
    if (_waiter)
        _waiter->fail(QStringLiteral("Socket runtime error during connect: ") + text);
    if (!transient)
        setStatus(QStringLiteral("error"));
}

void SocketService::onSocketAuthError(const QJsonValue& payload)
{
    if (!payload.isObject())
        return;
    const QJsonObject o = payload.toObject();
    try {
        // An absent or null field gives none and lets the caller's default apply. A field of
        // another type throws to the catch below, which logs it and drops the event without a
        // refresh.
        const auto textField = [&](const QString& key) -> std::optional<QString> {
            const QJsonValue v = o.value(key);
            if (v.isUndefined() || v.isNull())
                return std::nullopt;
            if (!v.isString())
                throw AppException(QStringLiteral("'%1' is not a text").arg(key));
            return v.toString();
        };
        const QString code = textField(QStringLiteral("code")).value_or(QStringLiteral("AUTH_UNKNOWN"));
        const auto error = textField(QStringLiteral("error"));
        const QString reason = error ? *error
                                     : textField(QStringLiteral("message")).value_or(QStringLiteral("Socket authentication error"));
        // Used only in the log line; it decides nothing about the refresh.
        int status = 401;
        const QJsonValue statusValue = o.value(QStringLiteral("status"));
        if (!statusValue.isUndefined() && !statusValue.isNull()) {
            if (!statusValue.isDouble() || statusValue.toDouble() != std::floor(statusValue.toDouble()))
                throw AppException(QStringLiteral("'status' is not an integer"));
            status = static_cast<int>(statusValue.toDouble());
        }
        logLine(kSocketLog + QStringLiteral("Socket auth error: %1 (code: %2, status: %3)").arg(reason, code).arg(status));
        const QString lower = reason.toLower();
        // Only expiry or revocation starts a refresh. Code "AUTH_TOKEN_INVALID" with the reason
        // "bad signature" is just logged, while the same code with "session revoked" does start
        // one.
        if (code == QLatin1String("AUTH_TOKEN_EXPIRED") || code == QLatin1String("TOKEN_EXPIRED")
            || lower.contains(QLatin1String("revoked")) || lower.contains(QLatin1String("expired"))) {
            logLine(kSocketLog + QStringLiteral("Token expired, disconnecting"));
            fireAndForget(refreshTokenForChannel(reason), QStringLiteral("SocketService"));
        }
    } catch (const AppException& e) {
        logLine(kSocketLog + QStringLiteral("Error handling server error event: ") + e.text());
    }
}

QCoro::Task<void> SocketService::refreshTokenForChannel(QString reason)
{
    // Several auth errors can arrive for one bad token; only the first starts a refresh. The flag
    // also keeps onSocketDisconnect from scheduling a retry in the meantime.
    if (_refreshing)
        co_return;
    QPointer<SocketService> self(this);
    _refreshing = true;
    logLine(kSocketLog + QStringLiteral("Attempting token refresh due to socket auth failure: ") + stripUrls(reason));
    std::exception_ptr failure;
    auto& registry = Registry::instance();
    if (!registry.isRegistered<TokenRefresher>()) {
        setStatus(QStringLiteral("error"));
    } else {
        try {
            auto& refresher = registry.find<TokenRefresher>();
            // A refresh already started elsewhere is neither repeated nor awaited. After a success
            // nothing reconnects here: the new token has to come in through connect or
            // reconnectWithNewToken.
            if (!refresher.isRefreshing())
                co_await refresher.refreshToken();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure) {
        logLine(kSocketLog + QStringLiteral("Token refresh for socket failed: ") + stripUrls(socketFailureText(failure)));
        setStatus(QStringLiteral("error"));
    }
    // Reached with or without a failure and with no refresher registered; a flag left set would
    // block later refreshes and retries.
    _refreshing = false;
}

int SocketService::backoffSeconds(int attempts)
{
    // The delay doubles: 0 attempts give 2, then 4, 8, 16 and 32; from 5 attempts on the power is
    // 64, which is cut to 60. Clamping the exponent also keeps the shift small for large counts.
    const int exponent = std::clamp(attempts + 1, 1, 6);
    return std::clamp(1 << exponent, 2, 60);
}

void SocketService::cancelReconnectTimer()
{
    if (auto* timer = _reconnectTimer.data()) {
        _reconnectTimer = nullptr;
        timer->stop();
        timer->deleteLater();
    }
}

void SocketService::scheduleReconnection()
{
    // The count goes back to zero on a successful connection or a disconnect. At the limit the
    // service stops retrying and leaves the status at "error".
    if (_reconnectAttempts >= kMaxReconnectAttempts) {
        setStatus(QStringLiteral("error"));
        return;
    }
    if (_token.isEmpty())
        return;
    // Taken before the count goes up, so the first retry waits 2 units and is logged as attempt 1.
    const int delay = backoffSeconds(_reconnectAttempts);
    ++_reconnectAttempts;
    logLine(kSocketLog + QStringLiteral("Scheduling reconnection attempt %1/%2 in %3s")
                       .arg(_reconnectAttempts)
                       .arg(kMaxReconnectAttempts)
                       .arg(delay));
    // At most one retry is pending: a new one replaces the last.
    cancelReconnectTimer();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    _reconnectTimer = timer;
    QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
        // The field is cleared only if it still points to this timer, so a newer timer keeps its
        // place.
        if (_reconnectTimer == timer) {
            _reconnectTimer = nullptr;
            timer->deleteLater();
        }
        // The token may have been cleared, or a disconnect begun, while the timer ran.
        if (_token.isEmpty() || _disconnecting > 0)
            return;
        logLine(kSocketLog + QStringLiteral("Attempting reconnection..."));
        fireAndForget(connect(_token), QStringLiteral("SocketService"));
    });
    timer->start(timings().backoffUnit * delay);
}

void SocketService::startHeartbeat()
{
    // One heartbeat only: a new connection replaces the last one's timer.
    if (auto* old = _heartbeatTimer.data()) {
        _heartbeatTimer = nullptr;
        old->stop();
        old->deleteLater();
    }
    auto* timer = new QTimer(this);
    _heartbeatTimer = timer;
    QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
        // The timer ends itself on its first tick after the connection is lost, so the disconnect
        // handlers need not stop it.
        if (_isConnected && _socket) {
            sendHeartbeat();
            return;
        }
        timer->stop();
        if (_heartbeatTimer == timer)
            _heartbeatTimer = nullptr;
        timer->deleteLater();
    });
    // The first heartbeat goes out one interval after connecting, not at once.
    timer->start(timings().heartbeatInterval);
}

void SocketService::sendHeartbeat()
{
    if (!_socket || !_isConnected)
        return;
    // Local time to the millisecond; the text carries no zone offset.
    const QString timestamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    _socket->emitEvent(QStringLiteral("heartbeat"), QJsonValue(QJsonObject{{QStringLiteral("timestamp"), timestamp}}));
}

int SocketService::addEventListener(const QString& event, EventListener listener)
{
    // Ids only count up, so removing an old id cannot hit a newer listener. The list belongs to
    // the service, not to the client, and so survives a replaced connection.
    const int id = _nextListenerId++;
    _listeners.append({id, event, std::move(listener)});
    return id;
}

void SocketService::removeEventListener(int listenerId)
{
    _listeners.removeIf([listenerId](const Listener& l) { return l.id == listenerId; });
}

bool SocketService::emitEvent(const QString& event, const QJsonObject& payload)
{
    // False means nothing was sent; the event is not kept for a later connection.
    if (!_isConnected || !_socket)
        return false;
    return _socket->emitEvent(event, QJsonValue(payload));
}

QCoro::Task<void> SocketService::disconnect()
{
    QPointer<SocketService> self(this);
    logLine(kSocketLog + QStringLiteral("Disconnecting socket"));
    // A disconnect in progress wins over resuming and over scheduled retries:
    // neither may open a socket behind it. Only a connect() asked for after it
    // started (a new sign-in) stands.
    ++_disconnecting;
    // Compared again after the wait: a different number means that connect ran, or the service was
    // closed, in between.
    const int connectsBefore = _connectGeneration;
    _token.clear();
    _connecting = false;
    // A connect still waiting returns without an exception.
    if (_waiter)
        _waiter->cancel();
    cancelReconnectTimer();
    _reconnectAttempts = 0;
    // Without a live connection there is no grace to wait for, so this branch never suspends.
    if (!_socket || !_isConnected) {
        if (auto* socket = _socket.data()) {
            _socket = nullptr;
            try {
                disposeSocket(socket);
                logLine(kSocketLog + QStringLiteral("Socket disposed (was not connected)"));
            } catch (const std::exception& e) {
                logLine(kSocketLog + QStringLiteral("Error disposing socket: ") + QString::fromUtf8(e.what()));
            }
        }
    } else {
        // Holds on to this one client, because a connect during the grace may put another into
        // _socket or dispose of this one.
        QPointer<socketio::SocketIoClient> socket = _socket;
        socket->close();
        logLine(kSocketLog + QStringLiteral("Socket disconnect() called"));
        // The client's signals stay connected during the grace, so its disconnected signal can
        // still reach onSocketDisconnect; the token cleared above keeps that from scheduling a
        // retry.
        co_await QCoro::sleepFor(timings().disconnectGrace);
        if (!self)
            co_return;
        if (socket)
            disposeSocket(socket);
        logLine(kSocketLog + QStringLiteral("Socket disposed"));
        // Cleared only if no newer client has taken the place.
        if (_socket == socket)
            _socket = nullptr;
    }
    // A count and not a flag, since disconnects can overlap and retries must stay off until the
    // last one is through.
    --_disconnecting;
    if (_connectGeneration != connectsBefore) {
        // A new connection was asked for meanwhile: it owns the state now.
        logLine(kSocketLog + QStringLiteral("Socket disconnected; a newer connection stays"));
        co_return;
    }
    setConnected(false);
    setStatus(QStringLiteral("disconnected"));
    _token.clear();
    logLine(kSocketLog + QStringLiteral("Socket disconnected and cleaned up"));
}

QCoro::Task<void> SocketService::reconnectWithNewToken(QString accessToken)
{
    QPointer<SocketService> self(this);
    logLine(kSocketLog + QStringLiteral("Reconnecting with new token"));
    // Disconnecting first forces a new connection even when the token is the same, where connect
    // alone would return early. The token is taken by value so that it outlives this wait.
    co_await disconnect();
    if (!self)
        co_return;
    co_await connect(accessToken);
}

void SocketService::onInit()
{
    logLine(kSocketLog + QStringLiteral("Service initialized"));
    AppLifecycle::instance().addObserver(this);
}

void SocketService::onClose()
{
    AppLifecycle::instance().removeObserver(this);
    cancelReconnectTimer();
    // The service is going: close at once. A disconnect that waited out its
    // grace would be left suspended on a timer that never fires.
    if (auto* socket = _socket.data()) {
        _socket = nullptr;
        disposeSocket(socket);
        logLine(kSocketLog + QStringLiteral("Socket disposed"));
    }
    // A disconnect still in its grace sees the changed number when it wakes and leaves the state
    // set here alone.
    ++_connectGeneration;
    setConnected(false);
    setStatus(QStringLiteral("disconnected"));
    _token.clear();
}

void SocketService::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        // Needs a kept token and no disconnect under way. An attempt already running is caught by
        // connect itself, which returns at once.
        if (!_isConnected && !_token.isEmpty() && _disconnecting == 0)
            fireAndForget(connect(_token), QStringLiteral("SocketService"));
        break;
    case AppLifecycleState::detached:
        logLine(kSocketLog + QStringLiteral("App detached (about to terminate)"));
        // Disposed of without the grace, because the app is about to end. A retry timer still
        // running finds the token empty and does nothing.
        if (auto* socket = _socket.data()) {
            _socket = nullptr;
            disposeSocket(socket);
        }
        setConnected(false);
        setStatus(QStringLiteral("disconnected"));
        _token.clear();
        break;
    // Going to the background leaves the connection and its heartbeat as they are.
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        break;
    }
}
