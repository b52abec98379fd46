/*
 * Exercises the deposits ledger controller end to end: real service, real HTTP against a local
 * server, and a recording bridge that captures the dialogs. A fixture registers the service and
 * controller, and the tests then steer the answers per route, call the controller and compare the
 * requests sent with the state it keeps. Delayed answers create overlapping loads, which show that
 * a newer choice wins over an older answer. Since building the controller already triggers a
 * ledger load, tests usually wait for that to finish before they count requests.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// The id and first name are what tests use to tell one answer's rows from another's.
QJsonObject depositRow(int id, const QString& first = QStringLiteral("Ann"))
{
    return QJsonObject{{"id", id}, {"first_name", first}, {"last_name", "Otieno"}, {"held_deposit", 1000}};
}

// The pagination carries a total and a limit of 5 but no page count, so the client has to work
// that out: 12 rows at 5 a page give 3. A delay holds the answer back so that a test can act while
// the load is still running.
FixtureResponse ledgerAnswer(const QJsonArray& rows, int total, int page = 1, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"total", total}, {"limit", 5}, {"page", page}}}}}});
    r.delayMs = delayMs;
    return r;
}

FixtureResponse requestAnswer(int id, const QString& status = QStringLiteral("pending"), int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", id}, {"status", status}, {"requested_amount", 5000}}}});
    r.delayMs = delayMs;
    return r;
}

struct Fixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    Fixture()
    {
        // The server must already exist here, because the service is built with its base URL.
        Registry::instance().put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        // The controller is built at the first find, not here. That leaves a test time to replace
        // the answers below before the start-up load goes out.
        Registry::instance().lazyPut<DepositsLedgerController>();
        server.on("GET", "/api/agent/deposits", ledgerAnswer({depositRow(1)}, 1));
        // An empty list with items and total at the top level, unlike the nested data and
        // pagination that the last test serves.
        server.on("GET", "/api/agent/deposits/refund-requests",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"items":[],"total":0})")));
    }
    // Matches the whole path, because the refund request routes begin with the same text and must
    // not be counted.
    int ledgerRequests() const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == "/api/agent/deposits";
        return n;
    }
    // Keeps the order of arrival, so index 0 is the older call when two loads overlap.
    QList<RecordedRequest> ledgerCalls() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == "/api/agent/deposits")
                out << r;
        return out;
    }
    // The first find builds the controller and so starts its load; this returns once that load is
    // over. The server has therefore seen a ledger request by then, and tests either clear the
    // record or count from a starting value. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    DepositsLedgerController& settled()
    {
        auto& c = Registry::instance().find<DepositsLedgerController>();
        EXPECT_TRUE(spinUntil([&] { return !c.ledger()->state()->isBusy(); }));
        return c;
    }
};
} // namespace

TEST(DepositsLedgerController, TheStartUpLoadAndThePagesOwnFetchSendOneRequest)
{
    Fixture f;
    // Registered before the controller exists, so the start-up load gets this answer. Its 150 ms
    // delay keeps that load running while openLedger is called, which must join it instead of
    // sending a second request.
    f.server.on("GET", "/api/agent/deposits", ledgerAnswer({depositRow(1), depositRow(2)}, 12, 1, 150));
    auto& c = Registry::instance().find<DepositsLedgerController>();
    runTask(c.openLedger());
    ASSERT_TRUE(spinUntil([&] { return !c.ledger()->state()->isBusy(); }));
    ASSERT_EQ(f.ledgerRequests(), 1);
    const RecordedRequest r = f.server.requests().first();
    EXPECT_EQ(r.queryValue("page"), "1");
    EXPECT_EQ(r.queryValue("limit"), "5");
    EXPECT_EQ(c.ledger()->rows().size(), 2);
    EXPECT_EQ(c.ledger()->state()->total(), 12);
    EXPECT_EQ(c.ledger()->state()->totalPages(), 3);
    // Opening the page again loads once more, with what is kept.
    runTask(c.openLedger());
    EXPECT_EQ(f.ledgerRequests(), 2);
}

TEST(DepositsLedgerController, AFilterChosenDuringALoadIsLoadedOnceAfterItAndTheOlderAnswerIsDropped)
{
    Fixture f;
    f.server.on("GET", "/api/agent/deposits", ledgerAnswer({depositRow(1)}, 12));
    auto& c = f.settled();
    f.server.clear();
    // The answer depends on the request: without tenant_id it is row 3 after 200 ms, with it row 9
    // at once. The rows left at the end therefore show which answer was kept.
    f.server.on("GET", "/api/agent/deposits", [](const RecordedRequest& r) {
        const bool filtered = r.hasQueryKey("tenant_id");
        FixtureResponse a = ledgerAnswer({depositRow(filtered ? 9 : 3, filtered ? "Filtered" : "Old")}, 1);
        a.delayMs = filtered ? 0 : 200;
        return a;
    });
    fireAndForget(c.fetchDeposits(2, 5, false), "test");
    // The page 2 request must have reached the server before the filter changes; otherwise the
    // first call might already carry the tenant.
    ASSERT_TRUE(f.server.waitForRequests(1));
    c.setTenantFilter(QString("34"), QString("Grace Achieng"));
    fireAndForget(c.applyFilters(), "test");
    // Both conditions are needed: the count alone is met before the second answer is in, and being
    // idle alone could be true between the two loads.
    ASSERT_TRUE(spinUntil([&] { return f.ledgerRequests() == 2 && !c.ledger()->state()->isBusy(); }));
    const QList<RecordedRequest> calls = f.ledgerCalls();
    EXPECT_FALSE(calls[0].hasQueryKey("tenant_id"));
    EXPECT_EQ(calls[0].queryValue("page"), "2");
    EXPECT_EQ(calls[1].queryValue("tenant_id"), "34");
    // Applying filters goes back to page 1 although page 2 was being loaded, as a narrower result
    // may not have a second page.
    EXPECT_EQ(calls[1].queryValue("page"), "1");
    ASSERT_EQ(c.ledger()->rows().size(), 1);
    EXPECT_EQ(c.ledger()->rows().first().value("first_name").toString(), "Filtered");
    EXPECT_EQ(c.selectedTenantName(), "Grace Achieng");
    EXPECT_TRUE(c.hasActiveFilters());
}

TEST(DepositsLedgerController, SearchReloadsPageOneOnlyForANewTextAndClearingReloadsOnce)
{
    Fixture f;
    auto& c = f.settled();
    // Later counts are relative to this, since the start-up load has already been recorded.
    const int before = f.ledgerRequests();
    // A single space counts as a text of its own: it is not trimmed away, it triggers a load and
    // it makes the filters active.
    runTask(c.search(" "));
    ASSERT_EQ(f.ledgerRequests(), before + 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), " ") << "sent as typed";
    EXPECT_TRUE(c.hasActiveFilters());
    runTask(c.search(" "));
    EXPECT_EQ(f.ledgerRequests(), before + 1) << "the same text asks nothing";
    // The setters send nothing by themselves. The count goes to before + 1 with the search, + 2
    // with applyFilters and + 3 with clearFilters, so a setter that loaded would break the last
    // figure.
    c.setStartDate(QDate(2025, 3, 3));
    c.setLeaseFilter(QString("77"));
    runTask(c.applyFilters());
    EXPECT_EQ(f.server.lastRequest().queryValue("start_date"), "2025-03-03");
    EXPECT_EQ(f.server.lastRequest().queryValue("lease_id"), "77");
    runTask(c.clearFilters());
    ASSERT_EQ(f.ledgerRequests(), before + 3);
    const RecordedRequest cleared = f.server.lastRequest();
    EXPECT_EQ(cleared.queryValue("page"), "1");
    // A cleared filter must vanish from the query; a key sent with an empty value would fail here.
    for (const char* key : {"search", "start_date", "lease_id", "tenant_id", "end_date"})
        EXPECT_FALSE(cleared.hasQueryKey(key)) << key;
    EXPECT_FALSE(c.hasActiveFilters());
}

TEST(DepositsLedgerController, TheExportAsksForEveryMatchingRowWithEachFilter)
{
    Fixture f;
    auto& c = f.settled();
    c.setTenantFilter(QString("34"), QString("Grace"));
    c.setLeaseFilter(QString("7"));
    c.setStartDate(QDate(2025, 3, 3));
    c.setEndDate(QDate(2025, 12, 31));
    // The search reloads the ledger and needs a JSON envelope, so it has to run before the route
    // is switched to CSV on the next line.
    runTask(c.search("a+b&c=d"));
    f.server.on("GET", "/api/agent/deposits", FixtureResponse::json(200, QByteArray("a,b\r\n")));
    const HttpResponse file = runTask(c.downloadDepositsLedger("csv"));
    EXPECT_EQ(file.statusCode, 200);
    QStringList sent;
    for (const auto& [k, v] : f.server.lastRequest().query)
        sent << k + "=" + v;
    // The list is compared in order. The export asks for page 1 with a limit of 100000 in place of
    // the page size, then adds the format and the filters.
    EXPECT_EQ(sent, (QStringList{"page=1", "limit=100000", "download=true", "format=csv", "tenant_id=34", "lease_id=7",
                                  "search=a+b&c=d", "start_date=2025-03-03", "end_date=2025-12-31"}));
}

TEST(DepositsLedgerController, FailuresAreWordedByTheOperationAndRowsStay)
{
    Fixture f;
    auto& c = f.settled();
    ASSERT_EQ(c.ledger()->rows().size(), 1);
    struct Case {
        QByteArray body;
        int status;
        QString shown;
    };
    // The dialog text is a fixed prefix plus the server's message, or plus "Failed to fetch
    // deposits" when there is none. A message in the body is used for a 500 just as for a 200.
    const Case cases[] = {
        {R"({"success":false})", 200, "An error occurred while fetching deposits: Failed to fetch deposits"},
        {R"({"success":false,"message":"Ledger closed"})", 200, "An error occurred while fetching deposits: Ledger closed"},
        {R"({"message":"Down"})", 500, "An error occurred while fetching deposits: Down"},
    };
    for (const Case& k : cases) {
        f.server.on("GET", "/api/agent/deposits", FixtureResponse::json(k.status, k.body));
        // The failure ends inside the controller: runTask does not throw, the text goes to the
        // bridge, and the row from the start-up load stays in place.
        runTask(c.fetchDeposits());
        EXPECT_EQ(f.ui.messages("error").last(), k.shown);
        EXPECT_EQ(c.ledger()->rows().size(), 1);
    }
    for (const QString& m : f.ui.messages("error"))
        EXPECT_FALSE(m.contains("ApiResponse")) << "a printed envelope never reaches a dialog";
}

TEST(DepositsLedgerController, DetailsShowOnlyTheRouteRequestAndAnEmptyIdSendsNothing)
{
    Fixture f;
    auto& c = f.settled();
    f.server.clear();
    runTask(c.fetchRefundRequestDetails(QString()));
    // The controller turns this id down before any request is made, although the service could
    // escape it into one path segment. As with an empty id, the state becomes not found.
    runTask(c.fetchRefundRequestDetails("7/../8"));
    EXPECT_EQ(f.server.requestCount(), 0);
    EXPECT_TRUE(c.refundRequestState()->isNotFound());

    // Request 7 is answered after 250 ms and request 8 at once, so the answers arrive in the
    // reverse of the order asked. The later 400 ms wait outlasts the delay, giving the stale
    // answer time to do damage if it were accepted.
    f.server.on("GET", "/api/agent/deposits/refund-requests/7", requestAnswer(7, "pending", 250));
    f.server.on("GET", "/api/agent/deposits/refund-requests/8", requestAnswer(8, "approved"));
    fireAndForget(c.fetchRefundRequestDetails("7"), "test");
    // Makes sure that 7 was really asked for first; only then is its answer the outdated one.
    ASSERT_TRUE(f.server.waitForRequests(1));
    runTask(c.fetchRefundRequestDetails("8"));
    ASSERT_TRUE(c.refundRequestFor("8"));
    spinFor(400); // request 7's answer arrives late
    EXPECT_FALSE(c.refundRequestFor("7"));
    ASSERT_TRUE(c.refundRequestFor("8"));
    EXPECT_EQ(c.refundRequestFor("8")->value("id").toInt(), 8);

    // The record shapes of a detail answer.
    EXPECT_EQ(DepositsLedgerController::refundRecordOf(QJsonDocument::fromJson(R"([{"id":3},{"id":4}])").array()).value("id").toInt(), 3);
    // An array yields its first element, whether it is the whole answer or sits under data.
    EXPECT_EQ(DepositsLedgerController::refundRecordOf(QJsonDocument::fromJson(R"({"data":[{"id":5}]})").object()).value("id").toInt(), 5);
    EXPECT_EQ(DepositsLedgerController::refundRecordOf(QJsonDocument::fromJson(R"({"data":{"id":6}})").object()).value("id").toInt(), 6);
    // An empty data array has no record to give, so the surrounding object itself is used, hence
    // id 2.
    EXPECT_EQ(DepositsLedgerController::refundRecordOf(QJsonDocument::fromJson(R"({"id":2,"data":[]})").object()).value("id").toInt(), 2);

    // No data: the message or the fallback, and nothing shown.
    f.server.on("GET", "/api/agent/deposits/refund-requests/9", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    runTask(c.fetchRefundRequestDetails("9"));
    EXPECT_EQ(f.ui.messages("error").last(), "Failed to fetch refund request details");
    EXPECT_FALSE(c.refundRequestFor("9"));
}

TEST(DepositsLedgerController, AReviewAndAPayoutReadTheRequestsAgain)
{
    Fixture f;
    auto& c = f.settled();
    f.server.on("PATCH", "/api/agent/deposits/refund-requests/42", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    f.server.on("GET", "/api/agent/deposits/refund-requests/42", requestAnswer(42, "approved"));
    f.server.on("POST", "/api/agent/deposits/refund-process", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    // Drops the start-up traffic but not the registered answers, so the path lists below can be
    // compared whole.
    f.server.clear();
    EXPECT_TRUE(runTask(c.reviewRefundRequest("42", "approved", "", QString("12500.0"))));
    QStringList paths;
    for (const RecordedRequest& r : f.server.requests())
        paths << r.method + " " + r.path;
    // The order matters: the change goes first, then the list and the single request are read, so
    // both reads reflect the new status.
    EXPECT_EQ(paths, (QStringList{"PATCH /api/agent/deposits/refund-requests/42", "GET /api/agent/deposits/refund-requests",
                                  "GET /api/agent/deposits/refund-requests/42"}));
    // The amount travels as the string it was given, "12500.0", and empty notes are sent as an
    // empty string.
    EXPECT_EQ(f.server.requests().first().jsonBody(),
              (QJsonObject{{"status", "approved"}, {"approved_amount", "12500.0"}, {"decision_notes", ""}}));

    f.server.clear();
    // Without an id the payout takes the refund-process route. The detail read afterwards is still
    // for 42, which is both the id in the body and the request that the review has just read.
    EXPECT_TRUE(runTask(c.markRefundPaid(std::nullopt, QJsonObject{{"refund_request_id", 42}})));
    paths.clear();
    for (const RecordedRequest& r : f.server.requests())
        paths << r.method + " " + r.path;
    EXPECT_EQ(paths, (QStringList{"POST /api/agent/deposits/refund-process", "GET /api/agent/deposits/refund-requests",
                                  "GET /api/agent/deposits/refund-requests/42"}));

    // Refusals are worded by the operation; nothing is read again.
    f.server.on("PATCH", "/api/agent/deposits/refund-requests/42", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    f.server.clear();
    EXPECT_FALSE(runTask(c.reviewRefundRequest("42", "rejected", "")));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while reviewing refund request: Failed to review refund request");
    // The PATCH alone: a refused review returns false and must not trigger the two reads.
    EXPECT_EQ(f.server.requestCount(), 1);
}

TEST(DepositsLedgerController, SignOutEmptiesEverything)
{
    Fixture f;
    auto& c = f.settled();
    f.server.on("GET", "/api/agent/deposits/refund-requests/5", requestAnswer(5));
    // Sets a filter, a loaded ledger and an open request first, so that the checks after clear()
    // have something to lose.
    c.setTenantFilter(QString("34"), QString("Grace"));
    runTask(c.applyFilters());
    runTask(c.fetchRefundRequestDetails("5"));
    runTask(c.fetchRefundRequests());
    ASSERT_TRUE(c.refundRequestFor("5"));
    c.clear();
    EXPECT_TRUE(c.ledger()->rows().isEmpty());
    EXPECT_FALSE(c.selectedTenantId());
    EXPECT_FALSE(c.selectedTenantName());
    EXPECT_FALSE(c.hasActiveFilters());
    EXPECT_FALSE(c.refundRequestDetails());
    EXPECT_FALSE(c.refundRequestFor("5"));
    EXPECT_TRUE(c.refundList()->rows().isEmpty());
    EXPECT_EQ(c.ledger()->state()->total(), 0);
}

// The controller's own refund requests: one first page of five with the
// server's counts; a size the server names leaves the five; sign-out starts over.
TEST(DepositsLedgerController, RefundRequestsReadTheServersCountsOfAFirstPageOfFive)
{
    Fixture f;
    auto& c = f.settled();
    // The answer names a limit of 20, yet the page size must remain 5: 12 rows at 5 a page make
    // the 3 pages given here, while at 20 they would make one.
    f.server.on("GET", "/api/agent/deposits/refund-requests",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":1},{"id":2}],)"
                                                      R"("pagination":{"page":1,"limit":20,"total":12,"totalPages":3}}})")));
    // A spy records only what is emitted after it is created, so it has to come before the fetch
    // to catch the start of the load.
    QSignalSpy changed(c.refundList()->state(), &PagedListState::changed);
    runTask(c.fetchRefundRequests());
    EXPECT_GE(changed.count(), 2) << "on when the load starts, again when it lands";
    EXPECT_FALSE(c.refundList()->state()->isLoading());
    EXPECT_EQ(c.refundList()->rows().size(), 2);
    EXPECT_EQ(c.refundList()->state()->page(), 1);
    EXPECT_EQ(c.refundList()->state()->totalPages(), 3);
    EXPECT_EQ(c.refundList()->state()->total(), 12);
    EXPECT_EQ(c.refundList()->state()->pageSize(), 5);
    EXPECT_EQ(f.server.requests().last().queryValue("limit"), "5");
    c.clear();
    EXPECT_TRUE(c.refundList()->rows().isEmpty());
    // An emptied list still counts one page, not zero, even though its total is 0.
    EXPECT_EQ(c.refundList()->state()->totalPages(), 1);
    EXPECT_EQ(c.refundList()->state()->total(), 0);
}
