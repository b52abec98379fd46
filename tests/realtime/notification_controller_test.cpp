/*
 * Drives the real notification controller against a local HTTP server and a fake session, covering
 * polling, paging, socket pushes, marking as read, sign-out and app lifecycle. The fixture
 * shortens the timings and answers list and poll requests from its own fields, so a test changes a
 * field and waits for the controller to pick it up. Tests about paging or pushes sign the session
 * out first, which keeps the initial fetch and the polls from adding requests of their own. Tests
 * about overlapping loads register their own handler with a slow page 2.
 */
#include "fake_session.h"

#include "foundation/app_exception.h"
#include "foundation/app_lifecycle.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/router/router_delegate.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/realtime_timings.h"
#include "realtime/services/notification_sound_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The default date is fixed, so rows do not depend on the clock. The title carries the id, so
// row(1) shows as "Row 1".
QJsonObject row(qint64 id, bool read = false, const QString& createdAt = QStringLiteral("2026-03-01T10:00:00.000Z"))
{
    return QJsonObject{{QStringLiteral("dispatchDetailId"), id},
                       {QStringLiteral("eventType"), QStringLiteral("rent_paid")},
                       {QStringLiteral("notification"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Row %1").arg(id)}}},
                       {QStringLiteral("createdAt"), createdAt},
                       {QStringLiteral("isRead"), read}};
}

// Without a value for unread the metadata is left out altogether, which makes the controller count
// the unread rows itself.
FixtureResponse listAnswer(const QJsonArray& items, int page, int total, int totalPages, std::optional<int> unread)
{
    QJsonObject data{{QStringLiteral("items"), items},
                     {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("page"), page},
                                                                 {QStringLiteral("total"), total},
                                                                 {QStringLiteral("totalPages"), totalPages}}}};
    if (unread)
        data.insert(QStringLiteral("metadata"), QJsonObject{{QStringLiteral("unreadCount"), *unread}});
    return FixtureResponse::json(200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}});
}

// The handler set in SetUp captures this and reads the fields at each request, so assigning a
// field is enough to change the next answer. The controller is not made here but by controller(),
// which leaves a test time to set up the session first.
class NotificationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Durations values;
        // The reset time is twice the poll interval, so a rise is still showing when the next poll
        // comes in. With a spread unit of 0 the tests can reckon with 150 ms between polls.
        values.of<NotificationTimings>().pollBase = 150ms;
        values.of<NotificationTimings>().pollSpreadUnit = 0ms;
        values.of<NotificationTimings>().riseReset = 300ms;
        // The short timings last as long as this object; TearDown destroys it so that they do not
        // reach other tests.
        durations.emplace(Durations::overrideForTesting(values));
        session = &FakeSession::install();
        Registry::instance().put(new NotificationApiService(HttpHelper(server.baseUrl())));
        // The unread poll (unreadOnly=true) answers with `unread`; the list with `rows`.
        server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/notifications"), [this](const RecordedRequest& r) {
            // Polls and list loads share one path and differ in unreadOnly. The poll's answer has
            // no rows, just the count, and each kind can be made to fail on its own.
            if (r.queryValue(QStringLiteral("unreadOnly")) == QLatin1String("true"))
                return pollFails ? FixtureResponse::json(500, QByteArray("{}"))
                                 : listAnswer({}, 1, unread, 1, unread);
            if (listFails)
                return FixtureResponse::json(503, QByteArray("{}"));
            // Repeats the page number asked for but gives the same rows for any page, so appending
            // page 2 brings ids 1 to 3 in again.
            return listAnswer(rows, r.queryValue(QStringLiteral("page")).toInt(), total, totalPages, listUnread);
        });
    }
    void TearDown() override { durations.reset(); }

    // The first find makes the controller, so the session and the answers have to be as the test
    // wants them before this is called.
    NotificationController& controller()
    {
        Registry::instance().lazyPut<NotificationController>();
        return Registry::instance().find<NotificationController>();
    }
    // Counts requests as the server received them; a counted poll may not have been answered or
    // handled yet.
    int polls() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.queryValue(QStringLiteral("unreadOnly")) == QLatin1String("true");
        return n;
    }
    int listFetches() const { return server.requestCount() - polls(); }

    std::optional<Durations::TestOverride> durations;
    FixtureHttpServer server;
    FakeSession* session = nullptr;
    // Two of these rows are unread while the server reports 4. A count of 4 therefore came from
    // the metadata and a count of 2 from counting rows.
    QJsonArray rows{row(1), row(2, true), row(3)};
    int total = 3;
    int totalPages = 1;
    std::optional<int> listUnread = 4;
    int unread = 4;
    bool pollFails = false;
    bool listFails = false;
};

}

TEST_F(NotificationControllerTest, PollRaisesTheCountWithARiseThatResets)
{
    auto& c = controller();
    QSignalSpy rises(&c, &NotificationController::recentIncreaseChanged);
    // The initial fetch sets the first count: never a rise.
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 4; }));
    EXPECT_EQ(c.notifications().size(), 3);
    EXPECT_EQ(c.recentIncrease(), 0);
    EXPECT_TRUE(NotificationSoundService::instance().isInitialized());
    const auto first = server.requests().first();
    // The first request is the list load with limit 5; a poll asks for limit 1 and unread rows.
    EXPECT_EQ(first.rawQuery, QByteArray("page=1&limit=5&unreadOnly=false"));

    unread = 7;
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 7; }));
    // 7 - 4 = 3.
    EXPECT_EQ(c.recentIncrease(), 3);
    EXPECT_EQ(polls() >= 1, true);
    EXPECT_EQ(server.requests().last().rawQuery, QByteArray("page=1&limit=1&unreadOnly=true"));

    // A second rise within the window restarts it.
    unread = 9;
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 9; }));
    // 9 - 7 = 2: the new rise replaces the earlier 3 instead of adding up to 5.
    EXPECT_EQ(c.recentIncrease(), 2);
    // The second rise came about one poll, 150 ms, after the first. 200 ms later a window still
    // running from the first rise would be over (350 ms against 300), while one restarted by the
    // second is still open.
    spinFor(200);
    EXPECT_EQ(c.recentIncrease(), 2);
    ASSERT_TRUE(spinUntil([&] { return c.recentIncrease() == 0; }, 2000));
    EXPECT_FALSE(rises.isEmpty());
    // A fall is no rise.
    unread = 1;
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 1; }));
    EXPECT_EQ(c.recentIncrease(), 0);
}

TEST_F(NotificationControllerTest, FailedPollOrListKeepsTheCountAndRows)
{
    auto& c = controller();
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 4; }));
    pollFails = true;
    listFails = true;
    const int before = polls();
    // Waits for two more poll requests, since the second leaves the failed answer to the first
    // about 150 ms to be handled.
    ASSERT_TRUE(spinUntil([&] { return polls() >= before + 2; }));
    EXPECT_EQ(c.unreadCount(), 4);
    EXPECT_EQ(c.recentIncrease(), 0);
    // A failed refresh does not throw; runTask would pass the exception on.
    runTask(c.refreshNotifications());
    EXPECT_EQ(c.notifications().size(), 3);
    // A total of 3 instead of 0 shows that the failed load was not taken for an empty page.
    EXPECT_EQ(c.inbox()->state()->total(), 3);
    EXPECT_FALSE(c.inbox()->state()->isBusy());

    // Back again at the same figure: no false "+N".
    pollFails = false;
    const int resumed = polls();
    ASSERT_TRUE(spinUntil([&] { return polls() > resumed; }));
    // The wait above ends when the request arrives, so this leaves time for its answer to reach
    // the controller.
    spinFor(50);
    EXPECT_EQ(c.unreadCount(), 4);
    EXPECT_EQ(c.recentIncrease(), 0);
}

TEST_F(NotificationControllerTest, FetchReadsFiguresAndRecountsWithoutMetadata)
{
    session->loggedIn = false; // no initial fetch, no poll requests
    auto& c = controller();
    // Takes the unread count out of the list answer, so the controller has to count the rows it
    // received.
    listUnread.reset();
    total = 12;
    totalPages = 3;
    // An explicit reload goes out although the session is signed out; the sign-in check holds back
    // the automatic requests.
    runTask(c.inbox()->reload());
    EXPECT_EQ(c.inbox()->state()->total(), 12);
    EXPECT_EQ(c.inbox()->state()->totalPages(), 3);
    EXPECT_EQ(c.unreadCount(), 2); // rows 1 and 3
    EXPECT_EQ(c.notificationsModel()->rowCount(), 3);
    EXPECT_EQ(c.notificationsModel()->data(c.notificationsModel()->index(0), Qt::DisplayRole).toString(), QStringLiteral("Row 1"));

    runTask(c.loadNextPage());
    EXPECT_EQ(c.inbox()->state()->page(), 2);
    // loadNextPage appends: three rows plus the same three again make 6, so a load does not filter
    // repeated ids. loadPreviousPage below replaces the rows and gets back to 3.
    EXPECT_EQ(c.notifications().size(), 6);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    runTask(c.loadPreviousPage());
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    EXPECT_EQ(c.notifications().size(), 3);

    const int requests = server.requestCount();
    // Valid pages are 1 to 3 here; 0 and 4 are dropped before a request is sent.
    runTask(c.goToPage(0));
    runTask(c.goToPage(4));
    EXPECT_EQ(server.requestCount(), requests);
    runTask(c.goToPage(3));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("page")), QStringLiteral("3"));

    runTask(c.setItemsPerPage(20));
    // A new page size starts again from page 1, though page 3 was open.
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("page=1&limit=20&unreadOnly=false"));
    runTask(c.refreshNotifications());
    // A refresh also puts the page size back to 5, not just the page back to 1.
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("page=1&limit=5&unreadOnly=false"));
    EXPECT_EQ(c.inbox()->state()->pageSize(), 5);

    // A row of the wrong shape fails the fetch and clears the busy flag.
    rows = QJsonArray{QJsonObject{{QStringLiteral("dispatchDetailId"), QStringLiteral("17")}}};
    EXPECT_THROW(runTask(c.inbox()->reload()), AppException);
    EXPECT_FALSE(c.inbox()->state()->isBusy());
}

TEST_F(NotificationControllerTest, RealTimeRowsFollowTheInsertRules)
{
    session->loggedIn = false;
    RouterDelegate router(QStringLiteral("/agent/dashboard"));
    // Whether a push is inserted depends on the current route, so the controller needs a root
    // router. It starts on a route other than the inbox.
    RouterDelegate::setRoot(&router);
    auto& c = controller();
    runTask(c.inbox()->reload());
    ASSERT_EQ(c.notifications().size(), 3);
    const int count = c.unreadCount();

    const QJsonObject payload = row(50, false, QStringLiteral("2026-03-02T08:00:00.000Z"));
    c.onSocketNotification(payload);
    c.onSocketNotification(payload); // the same one twice: one row, two counts
    // The repeated id 50 is inserted once, but both pushes count: unread goes from 4 to 6 and the
    // total from 3 to 5.
    EXPECT_EQ(c.notifications().size(), 4);
    EXPECT_EQ(c.notifications().first().dispatchDetailId, 50);
    EXPECT_EQ(c.unreadCount(), count + 2);
    EXPECT_EQ(c.newSinceOpen(), 2);
    EXPECT_EQ(c.inbox()->state()->total(), 5);
    // A push sets the rise to 1; two pushes in a row do not make 2.
    EXPECT_EQ(c.recentIncrease(), 1);

    // A row without an id is never taken for a duplicate.
    c.onSocketNotification(QJsonObject{{QStringLiteral("eventType"), QStringLiteral("x")}});
    EXPECT_EQ(c.notifications().size(), 5);

    // Wrong shape: nothing changes.
    EXPECT_THROW(c.onSocketNotification(QJsonObject{{QStringLiteral("dispatchDetailId"), QStringLiteral("9")}}), AppException);
    EXPECT_EQ(c.notifications().size(), 5);
    // Still the three accepted pushes: the payload is parsed before a figure is touched, so one
    // that throws leaves no half-made change.
    EXPECT_EQ(c.unreadCount(), count + 3);

    // Counted but not inserted: the page open, on the inbox route, on page 2.
    c.setNotificationsPageActive(true);
    // Opening the page starts this count from zero again; the three pushes above are forgotten.
    EXPECT_EQ(c.newSinceOpen(), 0);
    c.onSocketNotification(row(60));
    EXPECT_EQ(c.notifications().size(), 5);
    EXPECT_EQ(c.newSinceOpen(), 1);
    // Switched off so that the next push is held back by the route alone.
    c.setNotificationsPageActive(false);
    router.toNamed(QStringLiteral("/notifications"));
    c.onSocketNotification(row(61));
    EXPECT_EQ(c.notifications().size(), 5);
    router.toNamed(QStringLiteral("/agent/dashboard"));
    total = 12;
    totalPages = 3;
    // goToPage(2) is refused until the controller knows there is a second page, so the new totals
    // have to be loaded first.
    runTask(c.inbox()->reload());
    runTask(c.goToPage(2));
    ASSERT_EQ(c.inbox()->state()->page(), 2);
    const auto onPage2 = c.notifications().size();
    c.onSocketNotification(row(62));
    EXPECT_EQ(c.notifications().size(), onPage2);
    EXPECT_EQ(c.unreadCount(), 4 + 1); // the page fetch set 4
    // The router is a local variable, so the global pointer to it has to be cleared before it goes
    // out of scope.
    RouterDelegate::setRoot(nullptr);
}

TEST_F(NotificationControllerTest, MarkReadIsOptimisticAndRolledBack)
{
    session->loggedIn = false;
    auto& c = controller();
    runTask(c.inbox()->reload());
    ASSERT_EQ(c.unreadCount(), 4);

    server.on(QStringLiteral("PATCH"), QStringLiteral("/api/agent/notifications/1/read"), FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    runTask(c.markAsRead(1));
    EXPECT_TRUE(c.notifications().at(0).isRead);
    // The count goes down by one from the server's 4; it is not recounted from the loaded rows, of
    // which just one is still unread.
    EXPECT_EQ(c.unreadCount(), 3);

    server.on(QStringLiteral("PATCH"), QStringLiteral("/api/agent/notifications/3/read"), FixtureResponse::json(500, QByteArray("{}")));
    QList<bool> seen;
    // Connected after the first mark, so the list holds what row 3 went through and nothing else.
    QObject::connect(&c, &NotificationController::notificationsChanged, [&] { seen.append(c.notifications().at(2).isRead); });
    runTask(c.markAsRead(3));
    // Two signals: the row turns read before the server has answered, then unread again once the
    // 500 arrives.
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    EXPECT_FALSE(c.notifications().at(2).isRead);
    EXPECT_EQ(c.unreadCount(), 3);

    const int requests = server.requestCount();
    runTask(c.markAsRead(2));  // already read
    runTask(c.markAsRead(99)); // not in the list
    // Neither call reaches the server: there is nothing to change for a read row or an unknown id.
    EXPECT_EQ(server.requestCount(), requests);

    // Status 200 with success false counts as a failure too, so the rows and the count are put
    // back.
    server.on(QStringLiteral("PATCH"), QStringLiteral("/api/agent/notifications/read-all"), FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    runTask(c.markAllAsRead());
    EXPECT_EQ(c.unreadCount(), 3);
    EXPECT_FALSE(c.notifications().at(2).isRead);
    server.on(QStringLiteral("PATCH"), QStringLiteral("/api/agent/notifications/read-all"), FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    runTask(c.markAllAsRead());
    // Set to 0 outright. Taking off the one loaded unread row would leave 2.
    EXPECT_EQ(c.unreadCount(), 0);
    for (const auto& n : c.notifications())
        EXPECT_TRUE(n.isRead);
    EXPECT_EQ(c.recentIncrease(), 0);
}

TEST_F(NotificationControllerTest, GuestNeverFetchesNorPolls)
{
    session->userType = QStringLiteral("guest");
    auto& c = controller();
    runTask(c.inbox()->reload());
    runTask(c.syncUnreadCount());
    // Long enough for at least two polls at 150 ms.
    spinFor(400);
    EXPECT_EQ(server.requestCount(), 0);
    // The poll timer keeps running for a guest; it just sends nothing when it fires.
    EXPECT_TRUE(c.isPollScheduled());
}

TEST_F(NotificationControllerTest, SignOutClearsTheInboxAndTheNextCountIsNoRise)
{
    auto& c = controller();
    // Waits for both the count and the rows, so that clear has something to remove in either
    // place.
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 4 && c.notifications().size() == 3; }));
    // The session is still signed in here. The checks below run before the event loop does, so no
    // poll can fill the inbox again in between.
    c.clear();
    EXPECT_TRUE(c.notifications().isEmpty());
    EXPECT_EQ(c.notificationsModel()->rowCount(), 0);
    EXPECT_EQ(c.unreadCount(), 0);
    EXPECT_EQ(c.inbox()->state()->total(), 0);
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    // Signed out: polling runs without requests.
    session->loggedIn = false;
    const int requests = server.requestCount();
    spinFor(400);
    EXPECT_EQ(server.requestCount(), requests);
    // The next user's first count starts the bell, it is not a rise.
    session->loggedIn = true;
    unread = 6;
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 6; }));
    // Going from 0 to 6 would look like a rise of 6, so clear also has to forget that a first
    // count was ever taken.
    EXPECT_EQ(c.recentIncrease(), 0);
}

TEST_F(NotificationControllerTest, LifecycleDetachedStopsPollingAndResumedStartsIt)
{
    auto& c = controller();
    ASSERT_TRUE(spinUntil([&] { return c.unreadCount() == 4; }));
    AppLifecycle::instance().notify(AppLifecycleState::detached);
    // The timer is gone at once, in contrast to a sign-out, where it keeps running without
    // requests.
    EXPECT_FALSE(c.isPollScheduled());
    const int requests = server.requestCount();
    spinFor(400);
    EXPECT_EQ(server.requestCount(), requests);
    AppLifecycle::instance().notify(AppLifecycleState::paused);
    // A paused app goes on polling; of the states tried here, detached alone stops it.
    EXPECT_TRUE(c.isPollScheduled());
    AppLifecycle::instance().notify(AppLifecycleState::resumed);
    ASSERT_TRUE(server.waitForRequests(requests + 1));
    Registry::instance().remove<NotificationController>();
    // The controller has been destroyed by now; c serves just as an address to look up. An
    // observer left behind would be notified through a dead pointer.
    EXPECT_FALSE(AppLifecycle::instance().isObserving(&c));
}

TEST_F(NotificationControllerTest, AnAnswerOvertakenByANewerLoadOrASignOutIsDropped)
{
    session->loggedIn = false;
    auto& c = controller();
    // Each page's rows carry its number; page 2 answers late.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/notifications"), [](const RecordedRequest& r) {
        const int page = r.queryValue(QStringLiteral("page")).toInt();
        // Page 1 holds ids 101 and 102, page 2 holds 201 and 202, so the first id tells which
        // answer the inbox took.
        auto answer = listAnswer({row(page * 100 + 1), row(page * 100 + 2)}, page, 12, 3, 4);
        answer.delayMs = page == 2 ? 400 : 0;
        return answer;
    });
    runTask(c.inbox()->reload());
    ASSERT_EQ(c.inbox()->state()->totalPages(), 3);

    // A refresh during the slow page: the inbox ends on the refresh's rows.
    fireAndForget(c.goToPage(2), QStringLiteral("test"));
    // The reload was request 1 and the slow page is request 2. Waiting for it makes sure the
    // refresh really starts while page 2 is under way.
    ASSERT_TRUE(server.waitForRequests(2));
    runTask(c.refreshNotifications());
    EXPECT_EQ(c.notifications().first().dispatchDetailId, 101);
    ASSERT_TRUE(spinUntil([&] { return !c.inbox()->state()->isBusy(); }, 5000));
    // Longer than the 400 ms delay, so the late page 2 answer has arrived by the checks below and
    // must have been dropped.
    spinFor(500);
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    EXPECT_EQ(c.notifications().first().dispatchDetailId, 101);

    // A sign-out during the slow page: the user who left gets nothing back.
    fireAndForget(c.goToPage(2), QStringLiteral("test"));
    // Reload, page 2, refresh and page 2 again make four requests.
    ASSERT_TRUE(server.waitForRequests(4));
    c.clear();
    // clear ends the busy state itself, without waiting for the slow answer.
    EXPECT_FALSE(c.inbox()->state()->isBusy());
    spinFor(600);
    EXPECT_TRUE(c.notifications().isEmpty());
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    EXPECT_EQ(c.inbox()->state()->total(), 0);
}

TEST_F(NotificationControllerTest, PagerMovesDuringALoadAreIgnoredButARefreshIsNot)
{
    session->loggedIn = false;
    auto& c = controller();
    // Page 2 answers late, so the moves below land while it loads.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/notifications"), [](const RecordedRequest& r) {
        const int page = r.queryValue(QStringLiteral("page")).toInt();
        auto answer = listAnswer({row(page * 100 + 1)}, page, 12, 3, 4);
        answer.delayMs = page == 2 ? 400 : 0;
        return answer;
    });
    runTask(c.inbox()->reload());
    ASSERT_EQ(c.inbox()->state()->totalPages(), 3);

    fireAndForget(c.goToPage(2), QStringLiteral("test"));
    ASSERT_TRUE(server.waitForRequests(2));
    // Page 3 is in range, so the running load is the sole reason for it to be ignored.
    runTask(c.goToPage(3));
    runTask(c.loadPreviousPage());
    runTask(c.setItemsPerPage(20));
    ASSERT_TRUE(spinUntil([&] { return !c.inbox()->state()->isBusy(); }, 5000));
    // Gives a move that had been queued instead of dropped the time to send its request.
    spinFor(200);
    // The reload and page 2, nothing more. The page size below also stays at 5, so the ignored
    // call did not leave its new value behind.
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(c.inbox()->state()->page(), 2);
    EXPECT_EQ(c.inbox()->state()->pageSize(), 5);
    EXPECT_EQ(c.notifications().first().dispatchDetailId, 201);

    // The same moves once it has settled go ahead; a refresh goes ahead during a load.
    runTask(c.loadPreviousPage());
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    fireAndForget(c.goToPage(2), QStringLiteral("test"));
    // Request 3 was the step back to page 1, request 4 is the slow page.
    ASSERT_TRUE(server.waitForRequests(4));
    runTask(c.refreshNotifications());
    ASSERT_TRUE(spinUntil([&] { return !c.inbox()->state()->isBusy(); }, 5000));
    EXPECT_EQ(c.inbox()->state()->page(), 1);
    EXPECT_EQ(c.notifications().first().dispatchDetailId, 101);
}
