/*
 * Checks that requests belong to a RequestScope and end with it: when an owner is destroyed or
 * abortAll is called, open replies are aborted, the awaiting coroutines end with RequestAborted,
 * and nothing is logged or shown. Several tests use a local server that reads requests but never
 * answers, so a request stays open until the client drops it. They start coroutines, spin the
 * event loop until the server has counted them, end the scope, and spin again until the effects
 * arrive.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/request_scope.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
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
        // Port 0 lets the system pick a free port, which baseUrl then reads back.
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so take them until none is
            // left.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++accepted;
                // A request aborted before it was written may leave its connection
                // open for reuse: tests wait until the request itself arrived.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // The blank line ends a request's headers, and a GET sends nothing after it.
                    if (socket->readAll().contains("\r\n\r\n"))
                        ++requests;
                });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    ++closed;
                    // Deleted later because the socket is still emitting this signal.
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
    // The scope is a child of the owner, so deleting the owner destroys it and ends its requests.
    // The http member is already gone by then, as members are destroyed before QObject deletes its
    // children.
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

// Named, not anonymous: the kit's coroutine frames (declared in headers) hold these.
namespace request_scope_test {
struct Query {
    QString search;
    bool operator==(const Query&) const = default;
};
using Rows = PagedList<int, Query>;

// A controller as the kit makes them: a list and a detail load over a
// service whose helper has no scope of its own, and not a line about scopes.
class KitController : public QObject {
public:
    explicit KitController(const QString& baseUrl) : http(baseUrl)
    {
        HttpHelper* h = &http;
        // Captures only the helper's pointer and reads no capture after the await.
        Rows::Fetch fetch = [h](Query, int, int) -> QCoro::Task<FetchedPage<int>> {
            co_await h->get(QStringLiteral("/api/rows"));
            co_return FetchedPage<int>{{1, 2, 3}, PageTotals{}};
        };
        Rows::Options options;
        options.tag = QStringLiteral("rows");
        options.texts.fallback = QStringLiteral("Failed to load rows.");
        rows = new Rows(options, fetch, this);
        detail = new DetailState(QString(), {}, this);
    }
    QCoro::Task<bool> loadOne(QString id)
    {
        HttpHelper* h = &http;
        DetailLoadSteps<int> steps;
        // id is read again after the await, from the lambda's own captures, so the steps must stay
        // alive until the load is over; they live in loadOne's frame, which waits for loadDetail.
        steps.request = [h, id]() -> QCoro::Task<DetailAnswer<int>> {
            co_await h->get(QStringLiteral("/api/rows/") + id);
            co_return DetailAnswer<int>::of(id.toInt());
        };
        steps.idOf = [](const int& n) { return QString::number(n); };
        steps.take = [this](const std::optional<int>& n) { shown = n; };
        steps.failed = [](std::exception_ptr failure) {
            fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to load the row.")), QStringLiteral("rows"));
        };
        co_return co_await loadDetail<int>(QPointer<QObject>(this), detail, id, steps);
    }
    HttpHelper http;
    Rows* rows = nullptr;
    DetailState* detail = nullptr;
    std::optional<int> shown;
};
} // namespace request_scope_test

TEST(RequestScope, AControllerDisposedWhileItsReadsAreOpenEndsThemAndShowsNothing)
{
    using request_scope_test::KitController;
    ScopeSilentServer server;
    RecordingUiBridge ui;
    UiBridge::install(&ui);
    LogCapture log;
    QPointer<KitController> c(Registry::instance().put(new KitController(server.baseUrl())));
    bool rowsShown = false;
    QObject::connect(c->rows, &PagedListBase::rowsChanged, [&rowsShown] { rowsShown = true; });
    fireAndForget(c->rows->refresh(), QStringLiteral("rows"));
    fireAndForget(c->loadOne(QStringLiteral("7")), QStringLiteral("rows"));
    // Both requests must have reached the server first, or the abort would not be tried on open
    // replies.
    ASSERT_TRUE(spinUntil([&] { return server.requests == 2; }, 30000));
    ASSERT_NE(RequestScope::of(c), nullptr);
    EXPECT_EQ(RequestScope::of(c)->activeCount(), 2) << "both reads are the controller's";
    EXPECT_EQ(RequestScope::of(c), RequestScope::of(c)) << "one scope per owner";
    EXPECT_EQ(c->http.scope(), nullptr) << "the service's helper was not touched";

    // Disposal deletes the controller through the event loop, which is why the next line waits for
    // c to become null.
    Registry::instance().remove<KitController>();
    ASSERT_TRUE(spinUntil([&] { return c.isNull(); }, 30000));
    EXPECT_TRUE(spinUntil([&] { return server.closed == 2; }, 30000)) << "both replies aborted";
    // Showing that nothing happens needs time in which it could: late signals, dialogs or log
    // lines get 50 ms.
    spinFor(50);
    EXPECT_FALSE(rowsShown);
    EXPECT_EQ(ui.count(QStringLiteral("error")), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("[rows]"))) << log.lines().join('\n').toStdString();
    // The bridge is a local, so the installed pointer must be cleared before it goes.
    UiBridge::install(nullptr);
}

TEST(RequestScope, AHelperWithAScopeOfItsOwnKeepsIt)
{
    ScopeSilentServer server;
    RequestScope own;
    QObject owner;
    HttpHelper helper(server.baseUrl());
    helper.setScope(&own);
    bool aborted = false;
    {
        // Makes the owner's scope the current one for this block. The coroutine starts at once, so
        // its get runs inside the block, yet the request is counted in own (1) and not in the
        // owner's scope (0).
        const RequestScope::Within within(RequestScope::of(&owner));
        // The pointers are parameters, not captures: parameters are copied into the coroutine's
        // frame, while this temporary lambda is gone after the statement.
        fireAndForget([](HttpHelper* h, bool* a) -> QCoro::Task<void> {
            try {
                co_await h->get(QStringLiteral("/api/x"));
            } catch (const RequestAborted&) {
                *a = true;
            }
        }(&helper, &aborted), QStringLiteral("test"));
    }
    EXPECT_EQ(RequestScope::current(), nullptr) << "the start is over";
    ASSERT_TRUE(spinUntil([&] { return server.requests == 1; }, 30000));
    EXPECT_EQ(own.activeCount(), 1);
    EXPECT_EQ(RequestScope::of(&owner)->activeCount(), 0);
    own.abortAll();
    ASSERT_TRUE(spinUntil([&] { return aborted; }, 30000));
}

TEST(RequestScope, DestroyingTheOwnerAbortsItsRequestQuietly)
{
    ScopeSilentServer server;
    RecordingUiBridge ui;
    UiBridge::install(&ui);
    LogCapture log;
    auto* owner = new ScopedOwner(server.baseUrl());
    std::exception_ptr failure;
    bool ended = false;
    // Awaits the task and notes how it ended, so the test can look at the exception after the
    // owner is gone.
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
    // Even the plain text of an abort is recognised and opens no dialog.
    runTask(DialogBridge::showErrorDialog(ErrorUtils::getErrorMessage(failure)));
    EXPECT_EQ(ui.count(QStringLiteral("error")), 0);

    // A second owner, this time with no catch: the abort ends in fireAndForget, which must not log
    // it. The server's counts run on, hence 2 below instead of 1.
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
    // Each of the three awaiting coroutines gets its own RequestAborted, so aborted reaches 3.
    scope.abortAll();
    ASSERT_TRUE(spinUntil([&] { return aborted == 3; }, 30000));
    EXPECT_EQ(scope.activeCount(), 0);

    // The same scope after its abort: a new request must still go through.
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
        // The scope dies at the end of this block while the helper is still set to it. The helper
        // then refuses with RequestAborted instead of sending the request unscoped.
        helper.setScope(&scope);
    }
    EXPECT_THROW(runTask(helper.get(QStringLiteral("/api/x"))), RequestAborted);
    EXPECT_EQ(server.requestCount(), 0);

    // An explicit null means no scope, which differs from a scope that has been destroyed.
    helper.setScope(nullptr);
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    EXPECT_EQ(runTask(helper.get(QStringLiteral("/api/x"))).statusCode, 200) << "unscoped again";
}
