/*
 * Drives the landlord settlements controller against a local fixture server and checks the
 * requests it sends, the rows and filters it then holds, and the error dialogs recorded by the
 * bridge. Apart from the export query cases, which call a static function directly, each test
 * builds its own SettleFixture and takes the controller from settled(), by which time the opening
 * requests are already on record. Tests therefore count requests from a baseline or look at the
 * last one. Delays and canned answers have to be set before the call whose request they should
 * affect. runTask waits for a task to finish, while fireAndForget leaves it running so that a
 * second call can overlap it.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "settlements/settlement_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using SettleCtlQ = QList<QPair<QString, QString>>;

TEST(LandlordSettlementsController, StartsWithPageOneAndBothPickLists)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    ASSERT_EQ(f.listRequests().size(), 1);
    // List equality also compares order, so these checks pin the sequence of the query parameters
    // as well as their values.
    EXPECT_EQ(f.listRequests().first().query, (SettleCtlQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(f.requestsTo("/api/agent/landlords").first().query, (SettleCtlQ{{"forDropdowns", "true"}, {"status", "active"}}));
    EXPECT_EQ(f.requestsTo("/api/agent/properties").first().query, (SettleCtlQ{{"dropdown", "true"}, {"status", "active"}}));
    EXPECT_EQ(rowIds(c.settlements()), QStringList({"1", "2", "3", "4", "5"}));
    // Twelve rows at five a page need three pages, the last one holding two rows.
    EXPECT_EQ(c.list()->state()->totalPages(), 3);
    EXPECT_EQ(c.total(), 12);
    EXPECT_EQ(c.landlordsForDropdown().size(), 3);
    // The registry keeps one: the page finds the same controller.
    EXPECT_EQ(&LandlordSettlementsController::registered(), &c);
}

// A list request asked for while one runs makes its answer stale: only the newest lands,
// and the list counts as loading until it has.
TEST(LandlordSettlementsController, OnlyTheLatestListAnswerLands)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    // Set after settled(), so the opening load stays quick and the two requests below are slow
    // enough to overlap.
    f.listDelay = 300;
    fireAndForget(c.refresh(), "test");
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->isBusy(); }));
    bool landlordDone = false;
    // The pointers are passed as parameters instead of being captured. A coroutine keeps its
    // parameters in its own frame, but captures live in the lambda object, which is gone once this
    // statement ends while the task is still waiting.
    fireAndForget([](LandlordSettlementsController* c, bool* done) -> QCoro::Task<void> {
        co_await c->onLandlordChanged(7);
        *done = true;
    }(&c, &landlordDone), "test");
    // The second request has taken over from the first, and the state must stay busy across that
    // change instead of dropping out in between.
    EXPECT_TRUE(c.list()->state()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return landlordDone; }, 8000));
    EXPECT_FALSE(c.list()->state()->isBusy());
    // Ids from 7001 on mark rows answered for landlord 7. The unfiltered answer would have left 1
    // to 5 here.
    EXPECT_EQ(rowIds(c.settlements()), QStringList({"7001", "7002", "7003", "7004", "7005"}));
    const QList<RecordedRequest> list = f.listRequests();
    // The opening load, the refresh and the landlord change make three: the overtaken request
    // still reaches the server, but its answer is dropped.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.last().queryValue("landlord_id"), QString("7"));
}

// One server answer to an approval or a payout, with what the caller and the user should get from
// it. The payout flag selects the method called, the HTTP verb and the path together.
struct SettleChangeCase {
    const char* name;
    bool payout;
    FixtureResponse answer;
    bool result;
    const char* error; // the error dialog's text, or nullptr for none
    bool reloads;
};

class SettlementChangeOutcome : public ::testing::TestWithParam<SettleChangeCase> {};

// Done means success true; anything else shows the server's text or the fallback and
// answers false, and the list is read again wherever the server answered.
TEST_P(SettlementChangeOutcome, ReportsAndReloads)
{
    const SettleChangeCase& p = GetParam();
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    const QString path = p.payout ? "/api/agent/landlord-settlements/4/mark-paid" : "/api/agent/landlord-settlements/4/approve";
    // Just the change request gets the canned answer. The list path keeps the fixture's normal
    // one, so the reload afterwards can succeed.
    f.server.on(p.payout ? "POST" : "PATCH", path, p.answer);
    // Taken after the opening load, so the difference further down counts only reloads caused by
    // the change.
    const int before = int(f.listRequests().size());
    const bool done = p.payout ? runTask(c.markSettlementPaid(4, "cash", std::nullopt, QString(" note ")))
                               : runTask(c.approveSettlement(4, std::nullopt));
    EXPECT_EQ(done, p.result);
    const QStringList errors = f.bridge.messages("error");
    if (p.error) {
        EXPECT_EQ(errors, QStringList({QString(p.error)}));
    } else {
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    }
    EXPECT_EQ(int(f.listRequests().size()) - before, p.reloads ? 1 : 0);
    if (p.reloads) {
        EXPECT_EQ(f.listRequests().last().query, (SettleCtlQ{{"page", "1"}, {"limit", "5"}}));
    }
    // The change task has ended by now, so a state that is still busy would mean it did not wait
    // for its own reload.
    EXPECT_FALSE(c.list()->state()->isBusy());
}

// The success flag decides, not the status code or the wording. An answer of 200 with success
// false is a failure even when its message contains "approved" or "paid", as "already approved"
// and "unpaid balance" do. A missing or null message brings up the fallback text for that action,
// and an HTML body is reported as an unreachable server instead of being shown raw.
INSTANTIATE_TEST_SUITE_P(
    All, SettlementChangeOutcome,
    ::testing::Values(
        SettleChangeCase{"approved", false, FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Settlement approved"})")),
                         true, nullptr, true},
        SettleChangeCase{"alreadyApprovedIsNoSuccess", false,
                         FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Settlement is already approved"})")),
                         false, "Settlement is already approved", true},
        SettleChangeCase{"refusedWithoutMessage", false, FixtureResponse::json(200, QByteArray(R"({"success":false})")), false,
                         "Failed to approve settlement", true},
        SettleChangeCase{"conflictStatus", false,
                         FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Settlement is already approved"})")),
                         false, "Settlement is already approved", true},
        SettleChangeCase{"paid", true, FixtureResponse::json(200, QByteArray(R"({"success":true})")), true, nullptr, true},
        SettleChangeCase{"unpaidInTheMessageIsNoSuccess", true,
                         FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"The settlement has an unpaid balance"})")),
                         false, "The settlement has an unpaid balance", true},
        SettleChangeCase{"payoutRefusedWithoutMessage", true, FixtureResponse::json(200, QByteArray(R"({"message":null})")), false,
                         "Failed to process settlement payout", true},
        SettleChangeCase{"payoutThrown", true, FixtureResponse::text(500, "<html>oops</html>", "text/html"), false,
                         "Server appears offline or unreachable (HTML response received).", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LandlordSettlementsController, ASizeAlreadyInForceSendsNothing)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    const int before = int(f.listRequests().size());
    c.onPageSizeChanged(5);
    // Nothing can be waited for when no request is expected, so this leaves time for an unwanted
    // one to show up before the count is compared.
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), before);
    c.onPageSizeChanged(10);
    // The call hands back no task to run, so the test waits for both signs: the request has been
    // counted and the load has ended. Either one alone could be true too early.
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1 && !c.list()->state()->isBusy(); }));
    EXPECT_EQ(f.listRequests().last().query, (SettleCtlQ{{"page", "1"}, {"limit", "10"}}));
    EXPECT_EQ(c.list()->state()->pageSize(), 10);
    // A refresh goes back to page 1 at five rows.
    c.onPageChanged(2);
    // Twelve rows at ten a page give two pages, so page 2 exists and the refresh has a changed
    // page and a changed size to reset.
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->page() == 2 && !c.list()->state()->isBusy(); }));
    runTask(c.refresh());
    EXPECT_EQ(f.listRequests().last().query, (SettleCtlQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
    EXPECT_EQ(c.list()->state()->page(), 1);
}

TEST(LandlordSettlementsController, NextPageOnlyAfterTheRowsShownAndNeverDuringALoad)
{
    SettleFixture f;
    // Eight rows at five a page make two pages, which leaves exactly one further page to load.
    f.total = 8;
    LandlordSettlementsController& c = f.settled();
    f.listDelay = 200;
    fireAndForget(c.refresh(), "test");
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->isBusy(); }));
    // Counted while the refresh is still running. The next-page call must return without adding a
    // request, or two loads would compete for the same list.
    const int during = int(f.listRequests().size());
    runTask(c.loadNextPageMobile());
    EXPECT_EQ(int(f.listRequests().size()), during);
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy(); }, 5000));
    f.listDelay = 0;
    runTask(c.loadNextPageMobile());
    EXPECT_EQ(f.listRequests().last().queryValue("page"), QString("2"));
    // Page 2 is added below the rows already shown, 5 + 3 = 8, and does not replace them as a
    // refresh would.
    EXPECT_EQ(c.settlements().size(), 8);
    // The last page: nothing more is asked.
    const int last = int(f.listRequests().size());
    runTask(c.loadNextPageMobile());
    EXPECT_EQ(int(f.listRequests().size()), last);
}

TEST(LandlordSettlementsController, UnitsOfAPropertyNoLongerChosenNeverFillTheList)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    // Delays the units of property 1 alone, so the answer for property 2 overtakes it.
    f.unitDelay["1"] = 400;
    fireAndForget(c.onPropertyChanged(1), "test");
    ASSERT_TRUE(spinUntil([&] { return c.isLoadingUnits(); }));
    runTask(c.onPropertyChanged(2));
    EXPECT_EQ(rowIds(c.unitsForDropdown()), QStringList({"201"}));
    // The 500 ms wait outlasts the 400 ms delay, so the checks below run after the outdated answer
    // has come in. It must neither replace unit 201 nor leave the loading flag set.
    spinFor(500); // property 1's answer arrives now
    EXPECT_EQ(rowIds(c.unitsForDropdown()), QStringList({"201"}));
    EXPECT_FALSE(c.isLoadingUnits());
    EXPECT_EQ(c.selectedPropertyId(), 2);
    // Choosing a landlord empties property, unit and the unit list.
    runTask(c.onUnitChanged(201));
    runTask(c.onLandlordChanged(3));
    EXPECT_FALSE(c.selectedPropertyId().has_value());
    EXPECT_FALSE(c.selectedUnitId().has_value());
    EXPECT_TRUE(c.unitsForDropdown().isEmpty());
    // Neither property_id nor unit_id appears, so the dropped choices are gone from the request as
    // well as from the getters.
    EXPECT_EQ(f.listRequests().last().query, (SettleCtlQ{{"page", "1"}, {"limit", "5"}, {"landlord_id", "3"}}));
}

TEST(LandlordSettlementsController, ASearchTypedDuringALoadIsSentAfterIt)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    f.landlordDelay = 300;
    const int before = int(f.requestsTo("/api/agent/landlords").size());
    // The first argument forces a fetch although landlords are already held. Without it the call
    // sends nothing, as the end of this test shows.
    fireAndForget(c.fetchLandlordsForDropdown(true, "ka"), "test");
    ASSERT_TRUE(spinUntil([&] { return c.isLoadingLandlords(); }));
    fireAndForget(c.fetchLandlordsForDropdown(true, "kam"), "test");
    runTask(c.fetchLandlordsForDropdown(true, "kama"));
    EXPECT_FALSE(c.isLoadingLandlords());
    // Skips the pick-list request made at startup, leaving the searches made here.
    const QList<RecordedRequest> asked = f.requestsTo("/api/agent/landlords").mid(before);
    // Three searches lead to two requests. "kam" and "kama" both arrive while "ka" is loading, and
    // the later text replaces the earlier one, so "kam" is never sent.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).queryValue("search"), QString("ka"));
    EXPECT_EQ(asked.at(1).queryValue("search"), QString("kama"));
    // The fixture puts the search text into the name, which proves that the rows held come from
    // the last search and not from "ka".
    EXPECT_EQ(c.landlordsForDropdown().first().value("business_name").toString(), QString("First kama"));
    // Not forced while rows are held: nothing is sent.
    runTask(c.fetchLandlordsForDropdown());
    EXPECT_EQ(f.requestsTo("/api/agent/landlords").size() - before, 2);
}

// A single date waits for its partner; clearing either clears both with one request.
TEST(LandlordSettlementsController, DatesLoadOnlyAsARangeOrWhenCleared)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    const int before = int(f.listRequests().size());
    runTask(c.setStartDate("2026-03-01"));
    EXPECT_EQ(int(f.listRequests().size()), before);
    // A lone date already counts as a filter although no request has carried it, so the user still
    // has something to clear.
    EXPECT_TRUE(c.hasFiltersApplied());
    runTask(c.setEndDate("2026-02-01")); // after the start: accepted as chosen
    ASSERT_EQ(int(f.listRequests().size()), before + 1);
    EXPECT_EQ(f.listRequests().last().query,
              (SettleCtlQ{{"page", "1"}, {"limit", "5"}, {"date_from", "2026-03-01"}, {"date_to", "2026-02-01"}}));
    runTask(c.clearDates());
    // Two dates are dropped but the count rises by one, so clearing does not load once for each
    // date.
    ASSERT_EQ(int(f.listRequests().size()), before + 2);
    EXPECT_EQ(f.listRequests().last().query, (SettleCtlQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_FALSE(c.hasFiltersApplied());
}

// A set of filters and the query the export should build from it. No fixture is needed because
// exportQuery is static and depends on its arguments alone.
struct SettleExportCase {
    const char* name;
    SettlementFilters filters;
    QueryParams query;
};

class SettlementExportQuery : public ::testing::TestWithParam<SettleExportCase> {};

// The expected queries hold no page or limit, since an export covers everything that matches and
// not just the page on screen.
TEST_P(SettlementExportQuery, CarriesTheFiltersButNoPaging)
{
    EXPECT_EQ(LandlordSettlementsController::exportQuery(GetParam().filters, "csv"), GetParam().query);
}

// Builds filters in one call so that each case fits in the table. The three ids share a type, as
// do the three texts, so a swapped pair would still compile: the order is landlord, property,
// unit, then status, from, to.
SettlementFilters settleFilters(std::optional<qint64> landlord, std::optional<qint64> property, std::optional<qint64> unit,
                                std::optional<QString> status, std::optional<QString> from, std::optional<QString> to)
{
    SettlementFilters f;
    f.landlordId = landlord;
    f.propertyId = property;
    f.unitId = unit;
    f.status = status;
    f.dateFrom = from;
    f.dateTo = to;
    return f;
}

// An id counts as set whenever it has a value, so property 0 is sent as "0", while an empty text
// is left out like a missing one. A start date alone goes into the export, unlike the list, which
// waits for both dates before it loads.
INSTANTIATE_TEST_SUITE_P(
    All, SettlementExportQuery,
    ::testing::Values(
        SettleExportCase{"none", {}, {{"download", "true"}, {"format", "csv"}}},
        SettleExportCase{"every", settleFilters(1, 2, 3, QString("paid"), QString("2026-01-01"), QString("2026-01-31")),
                         {{"download", "true"}, {"format", "csv"}, {"landlord_id", "1"}, {"property_id", "2"}, {"unit_id", "3"},
                          {"status", "paid"}, {"date_from", "2026-01-01"}, {"date_to", "2026-01-31"}}},
        SettleExportCase{"emptyTextsLeftOut", settleFilters(std::nullopt, std::nullopt, std::nullopt, QString(""), QString(""), QString("")),
                         {{"download", "true"}, {"format", "csv"}}},
        SettleExportCase{"startAlone", settleFilters(std::nullopt, 0, std::nullopt, std::nullopt, QString("2026-05-01"), std::nullopt),
                         {{"download", "true"}, {"format", "csv"}, {"property_id", "0"}, {"date_from", "2026-05-01"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A list answer's shapes: data with success false is shown; no data is a refusal; a failure keeps the rows.
TEST(LandlordSettlementsController, ListAnswersAndFailures)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    // The pagination object gives a page number but no totals. The page count then falls to 1 and
    // the total becomes unknown, instead of the earlier 3 and 12 staying on beside a single row.
    f.server.on("GET", kListPath,
                FixtureResponse::json(200, QByteArray(R"({"success":false,"data":{"data":[{"id":77}],"pagination":{"page":1}}})")));
    runTask(c.refresh());
    EXPECT_EQ(rowIds(c.settlements()), QStringList({"77"}));
    EXPECT_EQ(c.list()->state()->totalPages(), 1);
    EXPECT_FALSE(c.total().has_value());
    EXPECT_TRUE(f.bridge.messages("error").isEmpty());

    // Three failures in a row, each with its own text: the fallback when no message is given, the
    // server's message when there is one, and for status 500 the message behind an error prefix.
    f.server.on("GET", kListPath, FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    runTask(c.refresh());
    f.server.on("GET", kListPath, FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Closed for the night"})")));
    runTask(c.refresh());
    f.server.on("GET", kListPath, FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})")));
    runTask(c.refresh());
    // Polls for the count so that a dialog recorded slightly after its task has ended is still
    // seen. The comparison below then also fixes the order.
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 3; }));
    EXPECT_EQ(f.bridge.messages("error"), QStringList({"Failed to fetch settlements", "Closed for the night",
                                                       "Error fetching settlements: Exception: Database down"}));
    // Row 77 came from the first answer and has outlived all three failures.
    EXPECT_EQ(rowIds(c.settlements()), QStringList({"77"}));
}

// The chosen landlord keeps its name after a search narrowed the pick-list.
TEST(LandlordSettlementsController, ChosenEntriesKeepTheirNames)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    runTask(c.onLandlordChanged(3));
    runTask(c.fetchLandlordsForDropdown(true, "zz")); // "Third" is not in this answer
    ASSERT_TRUE(c.chosenLandlord().has_value());
    EXPECT_EQ(c.chosenLandlord()->value("business_name").toString(), QString("Third"));
    // The export summary takes the name from the remembered entry as well, so it does not depend
    // on what the pick-list holds at that moment.
    EXPECT_EQ(c.exportSummary().first(), qMakePair(QString("Landlord"), QString("Third")));
    runTask(c.clearFilters());
    EXPECT_FALSE(c.chosenLandlord().has_value());
    const auto summary = c.exportSummary();
    // With no filter set the summary still lists five entries in a fixed order, each with its own
    // "All" text, instead of leaving them out.
    EXPECT_EQ(summary, (QList<QPair<QString, QString>>{{"Landlord", "All landlords"}, {"Property", "All properties"},
                                                        {"Unit", "All units"}, {"Status", "All statuses"},
                                                        {"Date Range", "All dates"}}));
}

TEST(LandlordSettlementsController, SignOutEmptiesIt)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    // The landlord has to come first, because choosing one empties the property and would undo the
    // next step.
    runTask(c.onLandlordChanged(2));
    runTask(c.onPropertyChanged(1));
    // Called directly and not through runTask, so the checks below expect everything to be empty
    // as soon as it returns, with no event loop turn in between.
    c.clear();
    EXPECT_TRUE(c.settlements().isEmpty());
    EXPECT_FALSE(c.hasFiltersApplied());
    // The pick-lists go too, not just the choices made from them, so whoever signs in next does
    // not start with the previous user's landlords, properties and units.
    EXPECT_TRUE(c.landlordsForDropdown().isEmpty());
    EXPECT_TRUE(c.propertiesForDropdown().isEmpty());
    EXPECT_TRUE(c.unitsForDropdown().isEmpty());
    EXPECT_FALSE(c.chosenLandlord().has_value());
    EXPECT_FALSE(c.total().has_value());
}

} // namespace
