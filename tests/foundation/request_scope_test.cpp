#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/request_scope.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Takes connections and never answers; counts the requests it read and the
// connections the client closed.
class ScopeSilentServer : public QObject {
public:
    ScopeSilentServer()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++accepted;
                // A request aborted before it was written may leave its connection
                // open for reuse: tests wait until the request itself arrived.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().contains("\r\n\r\n"))
                        ++requests;
                });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    ++closed;
                    socket->deleteLater();
                });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    int accepted = 0;
    int requests = 0;
    int closed = 0;

private:
    QTcpServer _server;
};

// An owner (a page, say) with its scope and a request of its own.
class ScopedOwner : public QObject {
public:
    explicit ScopedOwner(const QString& baseUrl) : http(baseUrl) { http.setScope(new RequestScope(this)); }

    QCoro::Task<void> load()
    {
        const HttpResponse r = co_await http.get(QStringLiteral("/api/rows"));
        statusSeen = r.statusCode; // never reached once the owner is gone
    }
    HttpHelper http;
    int statusSeen = 0;
};

} // namespace

TEST(RequestScope, DestroyingTheOwnerAbortsItsRequestQuietly)
{
    ScopeSilentServer server;
    RecordingUiBridge ui;
    UiBridge::install(&ui);
    LogCapture log;
    auto* owner = new ScopedOwner(server.baseUrl());
    std::exception_ptr failure;
    bool ended = false;
    auto watch = [](QCoro::Task<void> t, std::exception_ptr* f, bool* e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *f = std::current_exception();
        }
        *e = true;
    };
    auto running = watch(owner->load(), &failure, &ended);
    ASSERT_TRUE(spinUntil([&] { return server.accepted == 1 && server.requests == 1; }, 30000));
    EXPECT_EQ(owner->http.scope()->activeCount(), 1);

    delete owner;
    EXPECT_FALSE(ended) << "the caller resumes later, not inside the owner's destructor";
    ASSERT_TRUE(spinUntil([&] { return ended; }, 30000));
    EXPECT_TRUE(isRequestAborted(failure));
    EXPECT_TRUE(spinUntil([&] { return server.closed == 1; }, 30000)) << "the server sees the connection closed";

    // Reported nowhere: neither by fireAndForget nor by the error dialogs.
    runTask(ErrorUtils::showError(failure, QStringLiteral("Failed to load data")));
    runTask(DialogBridge::showErrorDialog(ErrorUtils::getErrorMessage(failure)));
    EXPECT_EQ(ui.count(QStringLiteral("error")), 0);

    auto* second = new ScopedOwner(server.baseUrl());
    bool started = false;
    fireAndForget([](ScopedOwner* o, bool* s) -> QCoro::Task<void> {
        *s = true;
        co_await o->load();
    }(second, &started), QStringLiteral("Rows"));
    ASSERT_TRUE(started);
    ASSERT_TRUE(spinUntil([&] { return server.accepted == 2 && server.requests == 2; }, 30000));
    delete second;
    ASSERT_TRUE(spinUntil([&] { return server.closed == 2; }, 30000));
    spinFor(50);
    EXPECT_FALSE(log.contains(QStringLiteral("[Rows]"))) << log.lines().join('\n').toStdString();
    UiBridge::install(nullptr);
}

TEST(RequestScope, AbortAllStopsEveryRequestAndTheScopeStaysUsable)
{
    ScopeSilentServer silent;
    FixtureHttpServer answering;
    answering.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    RequestScope scope;
    HttpHelper slow(silent.baseUrl());
    slow.setScope(&scope);
    int aborted = 0;
    for (int i = 0; i < 3; ++i)
        fireAndForget([](HttpHelper* h, int* a) -> QCoro::Task<void> {
            try {
                co_await h->get(QStringLiteral("/api/x"));
            } catch (const RequestAborted&) {
                ++*a;
            }
        }(&slow, &aborted), QStringLiteral("test"));
    ASSERT_TRUE(spinUntil([&] { return silent.accepted == 3; }, 30000));
    scope.abortAll();
    ASSERT_TRUE(spinUntil([&] { return aborted == 3; }, 30000));
    EXPECT_EQ(scope.activeCount(), 0);

    HttpHelper fast(answering.baseUrl());
    fast.setScope(&scope);
    EXPECT_EQ(runTask(fast.get(QStringLiteral("/api/y"))).statusCode, 200);
}

TEST(RequestScope, AHelperWhoseScopeIsGoneSendsNothing)
{
    FixtureHttpServer server;
    HttpHelper helper(server.baseUrl());
    {
        RequestScope scope;
        helper.setScope(&scope);
    }
    EXPECT_THROW(runTask(helper.get(QStringLiteral("/api/x"))), RequestAborted);
    EXPECT_EQ(server.requestCount(), 0);

    helper.setScope(nullptr);
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/x"))).statusCode, 200) << "unscoped again";
}
