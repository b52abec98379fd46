/*
 * Exercises TenantController end to end: its calls go through the real API service to a fixture
 * HTTP server, and the tests read the resulting rows, flags, messages and recorded requests. The
 * fixture registers the services before it builds the controller, and each test then sets the
 * server's answers before calling. Tasks are either awaited with runTask or started with
 * fireAndForget when two calls must overlap; delayed replies fix which answer comes last. Work
 * that a call leaves running is awaited by spinning the event loop until the request count and the
 * loading flag agree.
 */
#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/session_clearers.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The pagination limit is 5 whatever size was requested, so tests about page size look at the
// request sent and not at this reply.
QJsonObject tenantListAnswer(const QList<int>& ids, int page, int total, int totalPages)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"first_name", QStringLiteral("Tenant%1").arg(id)}, {"last_name", "Otieno"}});
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total},
                                                            {"totalPages", totalPages}}}}}};
}

// An empty lease list leaves the "leases" key out altogether, which lets tests cover a record that
// doesn't mention leases.
QJsonObject tenantAnswer(int id, const QJsonArray& leases = {})
{
    QJsonObject t{{"id", id}, {"first_name", QStringLiteral("Tenant%1").arg(id)}};
    if (!leases.isEmpty())
        t.insert("leases", leases);
    return {{"success", true}, {"data", t}};
}

// Reads the rows on display, in order; a row without an id shows up as -1 instead of being
// skipped, so it can't go unnoticed in a comparison.
QList<qint64> tenantIds(const TenantController& c)
{
    QList<qint64> out;
    for (const auto& r : c.list()->rows())
        out << r.id.value_or(-1);
    return out;
}

// The status filter as the list's query holds it.
TenantQuery withStatus(const QString& status)
{
    TenantQuery q;
    q.status = status;
    return q;
}

// Matches the exact path, so requests for a single tenant are left out, but pick-list requests are
// counted because they use the same path with a different query.
QList<RecordedRequest> tenantListRequests(const FixtureHttpServer& s)
{
    QList<RecordedRequest> out;
    for (const auto& r : s.requests())
        if (r.method == "GET" && r.path == "/api/agent/tenants")
            out << r;
    return out;
}

int countRequests(const FixtureHttpServer& s, const QString& method, const QString& path)
{
    int n = 0;
    for (const auto& r : s.requests())
        n += r.method == method && r.path == path;
    return n;
}

// Members are destroyed in reverse order, so the controller goes before the message recorder and
// the server it talks to. Keep the server declared first, since the constructor body also needs
// its base URL.
class TenantControllerTest : public ::testing::Test {
protected:
    TenantControllerTest()
    {
        // Both services are registered before the controller is constructed, so they are there
        // whenever it looks them up.
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        controller = std::make_unique<TenantController>();
    }
    void answerList(std::function<FixtureResponse(const RecordedRequest&)> handler)
    {
        server.on("GET", "/api/agent/tenants", std::move(handler));
    }
    // Used together with a request count: the server records a request before the controller has
    // handled the reply, so the count alone would let assertions run too early.
    bool idle() const { return !controller->isLoading(); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<TenantController> controller;
};

TEST_F(TenantControllerTest, StartsEmptyAndFetchesNothing)
{
    controller->onInit();
    // Runs the event loop for a moment so that a request started by onInit would have time to
    // reach the server.
    spinFor(30);
    EXPECT_EQ(server.requestCount(), 0);
    const PagedListState* state = controller->list()->state();
    EXPECT_EQ(state->page(), 1);
    EXPECT_EQ(state->totalPages(), 1);
    EXPECT_EQ(state->total(), 0);
    EXPECT_EQ(state->pageSize(), 5);
    EXPECT_FALSE(controller->list()->query().status);
    // Joining value and label into one string checks both texts and the order of the options in a
    // single comparison.
    QStringList values;
    for (const auto& o : TenantController::statusOptions())
        values << o.value + "=" + o.label;
    EXPECT_EQ(values, (QStringList{"prospect=Prospect", "active=Active", "inactive=Inactive", "vacated=Vacated",
                                   "archived=Archived"}));
}

TEST_F(TenantControllerTest, TheChosenPageSizeIsSentWithEveryListRequest)
{
    answerList([](const RecordedRequest& r) {
        return FixtureResponse::json(200, tenantListAnswer({1, 2}, r.queryValue("page").toInt(), 60, 3));
    });
    TenantList* list = controller->list();
    // Returns without a task to await, as does goToPage, hence the spinning after each. The calls
    // that go through runTask are finished when it returns.
    list->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 1 && idle(); }));
    runTask(list->applyFilters(withStatus("active")));
    // Page 2 is within reach because the earlier answers reported three pages.
    list->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 3 && idle(); }));
    runTask(list->search("Otieno"));
    const auto sent = tenantListRequests(server);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "20"}}));
    EXPECT_EQ(sent[2].query, (QList<QPair<QString, QString>>{{"page", "2"}, {"limit", "20"}, {"status", "active"}}));
    // A new search goes back to page 1 but keeps the chosen size and the status filter.
    EXPECT_EQ(sent[3].query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "20"}, {"status", "active"}, {"search", "Otieno"}}));
    EXPECT_EQ(list->state()->total(), 60);
    EXPECT_EQ(list->state()->totalPages(), 3);
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{1, 2}));
}

TEST_F(TenantControllerTest, AnAnswerWithoutPagingIsOnePageOfItsRows)
{
    answerList([](const RecordedRequest& r) {
        // The first answer announces three pages so that page 3 can be asked for; the one for page
        // 3 then has no pagination block.
        if (r.queryValue("page") == "1")
            return FixtureResponse::json(200, tenantListAnswer({1}, 1, 15, 3));
        return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                      {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 9}}}}}}});
    });
    runTask(controller->list()->refresh());
    controller->list()->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 2 && idle(); }));
    EXPECT_EQ(tenantListRequests(server)[1].queryValue("page"), "3");
    const PagedListState* state = controller->list()->state();
    // The state keeps the page that was asked for, while the totals fall back to one page and zero
    // instead of keeping the earlier 3 and 15, even though a row came with the answer.
    EXPECT_EQ(state->page(), 3);
    EXPECT_EQ(state->totalPages(), 1);
    EXPECT_EQ(state->total(), 0);
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{9}));
}

TEST_F(TenantControllerTest, AFailedListKeepsTheRows)
{
    int n = 0;
    answerList([&n](const RecordedRequest&) {
        // The counter is raised inside this test, so the second request sees n == 2 below and the
        // third falls through to the last reply.
        if (n++ == 0)
            return FixtureResponse::json(200, tenantListAnswer({1}, 1, 1, 1));
        if (n == 2)
            return FixtureResponse::json(200, QJsonObject{{"success", false}});
        // Success is claimed, but the row is the number 1 and not an object, so this fails while
        // being read and not because the server refused.
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{1}}}}});
    });
    TenantList* list = controller->list();
    runTask(list->refresh());
    runTask(list->refresh());
    runTask(list->refresh());
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{1}));
    // Two failed loads, two messages: a refusal without text gives the plain sentence, and an
    // unreadable row gives the longer prefix followed by the detail.
    ASSERT_EQ(ui.messages("error").size(), 2);
    EXPECT_EQ(ui.messages("error")[0], "Failed to fetch tenants");
    EXPECT_TRUE(ui.messages("error")[1].startsWith("An error occurred while fetching tenants: "));
}

TEST_F(TenantControllerTest, OverlappingLoadsShowOnlyTheNewestAnswer)
{
    int n = 0;
    answerList([&n](const RecordedRequest&) {
        // The first request is answered with tenant 1 after 250 ms and the second with tenant 2 at
        // once, so the older answer is the later one to arrive.
        auto r = FixtureResponse::json(200, tenantListAnswer({++n == 1 ? 1 : 2}, 1, 1, 1));
        if (n == 1)
            r.delayMs = 250;
        return r;
    });
    QList<QList<qint64>> seen;
    // Records the ids at each change signal, which exposes a brief flash of stale rows that the
    // final state would hide.
    QObject::connect(controller->list(), &PagedListBase::rowsChanged, controller.get(),
                     [&] { seen << tenantIds(*controller); });
    fireAndForget(controller->list()->refresh(), "test");
    // The second load must not start until the server has the first request, or the counter could
    // give the delay to the wrong one.
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(controller->list()->refresh(), "test");
    ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 2 && idle(); }));
    spinFor(50);
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{2}));
    // One change in total, and it holds tenant 2: the superseded answer neither shows its rows nor
    // signals.
    EXPECT_EQ(seen, (QList<QList<qint64>>{{2}}));
}

TEST_F(TenantControllerTest, TheSameSearchWhileItRunsIsNotSentAgain)
{
    answerList([](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, tenantListAnswer({1}, 1, 1, 1));
        // Keeps the first search in flight while the second, identical one is started.
        r.delayMs = 100;
        return r;
    });
    fireAndForget(controller->list()->search("Grace"), "test");
    fireAndForget(controller->list()->search("Grace"), "test");
    ASSERT_TRUE(spinUntil([&] { return controller->list()->rows().size() == 1 && idle(); }));
    // Longer than the reply delay, so a repeat that was queued behind the first search would have
    // shown up in the count.
    spinFor(120);
    EXPECT_EQ(tenantListRequests(server).size(), 1);
}

TEST_F(TenantControllerTest, ASearchLeavesTheRegistersOwnRows)
{
    answerList([](const RecordedRequest& r) {
        // Only requests with a search key find nothing, so the two row sets can be told apart by
        // size.
        if (r.hasQueryKey("search"))
            return FixtureResponse::json(200, tenantListAnswer({}, 1, 0, 1));
        return FixtureResponse::json(200, tenantListAnswer({1, 2}, 1, 2, 1));
    });
    runTask(controller->list()->refresh());
    runTask(controller->list()->search("zzz"));
    EXPECT_TRUE(controller->list()->rows().isEmpty());
    EXPECT_TRUE(controller->list()->rowsFromSearch());
    // tenants() still holds the two rows loaded without a search, while the list's rows and total
    // describe the search result. Code that needs the unsearched rows must read tenants().
    EXPECT_EQ(controller->tenants().size(), 2);
    EXPECT_EQ(controller->list()->state()->total(), 0);
    // An empty search is the page shown again without it.
    runTask(controller->list()->search(QString()));
    EXPECT_FALSE(tenantListRequests(server).last().hasQueryKey("search"));
    EXPECT_EQ(controller->list()->rows().size(), 2);
}

TEST_F(TenantControllerTest, DetailsAreKeyedById)
{
    // Tenant 1 answers slowly and tenant 2 immediately, so the detail requests finish in the
    // opposite order to their start.
    server.on("GET", "/api/agent/tenants/1", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, tenantAnswer(1));
        r.delayMs = 250;
        return r;
    });
    server.on("GET", "/api/agent/tenants/2", FixtureResponse::json(200, tenantAnswer(2)));
    fireAndForget(controller->fetchTenantDetails("1"), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(controller->fetchTenantDetails("2"), "test");
    ASSERT_TRUE(server.waitForRequests(2)); // not skipped while A loads
    ASSERT_TRUE(spinUntil([&] { return controller->hasSelectedTenant(); }));
    // The flag follows the newest request: it is already down although the request for tenant 1
    // may still be waiting for its answer.
    EXPECT_FALSE(controller->isLoadingDetails());
    spinFor(300); // A's late answer arrives and is dropped
    EXPECT_EQ(controller->selectedTenant()->id, 2);
    EXPECT_FALSE(controller->isLoadingDetails());
}

TEST_F(TenantControllerTest, DetailsRefuseForeignAndInvalidIds)
{
    // The record returned has id 4 although 3 was asked for; it must not become the selected
    // tenant.
    server.on("GET", "/api/agent/tenants/3", FixtureResponse::json(200, tenantAnswer(4)));
    runTask(controller->fetchTenantDetails("3"));
    EXPECT_FALSE(controller->hasSelectedTenant());
    runTask(controller->fetchTenantDetails("3x"));
    // Still the single request from the call before, so "3x" was refused without reaching the
    // server.
    EXPECT_EQ(server.requestCount(), 1);
    server.on("GET", "/api/agent/tenants/5", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    runTask(controller->fetchTenantDetails("5"));
    // One message after three failed calls: the mismatched record and the malformed id are dropped
    // silently, and only the server's refusal is reported.
    EXPECT_EQ(ui.messages("error"), (QStringList{"Failed to fetch tenant details"}));
}

TEST_F(TenantControllerTest, CreateShowsItsTextsAndReloadsPageOne)
{
    server.on("POST", "/api/agent/tenants", FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 8}}}}));
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, tenantListAnswer({8}, 1, 1, 1)); });
    EXPECT_TRUE(runTask(controller->createTenant({{"first_name", "Neema"}})));
    EXPECT_EQ(ui.messages("success"), (QStringList{"Tenant created successfully"}));
    // createTenant doesn't wait for the reload it starts, so the list request has to be awaited
    // separately.
    ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 1 && idle(); }));
    EXPECT_EQ(tenantListRequests(server)[0].queryValue("page"), "1");
    EXPECT_FALSE(controller->isCreating());

    // Setting the same route again replaces its answer. An error status puts the server's message
    // behind a prefix, while a 200 with success false and no message gives the plain text further
    // down.
    server.on("POST", "/api/agent/tenants",
              FixtureResponse::json(409, QJsonObject{{"success", false}, {"message", "A tenant with this email already exists"}}));
    EXPECT_FALSE(runTask(controller->createTenant({{"first_name", "Neema"}})));
    EXPECT_EQ(ui.messages("error").last(), "An error occurred while creating tenant: A tenant with this email already exists");
    server.on("POST", "/api/agent/tenants", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    EXPECT_FALSE(runTask(controller->createTenant({})));
    EXPECT_EQ(ui.messages("error").last(), "Failed to create tenant");
}

TEST_F(TenantControllerTest, ADoublePressCreatesOnce)
{
    // The 100 ms delay keeps the first creation running while the second call is made.
    server.on("POST", "/api/agent/tenants", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, QJsonObject{{"success", true}});
        r.delayMs = 100;
        return r;
    });
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, tenantListAnswer({}, 1, 0, 1)); });
    // Starts as true so that the false expected below can only come from the second call's result.
    bool second = true;
    fireAndForget(controller->createTenant({}), "test");
    // The controller and the result are passed as parameters, not captured. The lambda is a
    // temporary that is gone after this statement, and captures would go with it, whereas the
    // coroutine frame keeps its own copies of the pointer and the reference.
    fireAndForget([](TenantController* c, bool& out) -> QCoro::Task<void> { out = co_await c->createTenant({}); }(
                      controller.get(), second),
                  "test");
    ASSERT_TRUE(spinUntil([&] { return !controller->isCreating(); }));
    EXPECT_FALSE(second);
    EXPECT_EQ(countRequests(server, "POST", "/api/agent/tenants"), 1);
}

TEST_F(TenantControllerTest, UpdateShowsSuccessBeforeItReloads)
{
    QStringList order;
    server.on("PUT", "/api/agent/tenants/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"message", "Saved"}}));
    server.on("GET", "/api/agent/tenants/4", [&](const RecordedRequest&) {
        // Notes how many success messages had been shown when the request arrived, which turns the
        // order of message and reload into text that can be compared.
        order << QStringLiteral("details:%1").arg(ui.count("success"));
        return FixtureResponse::json(200, tenantAnswer(4));
    });
    answerList([&](const RecordedRequest& r) {
        order << QStringLiteral("list:%1:%2").arg(ui.count("success")).arg(r.queryValue("page"));
        return FixtureResponse::json(200, tenantListAnswer({4}, 1, 1, 1));
    });
    EXPECT_TRUE(runTask(controller->updateTenant("4", {{"first_name", "Zawadi"}})));
    // Reads as: details fetched after one success message, then list page 1 after the same
    // message. No spinning is needed here because updateTenant finishes both reloads before it
    // returns.
    EXPECT_EQ(order, (QStringList{"details:1", "list:1:1"}));
    // The server's own message is shown in place of a built-in text.
    EXPECT_EQ(ui.messages("success"), (QStringList{"Saved"}));
    EXPECT_EQ(controller->selectedTenant()->id, 4);

    // Resets the recorded requests, so the count below covers the failed update alone.
    server.clear();
    server.on("PUT", "/api/agent/tenants/4", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    EXPECT_FALSE(runTask(controller->updateTenant("4", {})));
    EXPECT_EQ(ui.messages("error").last(), "Failed to update tenant");
    EXPECT_EQ(server.requestCount(), 1); // a failed update reloads nothing
    server.on("PUT", "/api/agent/tenants/4", FixtureResponse::json(500, QJsonObject{{"message", "boom"}}));
    EXPECT_FALSE(runTask(controller->updateTenant("4", {})));
    EXPECT_EQ(ui.messages("error").last(), "An error occurred while updating tenant: boom");
    EXPECT_FALSE(controller->isUpdating());
}

// Sets the leases of the selected tenant against those of tenant 1, the one being archived. When
// selected is 1, selectedLeases has no effect, since tenant 1 answers with targetLeases.
struct ArchiveCase {
    const char* name;
    int selected;           // 0: none loaded
    QJsonArray selectedLeases;
    QJsonArray targetLeases; // of tenant 1, as its own record answers
    bool refused;
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class TenantArchiveTest : public TenantControllerTest, public ::testing::WithParamInterface<ArchiveCase> {};

const QJsonArray kActive{QJsonObject{{"lease_id", 1}, {"lease_status", "Active"}}};
// Two different ended states, so a lease list that isn't empty must still allow archiving.
const QJsonArray kEnded{QJsonObject{{"lease_status", "terminated"}}, QJsonObject{{"lease_status", "expired"}}};

TEST_P(TenantArchiveTest, TheLeasesOfTheTenantArchivedDecide)
{
    const auto& c = GetParam();
    // Starts on the tenant's own page, so ending up at the list afterwards proves that archiving
    // navigated.
    RouterDelegate router(QStringLiteral("/agent/tenants/1"));
    RouterDelegate::setRoot(&router);
    server.on("GET", "/api/agent/tenants/1", FixtureResponse::json(200, tenantAnswer(1, c.targetLeases)));
    server.on("GET", "/api/agent/tenants/2", FixtureResponse::json(200, tenantAnswer(2, c.selectedLeases)));
    server.on("DELETE", "/api/agent/tenants/1", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, tenantListAnswer({}, 1, 0, 1)); });
    if (c.selected)
        runTask(controller->fetchTenantDetails(QString::number(c.selected)));

    const bool ok = runTask(controller->archiveTenant("1"));
    // The root points at a local object, so it is cleared before the assertions: a fatal one
    // returns early and would leave the pointer dangling for later tests.
    RouterDelegate::setRoot(nullptr);

    EXPECT_EQ(ok, !c.refused);
    // A refusal has to happen before the DELETE is sent, not as a reaction to the server's answer.
    EXPECT_EQ(countRequests(server, "DELETE", "/api/agent/tenants/1"), c.refused ? 0 : 1);
    if (c.refused) {
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].title, "Cannot Archive");
        EXPECT_EQ(ui.shown[0].message, "This tenant has active leases. Please terminate all leases before archiving.");
    } else {
        EXPECT_EQ(ui.messages("success"), (QStringList{"Tenant archived successfully"}));
        EXPECT_EQ(router.currentLocation(), "/agent/tenants");
        ASSERT_TRUE(spinUntil([&] { return tenantListRequests(server).size() == 1; }));
    }
    EXPECT_FALSE(controller->isArchiving());
}

// The first two cases select tenant 2 with leases opposite to those of tenant 1, so a check on the
// selected record would give the wrong result in both. In noneLoadedActive nothing is selected, so
// the refusal requires the controller to fetch tenant 1's record itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, TenantArchiveTest,
    ::testing::Values(ArchiveCase{"otherSelectedWithActiveLease", 2, kActive, kEnded, false},
                      ArchiveCase{"otherSelectedButTargetActive", 2, kEnded, kActive, true},
                      ArchiveCase{"selectedActive", 1, {}, kActive, true},
                      ArchiveCase{"selectedEnded", 1, {}, kEnded, false},
                      ArchiveCase{"noneLoadedActive", 0, {}, kActive, true},
                      ArchiveCase{"noneLoadedNoLeases", 0, {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TenantControllerTest, ArchiveFailureTexts)
{
    // Answers without leases, so the archive attempts get past the lease check and reach the
    // DELETE whose failure is tested.
    server.on("GET", "/api/agent/tenants/1", FixtureResponse::json(200, tenantAnswer(1)));
    runTask(controller->fetchTenantDetails("1"));
    server.on("DELETE", "/api/agent/tenants/1", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    EXPECT_FALSE(runTask(controller->archiveTenant("1")));
    EXPECT_EQ(ui.messages("error").last(), "Failed to archive tenant");
    server.on("DELETE", "/api/agent/tenants/1",
              FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "This tenant has active leases."}}));
    EXPECT_FALSE(runTask(controller->archiveTenant("1")));
    EXPECT_EQ(ui.messages("error").last(), "An error occurred while archiving tenant: This tenant has active leases.");
    EXPECT_FALSE(runTask(controller->archiveTenant("x1")));
    // One DELETE for each of the two server failures; the malformed "x1" added none.
    EXPECT_EQ(countRequests(server, "DELETE", "/api/agent/tenants/1"), 2);
}

TEST_F(TenantControllerTest, DropdownRowsAndTheirFailureText)
{
    server.on("GET", "/api/agent/tenants",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 3}, {"name", "Amani Kiptoo"}}}}}}}));
    runTask(controller->fetchTenantsForDropdowns(QString(" Ama ")));
    // The pick-list trims its search, " Ama " becoming "Ama", and sends neither page nor limit.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"dropdown", "true"}, {"search", "Ama"}}));
    ASSERT_EQ(controller->dropdownTenants().size(), 1);
    EXPECT_EQ(controller->dropdownTenants()[0].value("name").toString(), "Amani Kiptoo");
    EXPECT_FALSE(controller->isLoadingDropdownTenants());

    server.on("GET", "/api/agent/tenants", FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(controller->fetchTenantsForDropdowns());
    // Waits for the message to appear instead of expecting it as soon as the task has returned.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_TRUE(ui.messages("error")[0].startsWith("Failed to load tenants for dropdown: "));
    EXPECT_TRUE(ui.messages("error")[0].contains("Database down"));
    EXPECT_EQ(controller->dropdownTenants().size(), 1); // kept
}

TEST_F(TenantControllerTest, PropertiesAndUnitsOfATenant)
{
    server.on("GET", "/api/agent/tenants/6/properties-units",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonArray{QJsonObject{{"id", 2}, {"property_name", "Kilimani Heights"}}}}}));
    runTask(controller->fetchTenantPropertiesAndUnits("6"));
    ASSERT_EQ(controller->tenantPropertiesUnits().size(), 1);
    // Success with an object that holds no list of properties: this counts as an empty result, so
    // the row from the first call is cleared and no error is shown.
    server.on("GET", "/api/agent/tenants/6/properties-units",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"other", 1}}}}));
    runTask(controller->fetchTenantPropertiesAndUnits("6"));
    EXPECT_TRUE(controller->tenantPropertiesUnits().isEmpty());
    EXPECT_EQ(ui.count("error"), 0);
    server.on("GET", "/api/agent/tenants/6/properties-units", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    runTask(controller->fetchTenantPropertiesAndUnits("6"));
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_TRUE(ui.messages("error")[0].startsWith("Failed to load tenant properties: "));
}

TEST_F(TenantControllerTest, SignOutClearsEverything)
{
    // The pick-list and the paged list share one path, so the dropdown key decides which shape to
    // return. The pick-list rows come as a bare array here, a form that must be accepted as well
    // as the nested one.
    answerList([](const RecordedRequest& r) {
        if (r.hasQueryKey("dropdown"))
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{QJsonObject{{"id", 1}}}}});
        return FixtureResponse::json(200, tenantListAnswer({1, 2}, 2, 12, 3));
    });
    server.on("GET", "/api/agent/tenants/1", FixtureResponse::json(200, tenantAnswer(1)));
    // Filter, rows, selection and pick-list are all requested first, with a total of 12, so the
    // checks after clear() compare against state that was filled.
    runTask(controller->list()->applyFilters(withStatus("active")));
    runTask(controller->fetchTenantDetails("1"));
    runTask(controller->fetchTenantsForDropdowns());
    controller->clear();
    EXPECT_TRUE(controller->list()->rows().isEmpty());
    EXPECT_TRUE(controller->tenants().isEmpty());
    EXPECT_FALSE(controller->hasSelectedTenant());
    EXPECT_TRUE(controller->dropdownTenants().isEmpty());
    // Clearing resets the query too; otherwise the next user's first load would still be filtered
    // by "active".
    EXPECT_FALSE(controller->list()->query().status);
    EXPECT_EQ(controller->list()->state()->page(), 1);
    EXPECT_EQ(controller->list()->state()->total(), 0);
}

} // namespace

// fetchTenants: a page in place of the rows, or the next one appended; the
// light pick-list under its own names.
TEST_F(TenantControllerTest, FetchTenantsReplacesOrAppendsAPage)
{
    answerList([](const RecordedRequest& r) {
        // The ids are derived from the page requested: page 2 gives 20 and 21. A request without a
        // page would give 0 and 1, so the first expectation also proves that the default page 1 is
        // sent.
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, tenantListAnswer({page * 10, page * 10 + 1}, page, 6, 3));
    });
    runTask(controller->fetchTenants());
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{10, 11}));
    runTask(controller->fetchTenants(2));
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{20, 21}));
    // The second argument appends: page 3 brings 30 and 31, which go behind the rows of page 2.
    // Without it, as in the call before, the new page replaces the rows.
    runTask(controller->fetchTenants(3, true));
    EXPECT_EQ(tenantIds(*controller), (QList<qint64>{20, 21, 30, 31}));
    EXPECT_EQ(controller->list()->state()->page(), 3);
    // Compares addresses, so both names must return the same list and not merely equal copies.
    EXPECT_EQ(&controller->tenantsForDropdown(), &controller->dropdownTenants());
    EXPECT_EQ(controller->isLoadingTenantsDropdown(), controller->isLoadingDropdownTenants());
}
