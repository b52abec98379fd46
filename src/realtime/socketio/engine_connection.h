#pragma once

#include "realtime/socketio/packet_codec.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

namespace socketio {

// One Engine.IO 4 session: the long-polling handshake, the upgrade to
// WebSocket with its probe, answers to the server's pings and the watch on
// their absence. It carries opaque messages for the Socket.IO layer.
class EngineConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Opening, Open, Closing };

    // url: scheme, host and port of the server; path as given ("/socket.io").
    EngineConnection(QUrl url, QString path, QStringList transports, QObject* parent = nullptr);
    ~EngineConnection() override;

    void open();
    // Closes on our own wish: no closed() reason other than "forced close".
    void close();
    void send(const QByteArray& message);

    State state() const { return _state; }
    QString sid() const { return _info.sid; }
    // "polling" or "websocket".
    QString transportName() const { return _onWebSocket ? QStringLiteral("websocket") : QStringLiteral("polling"); }
    const OpenInfo& openInfo() const { return _info; }

Q_SIGNALS:
    void opened();
    void message(const QByteArray& data);
    void upgraded(const QString& transport);
    // reason: "transport close", "transport error", "ping timeout", "parse error",
    // "forced close"; description: the transport's error text ("xhr poll error",
    // "websocket error") or empty.
    void closed(const QString& reason, const QString& description);

private:
    QUrl endpoint(const QString& transport) const;
    void startHandshake();
    void openWebSocketOnly();
    void onOpenPacket(const QByteArray& data);
    void handlePacket(const EnginePacket& packet);
    void poll();
    // Sends the write queue in one POST (its reply deletes itself).
    QNetworkReply* postQueued();
    void flush();
    void resetPingTimer();
    void probe();
    void maybeFinishUpgrade();
    void abortProbe();
    void closeWith(const QString& reason, const QString& description);
    void teardown();

    QUrl _url;
    QString _path;
    QStringList _transports;
    State _state = State::Closed;
    OpenInfo _info;
    QNetworkAccessManager* _network = nullptr;
    QPointer<QNetworkReply> _pollReply;
    QPointer<QNetworkReply> _postReply;
    QList<QByteArray> _writeQueue;  // encoded Engine.IO packets waiting to go
    QPointer<QWebSocket> _webSocket; // the live transport once upgraded
    QPointer<QWebSocket> _probeSocket;
    bool _onWebSocket = false;
    bool _pollingPaused = false;
    QTimer _pingTimer;
    quint64 _requestCounter = 0;
};

}
