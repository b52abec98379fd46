/*
 * Drives the tenant maintenance controller against a local HTTP server that answers with numbered
 * rows, and checks both the requests it sends and the state it keeps. The fixture registers the
 * API service, then builds the controller; a test may swap a route's answer before it runs the
 * next action. Rows live in two places: loadedRequests() holds the plain list and
 * requests()->rows() what is shown, and a search changes the second alone. Waiting goes through
 * runTask for a task and spinUntil for a condition, since answers arrive through the event loop.
 */
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Rows numbered from the page (five a page), so an answer tells which request it is for.
QJsonObject tmPage(int page, int total, int idBase = 0)
{
    QJsonArray rows;
    // Page 3 of 13 rows runs i from 10 to 12 and gives ids 11 to 13. A page past the end gives an
    // empty array.
    for (int i = (page - 1) * 5; i < std::min(total, page * 5); ++i)
        rows.append(QJsonObject{{"id", idBase + i + 1}, {"title", QStringLiteral("Request %1").arg(idBase + i + 1)}});
    // The division rounds up: 23 rows make (23 + 4) / 5 = 5 pages, and an empty list still counts
    // as one page.
    const QJsonObject pagination{{"page", page}, {"limit", 5}, {"total", total}, {"totalPages", std::max(1, (total + 4) / 5)}};
    return {{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", pagination}}}};
}

QList<int> tmIds(const QList<MaintenanceListItem>& rows)
{
    QList<int> out;
    for (const MaintenanceListItem& r : rows)
        out << int(r.id.value_or(-1));
    return out;
}

// Notes how many requests the server had seen when each success dialog opened.
class OrderBridge : public RecordingUiBridge {
public:
    explicit OrderBridge(const FixtureHttpServer& s) : server(s) {}
    QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                        std::optional<QString> warning) override
    {
        // The count is taken before the dialog is awaited, so a reload sent once it has closed is
        // not in it.
        requestsAtSuccess.append(server.requestCount());
        co_await RecordingUiBridge::showSuccessDialog(message, title, autoClose, onPressed, warning);
    }
    const FixtureHttpServer& server;
    QList<int> requestsAtSuccess;
};

class TenantMaintenanceControllerTest : public ::testing::Test {
protected:
    TenantMaintenanceControllerTest() : ui(server)
    {
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        // The handler reads total and delayNext at the time of the request, so a test can change
        // them after the fixture is built.
        server.on("GET", "/api/tenant/maintenance", [this](const RecordedRequest& r) {
            FixtureResponse answer = FixtureResponse::json(200, tmPage(r.queryValue("page").toInt(), total));
            // A search gets ids 101 and 102 whatever page it asks for, so its rows can't be
            // mistaken for those of a plain load.
            if (r.hasQueryKey("search"))
                answer = FixtureResponse::json(200, tmPage(1, 2, 100));
            answer.delayMs = delayNext;
            // The delay serves one request. A second one sent meanwhile is answered at once and
            // overtakes it, which the test of overlapping loads needs.
            delayNext = 0;
            return answer;
        });
        c = std::make_unique<TenantMaintenanceController>();
    }
    // Compares the path but not the method, so a POST that creates a request is in the list too.
    // After a create, the last entry is the reload.
    QList<RecordedRequest> listCalls() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/tenant/maintenance")
                out << r;
        return out;
    }

    // Members are destroyed from the last to the first: the controller goes before the bridge, and
    // the bridge before the server it holds a reference to.
    FixtureHttpServer server;
    OrderBridge ui;
    int total = 23;
    int delayNext = 0;
    std::unique_ptr<TenantMaintenanceController> c;
};

TEST_F(TenantMaintenanceControllerTest, TheFirstLoadAsksPageOneOfFiveAndNothingElse)
{
    c->onInit();
    // onInit() is not awaited here, so the test polls. Being idle isn't enough on its own, as it
    // could also mean that the load hasn't started.
    ASSERT_TRUE(spinUntil([&] { return !listCalls().isEmpty() && !c->requests()->state()->isBusy(); }));
    EXPECT_EQ(listCalls().first().rawQuery, QByteArray("page=1&limit=5"));
    EXPECT_EQ(tmIds(c->loadedRequests()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tmIds(c->requests()->rows()), tmIds(c->loadedRequests()));
    EXPECT_EQ(c->requests()->state()->total(), 23);
    EXPECT_EQ(c->requests()->state()->totalPages(), 5);

    // Pages are always asked five at a time, with the filters and the search in force.
    c->setSelectedStatus(QStringLiteral("in_progress"));
    // The status stays with the controller: goToPage(2) isn't given it, yet its request must carry
    // it.
    runTask(c->applyFilters());
    runTask(c->goToPage(2));
    const QUrlQuery q(QString::fromUtf8(listCalls().last().rawQuery));
    EXPECT_EQ(q.queryItemValue("page"), "2");
    EXPECT_EQ(q.queryItemValue("limit"), "5");
    EXPECT_EQ(q.queryItemValue("status"), "in_progress");
    EXPECT_FALSE(q.hasQueryItem("priority"));
}

TEST_F(TenantMaintenanceControllerTest, AnswersWithoutPaginationOrRowsFallBack)
{
    // This load sets the page count to 5, which puts page 3 in range for the goToPage below.
    runTask(c->fetchMaintenance());
    server.on("GET", "/api/tenant/maintenance",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":7}]}})")));
    runTask(c->goToPage(3));
    // Without pagination the page falls back to the one asked for, 3, while the page count becomes
    // 1 and the total 0, even though one row arrived.
    EXPECT_EQ(c->requests()->state()->page(), 3);
    EXPECT_EQ(c->requests()->state()->totalPages(), 1);
    EXPECT_EQ(c->requests()->state()->total(), 0);
    EXPECT_EQ(tmIds(c->loadedRequests()), (QList<int>{7}));

    server.on("GET", "/api/tenant/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    runTask(c->refreshMaintenance(true));
    EXPECT_TRUE(c->loadedRequests().isEmpty());
    EXPECT_TRUE(c->requests()->rows().isEmpty());
    EXPECT_EQ(ui.count("error"), 0);

    // A refusal keeps what was shown and says why.
    server.on("GET", "/api/tenant/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    // The refusal comes with HTTP status 200 and no message, so success being false must be enough
    // to report it, with the controller's own text.
    runTask(c->refreshMaintenance(true));
    EXPECT_EQ(ui.messages("error"), QStringList{"Failed to fetch maintenance requests"});
}

TEST_F(TenantMaintenanceControllerTest, NextPageAppendsOrReplacesAndPagingStaysInRange)
{
    total = 13;
    runTask(c->fetchMaintenance());
    // With true the five new rows go after the five shown; with false, below, page 3 takes the
    // place of all ten.
    runTask(c->loadNextPage(true));
    EXPECT_EQ(c->requests()->state()->page(), 2);
    EXPECT_EQ(c->loadedRequests().size(), 10);
    EXPECT_EQ(c->requests()->rows().size(), 10);
    runTask(c->loadNextPage(false));
    EXPECT_EQ(c->requests()->state()->page(), 3);
    EXPECT_EQ(tmIds(c->requests()->rows()), (QList<int>{11, 12, 13}));

    // Page 3 is the last, so the next page, page 0 and page 4 must send nothing. goToPage(1)
    // accounts for the single request.
    const int before = server.requestCount();
    runTask(c->loadNextPage(true));
    runTask(c->goToPage(0));
    runTask(c->goToPage(4));
    runTask(c->goToPage(1));
    EXPECT_EQ(server.requestCount(), before + 1);
    runTask(c->loadPreviousPage());
    EXPECT_EQ(server.requestCount(), before + 1);
}

TEST_F(TenantMaintenanceControllerTest, ASearchFillsTheShownRowsOnlyAndAnEmptyOneReloads)
{
    runTask(c->fetchMaintenance());
    // The text holds characters with a meaning in a query: unescaped, the & would end the value
    // after "a+b" and start a new key c.
    runTask(c->searchMaintenance(QStringLiteral("a+b&c=d")));
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(listCalls().last().rawQuery)).queryItemValue("search", QUrl::FullyDecoded), "a+b&c=d");
    EXPECT_EQ(listCalls().last().queryValue("search"), "a+b&c=d");
    EXPECT_TRUE(c->isSearching());
    EXPECT_EQ(tmIds(c->requests()->rows()), (QList<int>{101, 102}));
    EXPECT_EQ(tmIds(c->loadedRequests()), (QList<int>{1, 2, 3, 4, 5}));

    // clearFilters keeps the text: the reload still sends it.
    c->setSelectedPriority(QStringLiteral("urgent"));
    runTask(c->clearFilters());
    EXPECT_EQ(listCalls().last().queryValue("search"), "a+b&c=d");
    EXPECT_FALSE(listCalls().last().hasQueryKey("priority"));
    EXPECT_FALSE(c->selectedPriority());

    runTask(c->searchMaintenance(QString()));
    EXPECT_FALSE(c->isSearching());
    EXPECT_FALSE(listCalls().last().hasQueryKey("search"));
    EXPECT_EQ(tmIds(c->requests()->rows()), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(TenantMaintenanceControllerTest, ASearchTypedDuringALoadIsSentAfterItAndOnlyTheNewestAnswerCounts)
{
    delayNext = 300;
    // A QCoro task starts when it is called, so the request goes out while the test keeps the task
    // to wait for later.
    QCoro::Task<void> first = c->fetchMaintenance();
    ASSERT_TRUE(spinUntil([&] { return listCalls().size() == 1; }));
    QCoro::Task<void> typed = c->searchMaintenance(QStringLiteral("tap"));
    // Nothing more goes out while the first load runs.
    EXPECT_EQ(listCalls().size(), 1);
    EXPECT_TRUE(c->requests()->state()->isBusy());
    runTask(std::move(typed));
    runTask(std::move(first));
    ASSERT_EQ(listCalls().size(), 2);
    EXPECT_EQ(listCalls().last().queryValue("search"), "tap");
    EXPECT_EQ(tmIds(c->requests()->rows()), (QList<int>{101, 102}));
    EXPECT_FALSE(c->requests()->state()->isBusy());

    // A forced reload beside a slow load: the slow, older answer is dropped.
    runTask(c->searchMaintenance(QString()));
    // The search left a single page, so goToPage(3) would send nothing unless this reload has
    // restored the five pages.
    ASSERT_EQ(c->requests()->state()->totalPages(), 5);
    delayNext = 300;
    QCoro::Task<void> slow = c->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return listCalls().size() == 4; }));
    runTask(c->searchMaintenance(QString()));
    EXPECT_EQ(listCalls().size(), 4); // an unforced reload during a load is dropped
    // Forced, the reload goes out beside the slow one and is answered first, because the handler
    // has already reset the delay.
    runTask(c->refreshMaintenance(true));
    runTask(std::move(slow));
    // Longer than the 300 ms delay, so the older answer has arrived and would have put page 3 back
    // if it counted.
    spinFor(350);
    EXPECT_EQ(c->requests()->state()->page(), 1);
    EXPECT_EQ(tmIds(c->loadedRequests()), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(TenantMaintenanceControllerTest, CreatingShowsSuccessThenReloadsThenAnswersTrue)
{
    runTask(c->fetchMaintenance());
    runTask(c->goToPage(2));
    server.on("POST", "/api/tenant/maintenance", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    const int before = server.requestCount();
    EXPECT_TRUE(runTask(c->createMaintenanceRequest(QJsonObject{{"title", "Tap"}})));
    EXPECT_EQ(ui.messages("success"), QStringList{"Maintenance request created successfully"});
    // The dialog opened after the create and before the reload of page 1.
    EXPECT_EQ(ui.requestsAtSuccess, QList<int>{before + 1});
    EXPECT_EQ(server.requestCount(), before + 2);
    EXPECT_EQ(listCalls().last().queryValue("page"), "1");
    EXPECT_EQ(c->requests()->state()->page(), 1);

    // The server's message is shown when there is one, else the controller's own text.
    for (const auto& [body, shown] : {std::pair{QByteArray(R"({"success":false,"message":"Unit is not allocated to you"})"),
                                                QStringLiteral("Unit is not allocated to you")},
                                      std::pair{QByteArray(R"({"success":false})"),
                                                QStringLiteral("Failed to create maintenance request")}}) {
        ui.shown.clear();
        server.on("POST", "/api/tenant/maintenance", FixtureResponse::json(200, body));
        const int sent = server.requestCount();
        EXPECT_FALSE(runTask(c->createMaintenanceRequest(QJsonObject{{"title", "Tap"}})));
        spinUntil([&] { return ui.count("error") > 0; });
        EXPECT_EQ(ui.messages("error"), QStringList{shown});
        EXPECT_EQ(server.requestCount(), sent + 1); // no reload after a refusal
    }
}

TEST_F(TenantMaintenanceControllerTest, AllocatedPropertiesKeepOnlyTheMapEntries)
{
    struct Case {
        QByteArray body;
        QList<int> ids;
        QString error;
    };
    // Entries that are no objects, here 7 and "x", are dropped, and the list may also sit one
    // level deeper under data. An object without a list is an error, not an empty result.
    const QList<Case> cases{
        {R"({"success":true,"data":[{"id":1,"units":[]},7,"x",{"id":2}]})", {1, 2}, {}},
        {R"({"success":true,"data":{"data":[{"id":3}]}})", {3}, {}},
        {R"({"success":true,"data":{}})", {}, "Failed to fetch tenant properties and units"},
        {R"({"success":false,"message":"No tenant record"})", {}, "No tenant record"},
    };
    for (const Case& k : cases) {
        ui.shown.clear();
        server.on("GET", "/api/tenant/tenants/get-my/properties-units", FixtureResponse::json(200, k.body));
        const QList<QJsonObject> got = runTask(c->getMyTenantPropertiesAndUnits());
        QList<int> ids;
        for (const QJsonObject& p : got)
            ids << p.value("id").toInt();
        EXPECT_EQ(ids, k.ids) << k.body.constData();
        // Waits where an error is due. In the other cases the condition would never hold and the
        // wait would run out its time.
        if (!k.error.isEmpty())
            spinUntil([&] { return ui.count("error") > 0; });
        EXPECT_EQ(ui.messages("error"), k.error.isEmpty() ? QStringList{} : QStringList{k.error}) << k.body.constData();
    }
}

TEST_F(TenantMaintenanceControllerTest, DetailsShowOnlyTheRoutesRequest)
{
    server.on("GET", "/api/tenant/maintenance/12",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":12,"title":"Tap"}})")));
    DetailState state(QStringLiteral("12"), DetailState::integerIds());
    runTask(c->fetchMaintenanceDetails(QStringLiteral("12"), &state));
    ASSERT_TRUE(c->selectedMaintenanceFor("12"));
    EXPECT_EQ(c->selectedMaintenanceFor("12")->title, QString("Tap"));
    // The selected request is handed out for its own id alone, so a screen for 13 doesn't show 12.
    EXPECT_FALSE(c->selectedMaintenanceFor("13"));
    EXPECT_FALSE(c->isLoadingDetails());

    // An id that is no whole number sends nothing and reads as not found.
    const int before = server.requestCount();
    DetailState other(QStringLiteral("abc"), DetailState::integerIds());
    runTask(c->fetchMaintenanceDetails(QStringLiteral("abc"), &other));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_TRUE(other.isNotFound());
    // The request loaded before, 12, must not stay selected under the new id.
    EXPECT_FALSE(c->selectedMaintenance());

    server.on("GET", "/api/tenant/maintenance/404", FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Maintenance request not found"})")));
    DetailState gone(QStringLiteral("404"), DetailState::integerIds());
    runTask(c->fetchMaintenanceDetails(QStringLiteral("404"), &gone));
    EXPECT_FALSE(gone.isShowing());
    spinUntil([&] { return ui.count("error") > 0; });
    EXPECT_EQ(ui.messages("error"), QStringList{"Maintenance request not found"});
}

TEST_F(TenantMaintenanceControllerTest, SignOutForgetsRowsFiltersSearchAndTheRequest)
{
    runTask(c->fetchMaintenance());
    c->setSelectedStatus(QStringLiteral("pending"));
    runTask(c->searchMaintenance(QStringLiteral("tap")));
    c->clear();
    EXPECT_TRUE(c->loadedRequests().isEmpty());
    EXPECT_TRUE(c->requests()->rows().isEmpty());
    EXPECT_FALSE(c->selectedStatus());
    EXPECT_TRUE(c->searchQuery().isEmpty());
    EXPECT_FALSE(c->isSearching());
    EXPECT_EQ(c->requests()->state()->page(), 1);
}

} // namespace
