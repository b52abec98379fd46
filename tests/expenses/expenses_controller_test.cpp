/*
 * Drives the expenses controller against a fixture server and checks the requests it sends, the
 * rows and figures it then holds and the messages it shows. Loads wait on the server, so a test
 * either runs a task to its end or spins the event loop until a condition holds. Each test builds
 * its own fixture, whose controller has already made one list request, which is why list counts
 * start at one. An answer set on the server replaces the earlier one, so it is set before the call
 * that needs it.
 */
#include "expenses_test_support.h"

#include "foundation/router/router_delegate.h"

using namespace expensetest;

namespace {
// Lets a test start a create without waiting and read the outcome later: out stays empty until the
// task ends. The body is copied into the coroutine, but c and out are references and must outlive
// it.
QCoro::Task<void> createInto(ExpensesController& c, QJsonObject body, std::optional<bool>& out)
{
    out = co_await c.createGeneralExpense(body);
}
} // namespace

TEST(ExpensesController, OpensWithOneCategoriesAndOneListRequest)
{
    Fixture f;
    auto& c = f.controller();
    ASSERT_EQ(f.listRequests().size(), 1);
    EXPECT_EQ(f.listRequests()[0].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(f.requests("GET", "/api/agent/expenses/categories").size(), 1);
    EXPECT_EQ(c.expenseCategories().size(), 4);
    EXPECT_EQ(c.activeCategories().size(), 3);
    // A page made for the same visit loads nothing more.
    c.openVisit();
    // A request that must not come cannot be waited for, so the loop runs for a while to let a
    // wrong one arrive.
    spinFor(50);
    EXPECT_EQ(f.listRequests().size(), 1);
}

TEST(ExpensesController, AVisitEndsWhenTheLocationLeavesTheTabs)
{
    RouterDelegate router(QStringLiteral("/agent/financials/expenses/general"));
    RouterDelegate::setRoot(&router);
    Fixture f;
    auto& c = f.controller();
    c.openVisit();
    // A move from one tab to another stays within the visit, so the next openVisit() sends
    // nothing.
    router.toNamed(QStringLiteral("/agent/financials/expenses/overview"));
    c.openVisit();
    spinFor(50);
    EXPECT_EQ(f.listRequests().size(), 1);
    // The location of a single expense lies outside the tabs. Going there ends the visit, so the
    // return loads the list and the categories again.
    router.toNamed(QStringLiteral("/agent/financials/expenses/general/4"));
    router.toNamed(QStringLiteral("/agent/financials/expenses/general"));
    c.openVisit();
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 2 && !c.list()->state()->isBusy(); }));
    EXPECT_EQ(f.requests("GET", "/api/agent/expenses/categories").size(), 2);
    // The router is local to this test, and the root pointer must not outlast it.
    RouterDelegate::setRoot(nullptr);
}

TEST(ExpensesController, AFilterSetDuringALoadIsLoadedOnceAfterIt)
{
    Fixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/expenses/general", [](const RecordedRequest& r) {
        if (r.hasQueryKey("category_id"))
            return page(rows(20, 2), 1, 1, 2);
        return page(rows(1, 5), 1, 3, 12, 5, 300);
    });
    fireAndForget(c.loadGeneralExpenses(true), "test");
    // The busy state is set before the load first waits, so it can be checked at once. It also
    // proves that the filters below meet a running load.
    ASSERT_TRUE(c.list()->state()->isBusy());
    c.updateExpenseFilters({{"category_id", 3}});
    c.updateExpenseFilters({{"paid", false}});
    EXPECT_EQ(c.expenseFilters(), (QVariantMap{{"category_id", 3}, {"paid", false}}));
    // An idle state alone would not show that the second load has run, so the count is waited for
    // too.
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && f.listRequests().size() == 3; }, 10000));
    spinFor(50);
    ASSERT_EQ(f.listRequests().size(), 3); // opening, the slow one, one with both filters
    const RecordedRequest last = f.listRequests().last();
    EXPECT_EQ(last.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"category_id", "3"}, {"paid", "false"}}));
    ASSERT_EQ(c.list()->rows().size(), 2);
    // Id 20 comes from the filtered answer, so the slow load's rows, 1 to 5, have been replaced.
    EXPECT_EQ(c.list()->rows()[0].id, 20);
    EXPECT_TRUE(c.hasExpenseFilters());
    // An entry of none clears its filter; the others stay.
    c.updateExpenseFilters({{"category_id", QVariant()}});
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 4 && !c.list()->state()->isBusy(); }));
    EXPECT_FALSE(f.listRequests().last().hasQueryKey("category_id"));
    EXPECT_EQ(f.listRequests().last().queryValue("paid"), "false");
}

TEST(ExpensesController, PagesAndSizesFollowTheAnswer)
{
    Fixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/expenses/general", [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        // The server grants fewer rows than asked: 20 are wanted, and the answer says 10.
        if (r.queryValue("limit") == "20")
            return page(rows(100, 10), 1, 2, 12, 10);
        return page(rows(p * 10, 5), p, 3, 12);
    });
    runTask(c.loadGeneralExpenses(true));
    c.expensesGoToPage(3);
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->page() == 3 && !c.list()->state()->isBusy(); }));
    c.expensesChangePageSize(20);
    // The asked size shows at once; the answer's limit of 10 then takes its place.
    EXPECT_EQ(c.list()->state()->pageSize(), 20);
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && c.list()->state()->pageSize() == 10; }));
    EXPECT_EQ(f.listRequests().last().queryValue("page"), "1");
    EXPECT_EQ(f.listRequests().last().queryValue("limit"), "20");
    EXPECT_EQ(c.list()->state()->totalPages(), 2);
    EXPECT_EQ(c.expensesPagination().value("limit").toInt(), 10);

    // A filter goes back to page 1 at five rows.
    c.updateExpenseFilters({{"start_date", "2025-01-01"}, {"end_date", "2025-02-01"}});
    // Checked before waiting for the answer: the filter itself resets the size from 10 to 5.
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && f.listRequests().last().hasQueryKey("start_date"); }));
    EXPECT_EQ(f.listRequests().last().queryValue("limit"), "5");

    // Out of range pages send nothing; an answer without figures keeps them.
    const int sent = int(f.listRequests().size());
    c.expensesGoToPage(0);
    // The last answer gave 3 pages, so this asks for page 4.
    c.expensesGoToPage(c.list()->state()->totalPages() + 1);
    spinFor(50);
    EXPECT_EQ(f.listRequests().size(), sent);
    f.server.on("GET", "/api/agent/expenses/general",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"expenses":[{"id":1}]}})")));
    const int pages = c.list()->state()->totalPages(), total = c.list()->state()->total();
    c.expensesGoToPage(2);
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == sent + 1 && !c.list()->state()->isBusy(); }));
    EXPECT_EQ(c.list()->state()->totalPages(), pages);
    EXPECT_EQ(c.list()->state()->total(), total);
    // The pagination map holds the latest answer's own figures and is empty without them, while
    // the state keeps 3 pages and a total of 12.
    EXPECT_TRUE(c.expensesPagination().isEmpty());
}

TEST(ExpensesController, TheNextPageAddsOnlyNewRows)
{
    Fixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/expenses/general", [](const RecordedRequest& r) {
        if (r.queryValue("page") == "2") {
            QJsonArray second = rows(5, 3); // 5 repeats the last row of page 1
            second.append(QJsonObject{{"description", "no id"}});
            return page(second, 2, 2, 9);
        }
        return page(rows(1, 5), 1, 2, 9);
    });
    runTask(c.loadGeneralExpenses(true));
    runTask(c.expensesLoadNextPage());
    QList<qint64> ids;
    for (const GeneralExpense& e : c.list()->rows())
        ids << e.id.value_or(-1);
    // Page 2 brings 5, 6, 7 and a row without an id. The 5 is dropped as a repeat; the row without
    // an id cannot be matched with another and is added.
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, -1}));
    // On the last page nothing more is asked.
    const int sent = int(f.listRequests().size());
    runTask(c.expensesLoadNextPage());
    EXPECT_EQ(f.listRequests().size(), sent);
}

TEST(ExpensesController, AFailedRefreshEmptiesTheRowsAndAFailedPageChangeKeepsThem)
{
    Fixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/expenses/general", page(rows(1, 5), 1, 3, 12));
    runTask(c.loadGeneralExpenses(true));
    ASSERT_EQ(c.list()->rows().size(), 5);
    f.server.on("GET", "/api/agent/expenses/general", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    c.expensesNextPage();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(c.list()->rows().size(), 5);
    EXPECT_EQ(f.ui.messages("error").last(), "Failed to load expenses: Down");
    // The state keeps the server's text alone; the prefix belongs to the message shown.
    EXPECT_EQ(c.list()->state()->error(), "Down");
    runTask(c.loadGeneralExpenses(true));
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    EXPECT_TRUE(c.list()->rows().isEmpty());
}

TEST(ExpensesController, ChangesShareOneBusyFlagAndReportTheirOutcome)
{
    Fixture f;
    auto& c = f.controller();
    // A 201 without data is a success: the expense was recorded.
    f.server.on("POST", "/api/agent/expenses/general", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    std::optional<bool> first, second;
    fireAndForget(createInto(c, {{"amount", 5}}, first), "test");
    // The flag is up before the first create has its answer, so the second finds it set: it gives
    // false, sends no request and shows no loading message.
    ASSERT_TRUE(c.isSubmitting());
    fireAndForget(createInto(c, {{"amount", 6}}, second), "test");
    ASSERT_TRUE(spinUntil([&] { return first && second; }));
    EXPECT_EQ(second, false);
    EXPECT_EQ(first, true);
    EXPECT_EQ(f.requests("POST", "/api/agent/expenses/general").size(), 1);
    EXPECT_EQ(f.ui.messages("loading"), QStringList{"Creating expense..."});
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Expense created successfully"});
    // The successful create reloads the list: the opening request and this one make 2.
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 2; }));
    EXPECT_FALSE(c.isSubmitting());

    // A failure: the server's text under "Error", false, no reload.
    f.server.on("POST", "/api/agent/expenses/general",
                FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Insufficient cash balance"})")));
    EXPECT_FALSE(runTask(c.createGeneralExpense({})));
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Insufficient cash balance"});

    // A 204 delete removes the row and keeps the figures.
    f.server.on("GET", "/api/agent/expenses/general", page(rows(1, 5), 1, 3, 12));
    runTask(c.loadGeneralExpenses(true));
    const int sent = int(f.listRequests().size());
    f.server.on("DELETE", "/api/agent/expenses/general/2", FixtureResponse::text(204, ""));
    EXPECT_TRUE(runTask(c.deleteGeneralExpense(2)));
    EXPECT_EQ(c.list()->rows().size(), 4);
    EXPECT_EQ(c.list()->state()->total(), 12);
    // The row is taken out without a reload, so the total stays at 12 until the next answer.
    EXPECT_EQ(f.listRequests().size(), sent);
    EXPECT_EQ(f.ui.messages("success").last(), "Expense deleted successfully");

    // A payment: its expense takes the row's place, then page 1 loads.
    f.server.on("PUT", "/api/agent/expenses/general/3/mark-paid",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", expense(3, 1000, 1000)}}));
    f.server.on("GET", "/api/agent/expenses/general", page(rows(1, 5), 1, 3, 12, 5, 300));
    EXPECT_TRUE(runTask(c.markExpenseAsPaid(3, Money::fromWhole(1000), QDate(2025, 3, 5), {}, QString("cash"))));
    EXPECT_EQ(f.ui.messages("loading").last(), "Marking expense as paid...");
    EXPECT_EQ(f.ui.messages("success").last(), "Expense payment processed successfully");
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == sent + 1; }));
    // The reload has been sent but not answered yet, so the rows checked below still include the
    // payment's own result.
    EXPECT_TRUE(c.list()->state()->isBusy());
    // Expense 2 was deleted, leaving 1, 3, 4 and 5, so index 1 is expense 3 as the payment's
    // answer gave it.
    EXPECT_TRUE(c.list()->rows()[1].isPaid());
    // Mark-paid reads its answer: no expense, no success.
    f.server.on("PUT", "/api/agent/expenses/general/4/mark-paid", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    // The type error from the service ends as false here and does not reach the caller.
    EXPECT_FALSE(runTask(c.markExpenseAsPaid(4, Money::fromWhole(1), QDate(2025, 3, 5))));
}

TEST(ExpensesController, SendsNothingOnceClosed)
{
    Fixture f;
    auto& c = f.controller();
    const int sent = f.server.requestCount();
    // A closed controller turns the calls below away without an error message, and the tasks still
    // run to their end.
    c.onClose();
    runTask(c.loadGeneralExpenses(true));
    runTask(c.loadExpenseCategories());
    c.updateExpenseFilters({{"paid", true}});
    runTask(c.fetchTrendExpenses("Monthly"));
    c.list()->goToPage(1);
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), sent);
    EXPECT_TRUE(f.ui.messages("error").isEmpty());
}

TEST(ExpensesController, SignOutEmptiesIt)
{
    Fixture f;
    auto& c = f.controller();
    // The answer claims page 2, which moves the state off its first page so that the reset to 1
    // can be seen below.
    f.server.on("GET", "/api/agent/expenses/general", page(rows(1, 5), 2, 3, 12));
    c.updateExpenseFilters({{"paid", true}});
    ASSERT_TRUE(spinUntil([&] { return c.list()->rows().size() == 5 && !c.list()->state()->isBusy(); }));
    f.server.on("GET", "/api/agent/expenses/general/1", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", expense(1)}}));
    // Fills the selected expense, so that clear() has one to drop.
    ASSERT_TRUE(runTask(c.getGeneralExpenseById(1)));
    ASSERT_TRUE(c.selectedExpense());
    c.clear();
    EXPECT_TRUE(c.list()->rows().isEmpty());
    EXPECT_TRUE(c.expenseFilters().isEmpty());
    EXPECT_TRUE(c.expenseCategories().isEmpty());
    EXPECT_FALSE(c.selectedExpense());
    EXPECT_EQ(c.list()->state()->page(), 1);
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
    EXPECT_TRUE(c.trendExpenses().isEmpty());
    EXPECT_FALSE(c.expenseSummary());
}
