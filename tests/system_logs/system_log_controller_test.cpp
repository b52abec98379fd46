/*
 * Tests the system log service and its controller against a local HTTP server, from the query sent
 * to the rows, paging and error dialogs that result. The service tests call the API directly with
 * runTask(). The controller tests share a fixture that points the default base URL at the server,
 * then drive the log list through refresh, loadMore, goToPage and the filters. Answers are given
 * either per path with on() or one at a time with enqueue().
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "system_logs/api/system_log_api_service.h"
#include "system_logs/controllers/system_log_controller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString kLogs = QStringLiteral("/api/agent/system-logs/get-system-logs");
const QString kTypes = QStringLiteral("/api/agent/system-logs/get-distinct-entity-types-for-dropdown");
using Q = QList<QPair<QString, QString>>;

QJsonObject entry(int id, const QString& action = QStringLiteral("Signed in"))
{
    return {{"id", id},          {"company_id", 1},     {"entity_type", "user"},
            {"user_name", "Ann"}, {"severity_name", "info"}, {"action", action},
            {"created_at", "2025-03-05T09:07:00+03:00"}};
}

// A total of 0 is worked out as rows times pages: five ids with three pages give 15. Pass a total
// where the last page is shorter or the exact number matters.
QJsonObject page(QList<int> ids, int pageNo, int totalPages, int total = 0, const QString& action = QStringLiteral("Signed in"))
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(entry(id, action));
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"total", total ? total : int(ids.size()) * totalPages},
                                                            {"totalPages", totalPages},
                                                            {"page", pageNo},
                                                            {"limit", 5}}}}}};
}

QList<qint64> idsOf(const SystemLogController& c)
{
    QList<qint64> out;
    for (const auto& l : c.logs()->rows())
        out.append(l.id);
    return out;
}

// This is also true before a first load has begun, so a test that waits for an opening load must
// check hasAnswer() as well.
bool idle(const SystemLogController& c)
{
    return !c.logs()->state()->isLoading() && !c.logs()->state()->isLoadingMore();
}

TEST(SystemLogApiService, QueryKeysInOrderWithEmptyFiltersLeftOut)
{
    FixtureHttpServer server;
    server.on("GET", kLogs, FixtureResponse::json(200, page({}, 1, 0)));
    SystemLogApiService api{HttpHelper(server.baseUrl())};
    // The expected query is compared as an ordered list, so the order of the keys counts. An empty
    // string must act like an absent filter, and "a+b&c=d" must arrive as one value, which needs
    // its reserved characters escaped in the URL.
    struct Case {
        int page;
        std::optional<QString> user, start, end, type;
        Q query;
    } cases[] = {
        {1, {}, {}, {}, {}, Q{{"page", "1"}, {"limit", "5"}}},
        {3, QString(""), QString(""), QString(""), QString(""), Q{{"page", "3"}, {"limit", "5"}}},
        {2, QString("a+b&c=d"), QString("2025-03-01"), QString("2025-03-07"), QString("bank-account"),
         Q{{"page", "2"}, {"limit", "5"}, {"username", "a+b&c=d"}, {"start_date", "2025-03-01"},
           {"end_date", "2025-03-07"}, {"entity_type", "bank-account"}}},
        {1, {}, {}, QString("2025-03-07"), {}, Q{{"page", "1"}, {"limit", "5"}, {"end_date", "2025-03-07"}}},
    };
    for (const auto& c : cases) {
        runTask(api.getSystemLogs(c.page, c.user, c.start, c.end, c.type));
        EXPECT_EQ(server.lastRequest().query, c.query);
    }
}

TEST(SystemLogApiService, TheConsoleNeverSeesTheSearchOrTheReply)
{
    FixtureHttpServer server;
    server.on("GET", kLogs, FixtureResponse::json(200, page({1, 2}, 1, 1, 2, "Paid KES 4,500 for Ruaka Gardens A3")));
    SystemLogApiService api{HttpHelper(server.baseUrl())};
    // The capture has to exist before the request, or the lines logged during it would be missed.
    LogCapture log;
    const auto reply = runTask(api.getSystemLogs(1, QString("wanjiku secret")));
    // The reply itself still carries both entries; it is the log alone that leaves their contents
    // out.
    EXPECT_EQ(reply.data->data.size(), 2);
    EXPECT_FALSE(log.contains("wanjiku"));
    EXPECT_FALSE(log.contains("Ruaka"));
    EXPECT_FALSE(log.contains("Ann"));
    // The count is expected in the log, which also proves that the capture was working when the
    // three checks above found nothing.
    EXPECT_TRUE(log.contains("2 entries"));
}

TEST(SystemLogApiService, EntityTypes)
{
    FixtureHttpServer server;
    SystemLogApiService api{HttpHelper(server.baseUrl())};
    // An answer whose success is not the boolean true gives an empty list without an error, even
    // if it carries types. Once success is true the data must be there and hold strings, otherwise
    // the call throws.
    struct Case {
        QJsonObject body;
        QStringList types;
        bool fails;
    } cases[] = {
        {QJsonObject{{"success", true}, {"data", QJsonObject{{"entity_types", QJsonArray{"bank-account", "user"}}}}},
         {"bank-account", "user"}, false},
        {QJsonObject{{"success", false}, {"data", QJsonObject{{"entity_types", QJsonArray{"x"}}}}}, {}, false},
        {QJsonObject{{"data", QJsonObject{{"entity_types", QJsonArray{"x"}}}}}, {}, false},
        {QJsonObject{{"success", "true"}, {"data", QJsonObject{{"entity_types", QJsonArray{"x"}}}}}, {}, false},
        {QJsonObject{{"success", true}}, {}, true},
        {QJsonObject{{"success", true}, {"data", QJsonObject{{"entity_types", QJsonArray{1}}}}}, {}, true},
    };
    for (const auto& c : cases) {
        // Each round sets the answer for the same path anew, so the latest one has to win.
        server.on("GET", kTypes, FixtureResponse::json(200, c.body));
        bool failed = false;
        QStringList types;
        try {
            // If this throws, `types` keeps its empty value, which is what the failing cases
            // expect.
            types = runTask(api.getDistinctEntityTypes());
        } catch (...) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(types, c.types);
    }
}

class SystemLogControllerTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the server already has its address. The URL
    // must be set before a test makes its controller, as the controllers here are given no address
    // of their own.
    SystemLogControllerTest() { HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl()); }
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

TEST_F(SystemLogControllerTest, RegisteringLoadsPageOneAndTheEntityTypes)
{
    server.on("GET", kLogs, FixtureResponse::json(200, page({1, 2, 3, 4, 5}, 1, 3)));
    server.on("GET", kTypes, FixtureResponse::json(200, QJsonObject{{"success", true},
                                                                     {"data", QJsonObject{{"entity_types", QJsonArray{"user"}}}}}));
    // Registering is what starts the opening loads. The tests below that make a controller on the
    // stack send nothing until they ask.
    auto* c = Registry::instance().put(new SystemLogController());
    EXPECT_TRUE(Registry::instance().isRegistered<SystemLogApiService>());
    // The list and the entity types come from two separate requests, so both are waited for.
    ASSERT_TRUE(spinUntil([&] { return c->logs()->state()->hasAnswer() && idle(*c) && !c->entityTypes().isEmpty(); }));
    EXPECT_EQ(idsOf(*c), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c->logs()->state()->totalPages(), 3);
}

TEST_F(SystemLogControllerTest, AppendDropsEntriesAlreadyShown)
{
    SystemLogController c;
    SystemLogList* l = c.logs();
    server.enqueue(FixtureResponse::json(200, page({1, 2, 3, 4, 5}, 1, 3)));
    runTask(l->refresh());
    // Entries 4 and 5 are on show already, as happens when new entries push older ones onto the
    // next page. Just 6 and 7 are added, in the order they came.
    server.enqueue(FixtureResponse::json(200, page({4, 6, 5, 7}, 2, 3)));
    runTask(l->loadMore());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
    EXPECT_EQ(idsOf(c), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(l->state()->page(), 2);
    // All shown already: the list stays, the paging is taken.
    server.enqueue(FixtureResponse::json(200, page({6, 7}, 3, 3)));
    runTask(l->loadMore());
    EXPECT_EQ(idsOf(c).size(), 7);
    // The page number must move on although no row was added, or the next loadMore would ask for
    // page 3 again.
    EXPECT_EQ(l->state()->page(), 3);
    // A successful answer without data empties the list and the paging.
    server.enqueue(FixtureResponse::json(200, QJsonObject{{"success", true}}));
    runTask(l->refresh());
    EXPECT_TRUE(l->rows().isEmpty());
    EXPECT_EQ(l->state()->total(), 0);
    // With no entries there is still one page, not zero.
    EXPECT_EQ(l->state()->totalPages(), 1);
}

TEST_F(SystemLogControllerTest, PagingKeepsToItsBoundsAndAlwaysAsksFive)
{
    SystemLogController c;
    SystemLogList* l = c.logs();
    // No paging yet: nothing is sent.
    l->goToPage(1);
    runTask(l->loadMore());
    // goToPage is not waited on here, so the event loop runs a little to let a wrongly sent
    // request reach the server before the count is read.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);

    // The ids tell which page was asked for: page 3 answers 31 and 32.
    server.on("GET", kLogs, [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        return FixtureResponse::json(200, page({p * 10 + 1, p * 10 + 2}, p, 3));
    });
    runTask(l->refresh());
    // With three pages, 0 and -1 lie below the range and 4 above it; the count stays at the one
    // request of the refresh.
    for (int outOfRange : {0, 4, -1})
        l->goToPage(outOfRange);
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 1);

    l->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return l->state()->page() == 3 && idle(c); }));
    // goToPage replaces the rows, where loadMore would have put them after 11 and 12.
    EXPECT_EQ(idsOf(c), (QList<qint64>{31, 32}));
    runTask(l->loadMore()); // on the last page
    // The two requests are the refresh and page 3; loadMore on the last page sends none.
    EXPECT_EQ(server.requestCount(), 2);
    l->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return l->state()->page() == 2 && idle(c); }));
    EXPECT_EQ(idsOf(c), (QList<qint64>{21, 22}));
    for (const auto& r : server.requests())
        EXPECT_EQ(r.queryValue("limit"), "5");
}

TEST_F(SystemLogControllerTest, AFilterChangedDuringADelayedFetchIsFetchedAfterItAndOnlyItsEntriesShow)
{
    // The unfiltered answer takes 300 ms and the filtered one comes at once. If both fetches ran
    // side by side, the old answer would arrive last and could overwrite the filtered rows.
    server.on("GET", kLogs, [](const RecordedRequest& r) {
        const bool filtered = r.queryValue("entity_type") == "bank-account";
        FixtureResponse answer = FixtureResponse::json(200, filtered ? page({90, 91}, 1, 1) : page({1, 2, 3}, 1, 1));
        answer.delayMs = filtered ? 0 : 300;
        return answer;
    });
    SystemLogController c;
    // This puts a row on show first, so that the list found empty further down was emptied by the
    // filter change.
    server.enqueue(FixtureResponse::json(200, page({7}, 1, 1)));
    runTask(c.logs()->refresh());
    auto first = c.logs()->refresh();
    // The slow request must have reached the server before the filter changes, otherwise the test
    // would not cover a change during a fetch.
    ASSERT_TRUE(server.waitForRequests(2));
    SystemLogQuery q;
    q.entityType = QStringLiteral("bank-account");
    auto filtered = c.logs()->applyFilters(q);
    EXPECT_TRUE(c.logs()->rows().isEmpty()); // a filter change empties the list at once
    runTask(std::move(first));
    runTask(std::move(filtered));
    // One request for the first refresh, one for the slow refresh and one for the filter: the
    // change is neither dropped nor fetched twice.
    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.lastRequest().queryValue("entity_type"), "bank-account");
    EXPECT_EQ(idsOf(c), (QList<qint64>{90, 91}));
    EXPECT_TRUE(idle(c));
}

TEST_F(SystemLogControllerTest, FailuresShowTheirTextAndKeepTheEntries)
{
    SystemLogController c;
    server.enqueue(FixtureResponse::json(200, page({1, 2}, 1, 2)));
    runTask(c.logs()->refresh());
    // The message of the answer is shown whether the failure is a success of false or an HTTP
    // error. Without a message a fixed text takes its place.
    struct Case {
        FixtureResponse answer;
        const char* shown;
    } cases[] = {
        {FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "Not allowed today"}}), "Not allowed today"},
        {FixtureResponse::json(200, QJsonObject{{"success", false}}), "Failed to fetch system logs."},
        {FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}), "Database down"},
    };
    for (auto& k : cases) {
        // Dialogs from the round before are cleared, so exactly one error is expected per failure.
        ui.shown.clear();
        server.enqueue(k.answer);
        const int before = server.requestCount();
        c.logs()->goToPage(2);
        // The count alone would be reached while the answer is still on its way, so idle() is
        // needed too.
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() == before + 1 && idle(c); }));
        EXPECT_EQ(ui.messages("error"), QStringList{k.shown});
        EXPECT_EQ(idsOf(c), (QList<qint64>{1, 2}));
        // The page stays at 1 after a failed move to page 2. This is also why the next round can
        // ask for page 2 again.
        EXPECT_EQ(c.logs()->state()->page(), 1);
    }
}

TEST_F(SystemLogControllerTest, RefreshKeepsTheFiltersAndClearForgetsThem)
{
    server.on("GET", kLogs, FixtureResponse::json(200, page({1}, 1, 1)));
    SystemLogController c;
    SystemLogQuery dates;
    dates.startDate = QStringLiteral("2025-03-01");
    dates.endDate = QStringLiteral("2025-03-07");
    runTask(c.logs()->applyFilters(dates));
    runTask(c.logs()->refresh());
    // The refresh repeats both dates and starts at page 1.
    EXPECT_EQ(server.lastRequest().query,
              (Q{{"page", "1"}, {"limit", "5"}, {"start_date", "2025-03-01"}, {"end_date", "2025-03-07"}}));
    // A null search text removes the username key from the query instead of sending it empty.
    runTask(c.logs()->search(QString()));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("username"));
    c.clear();
    // clear() resets the query to its defaults along with the rows.
    EXPECT_EQ(c.logs()->query(), SystemLogQuery{});
    EXPECT_TRUE(c.logs()->rows().isEmpty());
}

} // namespace

namespace {

TEST_F(SystemLogControllerTest, ADisposedControllerAbortsItsFetchQuietly)
{
    FixtureResponse slow = FixtureResponse::json(200, page({1}, 1, 1));
    // The delay leaves time to delete the controller while its request is still open.
    slow.delayMs = 400;
    server.on("GET", kLogs, slow);
    auto* c = new SystemLogController();
    // Started without waiting, because runTask() would return only after the answer, too late for
    // this test.
    fireAndForget(c->logs()->refresh(), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    delete c;
    // Runs past the 400 ms of the answer, so a late result or an abort reported as an error would
    // have shown its dialog by now.
    spinFor(600);
    EXPECT_EQ(ui.count("error"), 0);
}

} // namespace
