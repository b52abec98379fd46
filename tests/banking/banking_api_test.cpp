/*
 * Runs the agent banking client against a local HTTP server and checks both directions of each
 * exchange. A table of calls fixes the method, path, query and body that go out, with the server
 * giving one generic reply to everything. Separate tests then register chosen replies for a route
 * and check how the client reads lists and records, or which error it raises. Registering a route
 * again changes its reply, so one server can serve several steps in a row.
 */
#include "banking/api/agent_banking_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Q = QList<QPair<QString, QString>>;

// Text that isn't a JSON object gives an empty object, so a typo in an expected body would compare
// as {} rather than raise an error.
QJsonObject apiJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// One row of the table: the call to make and the exact request it should cause. The method and
// path are plain text, compared in full.
struct CallCase {
    const char* name;
    std::function<QCoro::Task<void>(AgentBankingApiService&)> call;
    const char* method;
    const char* path;
    Q query;
    const char* body; // nullptr: no body at all
};

// Gives calls with different result types the single Task<void> type the table needs. The task is
// taken by value so that this coroutine owns it until it finishes. Calls that already return
// Task<void> go into the table without it.
QCoro::Task<void> apiIgnore(auto task)
{
    co_await std::move(task);
}

// One reply has to satisfy every call in the table, whether it reads a record, a list or nothing,
// because those tests look only at the request.
const QByteArray kAnyObject = R"({"success":true,"data":{"id":7,"name":"x"}})";

class BankingCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(BankingCallTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    // Answers any method and path alike, so a wrong path shows up as a clear mismatch in the
    // comparisons below and not as a failed call.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kAnyObject); });
    AgentBankingApiService api{HttpHelper(server.baseUrl())};

    runTask(c.call(api));

    // Exactly one request must be sent. It is fatal because lastRequest means nothing if none
    // arrived.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.path, QString(c.path));
    // Both sides are lists of pairs, so the order of the parameters matters as well as their
    // values.
    EXPECT_EQ(r.query, c.query);
    // Bodies are compared as parsed JSON, so key order and number spelling don't matter: 500.0
    // sent matches 500 expected. With nullptr the body must be empty, and even {} would fail.
    if (c.body)
        EXPECT_EQ(r.jsonBody(), apiJson(c.body));
    else
        EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
}

// Leaves the account and end date unset to show that unset filters are left out, while the empty
// start date is still sent as an empty value. The reference type contains +, & and =, which would
// split or change the query if they weren't escaped.
BalanceFilters someFilters()
{
    BalanceFilters f;
    f.bankId = 3;
    f.transactionType = QString("credit");
    f.startDate = QString("");
    f.referenceType = QString("a+b&c=d");
    return f;
}

// The case name becomes part of the test name, so it must be unique and use only letters and
// digits. Some pairs of cases differ in one detail: listing active accounts sends
// include_inactive=false, while including inactive ones sends no such parameter. Completing a
// reconciliation sends no body when neither value is given and otherwise only the values given,
// with 1050 cents written as 10.5.
INSTANTIATE_TEST_SUITE_P(
    All, BankingCallTest,
    ::testing::Values(
        CallCase{"overview", [](auto& a) { return apiIgnore(a.getCompanyBalanceOverview()); }, "GET",
                 "/api/agent/banking/overview", {}, nullptr},
        CallCase{"allBanks", [](auto& a) { return apiIgnore(a.getAllBanks(2, 5)); }, "GET", "/api/agent/banking/banks",
                 Q{{"page", "2"}, {"limit", "5"}}, nullptr},
        CallCase{"createBank", [](auto& a) { return apiIgnore(a.createBank(apiJson(R"({"name":"KCB","description":null})"))); },
                 "POST", "/api/agent/banking/banks", {}, R"({"name":"KCB","description":null})"},
        CallCase{"updateBank", [](auto& a) { return apiIgnore(a.updateBank(4, apiJson(R"({"name":"N"})"))); }, "PUT",
                 "/api/agent/banking/banks/4", {}, R"({"name":"N"})"},
        CallCase{"deleteBank", [](auto& a) { return a.deleteBank(4); }, "DELETE", "/api/agent/banking/banks/4", {}, nullptr},
        CallCase{"deactivateBank", [](auto& a) { return apiIgnore(a.deactivateBank(4)); }, "PUT",
                 "/api/agent/banking/banks/4/deactivate", {}, nullptr},
        CallCase{"reactivateBank", [](auto& a) { return apiIgnore(a.reactivateBank(4)); }, "PUT",
                 "/api/agent/banking/banks/4/reactivate", {}, nullptr},
        CallCase{"accountsWithInactive", [](auto& a) { return apiIgnore(a.getAllBankAccounts(10, true, 2)); }, "GET",
                 "/api/agent/banking/accounts", Q{{"page", "2"}, {"limit", "10"}}, nullptr},
        CallCase{"accountsActiveOnly", [](auto& a) { return apiIgnore(a.getAllBankAccounts(5)); }, "GET",
                 "/api/agent/banking/accounts", Q{{"page", "1"}, {"limit", "5"}, {"include_inactive", "false"}}, nullptr},
        CallCase{"accountsOfBank", [](auto& a) { return apiIgnore(a.getBankAccountsByBankId(9, 5, 3)); }, "GET",
                 "/api/agent/banking/banks/9/accounts", Q{{"page", "3"}, {"limit", "5"}}, nullptr},
        CallCase{"createAccount", [](auto& a) { return apiIgnore(a.createBankAccount(apiJson(R"({"bank_id":1})"))); },
                 "POST", "/api/agent/banking/accounts", {}, R"({"bank_id":1})"},
        CallCase{"updateAccount", [](auto& a) { return apiIgnore(a.updateBankAccount(6, apiJson(R"({"minimum_balance":500.0})"))); },
                 "PUT", "/api/agent/banking/accounts/6", {}, R"({"minimum_balance":500})"},
        CallCase{"deactivateAccount", [](auto& a) { return a.deactivateBankAccount(6); }, "PUT",
                 "/api/agent/banking/accounts/6/deactivate", {}, nullptr},
        CallCase{"reactivateAccount", [](auto& a) { return a.reactivateBankAccount(6); }, "PUT",
                 "/api/agent/banking/accounts/6/reactivate", {}, nullptr},
        CallCase{"balancesNoFilters", [](auto& a) { return apiIgnore(a.getAllBalances(1, 5, {})); }, "GET",
                 "/api/agent/banking/balances", Q{{"page", "1"}, {"limit", "5"}}, nullptr},
        CallCase{"balancesFilters", [](auto& a) {
                     // Adds the two filters that someFilters leaves unset, so six are sent. They
                     // are expected in a fixed order, with account_id second even though it is set
                     // late here.
                     BalanceFilters f = someFilters();
                     f.accountId = 11;
                     f.endDate = QString("2024-05-01");
                     return apiIgnore(a.getAllBalances(2, 10, f));
                 }, "GET", "/api/agent/banking/balances",
                 Q{{"page", "2"}, {"limit", "10"}, {"bank_id", "3"}, {"account_id", "11"}, {"transaction_type", "credit"},
                   {"start_date", ""}, {"end_date", "2024-05-01"}, {"reference_type", "a+b&c=d"}}, nullptr},
        CallCase{"adjustment", [](auto& a) { return apiIgnore(a.createBalanceAdjustment(apiJson(R"({"amount":12.5})"))); },
                 "POST", "/api/agent/banking/balances/adjustment", {}, R"({"amount":12.5})"},
        CallCase{"download", [](auto& a) { return apiIgnore(a.downloadBalances("csv", someFilters())); }, "GET",
                 "/api/agent/banking/balances",
                 Q{{"download", "true"}, {"format", "csv"}, {"bank_id", "3"}, {"transaction_type", "credit"},
                   {"start_date", ""}, {"reference_type", "a+b&c=d"}}, nullptr},
        CallCase{"reconciliations", [](auto& a) { return apiIgnore(a.getReconciliations(1, 20)); }, "GET",
                 "/api/agent/banking/reconciliation", Q{{"page", "1"}, {"limit", "20"}}, nullptr},
        CallCase{"createReconciliation", [](auto& a) { return apiIgnore(a.createReconciliation(apiJson(R"({"notes":null})"))); },
                 "POST", "/api/agent/banking/reconciliation", {}, R"({"notes":null})"},
        CallCase{"completeBare", [](auto& a) { return apiIgnore(a.completeReconciliation(8, std::nullopt, std::nullopt)); },
                 "PUT", "/api/agent/banking/reconciliation/8/complete", {}, nullptr},
        CallCase{"completeAmountOnly", [](auto& a) { return apiIgnore(a.completeReconciliation(8, Money::fromWhole(-250), std::nullopt)); },
                 "PUT", "/api/agent/banking/reconciliation/8/complete", {}, R"({"adjustment_amount":-250})"},
        CallCase{"completeBoth", [](auto& a) { return apiIgnore(a.completeReconciliation(8, Money::fromCents(1050), QString("Fees"))); },
                 "PUT", "/api/agent/banking/reconciliation/8/complete", {},
                 R"({"adjustment_amount":10.5,"adjustment_description":"Fees"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BankingApi, ListExtractionShapes)
{
    // The list may be data itself or sit under data, items or rows inside it, tried in that order.
    // A null key is passed over, but the first one with a value decides: with "x" under data the
    // rows beside it are ignored and the result is empty. The search goes no deeper than that, and
    // entries that aren't objects are dropped, so [{"id":1},3,"x"] gives one bank.
    const std::pair<const char*, int> cases[] = {
        {R"({"data":[{"id":1},3,"x"]})", 1},
        {R"({"data":{"items":[]}})", 0},
        {R"({"data":{"data":{"rows":[{"id":1}]}}})", 0},
        {R"({"data":{"data":null,"items":null,"rows":[{"id":1},{"id":2}]}})", 2},
        {R"({"data":{"data":[{"id":1}],"items":[{"id":2},{"id":3}]}})", 1},
        {R"({"data":{"data":"x","rows":[{"id":1}]}})", 0},
        {R"({"data":"x"})", 0},
        {R"({})", 0},
    };
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    for (const auto& [body, rows] : cases) {
        server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(body)));
        EXPECT_EQ(runTask(api.getAllBanks(1, 5)).size(), rows) << body;
    }
}

TEST(BankingApi, DeactivateSetsIdAndStateIntoData)
{
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    server.on("PUT", "/api/agent/banking/banks/4/deactivate", FixtureResponse::json(200, QByteArray(R"({"data":{"name":"KCB"}})")));
    // The reply holds only a name. The id comes from the argument and the inactive state from the
    // call that was made.
    const Bank off = runTask(api.deactivateBank(4));
    EXPECT_EQ(off.id, 4);
    EXPECT_EQ(off.isActive, false);
    EXPECT_EQ(off.name, QString("KCB"));
    server.on("PUT", "/api/agent/banking/banks/4/reactivate", FixtureResponse::json(200, QByteArray(R"({"data":{"is_active":false}})")));
    // The reply claims is_active is false, yet the result is active: the state the call asked for
    // overrides what the server sent.
    EXPECT_EQ(runTask(api.reactivateBank(4)).isActive, true);
    server.on("PUT", "/api/agent/banking/banks/4/deactivate", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    // Without a data object there is nothing to fill in, so the call throws rather than returning
    // a bank made of just an id and a state.
    EXPECT_THROW(runTask(api.deactivateBank(4)), JsonTypeError);
}

TEST(BankingApi, CreateBankReadsBankOrDataAndRefusesOtherShapes)
{
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    // The new bank may be nested under data.bank or be data itself. Different ids, 2 and 3, show
    // which reply was read.
    server.on("POST", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(R"({"data":{"bank":{"id":2,"name":"A"}}})")));
    EXPECT_EQ(runTask(api.createBank({})).id, 2);
    server.on("POST", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(R"({"data":{"id":3,"name":"B"}})")));
    EXPECT_EQ(runTask(api.createBank({})).id, 3);
    // An array, a null and a missing data key are all refused with the same message, so no empty
    // bank is returned as if it had been created.
    for (const char* body : {R"({"data":[1]})", R"({"data":null})", R"({"success":true})"}) {
        server.on("POST", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(body)));
        try {
            runTask(api.createBank({}));
            // Reached only if the call doesn't throw; without it, a reply wrongly accepted would
            // let the test pass.
            ADD_FAILURE() << body;
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QString("Invalid response format")) << body;
        }
    }
}

// The same three bad shapes as for creating a bank, but updating an account reports them as a
// JsonTypeError instead of the readable message used there.
TEST(BankingApi, RecordReadsRefuseDataThatIsNotAnObject)
{
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    for (const char* body : {R"({"data":[1]})", R"({"data":null})", R"({"success":true})"}) {
        server.on("PUT", "/api/agent/banking/accounts/1", FixtureResponse::json(200, QByteArray(body)));
        EXPECT_THROW(runTask(api.updateBankAccount(1, {})), JsonTypeError) << body;
    }
}

TEST(BankingApi, DeleteTakesNoContentAsSuccessAndReportsFailures)
{
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    server.on("DELETE", "/api/agent/banking/banks/4", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    EXPECT_NO_THROW(runTask(api.deleteBank(4)));
    // 204 No Content is the bank deleted; a 200 with nothing in it is no answer.
    server.on("DELETE", "/api/agent/banking/banks/4", FixtureResponse::text(204, QByteArray()));
    EXPECT_NO_THROW(runTask(api.deleteBank(4)));
    // The status alone doesn't decide: the same empty body that is fine with 204 is an error with
    // 200.
    server.on("DELETE", "/api/agent/banking/banks/4", FixtureResponse::text(200, QByteArray()));
    try {
        runTask(api.deleteBank(4));
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), QString("Server returned an empty response. Please try again."));
    }
    // On a refusal the server's own message reaches the caller unchanged, so the user can learn
    // why the bank can't be deleted.
    server.on("DELETE", "/api/agent/banking/banks/4",
              FixtureResponse::json(409, QByteArray(R"({"message":"Bank has accounts"})")));
    try {
        runTask(api.deleteBank(4));
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), QString("Bank has accounts"));
    }
}

TEST(BankingApi, DownloadReturnsBytesWithHeadersOrFailsWithTheStatus)
{
    FixtureHttpServer server;
    AgentBankingApiService api{HttpHelper(server.baseUrl())};
    // The body is CSV, not JSON, and must come back byte for byte, including its \r\n line ending.
    FixtureResponse file = FixtureResponse::text(200, "a,b\r\n", "text/csv");
    file.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"ledger.csv\"")));
    server.on("GET", "/api/agent/banking/balances", file);
    const HttpResponse got = runTask(api.downloadBalances("csv", {}));
    EXPECT_EQ(got.body, QByteArray("a,b\r\n"));
    // The header was sent as Content-Disposition and is looked up in lower case, so the lookup
    // must ignore case. The file name survives in it for whoever saves the download.
    EXPECT_EQ(got.header("content-disposition"), QByteArray("attachment; filename=\"ledger.csv\""));

    // Unlike deleting a bank, a failed download ignores the message in the body and reports the
    // status code instead, so "x" must not appear.
    server.on("GET", "/api/agent/banking/balances", FixtureResponse::json(500, QByteArray(R"({"message":"x"})")));
    try {
        runTask(api.downloadBalances("pdf", {}));
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), QString("Failed to download balances: 500"));
    }
}

} // namespace
