#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// The sandbox back end (sandbox/server.js) as a child process for end-to-end
// tests: a free port on 127.0.0.1, a fresh copy of the demo database in a
// temporary folder. The demo database is built once per day and sandbox
// source, under a lock, and shared by every test that starts a sandbox:
// seeding it for each test would take longer than the tests. Starting blocks
// until the sandbox prints its ready line (or gives up).
class SandboxServer {
public:
    struct Options {
        // Lifetime of access tokens; the sandbox's own default when unset.
        std::optional<int> accessTtlSeconds;
        int startTimeoutMs = 60000;
    };

    SandboxServer();
    explicit SandboxServer(const Options& options);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    bool isRunning() const { return !_baseUrl.isEmpty() && _process.state() == QProcess::Running; }
    // Why the sandbox did not start (empty when it did).
    QString errorText() const { return _error; }
    // "http://127.0.0.1:PORT", empty when not running.
    QString baseUrl() const { return _baseUrl; }

    // The last verification code sent to that address; none when there is none.
    // Spins the event loop while it waits.
    std::optional<QString> lastCode(const QString& email);
    // Creates a notification for a user and pushes it on the socket; true when accepted.
    bool notify(const QJsonObject& body);

    // Plain requests on the sandbox, for checks that go around the client
    // (status code and parsed body; status 0 when nothing answered).
    struct Reply {
        int status = 0;
        QJsonObject body;
    };
    Reply request(const QByteArray& verb, const QString& path, const QJsonObject& body = {},
                  const QByteArray& bearerToken = {});

    // Stops the sandbox (SIGTERM, then kill); the destructor does it too.
    void stop();
    // Holds every answer (the process is stopped, SIGSTOP) until resume: a
    // request sent meanwhile stays in flight.
    void pause();
    void resume();

    // The day's demo database for the current sandbox source, built when
    // missing; empty with `error` set when it could not be built.
    static QString demoDatabase(const QString& node, const QString& sourceDir, QString* error);

private:
    void start(const Options& options);

    QTemporaryDir _dir;
    QProcess _process;
    QString _baseUrl;
    QString _error;
    QByteArray _stderr;
};
