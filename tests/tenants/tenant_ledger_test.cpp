/*
 * Tests the tenant controller, its searchable list and its per-tenant ledgers without any widgets,
 * against a local HTTP server. Helpers build the JSON replies and reduce rows to their ids, so a
 * test can tell from an id which answer ended up in the state. Tests run a call to its end with
 * runTask, or start it with fireAndForget when a second call must overlap it, and then check the
 * requests sent, the messages shown and the controller's state. Case tables cover merging of
 * pages, lenient reading of paging values and failure texts.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "services/tenants/tenant_ledger.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each row gets a name made from its id, so id 7 becomes "T7". Page and totals are passed on as
// given and need not agree with the number of rows.
QJsonObject ledgerListAnswer(const QList<int>& ids, int page, int total, int totalPages)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"first_name", QStringLiteral("T%1").arg(id)}});
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"total", total}, {"totalPages", totalPages}}}}}};
}

// An empty summary is left out of the reply altogether, so the default gives a ledger without any
// balance.
QJsonObject ledgerAnswer(const QJsonArray& rows, const QJsonObject& pagination, const QJsonObject& summary = {})
{
    QJsonObject data{{"data", rows}, {"pagination", pagination}};
    if (!summary.isEmpty())
        data.insert("summary", summary);
    return {{"success", true}, {"data", data}};
}

QJsonArray ledgerRows(const QList<int>& ids)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}});
    return rows;
}

// Gives -1 for a row whose id is missing or is not a JSON number, so an id sent as the text "5"
// also shows as -1.
QList<int> ledgerIds(const QList<QJsonObject>& rows)
{
    QList<int> out;
    for (const auto& r : rows)
        out << (r.value("id").isDouble() ? r.value("id").toInt() : -1);
    return out;
}

// Keeps the order of the server's log, which is why tests can index the result by the order of
// their calls. The path must match exactly; query values are checked separately.
QList<RecordedRequest> requestsTo(const FixtureHttpServer& s, const QString& path)
{
    QList<RecordedRequest> out;
    for (const auto& r : s.requests())
        if (r.path == path)
            out << r;
    return out;
}

class TenantLedgerTest : public ::testing::Test {
protected:
    // The services go into the registry before the controller is made, so they are there whether
    // it looks them up at once or later.
    TenantLedgerTest()
    {
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        controller = std::make_unique<TenantController>();
    }
    bool listIdle() const { return !controller->isLoading(); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Declared last and so destroyed first, while the server and the bridge still exist.
    std::unique_ptr<TenantController> controller;
};

// Three calls may cause only two requests: the refresh, then one search. "Ach" is replaced by
// "Achieng" while the refresh is still open and is never sent.
TEST_F(TenantLedgerTest, ASearchTypedDuringASlowLoadIsSentOnceAfterItWithTheLatestText)
{
    server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) {
        // The row id tells the answers apart: 1 comes from the plain list and 2 from a search.
        auto answer = FixtureResponse::json(200, ledgerListAnswer({r.queryValue("search").isEmpty() ? 1 : 2}, 1, 1, 1));
        if (r.queryValue("search").isEmpty())
            answer.delayMs = 200;
        return answer;
    });
    TenantList* list = controller->list();
    fireAndForget(list->refresh(), "test");
    // Makes sure the refresh is really under way; otherwise the searches below would not overlap
    // it.
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(list->search("Ach"), "test");
    fireAndForget(list->search("Achieng"), "test");
    EXPECT_EQ(list->searchText(), "Achieng");
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && listIdle(); }));
    const auto sent = requestsTo(server, "/api/agent/tenants");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].queryValue("search"), "Achieng");
    EXPECT_EQ(sent[1].queryValue("page"), "1");
    ASSERT_EQ(list->rows().size(), 1);
    EXPECT_EQ(list->rows()[0].id.value_or(-1), 2);
    // The slow answer was outdated by the search, and hits leave the fetched rows alone.
    EXPECT_TRUE(controller->tenants().isEmpty());
}

// Five requests are expected in order: the refresh, page 3, the new size, the search and page 2 of
// the search. The last three must carry limit 20.
TEST_F(TenantLedgerTest, SizeTwentyOnPageThreeAsksPageOneAndLaterSearchesKeepIt)
{
    server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) {
        // 100 rows on 20 pages fits the starting size of five. The totals stay the same after the
        // size changes, which still leaves pages 2 and 3 within range.
        return FixtureResponse::json(200, ledgerListAnswer({1}, r.queryValue("page").toInt(), 100, 20));
    });
    TenantList* list = controller->list();
    runTask(list->refresh());
    list->goToPage(3);
    // The page change is not awaited, so the wait asks for both the new page number and an idle
    // list; either could be true before the answer is in.
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 3 && listIdle(); }));
    list->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 1 && listIdle(); }));
    runTask(list->search("wan"));
    list->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 2 && listIdle(); }));
    const auto sent = requestsTo(server, "/api/agent/tenants");
    ASSERT_EQ(sent.size(), 5);
    // Whole query lists are compared, so an extra parameter or a different order fails as well as
    // a wrong value.
    EXPECT_EQ(sent[2].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "20"}}));
    EXPECT_EQ(sent[3].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "20"}, {"search", "wan"}}));
    EXPECT_EQ(sent[4].query, (QList<QPair<QString, QString>>{{"page", "2"}, {"limit", "20"}, {"search", "wan"}}));
}

// The requests are, in order, the filter, the search, the clearing, page 2 and the empty search.
// The clearing goes back to page 1, while the empty search at the end stays on page 2.
TEST_F(TenantLedgerTest, ClearingSendsNeitherStatusNorSearchAndAnEmptySearchReloadsThePage)
{
    server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) {
        return FixtureResponse::json(200, ledgerListAnswer({1}, r.queryValue("page").toInt(), 15, 3));
    });
    TenantList* list = controller->list();
    TenantQuery vacated;
    vacated.status = QString("vacated");
    runTask(list->applyFilters(vacated));
    runTask(list->search("otieno"));
    runTask(list->clearQuery());
    EXPECT_FALSE(list->query().status);
    EXPECT_TRUE(list->searchText().isEmpty());
    list->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 2 && listIdle(); }));
    runTask(list->search(QString()));
    const auto sent = requestsTo(server, "/api/agent/tenants");
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].queryValue("status"), "vacated");
    EXPECT_EQ(sent[2].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(sent[4].query, (QList<QPair<QString, QString>>{{"page", "2"}, {"limit", "5"}}));
}

// The first reply is a 200 that reports no success and has no message, which gives the bare text.
// The second is a 500 with a message, which is put behind the longer prefix.
TEST_F(TenantLedgerTest, SearchFailuresHaveTheirOwnTexts)
{
    int n = 0;
    server.on("GET", "/api/agent/tenants", [&n](const RecordedRequest&) {
        // The count is raised after the comparison, so only the first request sees 0.
        if (n++ == 0)
            return FixtureResponse::json(200, QJsonObject{{"success", false}});
        return FixtureResponse::json(500, QJsonObject{{"message", "boom"}});
    });
    runTask(controller->list()->search("a"));
    runTask(controller->list()->search("b"));
    EXPECT_EQ(ui.messages("error"), (QStringList{"Search failed", "An error occurred while searching tenants: boom"}));
}

// Tenant 1's answer is slow and tenant 2's is immediate, so the answers arrive in the opposite
// order to the calls. The tenant asked for last must win.
TEST_F(TenantLedgerTest, PropertiesAndUnitsBelongToTheirTenant)
{
    // The property id marks the owner: 100 is served for tenant 1 and 200 for tenant 2.
    auto propertiesOf = [](int property) {
        return QJsonObject{{"success", true},
                           {"data", QJsonArray{QJsonObject{{"id", property}, {"property_name", "P"}, {"units", QJsonArray{}}}}}};
    };
    server.on("GET", "/api/agent/tenants/1/properties-units", [&](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, propertiesOf(100));
        r.delayMs = 250;
        return r;
    });
    server.on("GET", "/api/agent/tenants/2/properties-units", FixtureResponse::json(200, propertiesOf(200)));
    fireAndForget(controller->fetchTenantPropertiesAndUnits("1"), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(controller->isLoadingPropertiesUnitsFor("1"));
    fireAndForget(controller->fetchTenantPropertiesAndUnits("2"), "test");
    ASSERT_TRUE(server.waitForRequests(2)) << "B's load is not turned away";
    ASSERT_TRUE(spinUntil([&] { return !controller->isLoadingPropertiesUnits(); }));
    // Rows are handed out only for the tenant they were loaded for; asking for another gives an
    // empty list, not tenant 2's properties.
    EXPECT_TRUE(controller->tenantPropertiesUnitsFor("1").isEmpty());
    ASSERT_EQ(controller->tenantPropertiesUnitsFor("2").size(), 1);
    ASSERT_TRUE(spinUntil([&] { return requestsTo(server, "/api/agent/tenants/1/properties-units").size() == 1; }));
    spinFor(300); // A's late answer arrives and is dropped
    EXPECT_EQ(controller->tenantPropertiesUnitsTenantId(), "2");
    EXPECT_EQ(controller->tenantPropertiesUnitsFor("2").value(0).value("id").toInt(), 200);
}

// Three calls lead to two requests: the repeat for tenant 1 is dropped, but the call for tenant 2
// goes out although tenant 1 is still loading.
TEST_F(TenantLedgerTest, SubLedgersShowOnlyTheLatestTenantsRows)
{
    server.on("GET", "/api/agent/tenants/1/bills", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, ledgerAnswer(ledgerRows({11, 12}), {{"page", 1}, {"totalPages", 1}}));
        r.delayMs = 250;
        return r;
    });
    // One row but a total of 6 on 2 pages, so the checks below show that the totals come from the
    // pagination and not from counting rows.
    server.on("GET", "/api/agent/tenants/2/bills",
              FixtureResponse::json(200, ledgerAnswer(ledgerRows({21}), {{"page", 1}, {"totalPages", 2}, {"total", 6}})));
    fireAndForget(controller->fetchTenantBills("1"), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(controller->fetchTenantBills("1"), "test"); // the same tenant while it loads: turned away
    fireAndForget(controller->fetchTenantBills("2"), "test");
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([&] { return controller->billsLedger()->holds("2"); }));
    // The flag follows the tenant now shown, so it is already down even if tenant 1's answer is
    // still on its way.
    EXPECT_FALSE(controller->isLoadingTenantBills());
    // Longer than the 250 ms delay, so the outdated answer has come in by the time the rows are
    // checked.
    spinFor(300);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(ledgerIds(controller->tenantBills()), (QList<int>{21}));
    EXPECT_EQ(controller->billsLedger()->tenantId(), "2");
    EXPECT_EQ(controller->tenantBillsTotal(), 6);
    EXPECT_EQ(controller->tenantBillsTotalPages(), 2);
}

// The id becomes part of the request path, where "1/2" would add a segment and an empty id would
// leave a gap. Both the fetch and the refresh have to refuse such ids before sending.
TEST_F(TenantLedgerTest, AnEmptyOrNonIntegerTenantSendsNothing)
{
    for (const QString id : {"", "abc", "1/2"}) {
        runTask(controller->fetchTenantAccountStatement(id));
        runTask(controller->refreshTenantPayments(id));
    }
    EXPECT_EQ(server.requestCount(), 0);
}

struct MergeCase {
    const char* name;
    // Rows already shown; they come first in the result, and the rows in `next` are added behind
    // them.
    QJsonArray held;
    QJsonArray next;
    QList<int> ids; // -1: a row without an id
};

class TenantLedgerMergeTest : public ::testing::TestWithParam<MergeCase> {};

// Non-object values are dropped first, then the rows are merged in order. Held 1, 2 with next 2,
// 3, 1 gives 1, 2, 3: the second 2 and the second 1 are skipped and the order of first appearance
// stays.
TEST_P(TenantLedgerMergeTest, KeepsFirstOfEachIdAndEveryIdlessRow)
{
    const auto& c = GetParam();
    const auto out = TenantLedger::merged(TenantLedger::objectRows(c.held), TenantLedger::objectRows(c.next));
    EXPECT_EQ(ledgerIds(out), c.ids);
}

// Rows without an id cannot be compared, so they are all kept, and a null id counts as none: two
// such rows stay two. Repeats are also dropped inside a single page, where 4, 4 gives one row.
INSTANTIATE_TEST_SUITE_P(
    Merge, TenantLedgerMergeTest,
    ::testing::Values(MergeCase{"repeatsDropped", ledgerRows({1, 2}), ledgerRows({2, 3, 1}), {1, 2, 3}},
                      MergeCase{"idlessKept", QJsonArray{QJsonObject{{"x", 1}}, QJsonObject{{"x", 2}}},
                                QJsonArray{QJsonObject{{"x", 3}}}, {-1, -1, -1}},
                      MergeCase{"nonObjectSkipped", ledgerRows({1}), QJsonArray{5, "x", QJsonObject{{"id", 2}}}, {1, 2}},
                      MergeCase{"nullIdIsIdless", QJsonArray{QJsonObject{{"id", QJsonValue::Null}}},
                                QJsonArray{QJsonObject{{"id", QJsonValue::Null}}}, {-1, -1}},
                      MergeCase{"repeatsWithinThePage", {}, ledgerRows({4, 4}), {4}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PagingCase {
    const char* name;
    QJsonObject data; // the reply's data
    int page;
    int totalPages;
    int total;
    // Written as text and parsed into Money for the check, so no floating-point value enters the
    // comparison on this side.
    const char* balance;
    QList<int> ids;
};

class TenantLedgerReadingTest : public ::testing::TestWithParam<PagingCase> {
protected:
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

// Page 3 is requested each time. Where the reply has no usable page number, that requested page is
// the one expected to remain.
TEST_P(TenantLedgerReadingTest, ReadsPagingAndBalanceLeniently)
{
    const auto& c = GetParam();
    Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    TenantController controller;
    server.on("GET", "/api/agent/tenants/7/account-statement",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", c.data}}));
    runTask(controller.fetchTenantAccountStatement("7", 3));
    EXPECT_TRUE(ui.messages("error").isEmpty());
    EXPECT_EQ(controller.tenantAccountPage(), c.page);
    EXPECT_EQ(controller.tenantAccountTotalPages(), c.totalPages);
    EXPECT_EQ(controller.tenantAccountTotal(), c.total);
    EXPECT_EQ(controller.tenantAccountBalance(), Money::parse(c.balance));
    EXPECT_EQ(ledgerIds(controller.tenantAccountEntries()), c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Reading, TenantLedgerReadingTest,
    ::testing::Values(
        PagingCase{"numbers", {{"data", ledgerRows({1})}, {"pagination", QJsonObject{{"page", 3}, {"totalPages", 4}, {"total", 16}}},
                               {"summary", QJsonObject{{"current_balance", -1500.5}}}}, 3, 4, 16, "-1500.5", {1}},
        PagingCase{"texts", {{"data", ledgerRows({1})}, {"pagination", QJsonObject{{"page", "2"}, {"totalPages", "4"}, {"total", "17"}}},
                             {"summary", QJsonObject{{"current_balance", "250.75"}}}}, 2, 4, 17, "250.75", {1}},
        PagingCase{"reals", {{"data", ledgerRows({1})}, {"pagination", QJsonObject{{"page", 2.0}, {"totalPages", 3.9}, {"total", 12.2}}}},
                   2, 3, 12, "0", {1}},
        PagingCase{"absent", {{"data", ledgerRows({1, 2})}}, 3, 1, 0, "0", {1, 2}},
        PagingCase{"oddKinds", {{"data", QJsonArray{1, QJsonObject{{"id", 5}}}}, {"pagination", QJsonObject{{"page", true}, {"totalPages", QJsonArray{}}}},
                                {"summary", QJsonObject{{"current_balance", "lots"}}}}, 3, 1, 0, "0", {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new page size loads page 1 at once and lasts through later page changes, so page 3 is asked
// for with limit 50. The refresh undoes both and returns to page 1 with limit 5.
TEST_F(TenantLedgerTest, RefreshGoesBackToFiveRowsOnPageOne)
{
    server.on("GET", "/api/agent/tenants/3/payments", [](const RecordedRequest& r) {
        return FixtureResponse::json(200, ledgerAnswer(ledgerRows({r.queryValue("page").toInt()}),
                                                       {{"page", r.queryValue("page").toInt()}, {"totalPages", 5}, {"total", 60}}));
    });
    runTask(controller->changeTenantPaymentsPageSize("3", 50));
    EXPECT_EQ(controller->tenantPaymentsPageSize(), 50);
    runTask(controller->fetchTenantPayments("3", 3));
    runTask(controller->refreshTenantPayments("3"));
    const auto sent = requestsTo(server, "/api/agent/tenants/3/payments");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "50"}}));
    EXPECT_EQ(sent[1].query, (QList<QPair<QString, QString>>{{"page", "3"}, {"limit", "50"}}));
    EXPECT_EQ(sent[2].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(controller->tenantPaymentsPageSize(), 5);
    EXPECT_EQ(controller->tenantPaymentsPage(), 1);
}

// Five calls lead to four requests: pages 1 and 2 load, page 3 fails, page 3 loads on the second
// try, and the last call sends nothing because no page is left.
TEST_F(TenantLedgerTest, LoadNextAppendsMergesAndAFailedAppendKeepsThePage)
{
    int n = 0;
    server.on("GET", "/api/agent/tenants/4/account-statement", [&n](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        // The count is raised before the comparison, so this is the third request, the first try
        // for page 3.
        if (++n == 3)
            return FixtureResponse::json(500, QJsonObject{{"message", "down"}});
        // Page 1 gives 10, 11 and a row without an id. Page 2 gives 20, 21, another such row and a
        // second 10, which the merge must drop, leaving six rows.
        QJsonArray rows = ledgerRows({page * 10, page * 10 + 1});
        rows.append(QJsonObject{{"description", "no id"}});
        if (page == 2)
            rows.append(QJsonObject{{"id", 10}});
        return FixtureResponse::json(200, ledgerAnswer(rows, {{"page", page}, {"totalPages", 3}, {"total", 9}}));
    });
    runTask(controller->fetchTenantAccountStatement("4"));
    runTask(controller->loadNextTenantAccountPage("4"));
    EXPECT_EQ(ledgerIds(controller->tenantAccountEntries()), (QList<int>{10, 11, -1, 20, 21, -1}));
    EXPECT_EQ(controller->tenantAccountPage(), 2);
    runTask(controller->loadNextTenantAccountPage("4"));
    // The page number moves on only after a successful load. Had it moved here, the next call
    // would skip page 3 or find nothing left to load.
    EXPECT_EQ(controller->tenantAccountPage(), 2);
    EXPECT_EQ(controller->tenantAccountEntries().size(), 6);
    EXPECT_EQ(ui.messages("error"), (QStringList{"An error occurred while fetching tenant account statement: down"}));
    runTask(controller->loadNextTenantAccountPage("4"));
    EXPECT_EQ(controller->tenantAccountPage(), 3);
    runTask(controller->loadNextTenantAccountPage("4")); // the last page: nothing
    EXPECT_EQ(requestsTo(server, "/api/agent/tenants/4/account-statement").last().queryValue("page"), "3");
    EXPECT_EQ(n, 4);
}

struct LedgerFailureCase {
    const char* name;
    // Whole body of the second answer. It is sent with status 200, so the failure has to be
    // recognised from the content alone.
    QJsonObject reply;
    QString text;
};

class TenantLedgerFailureTest : public ::testing::TestWithParam<LedgerFailureCase> {
protected:
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

// The first load puts row 1 in the list and the second, for page 2, fails. The rows must survive,
// the loading flag must drop, and exactly one message must be shown.
TEST_P(TenantLedgerFailureTest, ShowsTheListsOwnTextAndKeepsTheRows)
{
    Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    TenantController controller;
    int n = 0;
    server.on("GET", "/api/agent/tenants/5/bills", [&](const RecordedRequest&) {
        if (n++ == 0)
            return FixtureResponse::json(200, ledgerAnswer(ledgerRows({1}), {}));
        return FixtureResponse::json(200, GetParam().reply);
    });
    runTask(controller.fetchTenantBills("5"));
    runTask(controller.fetchTenantBills("5", 2));
    EXPECT_EQ(ui.messages("error"), QStringList{GetParam().text});
    EXPECT_EQ(ledgerIds(controller.tenantBills()), (QList<int>{1}));
    EXPECT_FALSE(controller.isLoadingTenantBills());
}

// Without a message from the server, the list's own fallback text follows the prefix. A reply that
// claims success but has null data is treated as a failure and gets the same fallback.
INSTANTIATE_TEST_SUITE_P(
    Failures, TenantLedgerFailureTest,
    ::testing::Values(
        LedgerFailureCase{"message", {{"success", false}, {"message", "Tenant not in agency"}},
                          "An error occurred while fetching tenant bills: Tenant not in agency"},
        LedgerFailureCase{"fallback", {{"success", false}}, "An error occurred while fetching tenant bills: Failed to fetch tenant bills"},
        LedgerFailureCase{"nullData", {{"success", true}, {"data", QJsonValue::Null}},
                          "An error occurred while fetching tenant bills: Failed to fetch tenant bills"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows, a total of 7, a balance of 99 and one property are loaded first, so there is something to
// lose when the controller is cleared.
TEST_F(TenantLedgerTest, SignOutClearsTheSubLedgersAndProperties)
{
    server.on("GET", "/api/agent/tenants/6/account-statement",
              FixtureResponse::json(200, ledgerAnswer(ledgerRows({1}), {{"page", 1}, {"totalPages", 2}, {"total", 7}},
                                                      {{"current_balance", 99}})));
    server.on("GET", "/api/agent/tenants/6/properties-units",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{QJsonObject{{"id", 1}}}}}));
    runTask(controller->fetchTenantAccountStatement("6"));
    runTask(controller->fetchTenantPropertiesAndUnits("6"));
    controller->clear();
    EXPECT_TRUE(controller->tenantAccountEntries().isEmpty());
    // The ledger must also forget which tenant it held; otherwise an emptied ledger would still
    // pass as loaded for tenant 6.
    EXPECT_FALSE(controller->accountLedger()->holds("6"));
    EXPECT_EQ(controller->tenantAccountTotal(), 0);
    EXPECT_EQ(controller->tenantAccountBalance(), Money());
    EXPECT_TRUE(controller->tenantPropertiesUnitsFor("6").isEmpty());
}

} // namespace
