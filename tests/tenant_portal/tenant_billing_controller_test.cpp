/*
 * Runs TenantBillingController against a local fixture server and checks the rows, paging,
 * filters, balance and errors it ends up with. The fixture registers an API service pointed at
 * that server and then builds the controller; a test changes an answer by registering the same
 * path again. Fetches are tasks: runTask drives one to its end, while the overlap tests hold the
 * first one open with a delayed answer and start another before running both. Results are read
 * from the controller's section lists and from the requests the server logged.
 */
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Section = TenantBillingSection;

// Rows numbered from page and size, so an answer tells which request it is for.
QJsonObject tbPage(int page, int limit, int total, QJsonValue pageValue = QJsonValue::Undefined)
{
    QJsonArray rows;
    // Ids start at 1 and run on across pages: page 3 with limit 5 and total 12 starts at index 10
    // and stops at min(12, 15) = 12, giving ids 11 and 12. A page past the end gives no rows.
    const int first = (page - 1) * limit;
    for (int i = first; i < std::min(total, first + limit); ++i)
        rows.append(QJsonObject{{"id", i + 1}});
    // Rounds up: 12 rows at 5 a page give (12 + 4) / 5 = 3. An empty list still counts as one
    // page, and limit must be above 0 because it is the divisor.
    const int pages = std::max(1, (total + limit - 1) / limit);
    QJsonObject pagination{{"page", pageValue.isUndefined() ? QJsonValue(page) : pageValue},
                           {"limit", limit},
                           {"total", total},
                           {"totalPages", pages}};
    return {{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", pagination}}}};
}

FixtureResponse tbAnswer(const RecordedRequest& r, int total)
{
    return FixtureResponse::json(200, tbPage(r.queryValue("page").toInt(), r.queryValue("limit").toInt(), total));
}

QList<int> tbIds(const QList<QJsonObject>& rows)
{
    QList<int> out;
    for (const QJsonObject& r : rows)
        out << r.value("id").toInt();
    return out;
}

class TenantBillingControllerTest : public ::testing::Test {
protected:
    TenantBillingControllerTest()
    {
        // The controller takes no service as an argument, so the one aimed at this server goes
        // into the registry before the controller is made.
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/tenant/billing/bills", [](const RecordedRequest& r) { return tbAnswer(r, 12); });
        server.on("GET", "/api/tenant/billing/account-statement", [](const RecordedRequest& r) { return tbAnswer(r, 3); });
        c = std::make_unique<TenantBillingController>();
    }
    QList<RecordedRequest> calls(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    TenantBillingController::Fetch how(bool reset, std::optional<int> limit = std::nullopt, bool append = false)
    {
        TenantBillingController::Fetch f;
        f.reset = reset;
        // Left empty, no size is asked for and the one in force applies, which is 5 on a new
        // controller.
        f.limit = limit;
        f.append = append;
        return f;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<TenantBillingController> c;
};

TEST_F(TenantBillingControllerTest, AResetAsksFiveWhateverLimitItCarriesAndALimitAloneIsKept)
{
    runTask(c->fetchBills(1, how(false, 20)));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "20");
    EXPECT_EQ(c->list(Section::bills)->state()->pageSize(), 20);
    EXPECT_EQ(c->list(Section::bills)->rows().size(), 12);

    // Both the page and the limit contradict the reset here, so the test can tell that reset wins
    // over each: page 1 and limit 5 are sent in place of 3 and 20.
    runTask(c->fetchBills(3, how(true, 20)));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "5");
    EXPECT_EQ(c->list(Section::bills)->state()->pageSize(), 5);
    EXPECT_EQ(c->list(Section::bills)->state()->page(), 1);
    EXPECT_EQ(tbIds(c->list(Section::bills)->rows()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c->list(Section::bills)->state()->total(), 12);
    EXPECT_EQ(c->list(Section::bills)->state()->totalPages(), 3);
}

TEST_F(TenantBillingControllerTest, AppendOnPageOneReplacesAndLaterPagesAddAfterTheRowsHeld)
{
    runTask(c->fetchBills(1, how(false, std::nullopt, true)));
    EXPECT_EQ(tbIds(c->list(Section::bills)->rows()), (QList<int>{1, 2, 3, 4, 5}));
    runTask(c->fetchBills(2, how(false, std::nullopt, true)));
    EXPECT_EQ(c->list(Section::bills)->rows().size(), 10);
    runTask(c->fetchBills(3, how(false, std::nullopt, true)));
    EXPECT_EQ(tbIds(c->list(Section::bills)->rows()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(c->list(Section::bills)->state()->page(), 3);
    // Past the last page nothing more is asked.
    const int before = server.requestCount();
    // The last answer said 3 pages, so page 4 is turned down from the held state; the count taken
    // before the call shows that no request went out.
    runTask(c->fetchBills(4, how(false, std::nullopt, true)));
    EXPECT_EQ(server.requestCount(), before);
    // Append on page 1 starts the list again.
    runTask(c->fetchBills(1, how(false, std::nullopt, true)));
    EXPECT_EQ(tbIds(c->list(Section::bills)->rows()), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(TenantBillingControllerTest, MissingFiguresGiveDefaultsAndNumericTextsRead)
{
    server.on("GET", "/api/tenant/billing/payments",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":1}]}})")));
    runTask(c->fetchPayments(1));
    EXPECT_EQ(c->list(Section::payments)->rows().size(), 1);
    EXPECT_EQ(c->list(Section::payments)->state()->page(), 1);
    EXPECT_EQ(ui.count("error"), 0);

    server.on("GET", "/api/tenant/billing/account-statement", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
        "data":[{"id":7},{"id":8}],
        "pagination":{"page":"2","total":"12","totalPages":"3"},
        "summary":{"current_balance":"-2500.5"}}})")));
    runTask(c->fetchAccountStatement(2));
    EXPECT_EQ(c->list(Section::account)->state()->page(), 2);
    EXPECT_EQ(c->list(Section::account)->state()->total(), 12);
    EXPECT_EQ(c->list(Section::account)->state()->totalPages(), 3);
    EXPECT_EQ(c->currentBalance(), Money::parse("-2500.50"));
    EXPECT_EQ(tbIds(c->list(Section::account)->rows()), (QList<int>{7, 8}));

    // No summary: the balance goes back to 0.
    server.on("GET", "/api/tenant/billing/account-statement",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
    // The previous step left -2500.50 in place, so a zero here shows that an answer without a
    // summary overwrites the balance instead of keeping the old one.
    runTask(c->fetchAccountStatement(1, how(true)));
    EXPECT_EQ(c->currentBalance(), Money());
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(TenantBillingControllerTest, AFailedResetLeavesAnEmptyFirstPageAndOneError)
{
    // Page 2 at size 10 holds ids 11 and 12. Page, size and rows all differ from the defaults, or
    // the checks after the failed reset would prove nothing.
    runTask(c->fetchBills(2, how(false, 10)));
    ASSERT_EQ(c->list(Section::bills)->rows().size(), 2);
    ASSERT_EQ(c->list(Section::bills)->state()->page(), 2);
    // The status is 200, so the failure has to be read from the success flag, and the user sees
    // the message from the body.
    server.on("GET", "/api/tenant/billing/bills",
              FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Billing is offline"})")));
    runTask(c->fetchBills(1, how(true)));
    EXPECT_TRUE(c->list(Section::bills)->rows().isEmpty());
    EXPECT_EQ(c->list(Section::bills)->state()->page(), 1);
    EXPECT_EQ(c->list(Section::bills)->state()->pageSize(), 5);
    EXPECT_FALSE(c->list(Section::bills)->state()->isLoading());
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(ui.shown.last().message, "Billing is offline");
}

TEST_F(TenantBillingControllerTest, AFailedPageChangeKeepsTheRowsItHad)
{
    runTask(c->fetchBills(1));
    server.on("GET", "/api/tenant/billing/bills", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    // Unlike a failed reset, a failed change of page leaves the five rows of page 1 in place, with
    // one error recorded.
    runTask(c->fetchBills(2));
    EXPECT_EQ(tbIds(c->list(Section::bills)->rows()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ui.count("error"), 1);
}

TEST_F(TenantBillingControllerTest, ASizeChosenDuringASlowLoadIsSentAfterItAndOnlyItsAnswerShows)
{
    // Counts the answers given: the first is held for 300 ms and later ones go at once. The
    // handler keeps a reference to it, so both tasks are run to their end while it is in scope.
    int n = 0;
    server.on("GET", "/api/tenant/billing/bills", [&n](const RecordedRequest& r) {
        FixtureResponse answer = tbAnswer(r, 12);
        answer.delayMs = n++ == 0 ? 300 : 0;
        return answer;
    });
    auto first = c->fetchBills(1);
    // Waits until the first request has reached the server; without this the second fetch might
    // start before there is a load to overlap.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    auto second = c->fetchBills(1, how(false, 10));
    runTask(std::move(first));
    runTask(std::move(second));
    const QList<RecordedRequest> sent = calls("/api/tenant/billing/bills");
    // Two requests: a different size is a different request and is not folded into the running
    // one. The ten rows match its answer, not the five of the first.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).queryValue("limit"), "10");
    EXPECT_EQ(c->list(Section::bills)->rows().size(), 10);
    EXPECT_EQ(c->list(Section::bills)->state()->pageSize(), 10);
}

TEST_F(TenantBillingControllerTest, AStaleStatementAnswerBringsNeitherItsRowsNorItsBalance)
{
    int n = 0;
    server.on("GET", "/api/tenant/billing/account-statement", [&n](const RecordedRequest&) {
        // The two answers differ in both id and balance (1 with -100, 2 with -200), so a late
        // first answer would show itself if either part got through.
        const bool first = n++ == 0;
        FixtureResponse answer = FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", first ? 1 : 2}}}},
                                                  {"summary", QJsonObject{{"current_balance", first ? -100 : -200}}}}}});
        answer.delayMs = first ? 300 : 0;
        return answer;
    });
    auto old = c->applyAccountFilters({QString("old"), {}, {}, {}});
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    auto fresh = c->applyAccountFilters({QString("new"), {}, {}, {}});
    runTask(std::move(old));
    runTask(std::move(fresh));
    EXPECT_EQ(tbIds(c->list(Section::account)->rows()), (QList<int>{2}));
    EXPECT_EQ(c->currentBalance(), Money::fromWhole(-200));
    EXPECT_EQ(server.lastRequest().queryValue("search"), "new");
}

TEST_F(TenantBillingControllerTest, AnEqualRequestDuringALoadIsNotRepeated)
{
    int n = 0;
    server.on("GET", "/api/tenant/billing/bills", [&n](const RecordedRequest& r) {
        FixtureResponse answer = tbAnswer(r, 12);
        answer.delayMs = n++ == 0 ? 200 : 0;
        return answer;
    });
    auto first = c->fetchBills(1, how(true));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    // Same page and same options while the first is on its way: the second task still finishes,
    // but the server sees one request.
    auto second = c->fetchBills(1, how(true));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(calls("/api/tenant/billing/bills").size(), 1);
}

TEST_F(TenantBillingControllerTest, BlankFiltersAreStoredAsAbsentAndTheDownloadCarriesTheApplied)
{
    // Each value is trimmed before it is stored: two spaces and an empty text both become absent,
    // and " charge " becomes "charge".
    runTask(c->applyAccountFilters({QString("  "), QString(" charge "), QString(""), QString("2025-03-31")}));
    EXPECT_FALSE(c->accountSearch().has_value());
    EXPECT_EQ(c->accountEntryType(), std::optional<QString>("charge"));
    EXPECT_FALSE(c->accountDateFrom().has_value());
    EXPECT_EQ(c->accountDateTo(), std::optional<QString>("2025-03-31"));
    // Comparing the whole query fixes the order of the keys and also shows that search and
    // date_from are left out, not sent empty.
    EXPECT_EQ(server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"entry_type", "charge"}, {"date_to", "2025-03-31"}}));

    server.on("GET", "/api/tenant/billing/account-statement", FixtureResponse::text(200, "a,b\n", "text/csv"));
    const HttpResponse file = runTask(c->downloadAccountStatement("csv"));
    EXPECT_EQ(file.statusCode, 200);
    // The download sends the stored filters but no page or limit, so it is not tied to the page on
    // show.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"download", "true"},
                                                                           {"format", "csv"},
                                                                           {"entry_type", "charge"},
                                                                           {"date_to", "2025-03-31"}}));
}

TEST_F(TenantBillingControllerTest, ClearingForgetsRowsPagingFiltersAndBalance)
{
    server.on("GET", "/api/tenant/billing/account-statement", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
        "data":[{"id":1}],"pagination":{"page":1,"total":1,"totalPages":1},"summary":{"current_balance":-900}}})")));
    runTask(c->applyAccountFilters({QString("rent"), {}, {}, {}}));
    // Moves bills to page 2 and size 10, so that page 1 and size 5 after clear() are a change and
    // not the starting values.
    runTask(c->fetchBills(2, how(false, 10)));
    ASSERT_EQ(c->currentBalance(), Money::fromWhole(-900));
    c->clear();
    for (Section s : {Section::leases, Section::bills, Section::payments, Section::account}) {
        EXPECT_TRUE(c->list(s)->rows().isEmpty()) << sectionName(s).toStdString();
        EXPECT_EQ(c->list(s)->state()->page(), 1) << sectionName(s).toStdString();
        EXPECT_EQ(c->list(s)->state()->pageSize(), 5) << sectionName(s).toStdString();
    }
    EXPECT_FALSE(c->accountSearch().has_value());
    EXPECT_EQ(c->currentBalance(), Money());
}

TEST(TenantBillingSections, NamesRoundTrip)
{
    // The name and its reverse lookup have to agree for each section, while an unknown name gives
    // an empty result and not a default section.
    for (Section s : {Section::leases, Section::bills, Section::payments, Section::account})
        EXPECT_EQ(sectionNamed(sectionName(s)), std::optional<Section>(s));
    EXPECT_EQ(toString(Section::bills), "TenantBillingSection.bills");
    EXPECT_FALSE(sectionNamed("deposits").has_value());
}

} // namespace
