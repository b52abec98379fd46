/*
 * Runs the refund requests controller against a fixture HTTP server and checks both the queries it
 * sends and the list state it keeps from the answers. Each test builds a Fixture, which registers
 * the API service and a default answer, then takes the controller from the registry once its first
 * load has settled. That load counts as request 1, so later request counts start from there. Tests
 * replace the answer on the same route to bring in delays, failures or other body shapes.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {
// A page of `count` rows numbered from `first`, in the envelope's items.
FixtureResponse itemsAnswer(int first, int count, int total, int page, int delayMs = 0)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", first + i}, {"status", "pending"}});
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"items", rows}, {"total", total}, {"page", page}, {"limit", count}});
    r.delayMs = delayMs;
    return r;
}

struct Fixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    Fixture()
    {
        // The member server is constructed before this body runs, so its base URL can be handed to
        // the service here, ahead of the controller's first load.
        Registry::instance().put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        // Page 3 gives ids 11 to 15. A total of 23 at 5 a page makes 5 pages, and the last page is
        // answered with five rows too, since the count is fixed.
        server.on("GET", "/api/agent/deposits/refund-requests", [](const RecordedRequest& r) {
            const int page = r.queryValue("page").toInt();
            return itemsAnswer((page - 1) * 5 + 1, 5, 23, page);
        });
    }
    DepositRefundRequestsController& controller()
    {
        Registry::instance().lazyPut<DepositRefundRequestsController>();
        auto& c = Registry::instance().find<DepositRefundRequestsController>();
        // Waiting for an answer as well as for idle keeps the wait from ending before the first
        // load has started.
        EXPECT_TRUE(spinUntil([&] { return c.list()->state()->hasAnswer() && !c.list()->state()->isLoading(); }));
        return c;
    }
};
} // namespace

TEST(RefundRequestsController, PagesWithinBoundsAndSendsTheChosenSize)
{
    Fixture f;
    auto& c = f.controller();
    ASSERT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "5");
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("status"));
    EXPECT_EQ(c.list()->state()->totalPages(), 5);
    // 0 and 6 lie just outside pages 1 to 5. The short spin gives a wrongly sent request time to
    // reach the server before the count is read.
    c.goToPage(0);
    c.goToPage(6);
    spinFor(20);
    EXPECT_EQ(f.server.requestCount(), 1);
    c.goToPage(5);
    ASSERT_TRUE(f.server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isLoading(); }));
    EXPECT_EQ(c.list()->state()->page(), 5);
    // Called from page 5, which would not exist at 20 rows a page (23 rows fill 2 pages), so the
    // new size has to start again at page 1.
    c.changePageSize(20);
    ASSERT_TRUE(f.server.waitForRequests(3));
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "20");
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
}

TEST(RefundRequestsController, OneLoadMoreAtATimeAndAFailedOneKeepsThePage)
{
    Fixture f;
    auto& c = f.controller();
    // The 150 ms delay keeps the first load running while the second is called.
    f.server.on("GET", "/api/agent/deposits/refund-requests", [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return itemsAnswer((page - 1) * 5 + 1, 5, 23, page, 150);
    });
    fireAndForget(c.loadMoreRefundRequests(), "test");
    fireAndForget(c.loadMoreRefundRequests(), "test");
    ASSERT_TRUE(f.server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([&] { return c.list()->rows().size() == 10; }));
    // Longer than the 150 ms delay, so a second load that was merely queued behind the first would
    // show up as a third request.
    spinFor(200);
    EXPECT_EQ(f.server.requestCount(), 2) << "the second press while one ran asked nothing";
    EXPECT_EQ(c.list()->state()->page(), 2);

    f.server.on("GET", "/api/agent/deposits/refund-requests", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    runTask(c.loadMoreRefundRequests());
    EXPECT_EQ(c.list()->state()->page(), 2) << "the page moves only with an answer";
    EXPECT_EQ(c.list()->rows().size(), 10);
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while fetching refund requests: Down");
    // With a working answer back, the next load asks for page 3. Had the failure moved the page
    // on, it would ask for 4.
    f.server.on("GET", "/api/agent/deposits/refund-requests", [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return itemsAnswer((page - 1) * 5 + 1, 5, 23, page);
    });
    runTask(c.loadMoreRefundRequests());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3") << "the same page is asked again";
}

TEST(RefundRequestsController, TypedTextGoesWithTheNextStatusChoiceAndResetClearsBoth)
{
    Fixture f;
    auto& c = f.controller();
    c.setSearchQuery("Achieng");
    spinFor(20);
    EXPECT_EQ(f.server.requestCount(), 1) << "typing sends nothing";
    runTask(c.selectStatus(QString("pending")));
    EXPECT_EQ(f.server.lastRequest().queryValue("status"), "pending");
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "Achieng");
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
    EXPECT_TRUE(c.hasActiveFilters());
    runTask(c.clearFilters());
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("status"));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
    EXPECT_FALSE(c.hasActiveFilters());

    // Coming back to the page asks for the page shown, with what is kept.
    runTask(c.selectStatus(QString("approved")));
    c.goToPage(3);
    // Both conditions are needed: goToPage is not awaited, and reenter must start from a settled
    // page 3.
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isLoading() && c.list()->state()->page() == 3; }));
    runTask(c.reenter());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3");
    EXPECT_EQ(f.server.lastRequest().queryValue("status"), "approved");
    c.clear();
    EXPECT_TRUE(c.list()->rows().isEmpty());
    EXPECT_FALSE(c.selectedStatus());
}

TEST(RefundRequestsController, AnswerShapesAndRefusals)
{
    Fixture f;
    struct Case {
        QByteArray body;
        int rows, total, pages, page;
    };
    // The first body nests its rows and paging: 12 rows at 5 a page round up to 3 pages. The
    // second gives no total, so its 4 rows count as the total. The third has no rows and a stated
    // total of 0, giving 0 pages, while the fourth has a limit of 0 and is expected to give 1
    // page.
    const Case cases[] = {
        {R"({"success":true,"data":{"data":[{},{},{}],"pagination":{"total":12,"page":2,"limit":5}}})", 3, 12, 3, 2},
        {R"({"success":true,"items":[{},{},{},{}]})", 4, 4, 1, 1},
        {R"({"success":true,"total":0})", 0, 0, 0, 1},
        {R"({"success":true,"data":{"data":[],"pagination":{"limit":0}}})", 0, 0, 1, 1},
    };
    auto& c = f.controller();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body.constData());
        // One controller serves all the cases, so each answer must replace what the last one left:
        // page 2 from the first case has to return to 1 in the second.
        f.server.on("GET", "/api/agent/deposits/refund-requests", FixtureResponse::json(200, k.body));
        runTask(c.fetchRefundRequests());
        EXPECT_EQ(c.list()->rows().size(), k.rows);
        EXPECT_EQ(c.list()->state()->total(), k.total);
        EXPECT_EQ(c.list()->state()->totalPages(), k.pages);
        EXPECT_EQ(c.list()->state()->page(), k.page);
    }
    // Status 200 with success false still counts as a failure, and as the body carries no message,
    // the fixed text follows the prefix.
    f.server.on("GET", "/api/agent/deposits/refund-requests", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    runTask(c.fetchRefundRequests());
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while fetching refund requests: Failed to fetch refund requests");
}
