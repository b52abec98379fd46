#include "support/sandbox_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#ifndef QUORVEL_SOURCE_DIR
#error "tests need QUORVEL_SOURCE_DIR"
#endif

namespace {
const QRegularExpression kReadyLine(QStringLiteral("sandbox listening on (http://127\\.0\\.0\\.1:\\d+)"));
}

SandboxServer::SandboxServer() : SandboxServer(Options{}) {}

SandboxServer::SandboxServer(const Options& options) { start(options); }

SandboxServer::~SandboxServer() { stop(); }

void SandboxServer::start(const Options& options)
{
    const QString sourceDir = QStringLiteral(QUORVEL_SOURCE_DIR);
    const QString script = sourceDir + QStringLiteral("/sandbox/server.js");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        _error = QStringLiteral("node is not on PATH (scripts/setup installs it)");
        return;
    }
    if (!QFileInfo::exists(script)) {
        _error = QStringLiteral("no sandbox at ") + script;
        return;
    }
    if (!QFileInfo::exists(sourceDir + QStringLiteral("/node_modules/better-sqlite3"))) {
        _error = QStringLiteral("the sandbox's packages are missing: run `npm ci` at the repository root");
        return;
    }
    if (!_dir.isValid()) {
        _error = QStringLiteral("no temporary folder: ") + _dir.errorString();
        return;
    }

    QStringList args{script,
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--db"), _dir.filePath(QStringLiteral("sandbox.db")),
                     QStringLiteral("--reset")};
    if (options.accessTtlSeconds)
        args << QStringLiteral("--access-ttl") << QString::number(*options.accessTtlSeconds);

    _process.setWorkingDirectory(sourceDir);
    _process.setProgram(node);
    _process.setArguments(args);
    _process.start();
    if (!_process.waitForStarted(5000)) {
        _error = QStringLiteral("node did not start: ") + _process.errorString();
        return;
    }

    // The console also carries verification codes: it is read, never printed.
    QByteArray console;
    QDeadlineTimer deadline(options.startTimeoutMs);
    while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
        _process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        console += _process.readAllStandardOutput();
        _stderr += _process.readAllStandardError();
        const auto match = kReadyLine.match(QString::fromUtf8(console));
        if (match.hasMatch()) {
            _baseUrl = match.captured(1);
            break;
        }
    }
    if (_baseUrl.isEmpty()) {
        _stderr += _process.readAllStandardError();
        _error = _process.state() == QProcess::Running
            ? QStringLiteral("the sandbox printed no ready line in time")
            : QStringLiteral("the sandbox exited with code %1").arg(_process.exitCode());
        if (!_stderr.isEmpty())
            _error += QStringLiteral(": ") + QString::fromUtf8(_stderr.right(2000)).trimmed();
        stop();
        return;
    }
    // Keep the pipes drained so a chatty sandbox never blocks on a full pipe.
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process,
                     [this] { _process.readAllStandardOutput(); });
    QObject::connect(&_process, &QProcess::readyReadStandardError, &_process, [this] {
        _stderr += _process.readAllStandardError();
        if (_stderr.size() > 64 * 1024)
            _stderr = _stderr.right(32 * 1024);
    });
}

void SandboxServer::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

SandboxServer::Reply SandboxServer::request(const QByteArray& verb, const QString& path, const QJsonObject& body,
                                            const QByteArray& bearerToken)
{
    Reply out;
    if (_baseUrl.isEmpty())
        return out;
    QNetworkAccessManager network;
    QNetworkRequest req(QUrl(_baseUrl + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setTransferTimeout(10000);
    if (!bearerToken.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearerToken);
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network.sendCustomRequest(req, verb, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return out;
}

std::optional<QString> SandboxServer::lastCode(const QString& email)
{
    const Reply reply = request("GET", QStringLiteral("/__sandbox/last-code?email=")
                                           + QString::fromLatin1(QUrl::toPercentEncoding(email)));
    if (reply.status != 200)
        return std::nullopt;
    // The record is the envelope's data, or the body itself.
    const QJsonObject record = reply.body.contains(QStringLiteral("data")) && reply.body.value(QStringLiteral("data")).isObject()
        ? reply.body.value(QStringLiteral("data")).toObject()
        : reply.body;
    const QString code = record.value(QStringLiteral("code")).toString();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

bool SandboxServer::notify(const QJsonObject& body)
{
    const int status = request("POST", QStringLiteral("/__sandbox/notify"), body).status;
    return status >= 200 && status < 300;
}
