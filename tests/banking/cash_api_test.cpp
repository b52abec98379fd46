/*
 * Runs CashApiService against a local fixture HTTP server and checks both directions: the query,
 * path or body that goes out, and what the service makes of each answer. A test registers its
 * canned response first, builds the service on the server's base URL, and drives the returned
 * coroutine to its end with runTask. The table-driven suites send one fixed call through many body
 * shapes, while the single tests cover filters, download, adjustment and details. Each test owns
 * its server, so its recorded requests start from nothing.
 */
#include "banking/api/cash_api_service.h"
#include "foundation/app_exception.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using CashQ = QList<QPair<QString, QString>>;

// Ids go through QVariant so that a numeric id can be compared as text: {"id":1} gives "1".
QStringList cashIds(const QList<QJsonObject>& rows)
{
    QStringList ids;
    for (const QJsonObject& r : rows)
        ids << r.value("id").toVariant().toString();
    return ids;
}

struct CashShapeCase {
    const char* name;
    const char* body;
    QStringList ids;
    // True both when the pagination key is absent and when it is null; the table holds a case for
    // each.
    bool paginationEmpty;
};

class CashListShapeTest : public ::testing::TestWithParam<CashShapeCase> {};

TEST_P(CashListShapeTest, ReadsRowsAndPagination)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", FixtureResponse::json(200, QByteArray(c.body)));
    CashApiService api{HttpHelper(server.baseUrl())};
    // Page 1 and limit 5 have no bearing on the result here, since the route gives the same canned
    // body whatever the query.
    const CashPage page = runTask(api.getCashTransactions(1, 5));
    EXPECT_EQ(cashIds(page.data), c.ids);
    EXPECT_EQ(page.pagination.isEmpty(), c.paginationEmpty);
}

// The outer "data" is the envelope and the inner one is the list or a map around it. Inside that
// map a null "data" is passed over and "rows" is read, but a "data" that is present and not a list
// ends the search, so the "items" beside it gives no ids. Entries that are not objects are dropped
// without failing the rest: [3,{"id":1},"x",{"id":2}] gives 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    All, CashListShapeTest,
    ::testing::Values(
        CashShapeCase{"two", R"({"data":{"data":[{"id":1},{"id":2}],"pagination":{"total":2,"totalPages":1}}})",
                      {"1", "2"}, false},
        CashShapeCase{"noPagination", R"({"data":{"data":[{"id":1}]}})", {"1"}, true},
        CashShapeCase{"nullPagination", R"({"data":{"data":[{"id":1}],"pagination":null}})", {"1"}, true},
        CashShapeCase{"innerItems", R"({"data":{"data":{"items":[{"id":1}]}}})", {"1"}, true},
        CashShapeCase{"nullDataThenRows", R"({"data":{"data":{"data":null,"rows":[{"id":1}]}}})", {"1"}, true},
        CashShapeCase{"nonListDataStops", R"({"data":{"data":{"data":{},"items":[{"id":1}]}}})", {}, true},
        CashShapeCase{"emptyObject", R"({"data":{"data":{"data":{}}}})", {}, true},
        CashShapeCase{"itemsBesideIgnored", R"({"data":{"items":[{"id":1}]}})", {}, true},
        CashShapeCase{"nonMapsDropped", R"({"data":{"data":[3,{"id":1},"x",{"id":2}]}})", {"1", "2"}, true},
        CashShapeCase{"nullData", R"({"data":null})", {}, true},
        CashShapeCase{"absentData", R"({"success":true})", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A list directly under the outer "data" must throw for the listing, although the balance lookup
// accepts that same shape in its "bareList" case.
TEST(CashApi, ListDataOfAnotherKindFails)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", FixtureResponse::json(200, QByteArray(R"({"data":[{"id":1}]})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    EXPECT_ANY_THROW(runTask(api.getCashTransactions(1, 5)));
}

TEST(CashApi, FiltersAreSentInOrderAndEmptyOnesLeftOut)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", FixtureResponse::json(200, QByteArray(R"({"data":{"data":[]}})")));
    CashApiService api{HttpHelper(server.baseUrl())};

    CashFilters all{"credit", 12, 4, QString("2026-01-01"), QString("2026-02-01")};
    runTask(api.getCashTransactions(2, 10, all));
    // The query is compared as a list of pairs, so the order counts: paging first, then type,
    // tenant, property, start date and end date.
    EXPECT_EQ(server.lastRequest().query, (CashQ{{"page", "2"}, {"limit", "10"}, {"transaction_type", "credit"},
                                                 {"tenant_id", "12"}, {"property_id", "4"},
                                                 {"start_date", "2026-01-01"}, {"end_date", "2026-02-01"}}));

    // Covers both ways of being unset, the empty string and nullopt. Neither may reach the server
    // as a blank parameter.
    CashFilters empties{"", std::nullopt, std::nullopt, QString(""), std::nullopt};
    runTask(api.getCashTransactions(1, 5, empties));
    EXPECT_EQ(server.lastRequest().query, (CashQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("transaction_type"));
}

struct CashBalanceCase {
    const char* name;
    int status;
    const char* body;
    // nullopt stands for a balance that could not be learned, which is a different result from
    // Money(), given when the ledger answered without a readable amount.
    std::optional<Money> balance;
};

class CashBalanceTest : public ::testing::TestWithParam<CashBalanceCase> {};

TEST_P(CashBalanceTest, ReadsTheNewestRow)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", FixtureResponse::json(c.status, QByteArray(c.body)));
    CashApiService api{HttpHelper(server.baseUrl())};
    EXPECT_EQ(runTask(api.fetchCurrentCashBalance()), c.balance);
    // One request for a single row has to be enough. The service takes the first row of page 1 as
    // the newest, so it relies on the server's order.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().query, (CashQ{{"page", "1"}, {"limit", "1"}}));
}

// Text and numbers both end as exact cents: "12500.50" gives 1250050 and -20.25 gives -2025. An
// unreadable value, a null and an empty list all give Money(), while a 500 status or a body that
// is not JSON gives nullopt instead of an exception.
INSTANTIATE_TEST_SUITE_P(
    All, CashBalanceTest,
    ::testing::Values(
        CashBalanceCase{"innerData", 200, R"({"data":{"data":[{"balance_after":800}]}})", Money::fromWhole(800)},
        CashBalanceCase{"items", 200, R"({"data":{"items":[{"balance_after":"12500.50"}]}})", Money::fromCents(1250050)},
        CashBalanceCase{"bareList", 200, R"({"data":[{"balance_after":-20.25}]})", Money::fromCents(-2025)},
        CashBalanceCase{"notANumber", 200, R"({"data":{"data":[{"balance_after":"abc"}]}})", Money()},
        CashBalanceCase{"nullBalance", 200, R"({"data":{"data":[{"balance_after":null}]}})", Money()},
        CashBalanceCase{"emptyLedger", 200, R"({"data":{"data":[]}})", Money()},
        CashBalanceCase{"serverError", 500, R"({"message":"boom"})", std::nullopt},
        CashBalanceCase{"notJson", 200, "<html></html>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CashApi, BalanceIsUnknownWhenTheServerCannotBeReached)
{
    quint16 port = 0;
    {
        // This server lives only long enough to be given a port. It is destroyed at the end of the
        // block, so the request below goes to a port that no fixture answers.
        FixtureHttpServer gone;
        port = gone.port();
    }
    CashApiService api{HttpHelper(QString("http://127.0.0.1:%1").arg(port))};
    EXPECT_EQ(runTask(api.fetchCurrentCashBalance()), std::nullopt);
}

TEST(CashApi, DownloadSendsFiltersWithoutPagingAndKeepsHeaders)
{
    FixtureHttpServer server;
    FixtureResponse file = FixtureResponse::text(200, "a,b\n", "text/csv");
    file.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"cash.csv\"")));
    server.on("GET", "/api/agent/cash", file);
    CashApiService api{HttpHelper(server.baseUrl())};
    CashFilters f;
    f.transactionType = "debit";
    f.tenantId = 7;
    const HttpResponse r = runTask(api.downloadCashTransactions("csv", f));
    EXPECT_EQ(r.body, QByteArray("a,b\n"));
    // The header was set as "Content-Disposition" and is read here in lower case, so the lookup
    // must not depend on letter case.
    EXPECT_EQ(r.header("content-disposition"), QByteArray("attachment; filename=\"cash.csv\""));
    // Comparing the whole list also proves that page and limit are absent.
    EXPECT_EQ(server.lastRequest().query,
              (CashQ{{"download", "true"}, {"format", "csv"}, {"transaction_type", "debit"}, {"tenant_id", "7"}}));
}

TEST(CashApi, DownloadFailureNamesTheStatusOnly)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", FixtureResponse::json(404, QByteArray(R"({"message":"nope"})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    try {
        runTask(api.downloadCashTransactions("pdf"));
        // FAIL records the failure and returns, so a call that does not throw cannot pass
        // unnoticed.
        FAIL() << "no failure";
    } catch (const AppException& e) {
        // The server's "nope" must not show up in the text; only the status code is added to the
        // fixed wording.
        EXPECT_EQ(e.text(), QString("Failed to download cash transactions: 404"));
    }
}

TEST(CashApi, AdjustmentSendsTheSignedAmount)
{
    FixtureHttpServer server;
    server.on("POST", "/api/agent/cash/adjustment", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    runTask(api.addCashAdjustment(Money::fromWhole(-250)));
    EXPECT_EQ(server.lastRequest().jsonBody(), (QJsonObject{{"amount", -250.0}}));
    EXPECT_TRUE(server.lastRequest().jsonBody().value("amount").isDouble());
    // The cents typed, not a double's neighbour of them.
    runTask(api.addCashAdjustment(Money::parse("0.1") + Money::parse("0.2")));
    // Raw bytes are compared because the digits matter: as doubles 0.1 + 0.2 would print as
    // 0.30000000000000004, while 10 cents plus 20 cents goes out as 0.3.
    EXPECT_EQ(server.lastRequest().body, QByteArray(R"({"amount":0.3})"));
}

TEST(CashApi, AdjustmentFailureCarriesTheServerText)
{
    FixtureHttpServer server;
    server.on("POST", "/api/agent/cash/adjustment",
              FixtureResponse::json(422, QByteArray(R"({"message":"Insufficient cash balance"})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    try {
        runTask(api.addCashAdjustment(Money::fromWhole(-1'000'000'000)));
        FAIL() << "no failure";
    } catch (const AppException& e) {
        // Unlike a failed download, a refused adjustment passes the server's message on unchanged.
        EXPECT_EQ(e.text(), QString("Insufficient cash balance"));
    }
}

TEST(CashApi, DetailsIdIsOneSegmentAndDataIsUnwrapped)
{
    FixtureHttpServer server;
    // The fallback answers whatever path arrives, so the path is judged by the checks below and
    // not by whether a route matched.
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"data":{"id":"a/b","amount":5}})"));
    });
    CashApiService api{HttpHelper(server.baseUrl())};
    const QJsonObject d = runTask(api.getCashTransactionDetails("a/b"));
    EXPECT_EQ(d.value("amount").toInt(), 5);
    EXPECT_TRUE(server.lastRequest().rawQuery.isEmpty());
    // The slash in the id must go out as %2F. Sent as it is, "a/b" would make two path segments
    // and address something else.
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/api/agent/cash/a%2Fb"));
}

TEST(CashApi, DetailsWithoutDataIsTheWholeBody)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash/9", FixtureResponse::json(200, QByteArray(R"({"id":9,"amount":"1500.00"})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    const QJsonObject d = runTask(api.getCashTransactionDetails("9"));
    // With no "data" key the body itself is the result, and the amount stays the text it was.
    EXPECT_EQ(d, (QJsonObject{{"id", 9}, {"amount", "1500.00"}}));
}

TEST(CashApi, DetailsDataOfAnotherKindFailsAndAnEmptyIdSendsNothing)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash/9", FixtureResponse::json(200, QByteArray(R"({"data":[1]})")));
    CashApiService api{HttpHelper(server.baseUrl())};
    EXPECT_ANY_THROW(runTask(api.getCashTransactionDetails("9")));
    // Forgets the first call, so the zero below counts only the call with the empty id, which has
    // to fail before anything is sent.
    server.clear();
    EXPECT_ANY_THROW(runTask(api.getCashTransactionDetails("")));
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
