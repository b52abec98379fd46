/*
 * Drives the reports API service and ReportsController against a local HTTP server whose answers
 * are set by path. Some tests look at the request that went out, others at the state the
 * controller holds after the answer, its busy flags and the messages sent to the recording UI
 * bridge. The fixture registers the service, takes the registered controller and gives it a clock
 * that the tests can move. Delayed answers put two requests in flight together, which shows how
 * sections and statements differ when answers overlap.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using Section = ReportsController::Section;
using Query = QList<QPair<QString, QString>>;

// The sections sit two levels down, under data and then data again, beside an empty period.
QJsonObject controllerEnvelope(const QJsonObject& sections)
{
    return {{"success", true}, {"data", QJsonObject{{"period", QJsonObject{}}, {"data", sections}}}};
}

// The collected amount is the one figure that varies, so a test can tell from it which of several
// answers the controller took.
QJsonObject controllerSections(double collected)
{
    return {{"rent_collection", QJsonObject{{"summary", QJsonObject{{"total_amount", collected}, {"payment_count", 3}}},
                                            {"data", QJsonArray{QJsonObject{{"bill_code", "B-1"}, {"amount", 100}}}}}},
            {"outstanding_rent", QJsonObject{{"summary", QJsonObject{{"total_outstanding", 20000}}}}},
            {"maintenance_costs", QJsonObject{{"summary", QJsonObject{{"total_cost", 5000}}}}},
            {"bills", QJsonObject{{"summary", QJsonObject{{"total_bills", 9}, {"paid_bills", 4}}}}},
            {"staff", QJsonObject{{"summary", QJsonObject{{"total_staff", 4}}}}},
            {"properties", QJsonObject{{"summary", QJsonObject{{"occupied_units", 30}, {"unoccupied_units", 10}}}}},
            {"tenants", QJsonObject{{"summary", QJsonObject{{"total_tenants", 12}}}}},
            {"landlords", QJsonObject{{"summary", QJsonObject{{"total_landlords", 3}}}}},
            {"maintenance_vendors", QJsonObject{{"summary", QJsonObject{{"total_vendors", 5}}}}}};
}

// A statement has one data level, unlike the sections. The name tells two answers apart.
QJsonObject controllerStatement(const QString& name)
{
    return {{"success", true},
            {"data", QJsonObject{{"tenant", QJsonObject{{"id", 8}, {"first_name", name}}},
                                 {"current_balance", -1500},
                                 {"ledger", QJsonArray{QJsonObject{{"id", 1}, {"entry_type", "charge"}}}}}}};
}

class ReportsControllerTest : public ::testing::Test {
protected:
    ReportsControllerTest()
    {
        // The service pointing at the fixture server goes into the registry before the controller
        // is asked for, so a lookup made from then on finds this one.
        Registry::instance().put(new AgentReportsApiService(HttpHelper(server.baseUrl())));
        controller = &ReportsController::registered();
        // The lambda reads the fixture's now at each call, so a test moves the controller's clock
        // by assigning to now.
        controller->setClock([this] { return now; });
    }
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.append(r);
        return out;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    // The middle of a month and of a day, so the first of the month, today's date and the exact
    // time are three different values.
    QDateTime now = QDateTime(QDate(2026, 3, 15), QTime(14, 20), Qt::LocalTime);
    ReportsController* controller = nullptr;
};

} // namespace

TEST_F(ReportsControllerTest, TheServiceSendsItsQueriesInOrder)
{
    // Empty sections are enough here, since the consolidated call is judged by its query alone.
    server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, controllerEnvelope({})));
    server.on("GET", "/api/agent/reports/tenant-statement/8", FixtureResponse::json(200, controllerStatement("Grace")));
    AgentReportsApiService api(HttpHelper(server.baseUrl()));
    runTask(api.getConsolidatedReports({"rent_collection", "bills"}, std::nullopt, std::nullopt, QString("2026-03-01"),
                                       QString("2026-03-15")));
    // Comparing the whole list checks order and extra keys too: the two absent arguments leave no
    // key behind.
    EXPECT_EQ(server.lastRequest().query, (Query{{"sections", "rent_collection,bills"},
                                                 {"start_date", "2026-03-01"},
                                                 {"end_date", "2026-03-15"},
                                                 {"summary_only", "true"}}));
    struct Case {
        std::optional<QString> start;
        std::optional<QString> end;
        QByteArray rawQuery;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, ""},
                          {QString("2026-03-05"), std::nullopt, "start_date=2026-03-05"},
                          {std::nullopt, QString("2026-03-31"), "end_date=2026-03-31"},
                          {QString("2026-03-05"), QString("2026-03-31"), "start_date=2026-03-05&end_date=2026-03-31"}};
    for (const Case& c : cases) {
        // value() throws when the answer carried no data, so a failed read ends the test here and
        // does not reach the dereference below.
        const TenantStatementReport s = runTask(api.getTenantStatement("8", c.start, c.end)).data.value();
        EXPECT_EQ(s.tenant->firstName, QString("Grace"));
        // The raw text shows that an absent date leaves nothing behind, neither an empty key nor a
        // stray separator.
        EXPECT_EQ(server.lastRequest().rawQuery, c.rawQuery);
        EXPECT_EQ(server.lastRequest().rawPath, "/api/agent/reports/tenant-statement/8");
    }
    // The id is one integer segment: anything else never reaches the server.
    const int before = server.requestCount();
    // Joined into the path as it stands, "8/export" would name the download endpoint, and the
    // empty id would name no tenant.
    for (const char* bad : {"8/export", "../8", "abc", ""})
        EXPECT_THROW(runTask(api.getTenantStatement(bad, std::nullopt, std::nullopt)), std::exception) << bad;
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(ReportsControllerTest, EveryFetchCoversTheMonthToNow)
{
    server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, controllerEnvelope(controllerSections(1))));
    runTask(controller->fetchConsolidatedReports());
    RecordedRequest r = server.lastRequest();
    // The query names four sections, even though the reply may carry more and those are taken as
    // well.
    EXPECT_EQ(r.query, (Query{{"sections", "rent_collection,outstanding_rent,maintenance_costs,bills"},
                              {"start_date", "2026-03-01"},
                              {"end_date", "2026-03-15"},
                              {"summary_only", "true"}}));
    EXPECT_FALSE(r.hasQueryKey("property_id"));
    EXPECT_FALSE(r.hasQueryKey("landlord_id"));
    // The start is held as local midnight on the first of the month.
    EXPECT_EQ(controller->consolidatedStartDate(), QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime));
    // Hours later, and across the month's end: the range moves with the clock.
    now = QDateTime(QDate(2026, 3, 18), QTime(9, 0), Qt::LocalTime);
    // A single-section fetch works out its own range from the clock; it does not reuse the one
    // from the consolidated fetch.
    runTask(controller->fetchRentCollectionSummary());
    EXPECT_EQ(server.lastRequest().queryValue("end_date"), "2026-03-18");
    EXPECT_EQ(server.lastRequest().queryValue("sections"), "rent_collection");
    // The held end keeps the time of day, 09:00 here, while the query carries just the date.
    EXPECT_EQ(controller->rentCollectionEndDate(), now);
    now = QDateTime(QDate(2026, 4, 2), QTime(8, 0), Qt::LocalTime);
    // On 2 April the range starts on 1 April, not on the March start that the earlier fetches
    // used.
    runTask(controller->fetchBillsSummary());
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), "2026-04-01");
    EXPECT_EQ(server.lastRequest().queryValue("end_date"), "2026-04-02");
}

TEST_F(ReportsControllerTest, AConsolidatedAnswerIsAppliedWholeOrNotAtAll)
{
    server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, controllerEnvelope(controllerSections(80000))));
    runTask(controller->fetchConsolidatedReports());
    EXPECT_EQ(controller->rentCollectionSummary()->totalAmount, Money::fromWhole(80000));
    // Staff is not among the four sections asked for, yet its summary is applied because the reply
    // holds it.
    EXPECT_EQ(controller->staffSummary()->totalStaff, 4);
    EXPECT_EQ(controller->propertiesSummary()->occupiedUnits, 30);
    EXPECT_EQ(controller->vendorsSummary()->totalVendors, 5);
    EXPECT_EQ(controller->billsSummary()->paidBills, 4);
    ASSERT_EQ(controller->rentCollectionReports().size(), 1);
    EXPECT_EQ(ui.count("error"), 0);

    // A later section's summary is a list: the first sections must not be taken either.
    QJsonObject broken = controllerSections(1);
    // The amount collected in this answer is 1, so a partly applied answer would replace the 80000
    // held from the first one.
    broken["landlords"] = QJsonObject{{"summary", QJsonArray{1, 2}}};
    server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, controllerEnvelope(broken)));
    runTask(controller->fetchConsolidatedReports());
    EXPECT_EQ(controller->rentCollectionSummary()->totalAmount, Money::fromWhole(80000));
    // The count comes from the first answer: the broken section keeps its old value and is not
    // emptied.
    EXPECT_EQ(controller->landlordsSummary()->totalLandlords, 3);
    EXPECT_EQ(controller->rentCollectionReports().size(), 1);
    ASSERT_EQ(ui.count("error"), 1);
    // Just the lead text is fixed. What follows it is the text of the read failure.
    EXPECT_TRUE(ui.messages("error").first().startsWith("An error occurred while fetching consolidated reports: "))
        << ui.messages("error").first().toStdString();
    // The failed fetch has to lower its flags too, or the sections would look busy from then on.
    EXPECT_FALSE(controller->isLoadingAny());
}

TEST_F(ReportsControllerTest, ASingleSectionFetchShowsNothingAndPassesItsFailureOn)
{
    server.on("GET", "/api/agent/reports/consolidated",
              FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Server error"}}));
    // The exception reaches the caller, which decides what to show. The consolidated fetch
    // differs: it reports the failure itself and returns normally.
    EXPECT_THROW(runTask(controller->fetchOutstandingRentSummary()), std::exception);
    EXPECT_EQ(ui.count("error"), 0);
    // The flag comes down even though the fetch leaves by an exception.
    EXPECT_FALSE(controller->isLoadingOutstandingRent());
}

TEST_F(ReportsControllerTest, ABusyFlagStaysUpUntilItsLastRequestEnds)
{
    FixtureResponse slow = FixtureResponse::json(200, controllerEnvelope(controllerSections(1)));
    slow.delayMs = 400;
    // The sections value tells the two fetches apart: the consolidated one joins several names
    // with commas, the single one has no comma.
    server.on("GET", "/api/agent/reports/consolidated", [slow](const RecordedRequest& r) {
        // The single-section fetch answers at once; the consolidated one late.
        return r.queryValue("sections").contains(',') ? slow : FixtureResponse::json(200, controllerEnvelope(controllerSections(2)));
    });
    fireAndForget(controller->fetchConsolidatedReports(), "test");
    bool single = false;
    // The controller and the flag are passed as parameters because a coroutine keeps its
    // parameters in its own frame. Captures would live in the temporary lambda, which is gone once
    // this statement ends, while the coroutine is still suspended.
    fireAndForget([](ReportsController* c, bool& done) -> QCoro::Task<void> {
        co_await c->fetchRentCollectionSummary();
        done = true;
    }(controller, single), "test");
    ASSERT_TRUE(spinUntil([&] { return single; }));
    // Both fetches cover rent collection, so the end of one must not lower a flag that the other
    // still needs.
    EXPECT_TRUE(controller->isLoadingRentCollection()) << "the consolidated fetch still runs";
    // The consolidated fetch also raises the flags of sections that its query does not name.
    EXPECT_TRUE(controller->isLoadingStaff());
    ASSERT_TRUE(spinUntil([&] { return !controller->isLoadingAny(); }));
    // For sections the answer that arrives last wins: the consolidated 1 replaces the 2 from the
    // quick fetch. Statements follow another rule, tested next.
    EXPECT_EQ(controller->rentCollectionSummary()->totalAmount, Money::fromWhole(1));
}

TEST_F(ReportsControllerTest, OnlyTheStatementAskedForLastIsKept)
{
    server.on("GET", "/api/agent/reports/tenant-statement/8", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, controllerStatement("Slow"));
        r.delayMs = 400;
        return r;
    });
    server.on("GET", "/api/agent/reports/tenant-statement/9", FixtureResponse::json(200, controllerStatement("Quick")));
    bool slowDone = false;
    fireAndForget([](ReportsController* c, bool& done) -> QCoro::Task<void> {
        co_await c->fetchTenantStatement("8");
        done = true;
    }(controller, slowDone), "test");
    // The request for 8 must have reached the server before 9 is asked for; otherwise the order of
    // the two would be left to chance.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(controller->fetchTenantStatement("9"));
    EXPECT_EQ(controller->tenantStatement()->tenant->firstName, QString("Quick"));
    // The flag follows the newest request, so it is already down while the older one still waits
    // for its answer.
    EXPECT_FALSE(controller->isLoadingTenantStatement());
    // The late answer must have come in before the checks below mean anything. The coroutine also
    // writes to slowDone, a local that has to outlive it.
    ASSERT_TRUE(spinUntil([&] { return slowDone; }));
    EXPECT_EQ(controller->tenantStatement()->tenant->firstName, QString("Quick")) << "the older answer is dropped";
    EXPECT_FALSE(controller->isLoadingTenantStatement());
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(ReportsControllerTest, AStatementFailureUsesItsOwnTexts)
{
    server.on("GET", "/api/agent/reports/tenant-statement/8",
              FixtureResponse::json(404, QJsonObject{{"success", false}, {"message", "Tenant not found"}}));
    // The call returns normally on a failure. The 404 becomes one error message, made of a fixed
    // lead and the server's own text.
    runTask(controller->fetchTenantStatement("8"));
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_EQ(ui.messages("error").first(), "An error occurred while fetching tenant statement: Tenant not found");
    EXPECT_FALSE(controller->tenantStatement());
    EXPECT_FALSE(controller->isLoadingTenantStatement());
}

TEST_F(ReportsControllerTest, TheDayIsTheCalendarDayAsHeld)
{
    // Half past midnight shows a wrong conversion: at +03:00 this moment is 21:30 on 28 February
    // in UTC, which would give the day before.
    const QDateTime early(QDate(2026, 3, 1), QTime(0, 30), Qt::LocalTime);
    EXPECT_EQ(ReportsController::_dateOnly(std::optional<QDateTime>(early)), QString("2026-03-01"));
    // An absent date stays absent and does not become an empty text, which is how its query key
    // gets left out.
    EXPECT_EQ(ReportsController::_dateOnly(std::optional<QDateTime>()), std::nullopt);
    EXPECT_EQ(ReportsController::_dateOnly(std::optional<QDate>(QDate(2026, 3, 31))), QString("2026-03-31"));
}

TEST_F(ReportsControllerTest, SignOutClearsEverything)
{
    server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, controllerEnvelope(controllerSections(1))));
    server.on("GET", "/api/agent/reports/tenant-statement/8", FixtureResponse::json(200, controllerStatement("Grace")));
    runTask(controller->fetchConsolidatedReports());
    // Both ends, the statement and the tab are set before clear(), so the checks after it see real
    // changes and not values that were empty from the start.
    controller->setStatementPeriod(QDate(2026, 3, 5), QDate(2026, 3, 10));
    runTask(controller->fetchTenantStatement("8"));
    controller->setSelectedTab(1);
    controller->clear();
    EXPECT_FALSE(controller->rentCollectionSummary());
    EXPECT_FALSE(controller->staffSummary());
    EXPECT_TRUE(controller->rentCollectionReports().isEmpty());
    // This date is no optional. Being cleared means holding an invalid QDateTime.
    EXPECT_FALSE(controller->consolidatedStartDate().isValid());
    EXPECT_FALSE(controller->tenantStatement());
    EXPECT_FALSE(controller->statementStartDate());
    EXPECT_FALSE(controller->statementEndDate());
    EXPECT_EQ(controller->selectedTab(), 0);
}

TEST_F(ReportsControllerTest, TheDownloadUsesThePeriodInForceUnlessOneIsGiven)
{
    server.on("GET", "/api/agent/reports/tenant-statement/8/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    controller->setStatementPeriod(QDate(2026, 3, 5), std::nullopt);
    runTask(controller->downloadTenantStatement("8", "csv"));
    // With one end set, just that end is sent.
    EXPECT_EQ(server.lastRequest().query, (Query{{"format", "csv"}, {"start_date", "2026-03-05"}}));
    // A period that is given but has no ends means all time and overrides the period in force.
    // Leaving the argument out is what selects the period in force.
    const std::optional<ReportsController::Period> whole = ReportsController::Period{};
    runTask(controller->downloadTenantStatement("8", "pdf", whole));
    EXPECT_EQ(server.lastRequest().query, (Query{{"format", "pdf"}}));
}
