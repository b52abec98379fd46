/*
 * Runs the expenses API service against a fixture server that gives prepared answers and records
 * what it receives. The first test goes through a table of calls and compares each recorded
 * request with the expected method, path, query and body. The second changes the prepared answer
 * before a call and checks what the service returns or throws. A payment must be answered with an
 * expense, whereas create and update accept a success without one.
 */
#include "expenses/api/agent_expenses_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Pairs = QList<QPair<QString, QString>>;

// The data text is pasted in as it stands, so it must be valid JSON: "null" gives a null data and
// "[]" an empty list.
FixtureResponse answer(const char* data, int status = 200)
{
    return FixtureResponse::json(status, QByteArray(R"({"success":true,"data":)") + data + "}");
}
} // namespace

// Each operation: its method, path, query in order and body.
TEST(ExpensesApi, SendsEachOperationAsItsEndpointExpects)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return answer(R"({"id":42,"expenses":[]})"); });
    // Categories and trends are read as lists, so they get an empty array in place of the
    // fallback's object.
    server.on("GET", "/api/agent/expenses/categories", answer("[]"));
    server.on("GET", "/api/agent/expenses/reports/trends", answer("[]"));
    AgentExpensesApiService api(HttpHelper(server.baseUrl()));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* path;
        Pairs query;
        const char* body; // none: no body
    };
    // Filters that are not given leave no key in the query, but paid=false is a real filter and is
    // sent. The same goes for a payment: without bank account, method and reference the body has
    // two keys. Money goes out in units, not cents, so 1050 cents becomes 10.5. A period such as
    // Quarterly, which has no value of its own, becomes "all".
    const Case cases[] = {
        {"page with filters", [&] { runTask(api.getAllGeneralExpenses(2, 10, 7, false)); }, "GET", "/api/agent/expenses/general",
         {{"page", "2"}, {"limit", "10"}, {"category_id", "7"}, {"paid", "false"}}, nullptr},
        {"page without filters", [&] { runTask(api.getAllGeneralExpenses(1, 5)); }, "GET", "/api/agent/expenses/general",
         {{"page", "1"}, {"limit", "5"}}, nullptr},
        {"page with dates", [&] { runTask(api.getAllGeneralExpenses(1, 5, {}, true, QString("2025-01-01"), QString("2025-02-01"))); },
         "GET", "/api/agent/expenses/general",
         {{"page", "1"}, {"limit", "5"}, {"paid", "true"}, {"start_date", "2025-01-01"}, {"end_date", "2025-02-01"}}, nullptr},
        {"one", [&] { runTask(api.getGeneralExpenseById(42)); }, "GET", "/api/agent/expenses/general/42", {}, nullptr},
        {"create", [&] { runTask(api.createGeneralExpense({{"amount", 5}})); }, "POST", "/api/agent/expenses/general", {},
         R"({"amount":5})"},
        {"update", [&] { runTask(api.updateGeneralExpense(42, {{"paid", false}})); }, "PUT", "/api/agent/expenses/general/42",
         {}, R"({"paid":false})"},
        {"delete", [&] { runTask(api.deleteGeneralExpense(42)); }, "DELETE", "/api/agent/expenses/general/42", {}, nullptr},
        {"mark paid", [&] { runTask(api.markExpenseAsPaid(42, Money::fromWhole(1500), QDate(2025, 3, 5))); }, "PUT",
         "/api/agent/expenses/general/42/mark-paid", {}, R"({"paid_amount":1500,"paid_date":"2025-03-05"})"},
        {"mark paid by bank",
         [&] { runTask(api.markExpenseAsPaid(42, Money::fromCents(1050), QDate(2025, 3, 5), 9, QString("bank"), QString("FT1"))); }, "PUT",
         "/api/agent/expenses/general/42/mark-paid", {},
         R"({"bank_account_id":9,"paid_amount":10.5,"paid_date":"2025-03-05","payment_method":"bank","payment_reference":"FT1"})"},
        {"categories", [&] { runTask(api.getAllExpenseCategories()); }, "GET", "/api/agent/expenses/categories",
         {{"include_inactive", "false"}}, nullptr},
        {"summary weekly", [&] { runTask(api.getExpensesSummary("Weekly")); }, "GET", "/api/agent/expenses/reports/summary",
         {{"period", "week"}}, nullptr},
        {"summary quarterly", [&] { runTask(api.getExpensesSummary("Quarterly")); }, "GET",
         "/api/agent/expenses/reports/summary", {{"period", "all"}}, nullptr},
        {"trend with year", [&] { runTask(api.getTrendExpenses("monthly", 2025)); }, "GET", "/api/agent/expenses/reports/trends",
         {{"type", "monthly"}, {"year", "2025"}}, nullptr},
        {"trend without year", [&] { runTask(api.getTrendExpenses("yearly")); }, "GET", "/api/agent/expenses/reports/trends",
         {{"type", "yearly"}}, nullptr},
    };
    for (const Case& c : cases) {
        // Without this the count would grow from case to case, and the check for one request would
        // fail at the second.
        server.clear();
        c.call();
        ASSERT_EQ(server.requestCount(), 1) << c.name;
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, QString(c.method)) << c.name;
        EXPECT_EQ(r.path, QString(c.path)) << c.name;
        // Compared as a list, so the order of the parameters counts too.
        EXPECT_EQ(r.query, c.query) << c.name;
        // Parsed before it is compared, so key order and spacing in the body do not matter.
        if (c.body)
            EXPECT_EQ(r.jsonBody(), QJsonDocument::fromJson(c.body).object()) << c.name;
        else
            EXPECT_TRUE(r.body.isEmpty()) << c.name;
    }
    for (const char* type : {"Daily", "Weekly", "Monthly", "Yearly", "quarterly"})
        EXPECT_FALSE(AgentExpensesApiService::periodFor(type).isEmpty());
    EXPECT_EQ(AgentExpensesApiService::periodFor("Daily"), "today");
    // Letter case does not matter: YEARLY is recognised just as the mixed-case names are.
    EXPECT_EQ(AgentExpensesApiService::periodFor("YEARLY"), "year");
    EXPECT_EQ(AgentExpensesApiService::periodFor("Monthly"), "month");
}

// What each answer gives, and which answers fail.
TEST(ExpensesApi, ReadsTheAnswers)
{
    FixtureHttpServer server;
    AgentExpensesApiService api(HttpHelper(server.baseUrl()));

    server.on("GET", "/api/agent/expenses/reports/summary", answer("null"));
    // A null summary is an empty result, not an error.
    EXPECT_FALSE(runTask(api.getExpensesSummary("Monthly")));
    server.on("GET", "/api/agent/expenses/reports/summary", answer(R"({"total_amount":"10","unpaid_count":3})"));
    const std::optional<ExpenseSummary> summary = runTask(api.getExpensesSummary("Monthly"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->totalAmount, Money::fromWhole(10));
    EXPECT_EQ(summary->unpaidCount, 3);

    server.on("GET", "/api/agent/expenses/categories", answer(R"({"data":[{"id":1}]})"));
    // The list must be data itself: an object gives an empty list, even with an array inside it.
    EXPECT_TRUE(runTask(api.getAllExpenseCategories()).isEmpty());
    server.on("GET", "/api/agent/expenses/categories", answer(R"([{"id":1},4])"));
    // One entry that is not an object fails the whole list. An expense page drops such entries
    // instead.
    EXPECT_THROW(runTask(api.getAllExpenseCategories()), JsonTypeError);
    server.on("GET", "/api/agent/expenses/reports/trends", answer(R"([{"period_label":"2025-03","total_paid":"5"}])"));
    const QList<AggregatedExpenseTrend> trend = runTask(api.getTrendExpenses("monthly"));
    ASSERT_EQ(trend.size(), 1);
    EXPECT_EQ(trend[0].totalPaid, Money::fromWhole(5));

    // One expense and its payment must come back as an expense.
    server.on("GET", "/api/agent/expenses/general/3", answer("[]"));
    EXPECT_THROW(runTask(api.getGeneralExpenseById(3)), JsonTypeError);
    server.on("PUT", "/api/agent/expenses/general/3/mark-paid", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    EXPECT_THROW(runTask(api.markExpenseAsPaid(3, Money::fromWhole(1), QDate(2025, 1, 1))), JsonTypeError);

    // Create, update and delete succeed on any 2xx: the change was made.
    server.on("POST", "/api/agent/expenses/general", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    // No data gives none, so a caller must test the result before reading an id from it.
    EXPECT_FALSE(runTask(api.createGeneralExpense({})));
    server.on("POST", "/api/agent/expenses/general", answer(R"({"id":9,"description":"Tokens"})", 201));
    EXPECT_EQ(runTask(api.createGeneralExpense({}))->id, 9);
    server.on("PUT", "/api/agent/expenses/general/3", FixtureResponse::text(200, "<html>ok</html>", "text/html"));
    // The body is not JSON at all, yet the 200 decides and the result is none.
    EXPECT_FALSE(runTask(api.updateGeneralExpense(3, {})));
    server.on("DELETE", "/api/agent/expenses/general/3", FixtureResponse::text(204, ""));
    EXPECT_NO_THROW(runTask(api.deleteGeneralExpense(3)));
    server.on("DELETE", "/api/agent/expenses/general/3",
              FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"This expense cannot be edited"})")));
    // EXPECT_THROW does not look at the message, so the exception is caught by hand; ADD_FAILURE
    // covers a call that returns normally.
    try {
        runTask(api.deleteGeneralExpense(3));
        ADD_FAILURE() << "a 409 must fail";
    } catch (const AppException& e) {
        // The server's own message reaches the caller, not a general text for the status.
        EXPECT_EQ(e.text(), QString("This expense cannot be edited"));
    }
}
