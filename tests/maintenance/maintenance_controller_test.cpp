/*
 * Drives a MaintenanceController against a fixture HTTP server and checks what it sent, what state
 * it holds afterwards and which messages the recording UI bridge received. A test sets its routes
 * first, then starts coroutine calls and runs them to their end with runTask. Where calls must
 * overlap, a route delays its answer, one task is kept in a variable while another runs, and the
 * kept task is finished afterwards so that its late answer really arrives. Calls that give back no
 * task are waited for with spinUntil on the loading flag, often together with a sign that the
 * request went out. The list, vendor and details answers share a few JSON builders, so an expected
 * id or page can be traced straight back to the route that supplied it.
 */
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. A typing slip in a literal would therefore show up as an answer without keys.
QJsonObject mcJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The rows sit two levels down, under data.data, and the pagination block is their sibling inside
// the outer data. Without the argument the key is absent rather than null, which is the case the
// fallback test needs. mcList({1}) gives {"success":true,"data":{"data":[{"id":1,"title":"Request
// 1"}]}}.
QJsonObject mcList(const QList<int>& ids, std::optional<QJsonObject> pagination = std::nullopt)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"title", QStringLiteral("Request %1").arg(id)}});
    QJsonObject data{{"data", rows}};
    if (pagination)
        data.insert("pagination", *pagination);
    return {{"success", true}, {"data", data}};
}

// One request lies directly under data, unlike the nested rows of a list. With no vendor the
// assigned_vendor_id key is left out, not sent as null.
QJsonObject mcRequest(int id, std::optional<int> vendor = std::nullopt)
{
    QJsonObject data{{"id", id}, {"title", QStringLiteral("Request %1").arg(id)}};
    if (vendor)
        data.insert("assigned_vendor_id", *vendor);
    return {{"success", true}, {"data", data}};
}

// The text matters as well as the flag: the watcher test expects "Done" to be shown, while the
// edit tests answer their steps with this same object and expect the controller's own wording
// instead.
const QJsonObject kMcOk{{"success", true}, {"message", "Done"}};

class MaintenanceControllerTest : public ::testing::Test {
protected:
    // Both services get the server's base URL and are registered before the controller is built.
    // The default list route gives two rows without pagination, so a list refresh that follows
    // some change finds an answer even when the test sets no list route. A later on() for the same
    // method and path takes over from it.
    MaintenanceControllerTest()
    {
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, mcList({1, 2})));
        c = std::make_unique<MaintenanceController>();
    }
    // The path must match as a whole and the query is not part of it, so counting
    // "/api/agent/maintenance" takes in its filtered and paged calls but leaves out
    // "/api/agent/maintenance/4".
    QList<RecordedRequest> calls(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // Gives the requests that are not GETs in the order they arrived, as method, path and compact
    // body. QJsonObject keeps its keys sorted, so an expected body has to list them
    // alphabetically: a change of status and notes reads {"notes":"Fixed","status":"completed"}.
    QStringList changeCalls() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.method != "GET")
                out << r.method + " " + r.path + " " + QString::fromUtf8(QJsonDocument(r.jsonBody()).toJson(QJsonDocument::Compact));
        return out;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the UI bridge
    // and the server still exist. Keep c as the last one.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<MaintenanceController> c;
};

QList<qint64> mcIds(const QList<MaintenanceListItem>& rows)
{
    QList<qint64> out;
    // A row without an id becomes -1 instead of being skipped, so it still makes a comparison of
    // ids fail.
    for (const auto& r : rows)
        out << r.id.value_or(-1);
    return out;
}

TEST_F(MaintenanceControllerTest, ADelayedOlderListAnswerIsDropped)
{
    int n = 0;
    // The handler outlives no counter here: n is a local captured by reference and lasts for the
    // whole test. The first answer carries request 1 and takes 400 ms, later ones carry request 2
    // at once.
    server.on("GET", "/api/agent/maintenance", [&n](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, n == 0 ? mcList({1}) : mcList({2}));
        // The counter moves on here, after the rows were chosen with its old value. Raising it a
        // line earlier would give the slow first answer the rows of the second.
        r.delayMs = n++ == 0 ? 400 : 0;
        return r;
    });
    auto first = c->fetchMaintenance();
    // The first request has to be at the server before the forced call starts, otherwise the two
    // would not overlap in the way the test needs.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    // Forced while the first runs: that answer is dropped and page 1 is asked again once it ends.
    runTask(c->fetchMaintenance(true));
    runTask(std::move(first));
    // Two requests are the first one and its repeat. Showing row 2 alone proves that the late
    // answer with row 1 was not put into the list.
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(mcIds(c->requests()->rows()), QList<qint64>({2}));
    EXPECT_FALSE(c->isLoading());
}

TEST_F(MaintenanceControllerTest, AListWithoutPaginationFallsBackToTheAskedPage)
{
    const PagedListState* state = c->requests()->state();
    c->requests()->changePageSize(20);
    // Changing the page size hands back no task. The request count is checked beside the loading
    // flag because the flag alone could be read before the load has begun.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1 && !c->isLoading(); }));
    runTask(c->requests()->showPage(3));
    EXPECT_EQ(state->page(), 3);
    // With no pagination in the answer the page and limit come from the request, the page count is
    // 1 and the total is 0, even though two rows arrived. The total is not worked out from the
    // rows here.
    EXPECT_EQ(state->totalPages(), 1);
    EXPECT_EQ(state->total(), 0);
    EXPECT_EQ(state->limit(), 20);
    EXPECT_EQ(mcIds(c->requests()->rows()), QList<qint64>({1, 2}));
    EXPECT_EQ(server.lastRequest().queryValue("page"), QString("3"));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), QString("20"));

    // The page and size the server says it sent win.
    server.on("GET", "/api/agent/maintenance",
              FixtureResponse::json(200, mcList({4}, mcJson(R"({"page":2,"limit":10,"total":11,"totalPages":2})"))));
    // This fetch follows page 3 with twenty rows, yet the state ends on page 2 with ten. The page
    // size follows the answered limit too, so a later request would start from 10.
    runTask(c->fetchMaintenance());
    EXPECT_EQ(state->page(), 2);
    EXPECT_EQ(state->total(), 11);
    EXPECT_EQ(state->limit(), 10);
    EXPECT_EQ(state->pageSize(), 10);
}

TEST_F(MaintenanceControllerTest, AFetchWhileAChangeRunsIsDroppedUnlessForced)
{
    // The 200 ms delay keeps the change running while the plain fetch is tried below.
    server.on("POST", "/api/agent/maintenance/3/watchers", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, kMcOk);
        r.delayMs = 200;
        return r;
    });
    server.on("GET", "/api/agent/maintenance/3", FixtureResponse::json(200, mcRequest(3)));
    auto change = c->addMaintenanceWatcher("3", mcJson(R"({"user_id":2})"));
    // The task starts as soon as it is called, so the loading flag is up before anything waits for
    // it.
    EXPECT_TRUE(c->isLoading());
    runTask(c->fetchMaintenance());
    // Checked before the change is awaited, while its answer is still held back. The fetch ended
    // without a request and was not queued for later within that time.
    EXPECT_TRUE(calls("GET", "/api/agent/maintenance").isEmpty());
    EXPECT_TRUE(runTask(std::move(change)));
    EXPECT_EQ(ui.messages("success"), QStringList({"Done"}));
}

TEST_F(MaintenanceControllerTest, TheNewestDetailsCallWinsAndTheRouteIdIsChecked)
{
    // Request 5 answers after 300 ms and request 7 at once, so the call made first is the one that
    // finishes last.
    server.on("GET", "/api/agent/maintenance/5", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, mcRequest(5));
        r.delayMs = 300;
        return r;
    });
    server.on("GET", "/api/agent/maintenance/7", FixtureResponse::json(200, mcRequest(7)));
    auto older = c->fetchMaintenanceDetails("5");
    runTask(c->fetchMaintenanceDetails("7"));
    ASSERT_TRUE(c->selectedMaintenance());
    EXPECT_EQ(c->selectedMaintenance()->id, 7);
    // The older call still has to run to its end: only then has its answer had the chance to
    // replace request 7.
    runTask(std::move(older));
    EXPECT_EQ(c->selectedMaintenance()->id, 7);
    EXPECT_FALSE(c->isLoadingDetails());
    EXPECT_TRUE(c->selectedMaintenanceFor("7"));
    EXPECT_FALSE(c->selectedMaintenanceFor("5"));
    // The whole text must name the selected request. Reading just the leading digits of "7a" would
    // wrongly match 7.
    EXPECT_FALSE(c->selectedMaintenanceFor("7a"));

    const int before = server.requestCount();
    // An id that is not a plain number stops before the network: no request goes out, the earlier
    // selection is dropped and no error is shown. Without that check the path would carry "7/../5"
    // into the URL.
    runTask(c->fetchMaintenanceDetails("7/../5"));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_FALSE(c->selectedMaintenance());
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(MaintenanceControllerTest, UnitsOfTheFirstPropertyArrivingLateAreDropped)
{
    // Property 1 answers 300 ms late with unit 11, property 2 at once with unit 21, so the size
    // and id checked below tell which answer was kept.
    server.on("GET", "/api/agent/properties/1/units", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, mcJson(R"({"data":{"data":[{"id":11,"name":"A1"}]}})"));
        r.delayMs = 300;
        return r;
    });
    server.on("GET", "/api/agent/properties/2/units",
              FixtureResponse::json(200, mcJson(R"({"data":{"data":[{"id":21,"name":"B1"}]}})")));
    runTask(c->fetchUnitsForPropertyDropdown("9"));
    auto first = c->fetchUnitsForPropertyDropdown("1");
    // Starting a fetch for another property empties the list straight away, so units of the
    // earlier choice are not offered while the new ones load.
    EXPECT_TRUE(c->unitsForDropdown().isEmpty());
    EXPECT_TRUE(c->isLoadingUnits());
    runTask(c->fetchUnitsForPropertyDropdown("2"));
    runTask(std::move(first));
    ASSERT_EQ(c->unitsForDropdown().size(), 1);
    EXPECT_EQ(c->unitsForDropdown().first().value("id").toInt(), 21);
    EXPECT_EQ(c->unitsPropertyId(), QString("2"));
    EXPECT_FALSE(c->isLoadingUnits());

    const int before = server.requestCount();
    // An empty property id means no property is chosen: the list is emptied and the server is not
    // asked.
    runTask(c->fetchUnitsForPropertyDropdown(""));
    EXPECT_TRUE(c->unitsForDropdown().isEmpty());
    EXPECT_EQ(server.requestCount(), before);
}

// One edit and the calls it must be split into. The edit is JSON text, and the expected calls use
// the format of changeCalls, in sending order. The assigned vendor is the one request 4 has before
// the edit, which decides between updating that vendor's assignment and making a new one.
struct EditCase {
    // Becomes part of the test name, so it must be unique among the cases and hold letters, digits
    // or underscores.
    const char* name;
    const char* changes;
    std::optional<int> assignedVendor;
    QStringList calls;
};

// Joins the controller fixture with the parameter, so a case runs with its own server, controller
// and message record.
class MaintenanceEditSplit : public MaintenanceControllerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MaintenanceEditSplit, MakesTheCallsOfItsKeys)
{
    const EditCase& e = GetParam();
    // The request is loaded before the edit so that the controller knows its current vendor when
    // it splits the changes.
    server.on("GET", "/api/agent/maintenance/4", FixtureResponse::json(200, mcRequest(4, e.assignedVendor)));
    // Paths without a route of their own succeed through the fallback, so the change calls of the
    // cases need no routes. A wrong call is then caught by the comparison of calls, not by a
    // failed answer.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kMcOk); });
    runTask(c->fetchMaintenanceDetails("4"));
    server.clear();
    EXPECT_TRUE(runTask(c->updateMaintenanceRequest("4", mcJson(e.changes))));
    EXPECT_EQ(changeCalls(), e.calls);
    // Several steps still give one message, and it is the controller's own text although the steps
    // answer "Done". The case that sends nothing counts as a success as well.
    EXPECT_EQ(ui.messages("success"), QStringList({"Maintenance request updated successfully"}));
}

// Vendor 9 differs from the assigned 8, so its quote of 5000 goes out three times: to the costing,
// with the assignment, and with the vendor's status "assigned". Vendor 8 is already assigned, so
// there is no assign call, and "rejected" is sent as "declined". The detail fields go before the
// costing, and cost_catered_by travels in both. A null unit_id is sent as null, whereas a null
// vendor_id or status sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Maintenance, MaintenanceEditSplit,
    ::testing::Values(
        EditCase{"statusAndNotes", R"({"status":"completed","notes":"Fixed"})", std::nullopt,
                 {R"(PATCH /api/agent/maintenance/4/status {"notes":"Fixed","status":"completed"})"}},
        EditCase{"sameVendorRejected", R"({"vendor_id":8,"vendor_assignment_status":"rejected"})", 8,
                 {R"(PATCH /api/agent/maintenance/4/vendor/8 {"status":"declined"})"}},
        EditCase{"newVendorWithQuote", R"({"vendor_id":9,"vendor_quote_amount":5000})", 8,
                 {R"(PATCH /api/agent/maintenance/4/costing {"vendor_quote_amount":5000})",
                  R"(POST /api/agent/maintenance/4/vendor/9/assign {"quote_amount":5000})",
                  R"(PATCH /api/agent/maintenance/4/vendor/9 {"quote_amount":5000,"status":"assigned"})"}},
        EditCase{"detailsWithNullAndCatered", R"({"title":"New","unit_id":null,"cost_catered_by":"landlord"})",
                 std::nullopt,
                 {R"(PATCH /api/agent/maintenance/4 {"cost_catered_by":"landlord","title":"New","unit_id":null})",
                  R"(PATCH /api/agent/maintenance/4/costing {"cost_catered_by":"landlord"})"}},
        EditCase{"nothingToSend", R"({"vendor_id":null,"status":null})", std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaintenanceControllerTest, AFailingCostingStepStillRefreshesWhatTheBackEndHolds)
{
    server.on("GET", "/api/agent/maintenance/4", FixtureResponse::json(200, mcRequest(4)));
    server.on("PATCH", "/api/agent/maintenance/4", FixtureResponse::json(200, kMcOk));
    server.on("PATCH", "/api/agent/maintenance/4/costing", FixtureResponse::json(200, mcJson(R"({"success":false})")));
    // The title goes out first and is accepted, then actual_cost goes to the costing route and is
    // refused, so the update as a whole returns false.
    EXPECT_FALSE(runTask(c->updateMaintenanceRequest("4", mcJson(R"({"title":"T","actual_cost":10})"))));
    // A message may be recorded a little after the task has ended, so the event loop keeps running
    // for a moment before the errors are read.
    spinFor(50);
    EXPECT_EQ(ui.messages("error"), QStringList({"Failed to update maintenance costing"}));
    EXPECT_EQ(ui.count("success"), 0);
    // The title was already stored when the costing failed, so the details and the list are each
    // loaded once. Without these refreshes the page would keep showing the old title.
    EXPECT_EQ(calls("GET", "/api/agent/maintenance/4").size(), 1);
    EXPECT_EQ(calls("GET", "/api/agent/maintenance").size(), 1);
    ASSERT_TRUE(c->selectedMaintenance());

    // A first step that fails refreshes nothing: nothing changed.
    server.clear();
    server.on("PATCH", "/api/agent/maintenance/4", FixtureResponse::json(200, mcJson(R"({"success":false,"message":"No"})")));
    EXPECT_FALSE(runTask(c->updateMaintenanceRequest("4", mcJson(R"({"title":"T"})"))));
    // The one request is the refused PATCH itself.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(MaintenanceControllerTest, SuccessDialogsComeBeforeTheRefreshesWhichGoBackToPageOneOfFive)
{
    // Notes how many success messages had been shown at the moment a list request arrived, which
    // makes the order of dialog and refresh visible afterwards.
    QList<int> successesSeenByList;
    server.on("GET", "/api/agent/maintenance", [&](const RecordedRequest& r) {
        successesSeenByList << ui.count("success");
        // The asked page and limit are sent back as they came. Since the state follows the answer,
        // fixed numbers here would hide whether the controller had really changed them.
        QJsonObject pagination{{"page", r.queryValue("page").toInt()}, {"limit", r.queryValue("limit").toInt()},
                               {"total", 30}, {"totalPages", 3}};
        return FixtureResponse::json(200, mcList({1}, pagination));
    });
    // Page 3 with ten rows a page.
    c->requests()->changePageSize(10);
    // The answer must have arrived before page 3 is asked for, as the three pages become known
    // through it.
    ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && c->requests()->state()->hasAnswer(); }));
    runTask(c->requests()->showPage(3));
    ASSERT_EQ(c->requests()->state()->page(), 3);
    // Drops the notes from the setup loads, so that what remains belongs to the escalation.
    successesSeenByList.clear();
    server.on("GET", "/api/agent/maintenance/3", FixtureResponse::json(200, mcRequest(3)));
    server.on("POST", "/api/agent/maintenance/3/escalate", FixtureResponse::json(200, mcJson(R"({"success":true})")));
    EXPECT_TRUE(runTask(c->escalateMaintenanceRequest("3", "high", "")));
    EXPECT_EQ(ui.messages("success"), QStringList({"Maintenance request escalated successfully"}));
    // A single entry means one list load, and its value 1 means the dialog had already been shown.
    // A refresh sent before the dialog would have noted 0.
    EXPECT_EQ(successesSeenByList, QList<int>({1}));
    EXPECT_EQ(c->requests()->state()->page(), 1);
    // The refresh undoes both choices made above, page 3 and ten rows a page, and the request
    // itself carries the new limit of 5.
    EXPECT_EQ(c->requests()->state()->pageSize(), 5);
    EXPECT_EQ(calls("GET", "/api/agent/maintenance").last().queryValue("limit"), QString("5"));
    EXPECT_EQ(c->selectedMaintenance()->id, 3);
}

TEST_F(MaintenanceControllerTest, OneShotFailuresShowTheAnswerOrTheFallback)
{
    // Three ways to fail: an answer with success false and no message gives the fallback text, a
    // 500 with a message gives that message, and an empty attachment list gives a text of its own.
    // They are expected in the order of the calls.
    server.on("PATCH", "/api/agent/maintenance/3/approval", FixtureResponse::json(200, mcJson(R"({"success":false})")));
    server.on("POST", "/api/agent/maintenance/3/sla", FixtureResponse::json(500, mcJson(R"({"message":"Boom"})")));
    EXPECT_FALSE(runTask(c->approveMaintenanceCost("3", true, "")));
    EXPECT_FALSE(runTask(c->overrideMaintenanceSla("3", "", std::nullopt)));
    EXPECT_FALSE(runTask(c->addMaintenanceDocuments("3", {}, "", "internal")));
    spinFor(50);
    EXPECT_EQ(ui.messages("error"), QStringList({"Failed to update maintenance approval state.", "Boom",
                                                 "Please select at least one attachment."}));
    EXPECT_FALSE(c->isLoading());
}

// Takes the pagination as JSON text so that a test can leave keys out or give them a wrong type.
// "{}" sends an empty block, which is not the same as no block.
QJsonObject mcVendors(const QList<int>& ids, const char* pagination)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Vendor %1").arg(id)}});
    return {{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", mcJson(pagination)}}}};
}

TEST_F(MaintenanceControllerTest, AppendedVendorPagesSkipVendorsAlreadyListed)
{
    // Vendor 3 is on both pages, as happens when the directory shifts between two loads.
    server.on("GET", "/api/agent/maintenance/vendors", [](const RecordedRequest& r) {
        if (r.queryValue("page") == "2")
            return FixtureResponse::json(200, mcVendors({3, 4, 5}, R"({"page":2,"totalPages":2,"limit":3})"));
        return FixtureResponse::json(200, mcVendors({1, 2, 3}, R"({"page":1,"totalPages":2,"limit":3})"));
    });
    MaintenanceVendorList* vendors = c->vendors();
    runTask(vendors->showPage(1));
    runTask(vendors->loadMore());
    QList<qint64> ids;
    for (const auto& v : vendors->rows())
        ids << *v.id;
    EXPECT_EQ(ids, QList<qint64>({1, 2, 3, 4, 5}));
    // Five vendors are listed by now, yet the total is 3, because it counts the rows of the latest
    // answer and not the merged list.
    EXPECT_EQ(vendors->state()->total(), 3); // no total: the vendors of the page received
    EXPECT_EQ(vendors->state()->page(), 2);

    // A page count sent as text fails the fetch and keeps the list.
    server.on("GET", "/api/agent/maintenance/vendors",
              FixtureResponse::json(200, mcVendors({9}, R"({"page":"1"})")));
    runTask(vendors->showPage(1));
    spinFor(50);
    EXPECT_EQ(vendors->rows().size(), 5);
    EXPECT_EQ(ui.count("error"), 1);
}

TEST_F(MaintenanceControllerTest, UpdateCountsAMissingSuccessAsSuccessSuspendDoesNot)
{
    server.on("GET", "/api/agent/maintenance/vendors", FixtureResponse::json(200, mcVendors({1}, "{}")));
    // Both changes get the same empty object, so the different outcomes below come from the
    // controller's rules and not from the answers.
    server.on("PATCH", "/api/agent/maintenance/vendors/1", FixtureResponse::json(200, QJsonObject{}));
    server.on("PATCH", "/api/agent/maintenance/vendors/1/suspend", FixtureResponse::json(200, QJsonObject{}));
    EXPECT_TRUE(runTask(c->updateVendor(1, mcJson(R"({"name":"N"})"))));
    EXPECT_EQ(c->lastVendorMessage(), QString("Vendor updated successfully"));
    // An update leaves its text in lastVendorMessage and shows no dialog, unlike the archiving
    // further down, which does show one.
    EXPECT_EQ(ui.count("success"), 0);
    // Counted before the suspend call, so the one directory load belongs to the update.
    EXPECT_EQ(calls("GET", "/api/agent/maintenance/vendors").size(), 1);
    EXPECT_FALSE(runTask(c->suspendVendor(1)));
    spinFor(50);
    EXPECT_EQ(ui.messages("error"), QStringList({"Failed to suspend vendor"}));
    EXPECT_FALSE(c->isLoadingVendors());

    server.on("DELETE", "/api/agent/maintenance/vendors/1", FixtureResponse::json(200, mcJson(R"({"success":true})")));
    EXPECT_TRUE(runTask(c->archiveVendor(1)));
    EXPECT_EQ(ui.messages("success"), QStringList({"Vendor archived successfully"}));
}

TEST_F(MaintenanceControllerTest, VendorJobsLoadEveryPageAndDropOtherVendorsAnswers)
{
    server.on("GET", "/api/agent/maintenance", [](const RecordedRequest& r) {
        // Vendor 3 answers 300 ms late with job 30, while vendor 8 has two pages of five and two
        // jobs. The jobs come from the ordinary list path, told apart by vendor_id.
        if (r.queryValue("vendor_id") == "3") {
            FixtureResponse slow = FixtureResponse::json(200, mcList({30}));
            slow.delayMs = 300;
            return slow;
        }
        if (r.queryValue("page") == "2")
            return FixtureResponse::json(200, mcList({6, 7}, mcJson(R"({"page":2,"totalPages":2})")));
        return FixtureResponse::json(200, mcList({1, 2, 3, 4, 5}, mcJson(R"({"page":1,"totalPages":2})")));
    });
    auto older = c->fetchVendorJobs("3");
    runTask(c->fetchVendorJobs("8"));
    runTask(std::move(older));
    // Both pages of vendor 8 are joined in order, and job 30 is missing because vendor 3 was no
    // longer the one asked for when its answer came.
    EXPECT_EQ(mcIds(c->vendorJobs()), QList<qint64>({1, 2, 3, 4, 5, 6, 7}));
    const auto jobCalls = calls("GET", "/api/agent/maintenance");
    ASSERT_GE(jobCalls.size(), 2);
    EXPECT_EQ(jobCalls.last().queryValue("limit"), QString("100"));
    EXPECT_EQ(jobCalls.last().queryValue("vendor_id"), QString("8"));

    // Another vendor's page starts empty, not with these jobs.
    server.on("GET", "/api/agent/maintenance", FixtureResponse::json(500, mcJson(R"({"message":"down"})")));
    // The failing answer brings no rows, so an empty list shows that the jobs of vendor 8 were
    // dropped for vendor 9 and not left standing after the error.
    runTask(c->fetchVendorJobs("9"));
    EXPECT_TRUE(c->vendorJobs().isEmpty());
}

TEST_F(MaintenanceControllerTest, PickListsLoadOnceAndSearchesTypedDuringALoadRunAfterIt)
{
    QStringList searches;
    server.on("GET", "/api/agent/maintenance/vendors", [&](const RecordedRequest& r) {
        searches << r.queryValue("search");
        FixtureResponse slow = FixtureResponse::json(200, mcVendors({1}, "{}"));
        slow.delayMs = 150;
        return slow;
    });
    // All four calls start before the first answer, which takes 150 ms. The second plain call adds
    // no request, and the two forced searches wait for the running load.
    auto first = c->fetchVendorsForDropdown();
    auto again = c->fetchVendorsForDropdown();
    auto typed1 = c->fetchVendorsForDropdown(true, QString("ju"));
    auto typed2 = c->fetchVendorsForDropdown(true, QString("jum"));
    runTask(std::move(again));
    runTask(std::move(typed1));
    runTask(std::move(typed2));
    runTask(std::move(first));
    // The empty term is the first load. Of the two waiting searches just the newest is sent, so
    // "ju" does not reach the server.
    EXPECT_EQ(searches, QStringList({"", "jum"}));
    EXPECT_FALSE(c->isLoadingVendorsForDropdown());
    runTask(c->fetchVendorsForDropdown());
    EXPECT_EQ(searches.size(), 2); // cached
}

TEST_F(MaintenanceControllerTest, RatingAJobRefreshesRequestVendorAndJobsInOrder)
{
    server.on("PATCH", "/api/agent/maintenance/vendors/8/assignments/4/rate", FixtureResponse::json(200, mcJson(R"({"success":true})")));
    server.on("GET", "/api/agent/maintenance/4", FixtureResponse::json(200, mcRequest(4)));
    server.on("GET", "/api/agent/maintenance/vendors/8", FixtureResponse::json(200, mcJson(R"({"data":{"id":8}})")));
    // The three refreshes below follow from a rating because it shows up in the request, in the
    // vendor and in the list of jobs.
    EXPECT_TRUE(runTask(c->rateVendorAssignment(8, 4, 4)));
    QStringList order;
    for (const auto& r : server.requests())
        order << r.method + " " + r.path;
    // The whole record is compared, so an extra request fails the test just as a changed order
    // does.
    EXPECT_EQ(order, QStringList({"PATCH /api/agent/maintenance/vendors/8/assignments/4/rate",
                                  "GET /api/agent/maintenance/4", "GET /api/agent/maintenance/vendors/8",
                                  "GET /api/agent/maintenance"}));
    EXPECT_EQ(ui.messages("success"), QStringList({"Job rated successfully"}));
    // The vendor's details answer has no success key and is still taken as the selected vendor.
    EXPECT_EQ(c->selectedVendor()->id, 8);
}

TEST_F(MaintenanceControllerTest, ClearForgetsEverythingAndDropsAnswersInFlight)
{
    // Fills the list first, so that there is something for clear to forget.
    runTask(c->fetchMaintenance());
    server.on("GET", "/api/agent/maintenance/5", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, mcRequest(5));
        r.delayMs = 200;
        return r;
    });
    auto pending = c->fetchMaintenanceDetails("5");
    c->clear();
    // The details answer arrives after the clear. Running the task to its end shows that it does
    // not bring request 5 back.
    runTask(std::move(pending));
    EXPECT_FALSE(c->selectedMaintenance());
    EXPECT_TRUE(c->requests()->rows().isEmpty());
    // The list is back to its state before the first fetch, which is more than being empty: it no
    // longer counts as having been asked for.
    EXPECT_FALSE(c->requests()->state()->hasRequested());
    EXPECT_FALSE(c->isLoadingDetails());
}

} // namespace

// ---- list page and directory operations ----

namespace {
// Joins the pairs in sending order without escaping them, so an expected text fixes the order of
// the keys as well. A term such as "a+b&c=d" stands in it unchanged and can look like a further
// pair.
QString mcQuery(const RecordedRequest& r)
{
    QStringList parts;
    for (const auto& [k, v] : r.query)
        parts << k + "=" + v;
    return parts.join('&');
}

// Told apart from the earlier overload by its argument count. The limit of 5 and total of 12 stay
// the same whatever ids or limit were asked for, so tests using it check a changed page size in
// the request, not in the state.
QJsonObject mcVendors(const QList<int>& ids, int page, int totalPages)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Vendor %1").arg(id)}});
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", 12}, {"totalPages", totalPages}}}}}};
}
} // namespace

TEST_F(MaintenanceControllerTest, ListOperationsSendTheirQuery)
{
    // The answer says page 2 of 3 whatever was asked, which leaves page 3 as a real move and puts
    // 0, -1 and 4 outside the range.
    server.on("GET", "/api/agent/maintenance",
              FixtureResponse::json(200, mcList({1}, mcJson(R"({"page":2,"limit":5,"total":12,"totalPages":3})"))));
    MaintenanceRequestList* list = c->requests();
    runTask(c->fetchMaintenance());
    ASSERT_EQ(list->state()->totalPages(), 3);
    // Moving to a page gives back no task, so the helper waits on the loading flag. For a page
    // that is refused the flag is already down and the wait ends at once.
    auto goTo = [&](int page) {
        list->goToPage(page);
        ASSERT_TRUE(spinUntil([&] { return !c->isLoading(); }));
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        QString query; // empty: nothing sent
    };
    // The order matters, as each case starts from the query the one before left. The filters are
    // still set when the search is sent, and clearing them leaves the term, which goes with the
    // last case. The leading space of the term is sent as typed.
    const QList<Case> cases{
        {"page 0", [&] { goTo(0); }, ""},
        {"page -1", [&] { goTo(-1); }, ""},
        {"page past the last", [&] { goTo(4); }, ""},
        {"page 3", [&] { goTo(3); }, "page=3&limit=5"},
        {"filters", [&] {
             MaintenanceListQuery q;
             q.status = QString("in_progress");
             q.priority = QString("urgent");
             q.propertyId = QString("4");
             runTask(list->applyFilters(q));
         }, "page=1&limit=5&status=in_progress&priority=urgent&property_id=4"},
        {"search applies the filters", [&] { runTask(c->searchMaintenance(" a+b&c=d")); },
         "page=1&limit=5&status=in_progress&priority=urgent&property_id=4&search= a+b&c=d"},
        {"clear filters keeps the term", [&] { runTask(c->clearFilters()); }, "page=1&limit=5&search= a+b&c=d"},
        {"clear search", [&] { runTask(c->clearSearch()); }, "page=1&limit=5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int before = server.requests().size();
        k.act();
        if (k.query.isEmpty()) {
            EXPECT_EQ(server.requests().size(), before);
        } else {
            // Exactly one more request: an operation that loaded twice would fail here even if its
            // last query were right.
            ASSERT_EQ(server.requests().size(), before + 1);
            EXPECT_EQ(mcQuery(server.lastRequest()), k.query);
        }
    }
}

TEST_F(MaintenanceControllerTest, AChosenPageSizeHoldsUntilAClearOrARefresh)
{
    // The server answers the size it was asked for.
    server.on("GET", "/api/agent/maintenance", [](const RecordedRequest& r) {
        // The asked limit is sent back because the page size follows the answer. A fixed limit
        // would replace the chosen 20 after the first load.
        QJsonObject pagination{{"page", 1}, {"limit", r.queryValue("limit").toInt()}, {"total", 40}, {"totalPages", 2}};
        return FixtureResponse::json(200, mcList({1}, pagination));
    });
    MaintenanceRequestList* list = c->requests();
    struct Case {
        const char* what;
        std::function<void()> act;
        QString limit;
    };
    // The cases run on from one another: 20 is chosen once and must last through a search, a
    // filter and a forced fetch. The later ones choose 50 and 10 first, so that the return to 5 is
    // a real change.
    const QList<Case> cases{
        {"chosen", [&] { list->changePageSize(20); }, "20"},
        {"a search keeps it", [&] { runTask(c->searchMaintenance("sink")); }, "20"},
        {"a filter keeps it", [&] {
             // Starts from the current query and changes the status alone, so whatever else the
             // query holds goes along with it.
             MaintenanceListQuery q = list->query();
             q.status = QString("pending");
             runTask(list->applyFilters(q));
         }, "20"},
        {"a fetch keeps it", [&] { runTask(c->fetchMaintenance(true)); }, "20"},
        {"clearing the search goes back to five", [&] { runTask(c->clearSearch()); }, "5"},
        {"and so does clearing the filters", [&] {
             list->changePageSize(50);
             // Waits until the answer with 50 is in the state, otherwise the clearing could
             // overlap the load that it is meant to undo.
             ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && list->state()->limit() == 50; }));
             runTask(c->clearFilters());
         }, "5"},
        {"and a refresh", [&] {
             list->changePageSize(10);
             ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && list->state()->limit() == 10; }));
             runTask(c->refreshMaintenance(true));
         }, "5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.act();
        ASSERT_TRUE(spinUntil([&] { return !c->isLoading(); }));
        EXPECT_EQ(server.lastRequest().queryValue("limit"), k.limit);
        EXPECT_EQ(QString::number(list->state()->pageSize()), k.limit);
    }
    EXPECT_EQ(server.lastRequest().queryValue("page"), QString("1"));
}

TEST_F(MaintenanceControllerTest, ASearchDuringADelayedFetchIsSentAfterItAndTheOlderAnswerIsDropped)
{
    int n = 0;
    server.on("GET", "/api/agent/maintenance", [&n](const RecordedRequest& r) {
        // The rows depend on the search key and not on the order of arrival, so row 9 can come
        // from nothing but the search.
        FixtureResponse answer = FixtureResponse::json(200, r.hasQueryKey("search") ? mcList({9}) : mcList({1, 2}));
        answer.delayMs = n++ == 0 ? 300 : 0;
        return answer;
    });
    auto first = c->fetchMaintenance();
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    auto search = c->searchMaintenance("sink");
    // 50 ms is well within the 300 ms of the first answer, so a search that did not wait would
    // already have been counted.
    spinFor(50);
    EXPECT_EQ(server.requests().size(), 1); // waits for the running load
    runTask(std::move(first));
    runTask(std::move(search));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.lastRequest().queryValue("search"), QString("sink"));
    EXPECT_EQ(mcIds(c->requests()->rows()), QList<qint64>({9}));
    EXPECT_EQ(c->requests()->searchText(), QString("sink"));
    EXPECT_FALSE(c->isLoading());

    // A search answer that is not a success leaves the rows and says so.
    server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, mcJson(R"({"success":false})")));
    runTask(c->searchMaintenance("pipe"));
    EXPECT_EQ(mcIds(c->requests()->rows()), QList<qint64>({9}));
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.messages("error").value(0), QString("Search failed"));
}

TEST_F(MaintenanceControllerTest, TheNarrowListAppendsTheNextPageOnce)
{
    server.on("GET", "/api/agent/maintenance",
              FixtureResponse::json(200, mcList({1, 2}, mcJson(R"({"page":1,"limit":2,"total":3,"totalPages":2})"))));
    runTask(c->fetchMaintenance());
    // The new route takes over before the next page is asked for. Request 2 is on both pages, and
    // the merged list holds it once: 1, 2, 3.
    server.on("GET", "/api/agent/maintenance",
              FixtureResponse::json(200, mcList({2, 3}, mcJson(R"({"page":2,"limit":2,"total":3,"totalPages":2})"))));
    runTask(c->requests()->loadMore());
    EXPECT_EQ(mcIds(c->requests()->rows()), QList<qint64>({1, 2, 3}));
    const int sent = server.requests().size();
    runTask(c->requests()->loadMore()); // the last page
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(MaintenanceControllerTest, VendorQueryForms)
{
    server.on("GET", "/api/agent/maintenance/vendors", FixtureResponse::json(200, mcVendors({1}, 1, 3)));
    MaintenanceVendorList* vendors = c->vendors();
    // Changes a copy of the current query, so filters add up from case to case. The rating of 4.0
    // is therefore still sent with the emergency filter that follows it.
    auto filter = [&](std::function<void(VendorDirectoryQuery&)> change) {
        VendorDirectoryQuery q = vendors->query();
        change(q);
        runTask(vendors->applyFilters(q));
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        QString query;
    };
    // Filter values are passed on as text: "4.0" is not shortened to 4, and "false" is a filter in
    // its own right, different from having none.
    const QList<Case> cases{
        {"min rating 4.5", [&] { filter([](auto& q) { q.minRating = QString("4.5"); }); }, "page=1&limit=5&minRating=4.5"},
        {"min rating 4", [&] { filter([](auto& q) { q.minRating = QString("4.0"); }); }, "page=1&limit=5&minRating=4.0"},
        {"emergency false", [&] { filter([](auto& q) { q.emergency = QString("false"); }); },
         "page=1&limit=5&emergency=false&minRating=4.0"},
        {"cleared", [&] { runTask(vendors->clearFilters()); }, "page=1&limit=5"},
        {"trade and status", [&] {
             filter([](auto& q) { q.status = QString("active"); });
             filter([](auto& q) { q.trade = QString("General Repairs"); });
         }, "page=1&limit=5&status=active&trade=General Repairs"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.act();
        EXPECT_EQ(mcQuery(server.lastRequest()), k.query);
    }
    // The search term stays through a clear of the filters, and goes with a refresh.
    runTask(vendors->search("a+b&c=d"));
    EXPECT_EQ(server.lastRequest().queryValue("search"), QString("a+b&c=d"));
    runTask(vendors->clearFilters());
    EXPECT_EQ(mcQuery(server.lastRequest()), "page=1&limit=5&search=a+b&c=d");
    // Sets a filter, and then a page size of 20, so that the refresh has a term, a filter and a
    // size to drop at once.
    filter([](auto& q) { q.trade = QString("Plumbing"); });
    vendors->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return !c->isLoadingVendors(); }));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), QString("20"));
    runTask(c->refreshVendors());
    EXPECT_EQ(mcQuery(server.lastRequest()), "page=1&limit=5");
    EXPECT_EQ(vendors->query(), VendorDirectoryQuery{});
    // Pages outside the count send nothing.
    const int sent = server.requests().size();
    vendors->goToPage(0);
    vendors->goToPage(4);
    // Refused moves give nothing to wait for, so a short wait lets a request sent by mistake reach
    // the server before the count.
    spinFor(30);
    EXPECT_EQ(server.requests().size(), sent);
    vendors->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == sent + 1 && !c->isLoadingVendors(); }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), QString("3"));
}

TEST_F(MaintenanceControllerTest, VendorsNextPageAppendsWithoutDuplicatesAndNotOnTheLastPage)
{
    server.on("GET", "/api/agent/maintenance/vendors", [](const RecordedRequest& r) {
        const bool second = r.queryValue("page") == "2";
        FixtureResponse answer = FixtureResponse::json(200, second ? mcVendors({2, 3}, 2, 2) : mcVendors({1, 2}, 1, 2));
        // Just the second page is slow, which leaves 150 ms in which another loadMore meets a
        // running load.
        answer.delayMs = second ? 150 : 0;
        return answer;
    });
    runTask(c->refreshVendors());
    auto next = c->vendors()->loadMore();
    ASSERT_TRUE(c->isLoadingVendors());
    // The request of the first loadMore must be counted before the number is kept, or it would
    // look as if the second call had sent it.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    const int sent = server.requests().size();
    runTask(c->vendors()->loadMore()); // while loading: nothing
    runTask(std::move(next));
    EXPECT_EQ(server.requests().size(), sent);
    QList<qint64> ids;
    for (const auto& v : c->vendors()->rows())
        ids << v.id.value_or(-1);
    EXPECT_EQ(ids, QList<qint64>({1, 2, 3}));
    const int after = server.requests().size();
    runTask(c->vendors()->loadMore()); // on the last page: nothing
    EXPECT_EQ(server.requests().size(), after);
}

TEST_F(MaintenanceControllerTest, CreateVendorCountsAnAnswerWithoutSuccess)
{
    server.on("GET", "/api/agent/maintenance/vendors", FixtureResponse::json(200, mcVendors({1}, 1, 1)));
    // A 201 with the new vendor but no success key, which creating accepts in the same way as
    // updating does.
    server.on("POST", "/api/agent/maintenance/vendors", FixtureResponse::json(201, mcJson(R"({"data":{"id":5}})")));
    const int before = calls("GET", "/api/agent/maintenance/vendors").size();
    EXPECT_TRUE(runTask(c->createVendor(QJsonObject{{"name", "Juma"}})));
    EXPECT_EQ(c->lastVendorMessage(), QString("Vendor created successfully"));
    ASSERT_EQ(calls("GET", "/api/agent/maintenance/vendors").size(), before + 1);
    // The reload after creating goes to page 1, and the new text is in lastVendorMessage without a
    // dialog.
    EXPECT_EQ(calls("GET", "/api/agent/maintenance/vendors").last().queryValue("page"), QString("1"));
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(calls("POST", "/api/agent/maintenance/vendors").last().jsonBody(), (QJsonObject{{"name", "Juma"}}));
    EXPECT_EQ(ui.count("success"), 0);

    server.on("POST", "/api/agent/maintenance/vendors",
              FixtureResponse::json(200, mcJson(R"({"success":false,"message":"A vendor with this name exists"})")));
    const int reloads = calls("GET", "/api/agent/maintenance/vendors").size();
    EXPECT_FALSE(runTask(c->createVendor(QJsonObject{{"name", "Juma"}})));
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.messages("error").value(0), QString("A vendor with this name exists"));
    // A refused vendor changes nothing in the directory, so it is not loaded again.
    EXPECT_EQ(calls("GET", "/api/agent/maintenance/vendors").size(), reloads);
    EXPECT_FALSE(c->isLoadingVendors());
}

// The directory's moves under the names its page calls go through the list:
// each filter (an empty text is none) and their clearing load page 1, the
// pager stays within the count, the next page appends.
TEST_F(MaintenanceControllerTest, VendorMovesUnderTheirOwnNames)
{
    server.on("GET", "/api/agent/maintenance/vendors", [](const RecordedRequest& r) {
        // Page 2 gives vendors 20 and 21, page 3 gives 30 and 31. No id repeats, so the size after
        // appending is a plain sum.
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, mcVendors({page * 10, page * 10 + 1}, page, 3));
    });
    runTask(c->refreshVendors());
    struct Case {
        const char* what;
        // Gives back the task without waiting, and the loop below runs it to its end before the
        // query is read.
        std::function<QCoro::Task<void>()> act;
        QString query;
    };
    // Filters add up from case to case, and a null text takes the status out again while the
    // others stay. The keys keep a fixed order, so emergency stands before trade although it was
    // set later. The last case leaves the list on page 2, which the steps after the loop rely on.
    const QList<Case> cases{
        {"status", [&] { return c->vendorsChangeStatus(QString("active")); }, "page=1&limit=5&status=active"},
        {"trade", [&] { return c->vendorsChangeTrade(QString("Plumbing")); }, "page=1&limit=5&status=active&trade=Plumbing"},
        {"emergency", [&] { return c->vendorsChangeEmergency(QString("true")); },
         "page=1&limit=5&status=active&emergency=true&trade=Plumbing"},
        {"rating", [&] { return c->vendorsChangeMinRating(QString("4.5")); },
         "page=1&limit=5&status=active&emergency=true&trade=Plumbing&minRating=4.5"},
        {"all statuses", [&] { return c->vendorsChangeStatus(QString()); },
         "page=1&limit=5&emergency=true&trade=Plumbing&minRating=4.5"},
        {"cleared", [&] { return c->vendorsClearFilters(); }, "page=1&limit=5"},
        {"page 3", [&] { return c->vendorsGoToPage(3); }, "page=3&limit=5"},
        {"page 2", [&] { return c->fetchVendors(2); }, "page=2&limit=5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        runTask(k.act());
        EXPECT_EQ(mcQuery(server.lastRequest()), k.query);
    }
    const int sent = server.requests().size();
    runTask(c->vendorsGoToPage(4));
    EXPECT_EQ(server.requests().size(), sent) << "beyond the count";
    // From page 2 the next page is 3. Its two vendors join the two already listed, which makes 4.
    runTask(c->vendorsLoadNextPage());
    EXPECT_EQ(server.lastRequest().queryValue("page"), QString("3"));
    EXPECT_EQ(c->vendors()->rows().size(), 4) << "appended";
    c->vendorsChangePageSize(20);
    // The limit of the last request is checked with the flag, since the flag could still be down
    // from before the change of size.
    ASSERT_TRUE(spinUntil([&] { return !c->isLoadingVendors() && server.lastRequest().queryValue("limit") == "20"; }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), QString("1"));
    // The two pairs of names must report the same value, whichever of them a page reads.
    EXPECT_EQ(c->isLoadingVendorsDropdown(), c->isLoadingVendorsForDropdown());
    EXPECT_EQ(c->vendorMessage(), c->lastVendorMessage());
}
