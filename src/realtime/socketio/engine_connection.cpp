/*
 * Carries messages over one Engine.IO session, starting on HTTP long polling or directly on a
 * WebSocket. Either start ends in onOpenPacket(), which stores the session data, starts the ping
 * watch and releases queued writes. Incoming packets go through handlePacket(); outgoing ones
 * gather in _writeQueue until flush() may send them. A polling session may probe a WebSocket
 * beside the polls and swap to it once no request is in flight. Failures end in closeWith(), which
 * tears down and then emits closed(). Signal handlers may close or delete the session, so code
 * that goes on after an emit checks for that first.
 */
#include "realtime/socketio/engine_connection.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>

namespace socketio {

namespace {

// Shared by every session: a request still carrying our last packets (the
// disconnect, the close) keeps going after its session object is gone.
QNetworkAccessManager& sharedNetwork()
{
    // The manager dies with its parent, the application object. The QPointer then turns null, so a
    // later application object gets a new manager instead of a dangling one.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QNetworkRequest pollingRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are not followed, so a 3xx answer reaches replyFailed() and counts as a transport
    // error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0); // long polls are ended by the server, and by the ping watch
    return request;
}

bool replyFailed(QNetworkReply* reply)
{
    // A request that got no HTTP answer has no status attribute; toInt() then gives 0, which fails
    // like any status other than 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() != QNetworkReply::NoError || status != 200;
}

}

EngineConnection::EngineConnection(QUrl url, QString path, QStringList transports, QObject* parent)
    : QObject(parent)
    , _url(std::move(url))
    , _path(std::move(path))
    , _transports(std::move(transports))
{
    // open() reads the first entry to choose the starting transport, so the list must never stay
    // empty.
    if (_transports.isEmpty())
        _transports = {QStringLiteral("polling"), QStringLiteral("websocket")};
    _pingTimer.setSingleShot(true);
    QObject::connect(&_pingTimer, &QTimer::timeout, this, [this] { closeWith(QStringLiteral("ping timeout"), {}); });
}

EngineConnection::~EngineConnection()
{
    teardown();
}

// Builds the URL for one request. The scheme keeps the security of the base URL: https or wss
// gives wss for a WebSocket and https for polling. The path gets a slash at both ends, so
// "socket.io" becomes "/socket.io/".
QUrl EngineConnection::endpoint(const QString& transport) const
{
    QUrl url = _url;
    const bool secure = _url.scheme() == QLatin1String("https") || _url.scheme() == QLatin1String("wss");
    if (transport == QLatin1String("websocket"))
        url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    else
        url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    QString path = _path.isEmpty() ? QStringLiteral("/socket.io") : _path;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), transport);
    // Without a sid the server starts a new session, as in the handshake. With one, polls, POSTs
    // and the probe socket join the existing session.
    if (!_info.sid.isEmpty())
        query.addQueryItem(QStringLiteral("sid"), _info.sid);
    // A fresh value per polling request keeps the URLs distinct for caches on the way. It is the
    // counter in base 36: 35 gives "z", 36 gives "10".
    if (transport == QLatin1String("polling"))
        query.addQueryItem(QStringLiteral("t"), QString::number(const_cast<EngineConnection*>(this)->_requestCounter++, 36));
    url.setQuery(query);
    return url;
}

void EngineConnection::open()
{
    if (_state != State::Closed)
        return;
    _state = State::Opening;
    if (_transports.first() == QLatin1String("polling"))
        startHandshake();
    else
        openWebSocketOnly();
}

void EngineConnection::startHandshake()
{
    // The handshake is the first poll: its answer starts with the open packet.
    poll();
}

// Skips polling and the probe. _onWebSocket is set before the socket connects, so flush() picks
// the socket and poll() does nothing.
void EngineConnection::openWebSocketOnly()
{
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _webSocket = ws;
    _onWebSocket = true;
    QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
        // teardown() clears _webSocket, so late signals from a dropped socket fail this comparison
        // and are ignored.
        if (ws != _webSocket)
            return;
        const auto packet = decodeEnginePacket(text.toUtf8());
        if (!packet) {
            closeWith(QStringLiteral("parse error"), {});
            return;
        }
        // The first packet must be the open packet; anything else before it ends the session.
        if (_state == State::Opening) {
            if (packet->type != EngineType::Open) {
                closeWith(QStringLiteral("parse error"), {});
                return;
            }
            onOpenPacket(packet->data);
            return;
        }
        handlePacket(*packet);
    });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == _webSocket)
            closeWith(QStringLiteral("transport close"), {});
    });
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws](QAbstractSocket::SocketError) {
        if (ws == _webSocket)
            closeWith(QStringLiteral("transport error"), QStringLiteral("websocket error"));
    });
    ws->open(endpoint(QStringLiteral("websocket")));
}

void EngineConnection::onOpenPacket(const QByteArray& data)
{
    const auto info = decodeOpenInfo(data);
    if (!info) {
        closeWith(QStringLiteral("parse error"), {});
        return;
    }
    _info = *info;
    _state = State::Open;
    resetPingTimer();
    // A slot on opened() may close or delete this session, so both are checked before going on.
    QPointer<EngineConnection> self(this);
    Q_EMIT opened();
    if (!self || _state != State::Open)
        return;
    // Messages passed to send() during the handshake have waited in the queue and leave now.
    flush();
    // The upgrade needs consent from both sides: our transport list and the server's list of
    // upgrades.
    if (!_onWebSocket && _transports.contains(QLatin1String("websocket"))
        && _info.upgrades.contains(QLatin1String("websocket")))
        probe();
}

void EngineConnection::handlePacket(const EnginePacket& packet)
{
    switch (packet.type) {
    case EngineType::Close:
        closeWith(QStringLiteral("transport close"), {});
        break;
    case EngineType::Ping:
        // In this protocol the server pings and the client answers. Each ping restarts the
        // deadline, and the pong returns the ping's data.
        resetPingTimer();
        _writeQueue.append(encodeEnginePacket({EngineType::Pong, packet.data, false}));
        flush();
        break;
    case EngineType::Message:
        // Binary messages are dropped without a signal.
        if (!packet.binary)
            Q_EMIT message(packet.data);
        break;
    case EngineType::Open:
    case EngineType::Pong:
    case EngineType::Upgrade:
    case EngineType::Noop:
        break;
    }
}

// While opening, messages are queued; once closed or closing they are dropped silently.
void EngineConnection::send(const QByteArray& message)
{
    if (_state != State::Open && _state != State::Opening)
        return;
    _writeQueue.append(encodeEnginePacket({EngineType::Message, message, false}));
    flush();
}

void EngineConnection::flush()
{
    if (_state != State::Open || _writeQueue.isEmpty())
        return;
    if (_onWebSocket) {
        if (!_webSocket)
            return;
        // The queue is emptied before sending. Each packet becomes its own text frame, whereas a
        // POST joins them with the record separator.
        const auto queue = std::exchange(_writeQueue, {});
        for (const QByteArray& packet : queue)
            _webSocket->sendTextMessage(QString::fromUtf8(packet));
        return;
    }
    // Writes wait while the transport is being swapped, and one POST at a time.
    if (_pollingPaused || _postReply)
        return;
    QNetworkReply* reply = postQueued();
    _postReply = reply;
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (_postReply != reply)
            return;
        _postReply = nullptr;
        if (replyFailed(reply)) {
            closeWith(QStringLiteral("transport error"), QStringLiteral("xhr post error"));
            return;
        }
        // Packets queued during this POST go out together in the next: three messages sent
        // meanwhile make one request. If polling is paused, flush() holds them and this reply may
        // be the last thing the upgrade waited for.
        flush();
        maybeFinishUpgrade();
    });
}

QNetworkReply* EngineConnection::postQueued()
{
    QNetworkRequest request = pollingRequest(endpoint(QStringLiteral("polling")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    QNetworkReply* reply = sharedNetwork().post(request, std::exchange(_writeQueue, {}).join(kRecordSeparator));
    // The reply is its own receiver here, so it still frees itself after teardown() has cut its
    // connections to this session.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return reply;
}

// Keeps at most one GET waiting. Each answer starts the next poll, until the session closes,
// pauses for the upgrade or moves to the WebSocket.
void EngineConnection::poll()
{
    const bool handshake = _state == State::Opening;
    if ((!handshake && _state != State::Open) || _onWebSocket || _pollingPaused || _pollReply)
        return;
    QNetworkReply* reply = sharedNetwork().get(pollingRequest(endpoint(QStringLiteral("polling"))));
    _pollReply = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (_pollReply != reply)
            return;
        _pollReply = nullptr;
        if (replyFailed(reply)) {
            closeWith(QStringLiteral("transport error"), QStringLiteral("xhr poll error"));
            return;
        }
        auto packets = decodePollingPayload(reply->readAll());
        if (!packets || (_state == State::Opening && packets->first().type != EngineType::Open)) {
            closeWith(QStringLiteral("parse error"), {});
            return;
        }
        QPointer<EngineConnection> self(this);
        if (_state == State::Opening) {
            onOpenPacket(packets->takeFirst().data);
            if (!self || _state != State::Open)
                return;
        }
        // A packet can end the session or lead a slot to delete it. With message, close, message
        // in one payload, the last message is not delivered.
        for (const auto& packet : *packets) {
            handlePacket(packet);
            if (!self || _state != State::Open)
                return;
        }
        if (_onWebSocket)
            return;
        if (_pollingPaused)
            maybeFinishUpgrade();
        else
            poll();
    });
}

void EngineConnection::resetPingTimer()
{
    // Starting a running timer restarts it, so the full deadline from the open packet counts from
    // now.
    _pingTimer.start(_info.pingDeadlineMs());
}

// Tests a WebSocket on the same session while polling carries on. The same handlers serve the
// socket in both roles: as _probeSocket its failure only ends the attempt, as _webSocket it closes
// the session.
void EngineConnection::probe()
{
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _probeSocket = ws;
    QObject::connect(ws, &QWebSocket::connected, this, [this, ws] {
        if (ws == _probeSocket)
            ws->sendTextMessage(QStringLiteral("2probe"));
    });
    QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
        if (ws == _probeSocket) {
            if (text == QLatin1String("3probe")) {
                // From here no new poll or POST starts; those in flight are left to finish.
                _pollingPaused = true;
                maybeFinishUpgrade();
            } else {
                abortProbe();
            }
            return;
        }
        if (ws != _webSocket)
            return;
        const auto packet = decodeEnginePacket(text.toUtf8());
        if (!packet) {
            closeWith(QStringLiteral("parse error"), {});
            return;
        }
        handlePacket(*packet);
    });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == _probeSocket)
            abortProbe();
        else if (ws == _webSocket)
            closeWith(QStringLiteral("transport close"), {});
    });
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws](QAbstractSocket::SocketError) {
        if (ws == _probeSocket)
            abortProbe();
        else if (ws == _webSocket)
            closeWith(QStringLiteral("transport error"), QStringLiteral("websocket error"));
    });
    ws->open(endpoint(QStringLiteral("websocket")));
}

void EngineConnection::maybeFinishUpgrade()
{
    if (!_pollingPaused || !_probeSocket || _state != State::Open)
        return;
    // The server ends the waiting poll with a noop once it has seen the probe;
    // the swap waits for that poll and for any POST still on its way.
    if (_pollReply || _postReply)
        return;
    _webSocket = _probeSocket;
    _probeSocket = nullptr;
    _onWebSocket = true;
    _pollingPaused = false;
    // The upgrade packet must be the first thing sent after the probe, so it goes out before
    // flush() releases writes held during the pause.
    _webSocket->sendTextMessage(QStringLiteral("5"));
    QPointer<EngineConnection> self(this);
    Q_EMIT upgraded(QStringLiteral("websocket"));
    if (self)
        flush();
}

void EngineConnection::abortProbe()
{
    if (auto* ws = _probeSocket.data()) {
        // Cleared before abort(), whose disconnected signal would otherwise enter this method
        // again.
        _probeSocket = nullptr;
        ws->abort();
        ws->deleteLater();
    }
    // The probe failed after the pause began, so held writes and polling resume. poll() does
    // nothing if the earlier GET is still waiting.
    if (_pollingPaused) {
        _pollingPaused = false;
        flush();
        poll();
    }
}

// Ends the session without emitting closed(). A session still opening sends nothing, and its
// queued messages are discarded.
void EngineConnection::close()
{
    if (_state == State::Closed)
        return;
    if (_state == State::Open && !_onWebSocket) {
        // Say goodbye on a request that outlives this session object.
        _writeQueue.append(encodeEnginePacket({EngineType::Close, {}, false}));
        // The reply is not kept in _postReply, and the shared manager owns the request, so
        // teardown() cannot stop it.
        postQueued();
    } else if (_state == State::Open && _webSocket) {
        for (const QByteArray& packet : std::exchange(_writeQueue, {}))
            _webSocket->sendTextMessage(QString::fromUtf8(packet));
    }
    _state = State::Closing;
    teardown();
    _state = State::Closed;
}

void EngineConnection::closeWith(const QString& reason, const QString& description)
{
    if (_state == State::Closed || _state == State::Closing)
        return;
    // Closing makes nested calls to closeWith(), send() and close()'s farewell branches harmless
    // during teardown. closed() comes last, when the state is Closed, so a slot may call open()
    // again.
    _state = State::Closing;
    teardown();
    _state = State::Closed;
    Q_EMIT closed(reason, description);
}

void EngineConnection::teardown()
{
    _pingTimer.stop();
    _writeQueue.clear();
    _pollingPaused = false;
    if (auto* reply = _pollReply.data()) {
        _pollReply = nullptr;
        // abort() emits finished at once. Cutting only the connections to this session keeps the
        // poll handler from reporting an error, while the reply's own deleteLater stays connected.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    if (auto* reply = _postReply.data()) {
        // Left to finish: it may carry our last packets.
        _postReply = nullptr;
        QObject::disconnect(reply, nullptr, this, nullptr);
    }
    for (QPointer<QWebSocket>* slot : {&_probeSocket, &_webSocket}) {
        if (auto* ws = slot->data()) {
            *slot = nullptr;
            // Disconnected first, so closing the socket on purpose is not reported as a transport
            // close.
            QObject::disconnect(ws, nullptr, this, nullptr);
            ws->close();
            ws->deleteLater();
        }
    }
}

}
