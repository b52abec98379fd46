/*
 * Tests a controller that keeps two paged lists, deposit transactions and the tenant's own deposit
 * records, and submits refund requests. The fixture's HTTP server builds most answers from the
 * query it receives, so the row ids show which page and search the controller asked for. A test
 * runs a controller task to its end, or leaves it in flight behind a delayed answer, and then
 * compares the recorded requests, the rows and paging state, and the messages caught by the UI
 * bridge. Handlers are replaced in the middle of a test to change what later requests get.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kTransactions = QStringLiteral("/api/tenant/deposits/me/transactions");
const QString kSummary = QStringLiteral("/api/tenant/deposits/me/summary");
const QString kRefund = QStringLiteral("/api/tenant/deposits/me/refund-requests");

// Rows numbered from `first` by page, so an answer tells which request it is for.
QJsonObject tdPage(int page, int total, int first = 1, QJsonObject extra = {})
{
    // Pages count from 1 and hold 5 rows. With page 3 and total 12, i runs over 10 and 11, giving
    // ids 11 and 12; with page 2, total 7 and first 100 it gives 105 and 106. A page past the end
    // gives an empty array.
    QJsonArray rows;
    for (int i = (page - 1) * 5; i < std::min(total, page * 5); ++i)
        rows.append(QJsonObject{{"id", first + i}, {"transaction_type", "charge"}, {"amount", 1000}});
    QJsonObject data{{"data", rows}, {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total}}}};
    // The extras go beside the rows and the pagination, inside the inner object. A key named
    // "data" or "pagination" would replace what was built above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{"success", true}, {"data", data}};
}

QList<int> tdIds(const QList<Deposit>& rows)
{
    // A row without an id becomes -1 instead of being dropped, so the list keeps its length and a
    // comparison with the expected ids fails visibly.
    QList<int> out;
    for (const Deposit& d : rows)
        out << int(d.id.value_or(-1));
    return out;
}

class TenantDepositsControllerTest : public ::testing::Test {
protected:
    TenantDepositsControllerTest()
    {
        // Registered before the controller is created at the end of this constructor, so the
        // service is in place whenever the controller first looks for it.
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        // 12 movements; a search finds 7 of them, numbered from 100.
        server.on("GET", kTransactions, [](const RecordedRequest& r) {
            // The page is read back from the request, so a wrong page number sent by the
            // controller shows up as wrong ids. At 5 rows a page, 12 rows make 3 pages and 7 make
            // 2.
            const int page = r.queryValue("page").toInt();
            const bool searched = !r.queryValue("search").isEmpty();
            return FixtureResponse::json(200, tdPage(page, searched ? 7 : 12, searched ? 100 : 1));
        });
        // 15 records make 3 full pages. One total is text and the other a number, so reading both
        // forms is covered.
        server.on("GET", kSummary, [](const RecordedRequest& r) {
            return FixtureResponse::json(
                200, tdPage(r.queryValue("page").toInt(), 15, 1,
                            {{"summary", QJsonObject{{"total_held", "12500"}, {"total_unpaid", 0}}}}));
        });
        c = std::make_unique<TenantDepositsController>();
    }
    // Keeps the order of the server's record, so at(1) is the second request to that path.
    // Counting by path keeps requests to the other list out of the result.
    QList<RecordedRequest> calls(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the server and
    // the UI bridge still exist. Keep it declared last.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<TenantDepositsController> c;
};

TEST_F(TenantDepositsControllerTest, ASearchFillsTheShownRowsOnlyAndThePagerKeepsToItsPages)
{
    runTask(c->fetchDeposits());
    // The whole query is compared, not single values, so an empty search or status parameter sent
    // along would fail here.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(tdIds(c->deposits()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c->transactions()->state()->totalPages(), 3);

    runTask(c->searchDeposits("SK4"));
    EXPECT_EQ(server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"search", "SK4"}}));
    EXPECT_TRUE(c->isSearching());
    EXPECT_EQ(c->transactions()->state()->total(), 7);
    EXPECT_EQ(c->transactions()->state()->totalPages(), 2);
    EXPECT_EQ(tdIds(c->transactions()->rows()), (QList<int>{100, 101, 102, 103, 104}));
    // The searched rows live in transactions(), while deposits() still holds the page loaded
    // without a search.
    EXPECT_EQ(tdIds(c->deposits()), (QList<int>{1, 2, 3, 4, 5}));

    // The search has 2 pages, so 3 and 0 both lie outside it and must send nothing, although page
    // 3 existed before the search.
    const int before = server.requestCount();
    runTask(c->goToPage(3));
    runTask(c->goToPage(0));
    EXPECT_EQ(server.requestCount(), before);
    runTask(c->goToPage(2));
    EXPECT_EQ(server.lastRequest().queryValue("search"), "SK4");
    // Page 2 of 7 rows holds indexes 5 and 6, numbered from 100.
    EXPECT_EQ(tdIds(c->transactions()->rows()), (QList<int>{105, 106}));

    // Clearing the filter keeps the search and still sends it; "" loads page 1 without it.
    runTask(c->applyFilters(QString("paid")));
    // The list stood on page 2, and a new filter starts again at page 1 because the old position
    // means nothing in the new result.
    EXPECT_EQ(server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"status", "paid"}, {"search", "SK4"}}));
    runTask(c->clearFilters());
    EXPECT_FALSE(c->selectedStatus().has_value());
    EXPECT_EQ(server.lastRequest().queryValue("search"), "SK4");
    runTask(c->searchDeposits(""));
    EXPECT_FALSE(c->isSearching());
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
}

TEST_F(TenantDepositsControllerTest, PagerMovesAreIgnoredWhileTheirListLoads)
{
    runTask(c->fetchDeposits());
    runTask(c->fetchMyDeposits());
    ASSERT_EQ(c->transactions()->state()->totalPages(), 3);
    ASSERT_EQ(c->myDepositList()->state()->totalPages(), 3);
    // Builds a handler that answers after 200 ms, long enough to try a pager move while the list
    // is loading. The total is captured by value because the handler outlives this call.
    auto slow = [](int total) {
        return [total](const RecordedRequest& r) {
            FixtureResponse answer = FixtureResponse::json(200, tdPage(r.queryValue("page").toInt(), total));
            answer.delayMs = 200;
            return answer;
        };
    };
    // Replaced only now, so the two first loads above finish without the delay and both lists
    // start with 3 known pages.
    server.on("GET", kTransactions, slow(12));
    server.on("GET", kSummary, slow(15));
    // Pairs each move with the list it acts on and the path that list loads from, so the loop can
    // watch the right busy state and count the right requests.
    const struct {
        const char* name;
        PagedListBase* list;
        QString path;
        std::function<QCoro::Task<void>()> move;
    } moves[] = {
        {"go to page", c->transactions(), kTransactions, [this] { return c->goToPage(2); }},
        {"next", c->transactions(), kTransactions, [this] { return c->loadNextPage(); }},
        {"previous", c->transactions(), kTransactions, [this] { return c->loadPreviousPage(); }},
        {"my go to page", c->myDepositList(), kSummary, [this] { return c->goToMyDepositsPage(2); }},
        {"my next", c->myDepositList(), kSummary, [this] { return c->loadNextMyDepositsPage(); }},
        {"my previous", c->myDepositList(), kSummary, [this] { return c->loadPreviousMyDepositsPage(); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        const int before = int(calls(m.path).size());
        // Started without waiting, so the move below meets a busy list. The assertion that follows
        // requires the busy state to be set before refresh() first suspends.
        fireAndForget(m.list->refresh(), "test");
        ASSERT_TRUE(m.list->state()->isBusy());
        runTask(m.move());
        ASSERT_TRUE(spinUntil([&] { return !m.list->state()->isBusy(); }));
        // Leaves time after the list turns idle for a move that was queued instead of ignored to
        // reach the server and be counted.
        spinFor(50);
        // The one new request is the refresh itself.
        EXPECT_EQ(int(calls(m.path).size()), before + 1);
        EXPECT_EQ(m.list->state()->page(), 1);
    }
    // Once the list is idle the same move loads.
    runTask(c->loadNextPage());
    EXPECT_EQ(c->transactions()->state()->page(), 2);
}

TEST_F(TenantDepositsControllerTest, PageCountsFollowTheAnswersOwnLimit)
{
    // The count rounds up: 7 rows at 5 a page need 2 pages, and 10 need exactly 2. No rows give 0
    // pages, and a limit of 0 gives 1 page instead of a division by zero.
    EXPECT_EQ(TenantDepositsController::pageCount(0, 5), 0);
    EXPECT_EQ(TenantDepositsController::pageCount(7, 5), 2);
    EXPECT_EQ(TenantDepositsController::pageCount(10, 5), 2);
    EXPECT_EQ(TenantDepositsController::pageCount(3, 0), 1);

    server.on("GET", kTransactions, FixtureResponse::json(200, tdPage(1, 0)));
    runTask(c->fetchDeposits());
    EXPECT_EQ(c->transactions()->state()->totalPages(), 0);
    EXPECT_EQ(c->transactions()->state()->total(), 0);
    // No pagination and no rows: a limit of 0, so one page.
    server.on("GET", kTransactions, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    // Passing true fetches again although the list is already loaded; the page count moving from 0
    // to 1 proves that the new answer arrived.
    runTask(c->fetchDeposits(true));
    EXPECT_EQ(c->transactions()->state()->totalPages(), 1);
    // Neither an empty list nor an answer without rows and pagination counts as an error to show.
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(TenantDepositsControllerTest, ASearchTypedDuringASlowFetchIsSentAfterItAndAnEqualFetchJoinsIt)
{
    // Marks the first request, which is answered after 300 ms; later ones are answered at once.
    // That leaves a window in which the fetch and the search below overlap it.
    int n = 0;
    server.on("GET", kTransactions, [&n](const RecordedRequest& r) {
        const bool searched = !r.queryValue("search").isEmpty();
        FixtureResponse answer = FixtureResponse::json(200, tdPage(1, searched ? 7 : 12, searched ? 100 : 1));
        answer.delayMs = n++ == 0 ? 300 : 0;
        return answer;
    });
    c->onInit();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    // The page's own first fetch asks for what runs already.
    auto again = c->fetchDeposits();
    // A QCoro task starts running when it is called, so both calls have already met the running
    // fetch by the time the count is checked.
    auto search = c->searchDeposits("mpesa");
    EXPECT_EQ(server.requestCount(), 1);
    runTask(std::move(again));
    runTask(std::move(search));
    const QList<RecordedRequest> sent = calls(kTransactions);
    // Two requests for three calls: the repeated fetch shared the first one, and the search waited
    // for it and then sent its own.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).queryValue("search"), "mpesa");
    EXPECT_EQ(tdIds(c->transactions()->rows()), (QList<int>{100, 101, 102, 103, 104}));
}

TEST_F(TenantDepositsControllerTest, OfTwoForcedRefreshesOnlyTheNewerAnswerStays)
{
    int n = 0;
    server.on("GET", kSummary, [&n](const RecordedRequest& r) {
        // The older request gets ids from 1, a total of 1 and a late answer; the newer gets ids
        // from 50, a total of 2 and an immediate one. Rows and totals can therefore both be traced
        // to their request.
        const bool first = n++ == 0;
        FixtureResponse answer = FixtureResponse::json(
            200, tdPage(r.queryValue("page").toInt(), 5, first ? 1 : 50,
                        {{"summary", QJsonObject{{"total_held", first ? 1 : 2}, {"total_unpaid", 0}}}}));
        answer.delayMs = first ? 300 : 0;
        return answer;
    });
    auto older = c->refreshMyDeposits();
    // The second refresh must not start before the server has seen the first, or the slow answer
    // could go to the wrong one.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    auto newer = c->refreshMyDeposits();
    EXPECT_TRUE(c->myDepositList()->state()->isBusy());
    // Running the older task to its end lets its late answer arrive before the checks, which is
    // when it could overwrite the newer rows.
    runTask(std::move(older));
    runTask(std::move(newer));
    EXPECT_EQ(tdIds(c->myDepositList()->rows()), (QList<int>{50, 51, 52, 53, 54}));
    EXPECT_EQ(c->totalHeld(), Money::fromWhole(2));
    EXPECT_FALSE(c->myDepositList()->state()->isBusy());
}

TEST_F(TenantDepositsControllerTest, LoadMoreAppendsTheNextPageAndStopsOnTheLast)
{
    runTask(c->fetchMyDeposits());
    EXPECT_EQ(c->totalHeld(), Money::fromWhole(12500));
    EXPECT_EQ(c->totalUnpaid(), Money());
    EXPECT_EQ(c->myDepositList()->state()->totalPages(), 3);
    // The rows grow from 5 to 10 to 15 as pages 2 and 3 are added. On page 3 of 3 there is nothing
    // left, so the third call sends no request.
    runTask(c->loadMoreMyDeposits());
    EXPECT_EQ(c->myDepositList()->rows().size(), 10);
    EXPECT_EQ(c->myDepositList()->state()->page(), 2);
    runTask(c->loadMoreMyDeposits());
    EXPECT_EQ(c->myDepositList()->rows().size(), 15);
    const int before = server.requestCount();
    runTask(c->loadMoreMyDeposits());
    EXPECT_EQ(server.requestCount(), before);
    // Append on page 1 starts again; the pager replaces.
    runTask(c->fetchMyDeposits(true, false, 1));
    // The 15 collected rows are replaced by the 5 of page 1, not extended with repeated ones.
    EXPECT_EQ(tdIds(c->myDepositList()->rows()), (QList<int>{1, 2, 3, 4, 5}));
    runTask(c->goToMyDepositsPage(3));
    EXPECT_EQ(tdIds(c->myDepositList()->rows()), (QList<int>{11, 12, 13, 14, 15}));

    // The narrow transaction cards append too, skipping a row already shown.
    int n = 0;
    server.on("GET", kTransactions, [&n](const RecordedRequest& r) {
        QJsonObject answer = tdPage(r.queryValue("page").toInt(), 12);
        if (n++ == 1) { // page 2 repeats the last row of page 1 (a row added meanwhile pushed it down)
            // QJsonObject hands out copies, so the changed rows must be put back into data and
            // data back into the answer; without both inserts the extra row would be lost.
            QJsonObject data = answer.value("data").toObject();
            QJsonArray rows = data.value("data").toArray();
            rows.prepend(QJsonObject{{"id", 5}});
            data.insert("data", rows);
            answer.insert("data", data);
        }
        return FixtureResponse::json(200, answer);
    });
    runTask(c->fetchDeposits());
    runTask(c->loadMoreDeposits());
    // The two pages carry 5 and 6 rows, but id 5 comes twice, so 10 remain.
    EXPECT_EQ(tdIds(c->transactions()->rows()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(tdIds(c->deposits()), tdIds(c->transactions()->rows()));
    EXPECT_EQ(c->transactions()->state()->page(), 2);
}

TEST_F(TenantDepositsControllerTest, FailedLoadsKeepTheRowsAndSayWhatFailed)
{
    runTask(c->fetchDeposits());
    server.on("GET", kTransactions, FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})")));
    // Both failures hit a list that already has page 1, so the 5 rows counted below come from the
    // load before the server began to fail.
    runTask(c->fetchDeposits(true));
    runTask(c->searchDeposits("x"));
    EXPECT_EQ(c->transactions()->rows().size(), 5);
    ASSERT_EQ(ui.count("error"), 2);
    // The prefix names the action that failed and the server's own message follows it, so a fetch
    // and a search can be told apart.
    EXPECT_EQ(ui.shown.at(0).message, "An error occurred while fetching deposits: Database down");
    EXPECT_EQ(ui.shown.at(1).message, "An error occurred while searching deposits: Database down");
    server.on("GET", kSummary, FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})")));
    runTask(c->fetchMyDeposits());
    EXPECT_EQ(ui.shown.last().message, "An error occurred while fetching deposits: Database down");
    // This list has never loaded, so its total is still zero.
    EXPECT_EQ(c->totalHeld(), Money());
}

TEST_F(TenantDepositsControllerTest, ARefundRequestSendsItsBodyOnceAndReportsEachOutcome)
{
    int refunds = 0;
    QByteArray answer = R"({"success":true,"message":"Queued","data":{"id":9,"status":"pending"}})";
    int status = 201;
    // The status and the body are captured by reference, so the cases further down change the
    // answer by assigning to them. The first request is delayed to keep it in flight for the
    // checks on a second submit.
    server.on("POST", kRefund, [&](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(status, answer);
        r.delayMs = refunds++ == 0 ? 300 : 0;
        return r;
    });
    // The dialog the request came from closes before the success dialog shows.
    QList<QString> order;
    // Notes how many success messages had been shown when the callback ran, which turns the order
    // of the two events into a text that can be compared.
    const std::function<void()> close = [&] { order << QStringLiteral("closed after %1 success").arg(ui.count("success")); };
    auto first = c->submitRefundRequest(12, "Lease ending", Money::fromWhole(15000), close);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(c->isSubmittingRefund());
    // A submit while another is in flight returns false without sending, which the single recorded
    // refund call confirms.
    EXPECT_FALSE(runTask(c->submitRefundRequest(12, "Again", Money::fromWhole(15000))));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(c->isSubmittingRefund());
    ASSERT_EQ(calls(kRefund).size(), 1);
    const QJsonObject body = calls(kRefund).at(0).jsonBody();
    EXPECT_EQ(body, (QJsonObject{{"lease_id", 12}, {"requested_amount", 15000.0}, {"reason", "Lease ending"}}));
    // Checks the raw bytes, because the id must be written as a bare integer: neither "12" in
    // quotes nor 12.0 would match.
    EXPECT_TRUE(calls(kRefund).at(0).body.contains(R"("lease_id":12,)")) << calls(kRefund).at(0).body.constData();
    EXPECT_EQ(ui.shown.last().title, "Request Submitted");
    EXPECT_EQ(ui.shown.last().message, "Your vacation and deposit refund request has been successfully submitted.");
    EXPECT_EQ(order, (QList<QString>{"closed after 0 success"}));
    EXPECT_EQ(ui.count("success"), 1);
    // The reload after a success may still be on its way when the submit returns, so the test
    // waits for it.
    ASSERT_TRUE(spinUntil([&] { return calls(kSummary).size() == 1; }));
    EXPECT_EQ(calls(kSummary).at(0).queryValue("page"), "1");

    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* title;
        const char* message;
    };
    // A 200 answer with success false is a refusal and shows the server's text alone, or a
    // fallback if there is none. An error status shows the text behind a prefix and under another
    // title.
    const QList<Case> cases{
        {"refusedWithMessage", 200, R"({"success":false,"message":"Lease already ended"})", "Request Failed", "Lease already ended"},
        {"refusedWithoutMessage", 200, R"({"success":false})", "Request Failed", "An unknown error occurred."},
        // An error status is a failure, its text after the prefix.
        {"errorStatus", 422, R"({"success":false,"message":"A vacate and refund request for this lease is already pending"})",
         "Error", "Could not submit request: A vacate and refund request for this lease is already pending"},
        {"serverFailure", 500, R"({"success":false,"message":"Database down"})", "Error", "Could not submit request: Database down"},
    };
    for (const Case& k : cases) {
        status = k.status;
        answer = k.body;
        // Emptied for each case so that a leftover entry cannot hide whether the callback ran. It
        // must not run on a failure.
        order.clear();
        EXPECT_FALSE(runTask(c->submitRefundRequest(12, "x", Money::fromWhole(1), close))) << k.name;
        EXPECT_EQ(ui.shown.last().title, k.title) << k.name;
        EXPECT_EQ(ui.shown.last().message, k.message) << k.name;
        EXPECT_TRUE(order.isEmpty()) << k.name;
    }
    EXPECT_EQ(calls(kSummary).size(), 1); // only the success reloads
}

TEST_F(TenantDepositsControllerTest, ClearingForgetsRowsTotalsSearchAndFilter)
{
    // Gives the controller a search, a filter, rows and totals first, so the checks after clear()
    // have something to find gone.
    runTask(c->searchDeposits("x"));
    runTask(c->applyFilters(QString("paid")));
    runTask(c->fetchMyDeposits());
    c->clear();
    EXPECT_TRUE(c->transactions()->rows().isEmpty());
    EXPECT_TRUE(c->deposits().isEmpty());
    EXPECT_TRUE(c->myDepositList()->rows().isEmpty());
    EXPECT_FALSE(c->isSearching());
    EXPECT_FALSE(c->selectedStatus().has_value());
    EXPECT_EQ(c->totalHeld(), Money());
    EXPECT_EQ(c->myDepositList()->state()->total(), 0);
}

} // namespace
