#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <functional>

// The real npm socket.io server (tests/realtime/socketio_test_server.js) in a
// child process on 127.0.0.1. Commands go in on stdin; what the server saw
// comes back as JSON lines.
class SocketIoTestServer : public QObject {
    Q_OBJECT
public:
    struct Config {
        int port = 0; // 0: a free one
        int pingIntervalMs = 25000;
        int pingTimeoutMs = 20000;
    };
    SocketIoTestServer();
    ~SocketIoTestServer() override;

    // False (with the reason in error()) when node or the package is missing.
    bool start(const Config& config);
    bool start() { return start(Config{}); }
    void stop();
    QString error() const { return _error; }

    int port() const { return _port; }
    QString url() const;

    void command(const QJsonObject& command);
    void emitEvent(const QString& event, const QJsonValue& data);

    QList<QJsonObject> messages() const { return _messages; }
    QList<QJsonObject> messagesOfType(const QString& type) const;
    int countOf(const QString& type) const { return static_cast<int>(messagesOfType(type).size()); }
    // Spins until a message of this type (and passing the test) arrived.
    bool waitFor(const QString& type, const std::function<bool(const QJsonObject&)>& test = {}, int timeoutMs = 8000);
    void clearMessages() { _messages.clear(); }

private:
    void readLines();

    QProcess _process;
    QByteArray _buffer;
    QList<QJsonObject> _messages;
    int _port = 0;
    QString _error;
};

// Skips the test with the reason when the server cannot run here.
#define START_SOCKETIO_SERVER(server, ...)                                                   \
    do {                                                                                     \
        if (!(server).start(__VA_ARGS__))                                                    \
            GTEST_SKIP() << (server).error().toStdString();                                  \
    } while (0)
