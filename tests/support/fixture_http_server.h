#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <mutex>

class QTcpServer;
class QTcpSocket;

// One scripted answer. delayMs holds it back; noAnswer never answers at all.
struct FixtureResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool noAnswer = false;

    static FixtureResponse json(int status, const QByteArray& body);
    static FixtureResponse json(int status, const QJsonObject& body);
    static FixtureResponse text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    static FixtureResponse never();
};

struct RecordedRequest {
    QString method;
    QString path;                            // decoded path, no query
    QByteArray rawPath;                      // the path as sent (still percent-encoded)
    QByteArray rawQuery;                     // as sent
    QList<QPair<QString, QString>> query;    // form-decoded, in order
    QMap<QByteArray, QByteArray> headers;    // lower-case names
    QByteArray body;

    QString queryValue(const QString& key) const;
    bool hasQueryKey(const QString& key) const;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonObject jsonBody() const;
};

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port, in the test's own
// thread. Each test scripts its answers and asserts on the recorded requests.
class FixtureHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FixtureResponse(const RecordedRequest&)>;

    FixtureHttpServer();
    ~FixtureHttpServer() override;

    quint16 port() const;
    QString baseUrl() const;

    // Answers for METHOD + path (exact path, query ignored); the latest wins.
    void on(const QString& method, const QString& path, FixtureResponse response);
    void on(const QString& method, const QString& path, Handler handler);
    // Answers taken in order before any route; then routes; then the fallback.
    void enqueue(FixtureResponse response);
    void setFallback(Handler handler);

    QList<RecordedRequest> requests() const { return _requests; }
    int requestCount() const { return static_cast<int>(_requests.size()); }
    RecordedRequest lastRequest() const { return _requests.isEmpty() ? RecordedRequest{} : _requests.last(); }
    // Spins the event loop until n requests have arrived (or the wait ends).
    bool waitForRequests(int n, int timeoutMs = 5000);
    void clear() { _requests.clear(); }

Q_SIGNALS:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);

    QTcpServer* _server;
    QMap<QTcpSocket*, QByteArray> _buffers;
    QList<RecordedRequest> _requests;
    QList<FixtureResponse> _queue;
    QMap<QString, Handler> _routes;
    Handler _fallback;
};
