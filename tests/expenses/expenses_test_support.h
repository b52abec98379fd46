/*
 * Supplies the server side of the expenses tests: JSON builders for expenses, pages and
 * categories, and a fixture that points the API services at a local server and puts them in the
 * global Registry with the controller. The fixture registers default replies for the opening
 * loads; a test registers its own for the same method and path to replace them, before the request
 * is made. Afterwards the recorded requests can be read back by method and path.
 */
#pragma once

#include "expenses/api/agent_expenses_api_service.h"
#include "expenses/controllers/expenses_controller.h"
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace expensetest {

// "paid" is derived from the amounts: 1000 of 1000 is paid, 400 of 1000 is not, and 0 of 0 is not
// either because something must have been paid.
inline QJsonObject expense(int id, double amount = 1000, double paidAmount = 0, const QString& category = QStringLiteral("Security Guards"))
{
    return QJsonObject{{"id", id},
                       {"category_id", 3},
                       {"category_name", category},
                       {"amount", amount},
                       {"paid_amount", paidAmount},
                       {"paid", paidAmount >= amount && paidAmount > 0},
                       {"description", QStringLiteral("Expense %1").arg(id)},
                       {"expense_date", "2025-03-07"}};
}

// A page of `rows` with the banking figures (page, pages, total, per page).
inline FixtureResponse page(const QJsonArray& rows, int current = 1, int pages = 1, int total = -1, int perPage = 5,
                            int delayMs = 0)
{
    // A negative total means "count the rows", so page({}) reports 0 items on 1 page. Figures
    // passed in are sent unchecked, which lets tests send contradictory ones.
    const QJsonObject paging{{"current_page", current},
                             {"total_pages", pages},
                             {"total_items", total < 0 ? int(rows.size()) : total},
                             {"items_per_page", perPage}};
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"expenses", rows}, {"pagination", paging}}}});
    r.delayMs = delayMs;
    return r;
}

// Ids run upwards from `from`: rows(10, 5) gives 10 to 14, and a count of 0 gives an empty array.
inline QJsonArray rows(int from, int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(expense(from + i));
    return out;
}

// Tests rely on this order and on the odd entries: padded spaces, a missing name and an inactive
// category.
inline FixtureResponse categories()
{
    return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[
        {"id":3,"name":"Security Guards","is_active":true,"description":"  Guards and patrols  "},
        {"id":4,"name":"Painting","is_active":true},
        {"id":5,"is_active":true},
        {"id":6,"name":"Listing Adverts","is_active":false}]})"));
}

// The expense service and the pick-lists on a fixture server; the
// controller's opening loads answered with one empty page, the categories
// and an empty overview.
struct Fixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;

    Fixture()
    {
        // Both services need the server's address, so the server must be constructed before this
        // body runs.
        Registry::instance().put(new AgentExpensesApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<ExpensesController>();
        server.on("GET", "/api/agent/expenses/general", page({}));
        server.on("GET", "/api/agent/expenses/categories", categories());
        // The visit's Monthly overview: nothing to draw.
        server.on("GET", "/api/agent/expenses/reports/trends",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
        server.on("GET", "/api/agent/expenses/reports/summary",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"total_amount":0}})")));
    }
    // The controller once its opening loads have ended.
    ExpensesController& controller()
    {
        auto& c = Registry::instance().find<ExpensesController>();
        // An idle list is not enough, since it is idle before its first load too. The category
        // check sees only the request, so the short spin after it leaves time for the reply.
        EXPECT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && requests("GET", "/api/agent/expenses/categories").size() > 0; }));
        spinFor(20);
        return c;
    }
    // The path must match exactly, whatever the query. Arrival order is kept, so last() is the
    // newest request.
    QList<RecordedRequest> requests(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // Requests for a single expense have a longer path and are not counted.
    QList<RecordedRequest> listRequests() const { return requests("GET", "/api/agent/expenses/general"); }
};

} // namespace expensetest
