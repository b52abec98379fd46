/*
 * Runs the sandbox back end as a child process for a test. Starting checks the prerequisites,
 * obtains the shared demo database, copies it into the object's own temporary folder, launches
 * node on the copy and reads its output until the line with the address appears. Failures along
 * the way do not throw; they leave a message and an empty base URL, which the later requests check
 * first. Requests are made synchronously through a nested event loop, so timers and other events
 * of the test can run meanwhile.
 */
#include "support/sandbox_server.h"

#include <csignal>
#include <sys/types.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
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
// Group 1 is the whole base URL, port included, and is taken over as it stands.
const QRegularExpression kReadyLine(QStringLiteral("sandbox listening on (http://127\\.0\\.0\\.1:\\d+)"));
}

// The file name is the cache key: a day plus a digest of the sources. The lock is held from the
// existence check to the return, so of several test programs starting together one seeds and the
// others then find the finished file.
QString SandboxServer::demoDatabase(const QString& node, const QString& sourceDir, QString* error)
{
    // The sandbox's own files, tests aside, name the database: a changed seed builds a new one.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files;
    QDirIterator it(sourceDir + QStringLiteral("/sandbox"), {QStringLiteral("*.js"), QStringLiteral("*.sql")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.contains(QStringLiteral("/sandbox/test/")) && !file.contains(QStringLiteral("/node_modules/")))
            files << file;
    }
    // Directory iteration has no guaranteed order; without sorting, the same sources could hash
    // differently and be seeded again.
    files.sort();
    for (const QString& file : files) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            // The path is hashed with the content, so renaming a file changes the name as well,
            // and so does another checkout folder.
            hash.addData(file.toUtf8());
            hash.addData(f.readAll());
        }
    }
    // The day is counted at UTC+3: at 21:30 UTC it is already 00:30 of the next day, and a new
    // database is due.
    const QString day = QDateTime::currentDateTimeUtc().addSecs(3 * 3600).date().toString(Qt::ISODate);
    QDir dir(QDir::temp().filePath(QStringLiteral("quorvel-sandbox-demo")));
    dir.mkpath(QStringLiteral("."));
    const QString file = dir.filePath(QStringLiteral("e2e-%1-%2.db").arg(day, QString::fromLatin1(hash.result().toHex().left(16))));
    QLockFile lock(file + QStringLiteral(".lock"));
    // A lock older than three minutes counts as stale. The four-minute wait below is longer, so a
    // waiter can outlast an abandoned lock instead of failing on it.
    lock.setStaleLockTime(180000);
    if (!lock.tryLock(240000)) {
        *error = QStringLiteral("the demo database is locked by another build");
        return {};
    }
    if (QFileInfo::exists(file))
        return file;
    // Seeding goes to a separate name, so an interrupted run never leaves a half-filled file under
    // the final one. What such a run left behind is removed first.
    const QString building = file + QStringLiteral(".building");
    QFile::remove(building);
    QProcess seed;
    seed.setWorkingDirectory(sourceDir);
    // With -e, node puts the first extra argument at process.argv[1], here the building path. The
    // DELETE journal mode leaves no write-ahead log beside the database, so copying the single
    // file is enough.
    seed.start(node, {QStringLiteral("-e"),
                      QStringLiteral("const db = require('./sandbox/db').openDatabase(process.argv[1], { reset: true });"
                                     "db.pragma('journal_mode = DELETE'); db.close();"),
                      building});
    // A node that fails to start also ends up here, since waitForFinished then returns false.
    if (!seed.waitForFinished(180000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0) {
        seed.kill();
        *error = QStringLiteral("the demo database could not be built: ") +
                 QString::fromUtf8(seed.readAllStandardError().right(2000)).trimmed();
        return {};
    }
    // QFile::rename does not overwrite. The target is known to be absent, because it was checked
    // under the lock still held.
    if (!QFile::rename(building, file)) {
        *error = QStringLiteral("the demo database could not be kept at ") + file;
        return {};
    }
    // Yesterday's databases and those of other sources or checkouts are not
    // needed again; an hour's grace spares one another run is still copying.
    const QDateTime graceEnd = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // The pattern must end in .db, so the .lock and .building files are not matched.
    for (const QFileInfo& old : dir.entryInfoList({QStringLiteral("e2e-*.db")}, QDir::Files))
        if (old.absoluteFilePath() != QFileInfo(file).absoluteFilePath() && old.lastModified().toUTC() < graceEnd)
            QFile::remove(old.absoluteFilePath());
    return file;
}

SandboxServer::SandboxServer() : SandboxServer(Options{}) {}

// Construction succeeds even when the sandbox does not start; callers look at isRunning() or
// errorText().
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

    // The lock is released by the time this returns, so the copy below runs without it. That is
    // what the hour's grace in the clean-up covers.
    const QString demo = demoDatabase(node, sourceDir, &_error);
    if (demo.isEmpty())
        return;
    const QString db = _dir.filePath(QStringLiteral("sandbox.db"));
    // Each server writes to its own copy, so one test's changes reach neither the shared database
    // nor another test.
    if (!QFile::copy(demo, db)) {
        _error = QStringLiteral("the demo database could not be copied to ") + db;
        return;
    }
    // QFile::copy carries the source's permissions over; this makes the copy readable and writable
    // by its owner alone.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Port 0 lets the system pick a free port, so sandboxes can run side by side. The number
    // chosen is learned from the ready line.
    QStringList args{script,
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--db"), db};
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
        // Waiting in slices of at most 200 ms lets the loop recheck the process state and the
        // deadline while the sandbox is silent.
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
        // Collects what was written after the last read, often the very reason for an exit, before
        // the message is put together.
        _stderr += _process.readAllStandardError();
        _error = _process.state() == QProcess::Running
            ? QStringLiteral("the sandbox printed no ready line in time")
            : QStringLiteral("the sandbox exited with code %1").arg(_process.exitCode());
        if (!_stderr.isEmpty())
            _error += QStringLiteral(": ") + QString::fromUtf8(_stderr.right(2000)).trimmed();
        // Called after the message is built, because stopping would change the process state the
        // message depends on.
        stop();
        return;
    }
    // Keep the pipes drained so a chatty sandbox never blocks on a full pipe.
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process,
                     [this] { _process.readAllStandardOutput(); });
    QObject::connect(&_process, &QProcess::readyReadStandardError, &_process, [this] {
        _stderr += _process.readAllStandardError();
        // Keeps the recent end of the error output: past 64 KiB it is cut to the last 32 KiB.
        if (_stderr.size() > 64 * 1024)
            _stderr = _stderr.right(32 * 1024);
    });
}

void SandboxServer::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    resume(); // a paused process would not see the SIGTERM
    _process.terminate();
    // SIGTERM gets three seconds, then SIGKILL two more, so stopping blocks for about five seconds
    // at worst.
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

void SandboxServer::pause()
{
    // The state check matters: without a process the id is 0, and kill(0, ...) would signal the
    // test's own process group.
    if (_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(_process.processId()), SIGSTOP);
}

void SandboxServer::resume()
{
    if (_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(_process.processId()), SIGCONT);
}

// Blocks the caller but not its event loop. Against a paused sandbox it ends through the
// ten-second transfer timeout, with status 0.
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
    // An empty object is sent as no payload at all, not as "{}".
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network.sendCustomRequest(req, verb, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would then
    // never quit.
    if (!reply->isFinished())
        loop.exec();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object, such as an array or plain text, becomes an empty object.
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
    // A missing code and one that is not a JSON string both give an empty string here, hence no
    // code.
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
