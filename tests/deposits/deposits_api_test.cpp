/*
 * Runs the deposits API service against a local HTTP server and checks both directions of the
 * traffic. The first test drives a table of calls and compares the method, escaped path, query and
 * body that the server recorded. The second feeds back answers and checks how they surface:
 * envelope calls throw when the body does not report success, while file downloads hand over
 * status and bytes as they came. Tasks are run to completion with runTask before the recorded
 * requests are read.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/app_exception.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {
FixtureResponse okAnswer() { return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":1}})")); }

// Joins the recorded pairs in the order they were recorded and without escaping, so the expected
// strings below are plain text and depend on parameter order.
QString queryText(const RecordedRequest& r)
{
    QStringList parts;
    for (const auto& [k, v] : r.query)
        parts << k + QLatin1Char('=') + v;
    return parts.join(QLatin1Char('&'));
}
} // namespace

TEST(DepositsApi, EachOperationSendsItsMethodPathQueryAndBody)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return okAnswer(); });
    DepositsLedgerApiService api{HttpHelper(server.baseUrl())};
    // The null tenant_id is missing from the expected strings below: a parameter without a value
    // must be left out, not sent empty.
    const QueryParams query{{"page", "2"}, {"limit", "5"}, {"search", "a+b&c=d"}, {"tenant_id", QVariant()}};
    const QJsonObject review{{"status", "approved"}, {"approved_amount", "12500.0"}, {"decision_notes", ""}};
    const QJsonObject payout{{"payment_method", "cash"}};
    struct Case {
        const char* name;
        // Kept as a callable because a QCoro task starts running when it is created; the request
        // must go out inside the loop, after the server's record is cleared.
        std::function<QCoro::Task<void>()> call;
        const char* method;
        QByteArray rawPath;
        QString query;
        QJsonObject body;
    };
    // These two adapters drop the result so that envelope and file calls fit one table. Awaiting
    // the inner task also passes its exception on to runTask.
    auto env = [](QCoro::Task<ApiResponse<QJsonValue>> t) -> QCoro::Task<void> { co_await std::move(t); };
    auto raw = [](QCoro::Task<HttpResponse> t) -> QCoro::Task<void> { co_await std::move(t); };
    // An id must stay one path segment, so "7/../8" becomes 7%2F..%2F8. For payouts the id picks
    // the route: "12" goes to its mark-paid path, while nullopt and an empty string both go to
    // refund-process.
    const Case cases[] = {
        {"ledger", [&] { return env(api.getDeposits(query)); }, "GET", "/api/agent/deposits", "page=2&limit=5&search=a+b&c=d", {}},
        {"ledger file", [&] { return raw(api.downloadDeposits(query)); }, "GET", "/api/agent/deposits", "page=2&limit=5&search=a+b&c=d", {}},
        {"transactions", [&] { return env(api.getTransactions(query)); }, "GET", "/api/agent/deposits/transactions",
         "page=2&limit=5&search=a+b&c=d", {}},
        {"transactions file", [&] { return raw(api.downloadDepositTransactions(query)); }, "GET",
         "/api/agent/deposits/transactions", "page=2&limit=5&search=a+b&c=d", {}},
        {"transaction", [&] { return env(api.getDepositTransactionById("7/../8")); }, "GET",
         "/api/agent/deposits/transactions/7%2F..%2F8", "", {}},
        {"refund requests", [&] { return env(api.getRefundRequests(query)); }, "GET", "/api/agent/deposits/refund-requests",
         "page=2&limit=5&search=a+b&c=d", {}},
        {"refund request", [&] { return env(api.getRefundRequestById("7/../8")); }, "GET",
         "/api/agent/deposits/refund-requests/7%2F..%2F8", "", {}},
        {"review", [&] { return env(api.reviewRefundRequest("12", review)); }, "PATCH", "/api/agent/deposits/refund-requests/12", "",
         review},
        {"payout of a request", [&] { return env(api.markRefundPaid(QString("12"), payout)); }, "POST",
         "/api/agent/deposits/refund-requests/12/mark-paid", "", payout},
        {"forced payout", [&] { return env(api.markRefundPaid(std::nullopt, payout)); }, "POST", "/api/agent/deposits/refund-process",
         "", payout},
        {"empty id is a forced payout", [&] { return env(api.markRefundPaid(QString(), payout)); }, "POST",
         "/api/agent/deposits/refund-process", "", payout},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.clear();
        runTask(k.call());
        ASSERT_EQ(server.requestCount(), 1);
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, k.method);
        EXPECT_EQ(r.rawPath, k.rawPath);
        EXPECT_EQ(queryText(r), k.query);
        // Compared as parsed JSON, so key order and spacing do not matter. Cases with an empty
        // expected body skip the check.
        if (!k.body.isEmpty()) {
            EXPECT_EQ(QJsonDocument::fromJson(r.body).object(), k.body);
        }
    }
    // An empty id sends nothing.
    server.clear();
    // Here an empty id is an error, unlike in markRefundPaid, where it selects another route.
    EXPECT_THROW(runTask(env(api.getRefundRequestById(QString()))), AppException);
    EXPECT_THROW(runTask(env(api.getDepositTransactionById(QString()))), AppException);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(DepositsApi, AnUnsuccessfulAnswerFailsWithItsMessageAndAFileComesBackUntouched)
{
    FixtureHttpServer server;
    DepositsLedgerApiService api{HttpHelper(server.baseUrl())};
    struct Case {
        QByteArray body;
        std::optional<QString> message;
    };
    // Success has to be the boolean true: a missing flag fails, and so does the string "yes" even
    // with data beside it. Without a message in the body the error carries nullopt, which leaves
    // the wording to the caller.
    const Case cases[] = {
        {R"({"success":false,"message":"Closed for audit"})", QString("Closed for audit")},
        {R"({"success":false})", std::nullopt},
        {R"({"message":"No flag"})", QString("No flag")},
        {R"({"success":"yes","data":[]})", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body.constData());
        // The status stays 200 throughout, so the failure can only come from the body.
        server.on("GET", "/api/agent/deposits/refund-requests", FixtureResponse::json(200, k.body));
        try {
            runTask(api.getRefundRequests({}));
            ADD_FAILURE() << "no failure";
        } catch (const ApiEnvelopeError& e) {
            EXPECT_EQ(e.message(), k.message);
        }
    }
    // The caller of a download has to look at statusCode itself, since a 500 with an HTML body
    // raises nothing.
    server.on("GET", "/api/agent/deposits", FixtureResponse::json(500, QByteArray("<html>down</html>")));
    const HttpResponse file = runTask(api.downloadDeposits({{"download", "true"}}));
    EXPECT_EQ(file.statusCode, 500);
    EXPECT_EQ(file.body, QByteArray("<html>down</html>"));
}
