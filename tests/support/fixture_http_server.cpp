/*
 * Runs a small HTTP/1.1 server on the loopback interface, driven by the test's own Qt event loop,
 * so nothing is received unless that loop turns. Bytes gather in one buffer per socket until a
 * whole request is there; it is then parsed, recorded, announced by a signal and answered. The
 * answer comes from the queue first, then a matching route, then the fallback, and last a plain
 * 404.
 */
#include "support/fixture_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {
QString formDecode(QByteArray part)
{
    // Must come before percent-decoding, or an encoded plus would turn into a space too: "a+b%2Bc"
    // becomes "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    // Codes not listed still need some phrase in the status line, so 503 goes out as "503 Status".
    default: return "Status";
    }
}
}

FixtureResponse FixtureResponse::json(int status, const QByteArray& body)
{
    FixtureResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = body;
    return r;
}

FixtureResponse FixtureResponse::json(int status, const QJsonObject& body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FixtureResponse FixtureResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    FixtureResponse r;
    r.status = status;
    r.headers = {{"Content-Type", contentType}};
    r.body = body;
    return r;
}

FixtureResponse FixtureResponse::never()
{
    FixtureResponse r;
    r.noAnswer = true;
    return r;
}

// The first match wins when a key is repeated. A missing key and a key with no value both give an
// empty string; hasQueryKey tells them apart.
QString RecordedRequest::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query)
        if (k == key)
            return v;
    return {};
}

bool RecordedRequest::hasQueryKey(const QString& key) const
{
    for (const auto& kv : query)
        if (kv.first == key)
            return true;
    return false;
}

// A body that is not valid JSON, or whose top level is an array, gives an empty object.
QJsonObject RecordedRequest::jsonBody() const { return QJsonDocument::fromJson(body).object(); }

FixtureHttpServer::FixtureHttpServer() : _server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, so the address is known only after this and must be
    // read from baseUrl().
    _server->listen(QHostAddress::LocalHost, 0);
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server->nextPendingConnection()) {
            _buffers.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                _buffers.remove(socket);
                // Deletion is deferred because the socket is still emitting the signal that runs
                // this lambda.
                socket->deleteLater();
            });
        }
    });
}

FixtureHttpServer::~FixtureHttpServer() = default;

quint16 FixtureHttpServer::port() const { return _server->serverPort(); }
QString FixtureHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FixtureHttpServer::on(const QString& method, const QString& path, FixtureResponse response)
{
    on(method, path, [response](const RecordedRequest&) { return response; });
}

void FixtureHttpServer::on(const QString& method, const QString& path, Handler handler)
{
    // The key looks like "GET /api/agent/staff", with the path decoded and without its query.
    // Registering the same pair again replaces the earlier handler, which is how a test overrides
    // a default.
    _routes.insert(method.toUpper() + QLatin1Char(' ') + path, std::move(handler));
}

// A queued answer serves one request, whatever its method or path, so the order of requests
// decides who gets it.
void FixtureHttpServer::enqueue(FixtureResponse response) { _queue.append(std::move(response)); }
void FixtureHttpServer::setFallback(Handler handler) { _fallback = std::move(handler); }

// Turns the event loop while waiting, since the sockets are read on this same thread. A request
// counts once recorded, so a delayed answer may still be pending when this returns true.
bool FixtureHttpServer::waitForRequests(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return requestCount() >= n;
}

// TCP keeps no message borders: one call may bring half a request or several. The loop handles
// each complete one and leaves the remainder in the buffer for the next call.
void FixtureHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        // value() gives an empty array for a missing part, so a malformed request line yields
        // empty fields instead of an out-of-range access.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = QString::fromLatin1(first.value(0));
        const QByteArray target = first.value(1);
        const qsizetype q = target.indexOf('?');
        request.rawPath = q >= 0 ? target.left(q) : target;
        // Decoded only after the query is cut off, so "/a%3Fb?x=1" gives the path "/a?b" and the
        // query x=1.
        request.path = QUrl::fromPercentEncoding(request.rawPath);
        request.rawQuery = q >= 0 ? target.mid(q + 1) : QByteArray();
        // Splitting an empty query would still give one empty part and record a pair that was
        // never sent.
        if (!request.rawQuery.isEmpty())
            for (const QByteArray& part : request.rawQuery.split('&')) {
                // Only the first equals sign separates, so "q=a=b" gives the key q and the value
                // "a=b".
                const qsizetype eq = part.indexOf('=');
                request.query.append({formDecode(eq >= 0 ? part.left(eq) : part),
                                      eq >= 0 ? formDecode(part.mid(eq + 1)) : QString()});
            }
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Names are stored in lower case, so look them up that way.
            request.headers.insert(name, value);
            if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd 100 and length 20, 124 bytes are
        // needed; until then the buffer stays untouched and the headers are parsed again next
        // time.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        // Recorded before the signal, so a slot already finds the request in the list.
        _requests.append(request);
        Q_EMIT requestReceived();
        answer(socket, request);
    }
}

void FixtureHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    FixtureResponse response;
    if (!_queue.isEmpty()) {
        response = _queue.takeFirst();
    } else if (auto it = _routes.find(request.method + QLatin1Char(' ') + request.path); it != _routes.end()) {
        response = it.value()(request);
    } else if (_fallback) {
        response = _fallback(request);
    } else {
        response = FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Not found"})"));
    }
    // The connection stays open and silent, so the client waits until it gives up by itself.
    if (response.noAnswer)
        return;

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    bool hasType = false;
    for (const auto& [k, v] : response.headers) {
        out += k + ": " + v + "\r\n";
        hasType = hasType || k.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    // On a kept-alive connection the client needs this length to know where the body ends.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += response.body;

    // Becomes null if the socket is deleted during a delay, and the late answer is then dropped.
    QPointer<QTcpSocket> target(socket);
    auto send = [target, out] {
        if (target)
            target->write(out);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}
