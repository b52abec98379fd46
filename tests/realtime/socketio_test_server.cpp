/*
 * Runs a socket.io server in a node child process and drives it from C++ over pipes. Commands go
 * to its stdin as one JSON object per line; its stdout comes back through readLines, which picks
 * out the port announcement and stores JSON objects in _messages for messagesOfType and waitFor to
 * search. start must succeed before url gives a usable address, because the port is known only
 * once the child prints it.
 */
#include "socketio_test_server.h"

#include "support/test_app.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

SocketIoTestServer::SocketIoTestServer()
{
    // Keeps stderr out of the line protocol parsed from stdout, and lets start quote it when
    // startup fails.
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, this, &SocketIoTestServer::readLines);
}

SocketIoTestServer::~SocketIoTestServer()
{
    stop();
}

bool SocketIoTestServer::start(const Config& config)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        _error = QStringLiteral("node is not installed");
        return false;
    }
    const QString root = QStringLiteral(QUORVEL_SOURCE_DIR);
    if (!QFileInfo::exists(root + QStringLiteral("/node_modules/socket.io/package.json"))) {
        _error = QStringLiteral("socket.io is not installed (npm ci at the repository root)");
        return false;
    }
    // Drops state from an earlier run; a stale _port would end the wait below before the new child
    // has reported its own.
    _messages.clear();
    _buffer.clear();
    _port = 0;
    _process.setWorkingDirectory(root);
    _process.start(node, {root + QStringLiteral("/tests/realtime/socketio_test_server.js"), QString::number(config.port),
                          QString::number(config.pingIntervalMs), QString::number(config.pingTimeoutMs)});
    if (!_process.waitForStarted(5000)) {
        _error = QStringLiteral("node did not start");
        return false;
    }
    // Also stops waiting when the process exits, so an early crash fails without using up the 10
    // seconds; the _port check then tells that exit from success.
    if (!spinUntil([this] { return _port > 0 || _process.state() == QProcess::NotRunning; }, 10000) || _port == 0) {
        _error = QStringLiteral("the socket.io server did not come up: ")
            + QString::fromUtf8(_process.readAllStandardError());
        return false;
    }
    return true;
}

void SocketIoTestServer::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.kill();
    _process.waitForFinished(3000);
}

QString SocketIoTestServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void SocketIoTestServer::command(const QJsonObject& command)
{
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

void SocketIoTestServer::emitEvent(const QString& event, const QJsonValue& data)
{
    command({{QStringLiteral("cmd"), QStringLiteral("emit")}, {QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
}

QList<QJsonObject> SocketIoTestServer::messagesOfType(const QString& type) const
{
    QList<QJsonObject> out;
    for (const auto& m : _messages)
        if (m.value(QStringLiteral("type")).toString() == type)
            out.append(m);
    return out;
}

// Searches the whole stored history on each pass, so a message that arrived before the call also
// matches. An empty test accepts any message of the type.
bool SocketIoTestServer::waitFor(const QString& type, const std::function<bool(const QJsonObject&)>& test, int timeoutMs)
{
    return spinUntil(
        [&] {
            for (const auto& m : messagesOfType(type))
                if (!test || test(m))
                    return true;
            return false;
        },
        timeoutMs);
}

void SocketIoTestServer::readLines()
{
    _buffer.append(_process.readAllStandardOutput());
    qsizetype nl;
    // A read may end mid-line, so the unfinished tail stays in _buffer until its newline arrives.
    while ((nl = _buffer.indexOf('\n')) >= 0) {
        const QByteArray line = _buffer.left(nl).trimmed();
        _buffer.remove(0, nl + 1);
        // "PORT 4123" yields 4123; text that is not a number yields 0, which start treats as not
        // ready.
        if (line.startsWith("PORT ")) {
            _port = line.mid(5).toInt();
            continue;
        }
        const auto doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            _messages.append(doc.object());
    }
}
