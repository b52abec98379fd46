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
    for (const auto& l : c.logs())
        out.append(l.id);
    return out;
}

TEST(SystemLogApiService, QueryKeysInOrderWithEmptyFiltersLeftOut)
{
    FixtureHttpServer server;
    server.on("GET", kLogs, FixtureResponse::json(200, page({}, 1, 0)));
    SystemLogApiService api{HttpHelper(server.baseUrl())};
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
    LogCapture log;
    const auto reply = runTask(api.getSystemLogs(1, QString("wanjiku secret")));
    EXPECT_EQ(reply.data->data.size(), 2);
    EXPECT_FALSE(log.contains("wanjiku"));
    EXPECT_FALSE(log.contains("Ruaka"));
    EXPECT_FALSE(log.contains("Ann"));
    EXPECT_TRUE(log.contains("2 entries"));
}

TEST(SystemLogApiService, EntityTypes)
{
    FixtureHttpServer server;
    SystemLogApiService api{HttpHelper(server.baseUrl())};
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
        server.on("GET", kTypes, FixtureResponse::json(200, c.body));
        bool failed = false;
        QStringList types;
        try {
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
    SystemLogControllerTest() { HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl()); }
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

TEST_F(SystemLogControllerTest, RegisteringLoadsPageOneAndTheEntityTypes)
{
    server.on("GET", kLogs, FixtureResponse::json(200, page({1, 2, 3, 4, 5}, 1, 3)));
    server.on("GET", kTypes, FixtureResponse::json(200, QJsonObject{{"success", true},
                                                                     {"data", QJsonObject{{"entity_types", QJsonArray{"user"}}}}}));
    auto* c = Registry::instance().put(new SystemLogController());
    EXPECT_TRUE(Registry::instance().isRegistered<SystemLogApiService>());
    ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && !c->entityTypes().isEmpty(); }));
    EXPECT_EQ(idsOf(*c), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c->pagination()->totalPages, 3);
}

TEST_F(SystemLogControllerTest, AppendDropsEntriesAlreadyShown)
{
    SystemLogController c;
    server.enqueue(FixtureResponse::json(200, page({1, 2, 3, 4, 5}, 1, 3)));
    runTask(c.fetchSystemLogs());
    server.enqueue(FixtureResponse::json(200, page({4, 6, 5, 7}, 2, 3)));
    runTask(c.fetchSystemLogs(2, std::nullopt, true));
    EXPECT_EQ(idsOf(c), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(c.pagination()->page, 2);
    // All shown already: the list stays, the paging is taken.
    server.enqueue(FixtureResponse::json(200, page({6, 7}, 3, 3)));
    runTask(c.fetchSystemLogs(3, std::nullopt, true));
    EXPECT_EQ(idsOf(c).size(), 7);
    EXPECT_EQ(c.pagination()->page, 3);
    // A successful answer without data empties the list and the paging.
    server.enqueue(FixtureResponse::json(200, QJsonObject{{"success", true}}));
    runTask(c.fetchSystemLogs(1));
    EXPECT_TRUE(c.logs().isEmpty());
    EXPECT_FALSE(c.pagination().has_value());
}

TEST_F(SystemLogControllerTest, PagingKeepsToItsBounds)
{
    SystemLogController c;
    // No paging yet: nothing is sent.
    c.goToPage(1);
    c.loadNextPage();
    c.loadPreviousPage();
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);

    server.on("GET", kLogs, [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        return FixtureResponse::json(200, page({p * 10 + 1, p * 10 + 2}, p, 3));
    });
    runTask(c.fetchSystemLogs());
    for (int outOfRange : {0, 4, -1})
        c.goToPage(outOfRange);
    c.loadPreviousPage(); // on page 1
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 1);

    c.goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return c.pagination()->page == 3 && !c.isLoading(); }));
    EXPECT_EQ(idsOf(c), (QList<qint64>{31, 32}));
    c.loadNextPage(); // on the last page
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 2);
    c.loadPreviousPage();
    ASSERT_TRUE(spinUntil([&] { return c.pagination()->page == 2 && !c.isLoading(); }));
    EXPECT_EQ(idsOf(c), (QList<qint64>{21, 22}));
    c.loadNextPage(false);
    ASSERT_TRUE(spinUntil([&] { return c.pagination()->page == 3 && !c.isLoading(); }));
    EXPECT_EQ(idsOf(c), (QList<qint64>{31, 32}));
}

TEST_F(SystemLogControllerTest, AFilterChangedDuringADelayedFetchIsFetchedAfterItAndOnlyItsEntriesShow)
{
    server.on("GET", kLogs, [](const RecordedRequest& r) {
        const bool filtered = r.queryValue("entity_type") == "bank-account";
        FixtureResponse answer = FixtureResponse::json(200, filtered ? page({90, 91}, 1, 1) : page({1, 2, 3}, 1, 1));
        answer.delayMs = filtered ? 0 : 300;
        return answer;
    });
    SystemLogController c;
    auto first = c.fetchSystemLogs();
    ASSERT_TRUE(server.waitForRequests(1));
    c.setEntityTypeFilter(QStringLiteral("bank-account"));
    EXPECT_TRUE(c.logs().isEmpty());
    runTask(std::move(first));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().queryValue("entity_type"), "bank-account");
    EXPECT_EQ(idsOf(c), (QList<qint64>{90, 91}));
    EXPECT_FALSE(c.isLoading());
}

TEST_F(SystemLogControllerTest, FailuresShowTheirTextAndKeepTheEntries)
{
    SystemLogController c;
    server.enqueue(FixtureResponse::json(200, page({1, 2}, 1, 2)));
    runTask(c.fetchSystemLogs());
    struct Case {
        FixtureResponse answer;
        const char* shown;
    } cases[] = {
        {FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "Not allowed today"}}), "Not allowed today"},
        {FixtureResponse::json(200, QJsonObject{{"success", false}}), "Failed to fetch system logs."},
        {FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}), "Database down"},
    };
    for (auto& k : cases) {
        ui.shown.clear();
        server.enqueue(k.answer);
        runTask(c.fetchSystemLogs(2));
        EXPECT_EQ(ui.messages("error"), QStringList{k.shown});
        EXPECT_EQ(idsOf(c), (QList<qint64>{1, 2}));
        EXPECT_EQ(c.pagination()->page, 1);
    }
}

TEST_F(SystemLogControllerTest, RefreshKeepsTheFiltersAndClearForgetsThem)
{
    server.on("GET", kLogs, FixtureResponse::json(200, page({1}, 1, 1)));
    SystemLogController c;
    c.setDateFilter(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-07"));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1 && !c.isLoading(); }));
    runTask(c.refreshLogs());
    EXPECT_EQ(server.lastRequest().query,
              (Q{{"page", "1"}, {"limit", "5"}, {"start_date", "2025-03-01"}, {"end_date", "2025-03-07"}}));
    c.setUsernameFilter(QString());
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3 && !c.isLoading(); }));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("username"));
    c.clear();
    EXPECT_FALSE(c.startDateFilter() || c.endDateFilter() || c.entityTypeFilter());
    EXPECT_TRUE(c.logs().isEmpty());
}

} // namespace

namespace {

TEST_F(SystemLogControllerTest, ADisposedControllerAbortsItsFetchQuietly)
{
    FixtureResponse slow = FixtureResponse::json(200, page({1}, 1, 1));
    slow.delayMs = 400;
    server.on("GET", kLogs, slow);
    auto* c = new SystemLogController();
    fireAndForget(c->fetchSystemLogs(), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    delete c;
    spinFor(600);
    EXPECT_EQ(ui.count("error"), 0);
}

} // namespace
