/*
 * Drives the property controller through real HTTP calls to a fixture server, with a recording
 * bridge in place of the dialogs and messages. A test sets the answers first, then starts a load
 * or a change, and finally compares the recorded requests, the rows shown and the messages. The
 * main concern is overlap: what happens to a query, search or create that comes while another call
 * is running. Awaited calls go through runTask, while overlapping ones are started with
 * fireAndForget and followed by spinUntil. The fixture builds server, services and controller anew
 * for each test.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/http/http_response.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a list answer in the server's shape. The counters are passed in and not worked out from
// ids, so a test can claim 45 rows in total while sending five. The limit is 5 whatever was asked
// for.
QJsonObject listAnswer(const QList<int>& ids, int page, int total, int totalPages)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"property_name", QStringLiteral("Property %1").arg(id)}, {"total_units", 3}});
    return {{"success", true},
            {"data", QJsonObject{{"properties", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total},
                                                            {"totalPages", totalPages}}}}}};
}

QList<qint64> shownIds(const PropertyController& c)
{
    QList<qint64> out;
    // A row without an id shows up as -1, so it can't vanish from a comparison.
    for (const auto& r : c.list()->rows())
        out << r.id.value_or(-1);
    return out;
}

// Picks the list loads out of everything the server recorded. The path must match exactly, which
// keeps landlord, detail, unit and export requests out of the counts.
QList<RecordedRequest> listRequests(const FixtureHttpServer& s)
{
    QList<RecordedRequest> out;
    for (const auto& r : s.requests())
        if (r.method == "GET" && r.path == "/api/agent/properties")
            out << r;
    return out;
}

// Members are destroyed in reverse order, so the controller goes first, while the bridge, the
// server and the timing override still exist. Keep it declared last.
class PropertyControllerTest : public ::testing::Test {
protected:
    PropertyControllerTest() : _timings(Durations::overrideForTesting(shortTimings()))
    {
        // The services go into the registry before the controller is built, since the controller
        // is handed none of them. They are registered anew per test because each server has its
        // own base URL.
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/landlords",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"data", QJsonArray{QJsonObject{
                                                                                  {"id", 4}, {"business_name", "Njeri Properties"}}}}}}}));
        controller = std::make_unique<PropertyController>();
    }
    static Durations shortTimings()
    {
        // Starts from the current durations and shortens just the refresh wait, so the reload
        // after a change comes almost at once and the other timings stay as they are.
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        return d;
    }
    // Answers the list with `handler` (by query) from now on.
    void answerList(std::function<FixtureResponse(const RecordedRequest&)> handler)
    {
        server.on("GET", "/api/agent/properties", std::move(handler));
    }
    // Covers list loading only; creating, updating and archiving have their own flags. It is also
    // true before a load has begun, which is why the waits pair it with a request count, a page or
    // a row count.
    bool idle() { return !controller->isLoading(); }

    Durations::TestOverride _timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PropertyController> controller;
};

// The filters of a query, as a page applies them.
PropertyQuery propertyFilter(std::optional<qint64> landlord, std::optional<QString> status, std::optional<QString> type = {})
{
    PropertyQuery q;
    q.landlordId = landlord;
    q.status = std::move(status);
    // No value and an empty string are different filters here: the export test expects an empty
    // type to be sent as property_type with no text.
    q.propertyType = std::move(type);
    return q;
}

// Changing the page size loads by itself, and from page 1. The answer says limit 5, yet the state
// keeps the 20 that was chosen.
TEST_F(PropertyControllerTest, LimitFollowsThePageSizeChosen)
{
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({1, 2}, 1, 2, 1)); });
    controller->list()->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 1 && idle(); }));
    const auto sent = listRequests(server);
    EXPECT_EQ(sent[0].queryValue("limit"), "20");
    EXPECT_EQ(sent[0].queryValue("page"), "1");
    EXPECT_EQ(controller->list()->state()->pageSize(), 20);
    EXPECT_EQ(controller->list()->state()->page(), 1);
}

TEST_F(PropertyControllerTest, PagingStaysWithinThePages)
{
    // Each page holds a single row with ten times its number as id, so the id tells which page is
    // shown.
    answerList([](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, listAnswer({page * 10}, page, 11, 3));
    });
    PropertyList* list = controller->list();
    // The page count is known only after a first load, and the limits tested next depend on it: 11
    // rows at 5 a page make 3 pages.
    runTask(list->refresh());
    ASSERT_EQ(list->state()->totalPages(), 3);
    // Pages 0 and 4 lie just outside 1 to 3 and must be dropped without a request.
    list->goToPage(0);
    list->goToPage(4);
    // Gives a wrongly sent request time to arrive before the count is taken.
    spinFor(20);
    EXPECT_EQ(listRequests(server).size(), 1);
    list->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 3 && idle(); }));
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{30}));
}

TEST_F(PropertyControllerTest, AnOlderAnswerNeverReplacesTheNewerQuery)
{
    answerList([](const RecordedRequest& r) {
        if (r.queryValue("status") == "active") {
            // The older query is the slow one, so its answer would come last if both were under
            // way together.
            auto slow = FixtureResponse::json(200, listAnswer({1, 2}, 1, 2, 1));
            slow.delayMs = 300;
            return slow;
        }
        return FixtureResponse::json(200, listAnswer({3}, 1, 1, 1));
    });
    QList<QList<qint64>> seen;
    // Takes a copy of the rows at every change. The final rows alone would not show that stale
    // ones had appeared for a moment.
    QObject::connect(controller->list(), &PagedListBase::rowsChanged, controller.get(), [&] { seen << shownIds(*controller); });

    fireAndForget(controller->list()->applyFilters(propertyFilter({}, QString("active"))), "test");
    // The first request must have reached the server before the filter changes; otherwise there
    // would be no older answer to guard against.
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(controller->list()->applyFilters(propertyFilter({}, QString("inactive"))), "test");

    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 2 && idle(); }));
    EXPECT_EQ(listRequests(server)[1].queryValue("status"), "inactive");
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{3}));
    EXPECT_EQ(seen, (QList<QList<qint64>>{{3}})); // the stale rows were never shown
}

TEST_F(PropertyControllerTest, TheSameQueryWhileItLoadsIsNotSentTwice)
{
    // The delay keeps the first load running while the same query is asked for twice more, once
    // through applyFilters with the list's own query.
    answerList([](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, listAnswer({1}, 1, 1, 1));
        r.delayMs = 100;
        return r;
    });
    PropertyList* list = controller->list();
    fireAndForget(list->search("Kil"), "test");
    fireAndForget(list->search("Kil"), "test");
    fireAndForget(list->applyFilters(list->query()), "test");
    ASSERT_TRUE(spinUntil([&] { return list->rows().size() == 1 && idle(); }));
    // Waits longer than the 100 ms delay, so a repeat that had merely been queued behind the first
    // load would be counted too.
    spinFor(150);
    EXPECT_EQ(listRequests(server).size(), 1);
}

// Searches typed during a load are not sent one by one. The latest text waits for the load to end,
// so "a" is skipped and two requests go out in all.
TEST_F(PropertyControllerTest, ASearchTypedDuringALoadIsSentWhenItEnds)
{
    answerList([](const RecordedRequest& r) {
        if (r.queryValue("search") == "a+b&c=d")
            return FixtureResponse::json(200, listAnswer({7}, 1, 1, 1));
        // The plain list claims 45 rows on 9 pages, far from the search's single row, so counters
        // left over from it would be noticed.
        auto slow = FixtureResponse::json(200, listAnswer({1, 2, 3, 4, 5}, 1, 45, 9));
        slow.delayMs = 200;
        return slow;
    });
    fireAndForget(controller->list()->refresh(), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    fireAndForget(controller->list()->search("a"), "test");
    fireAndForget(controller->list()->search("a+b&c=d"), "test");
    spinFor(50);
    EXPECT_EQ(listRequests(server).size(), 1); // nothing more while the first runs

    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 2 && idle(); }));
    EXPECT_EQ(listRequests(server)[1].queryValue("search"), "a+b&c=d");
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{7}));
    EXPECT_EQ(controller->list()->state()->total(), 1); // the search's own total
}

TEST_F(PropertyControllerTest, SearchTextReachesTheServerUntrimmed)
{
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({1}, 1, 12, 3)); });
    // The blanks around the text are part of the search and are not trimmed on the way.
    runTask(controller->list()->search("  Kil "));
    EXPECT_EQ(listRequests(server).last().queryValue("search"), "  Kil ");
    EXPECT_EQ(controller->list()->state()->total(), 12);
    runTask(controller->list()->clearSearch());
    // Clearing removes the parameter altogether instead of sending it empty.
    EXPECT_FALSE(listRequests(server).last().hasQueryKey("search"));
}

TEST_F(PropertyControllerTest, ListReplyWithoutPaginationAndFailedLoads)
{
    // Three kinds of answer by page: page 1 is complete, page 2 lacks its pagination block and
    // page 3 fails with a 500.
    answerList([](const RecordedRequest& r) {
        if (r.queryValue("page") == "2")
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"properties", QJsonArray{}}}}});
        if (r.queryValue("page") == "3")
            return FixtureResponse::json(500, QJsonObject{{"message", "Server on fire"}});
        return FixtureResponse::json(200, listAnswer({1, 2}, 1, 12, 3));
    });
    PropertyList* list = controller->list();
    runTask(list->refresh());
    list->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 2 && idle(); }));
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{1, 2})); // a failure keeps rows and counters
    EXPECT_EQ(list->state()->total(), 12);
    // The message is waited for on its own, because idle() says nothing about whether it has been
    // shown yet.
    ASSERT_TRUE(spinUntil([&] { return ui.messages("error").size() == 1; }));
    EXPECT_TRUE(ui.messages("error")[0].startsWith("An error occurred while fetching properties: "));
    EXPECT_TRUE(ui.messages("error")[0].contains("Server on fire"));

    list->goToPage(2);
    // Without pagination the counters fall back to 1 page and a total of 0, while the page asked
    // for stays 2.
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 2 && idle(); }));
    EXPECT_EQ(list->state()->totalPages(), 1);
    EXPECT_EQ(list->state()->total(), 0);
    // A refusal says so in its own words.
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, QJsonObject{{"success", false}}); });
    runTask(list->refresh());
    runTask(list->search("Kil"));
    // mid(1) skips the message of the failed page 3. A refusal with no text of its own gets a
    // fixed one, which differs between a refresh and a search.
    EXPECT_EQ(ui.messages("error").mid(1), (QStringList{"Failed to fetch properties", "Search failed"}));
}

// Row 3 is on both pages, as happens when rows shift on the server between two loads. Appending
// {3, 4, 5} to {1, 2, 3} must add just 4 and 5.
TEST_F(PropertyControllerTest, LoadMoreAppendsWithoutRepeatingARow)
{
    answerList([](const RecordedRequest& r) {
        return r.queryValue("page") == "2" ? FixtureResponse::json(200, listAnswer({3, 4, 5}, 2, 8, 2))
                                           : FixtureResponse::json(200, listAnswer({1, 2, 3}, 1, 8, 2));
    });
    PropertyList* list = controller->list();
    runTask(list->refresh());
    runTask(list->loadMore());
    EXPECT_EQ(list->state()->page(), 2);
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{1, 2, 3, 4, 5}));
    runTask(list->loadMore()); // the last page: nothing more
    EXPECT_EQ(listRequests(server).size(), 2);
}

// The running load was asked for before the create, so its answer {1} lacks the new row. A second
// load of page 1 has to follow it and bring {9, 1}.
TEST_F(PropertyControllerTest, ACreateDuringALoadIsFollowedByAFreshFirstPage)
{
    int answered = 0;
    answerList([&](const RecordedRequest&) {
        ++answered;
        auto r = FixtureResponse::json(200, listAnswer(answered == 1 ? QList<int>{1} : QList<int>{9, 1}, 1, 2, 1));
        // Only the first answer is slow, which lets the POST finish while that load is still under
        // way.
        r.delayMs = answered == 1 ? 200 : 0;
        return r;
    });
    server.on("POST", "/api/agent/properties", FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 9}}}}));

    fireAndForget(controller->list()->refresh(), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(runTask(controller->createProperty({{"property_name", "New"}})));
    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 2 && idle(); }));
    EXPECT_EQ(listRequests(server)[1].queryValue("page"), "1");
    EXPECT_EQ(shownIds(*controller), (QList<qint64>{9, 1}));
    EXPECT_EQ(ui.messages("success"), QStringList{"Property created successfully"});
}

// One failing change: the request it makes, the server's answer and the exact text the user should
// see. The method also selects which controller call is made.
struct ChangeFailureCase {
    const char* name;
    const char* method;
    const char* path;
    FixtureResponse answer;
    QString expected;
};

class PropertyChangeFailureTest : public PropertyControllerTest, public ::testing::WithParamInterface<ChangeFailureCase> {};

TEST_P(PropertyChangeFailureTest, ShowsItsText)
{
    const auto& c = GetParam();
    server.on(c.method, c.path, c.answer);
    // Starts as true, so the check below proves that the call really returned false.
    bool ok = true;
    const QString method = c.method;
    // Archive asks for confirmation first, so the DELETE rows rely on the bridge saying yes unless
    // told otherwise.
    if (method == "POST")
        ok = runTask(controller->createProperty({}));
    else if (method == "PUT")
        ok = runTask(controller->updateProperty("12", {}, PropertyUpdateSource::table));
    else
        ok = runTask(controller->archiveProperty("12", "Kilimani Heights"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(ui.messages("error"), QStringList{c.expected});
    // A flag left on after a failure would keep the controller looking busy.
    EXPECT_FALSE(controller->isCreating() || controller->isUpdating() || controller->isArchiving());
    // A change that failed has altered nothing to show, so it must not reload the list.
    EXPECT_TRUE(listRequests(server).isEmpty());
}

// A 200 with success false is a refusal: its message is shown as it stands, or a fixed text if it
// has none. The 500 answer takes the error path, where the server's message follows a prefix such
// as "An error occurred while creating property: ".
const QByteArray kRefused = R"({"success": false})";
const QByteArray kRefusedWithText = R"({"success": false, "message": "Code taken"})";
const QByteArray kBroken = R"({"success": false, "message": "Database down"})";

INSTANTIATE_TEST_SUITE_P(
    Texts, PropertyChangeFailureTest,
    ::testing::Values(
        ChangeFailureCase{"createRefused", "POST", "/api/agent/properties", FixtureResponse::json(200, kRefused), "Failed to create property"},
        ChangeFailureCase{"createRefusedText", "POST", "/api/agent/properties", FixtureResponse::json(200, kRefusedWithText), "Code taken"},
        ChangeFailureCase{"createError", "POST", "/api/agent/properties", FixtureResponse::json(500, kBroken),
                          "An error occurred while creating property: Database down"},
        ChangeFailureCase{"updateRefused", "PUT", "/api/agent/properties/12", FixtureResponse::json(200, kRefused), "Failed to update property"},
        ChangeFailureCase{"updateError", "PUT", "/api/agent/properties/12", FixtureResponse::json(500, kBroken),
                          "An error occurred while updating property: Database down"},
        ChangeFailureCase{"archiveRefused", "DELETE", "/api/agent/properties/12", FixtureResponse::json(200, kRefused), "Failed to archive property"},
        ChangeFailureCase{"archiveError", "DELETE", "/api/agent/properties/12", FixtureResponse::json(500, kBroken),
                          "An error occurred while archiving property: Database down"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyControllerTest, ArchiveAsksFirstAndCancelSendsNothing)
{
    server.on("DELETE", "/api/agent/properties/12",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"message", "Property archived successfully"}}));
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({1}, 1, 1, 1)); });
    // An explicit no and no answer at all must both count as a cancel: the call returns false and
    // the server sees nothing.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        ui.confirmAnswer = answer;
        EXPECT_FALSE(runTask(controller->archiveProperty("12", "this property")));
    }
    EXPECT_EQ(server.requestCount(), 0);
    // Both cancelled calls did ask, so the missing requests come from the answers and not from a
    // skipped question.
    ASSERT_EQ(ui.shown.size(), 2);
    EXPECT_EQ(ui.shown[0].title, "Archive Property");
    EXPECT_EQ(ui.shown[0].message, "Are you sure you want to archive this property? All associated units will also be archived.");

    ui.confirmAnswer = true;
    EXPECT_TRUE(runTask(controller->archiveProperty("12", "Kilimani Heights")));
    ASSERT_TRUE(spinUntil([&] { return listRequests(server).size() == 1 && idle(); }));
    EXPECT_EQ(server.requests()[0].method, "DELETE"); // the list returns to page 1 after the success dialog
    EXPECT_EQ(listRequests(server)[0].queryValue("page"), "1");
}

// The id is checked before anything is sent. Text after the digits, slashes and an empty id are
// all turned down, so none of them can end up in a request path.
TEST_F(PropertyControllerTest, AnIdThatIsNoIntegerSendsNothing)
{
    EXPECT_FALSE(runTask(controller->archiveProperty("12a", "X")));
    EXPECT_FALSE(runTask(controller->updateProperty("../1", {}, PropertyUpdateSource::table)));
    runTask(controller->fetchPropertyDetails("1/2"));
    runTask(controller->showUpdatePropertyDialog("", PropertyUpdateSource::table));
    EXPECT_EQ(server.requestCount(), 0);
}

// The edit dialog is replaced by a function that saves the record unchanged, so
// showUpdatePropertyDialog runs through fetch, save and refresh without a window.
TEST_F(PropertyControllerTest, AnUpdateRefreshesTheViewItCameFrom)
{
    const QJsonObject record{{"id", 12}, {"property_name", "Kilimani Heights"}};
    server.on("PUT", "/api/agent/properties/12", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", record}}));
    server.on("GET", "/api/agent/properties/12", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", record}}));
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({12}, 1, 1, 1)); });
    PropertyController* c = controller.get();
    // The property is taken by value, so the coroutine owns it across the co_await.
    PropertyController::setEditDialogOpener([c](Property p, PropertyUpdateSource source) -> QCoro::Task<bool> {
        co_return co_await c->updateProperty(QString::number(*p.id), p.toJson(), source);
    });

    struct Case {
        PropertyUpdateSource source;
        int listLoads;
        int detailLoads; // the fetch that opens the dialog included
    };
    // From the table, the single detail read is the one that opens the dialog, and the list loads
    // twice. From the details view the list loads once, and two more detail reads follow the
    // opening one.
    for (const auto& k : {Case{PropertyUpdateSource::table, 2, 1}, Case{PropertyUpdateSource::details, 1, 3}}) {
        // Empties the request record so that the counts belong to one case; the answers set above
        // still apply to the second.
        server.clear();
        runTask(controller->showUpdatePropertyDialog("12", k.source));
        ASSERT_TRUE(spinUntil([&] { return idle() && listRequests(server).size() == k.listLoads; }));
        int details = 0;
        for (const auto& r : server.requests())
            details += r.method == "GET" && r.path == "/api/agent/properties/12";
        EXPECT_EQ(details, k.detailLoads) << propertyUpdateSourceName(k.source).toStdString();
    }
    EXPECT_EQ(ui.messages("success"), (QStringList{"Property updated successfully", "Property updated successfully"}));
    EXPECT_TRUE(controller->hasSelectedProperty());
    // The opener is static and outlives this controller, so the function holding a pointer to it
    // is taken out again.
    PropertyController::setEditDialogOpener({});
}

// The creating flag works as the lock. It is already set when fireAndForget returns, with no event
// processing in between, so the second create returns false without sending a POST.
TEST_F(PropertyControllerTest, ASecondCreateWhileOneRunsIsRefused)
{
    auto slow = FixtureResponse::json(200, QJsonObject{{"success", true}});
    slow.delayMs = 150;
    server.on("POST", "/api/agent/properties", slow);
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({}, 1, 0, 1)); });
    fireAndForget(controller->createProperty({}), "test");
    EXPECT_TRUE(controller->isCreating());
    EXPECT_FALSE(runTask(controller->createProperty({})));
    ASSERT_TRUE(spinUntil([&] { return !controller->isCreating(); }));
    int posts = 0;
    for (const auto& r : server.requests())
        posts += r.method == "POST";
    EXPECT_EQ(posts, 1);
}

// The two reads differ in strictness. A property whose total_units is the text "4" fails to load
// and leaves nothing selected, whereas a unit accepts "3" and "2" as text and yields 2 bedrooms.
TEST_F(PropertyControllerTest, DetailsAndUnitReads)
{
    server.on("GET", "/api/agent/properties/12",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 12}, {"total_units", "4"}}}}));
    server.on("GET", "/api/agent/properties/12/units/3",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", "3"}, {"bedrooms", "2"}}}}));
    runTask(controller->fetchPropertyDetails("12"));
    EXPECT_FALSE(controller->hasSelectedProperty());
    ASSERT_EQ(ui.messages("error").size(), 1);
    EXPECT_TRUE(ui.messages("error")[0].startsWith("An error occurred while fetching property details: "));
    // The loading flag must drop on the failure path as well.
    EXPECT_FALSE(controller->isLoadingDetails());

    runTask(controller->fetchUnitDetails("12", "3"));
    ASSERT_TRUE(controller->hasSelectedUnit());
    EXPECT_EQ(controller->selectedUnit()->bedrooms, 2);
    EXPECT_FALSE(controller->isLoadingUnit());
}

TEST_F(PropertyControllerTest, ExportQueryCarriesTheFiltersOnly)
{
    server.on("GET", "/api/agent/properties/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    // Puts a search text into the list, which the export below must leave out of its query.
    runTask(controller->list()->search("Kil"));
    runTask(controller->exportProperties("csv"));
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"download", "true"}, {"format", "csv"}}));

    // Filters are stored without awaiting a load, and the next export picks them up. The empty
    // type is sent as an empty parameter here, unlike in a list request, where empty filters are
    // left out.
    controller->list()->storeFilters(propertyFilter(4, QString("active"), QString("")));
    runTask(controller->exportProperties("excel"));
    EXPECT_EQ(server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"download", "true"}, {"format", "excel"}, {"landlord_id", "4"},
                                              {"status", "active"}, {"property_type", ""}}));
}

// A landlord search returns its rows to the caller and leaves the loaded ones alone: the search
// finds none, yet the one landlord stays.
TEST_F(PropertyControllerTest, LandlordSearchesLeaveTheSharedRows)
{
    runTask(controller->loadFilterData());
    ASSERT_EQ(controller->landlords().size(), 1);
    server.on("GET", "/api/agent/landlords",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}}));
    EXPECT_TRUE(runTask(controller->searchLandlords("zzz")).isEmpty());
    EXPECT_EQ(controller->landlords().size(), 1);

    server.on("GET", "/api/agent/landlords", FixtureResponse::json(500, QJsonObject{{"message", "down"}}));
    LogCapture log;
    runTask(controller->loadFilterData());
    // A failed filter load empties the landlords instead of keeping the old ones, the reverse of
    // what a failed list load does with its rows. It is logged without the request's URL and shows
    // the user nothing.
    EXPECT_TRUE(controller->landlords().isEmpty());
    EXPECT_TRUE(log.contains("Error loading filter data: "));
    EXPECT_FALSE(log.contains("http://"));
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(PropertyControllerTest, SignOutEmptiesTheState)
{
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({1, 2}, 1, 12, 3)); });
    server.on("GET", "/api/agent/properties/1",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 1}}}}));
    // Fills the landlords, filters, search text, rows and selected property first, so that clear()
    // has something to empty.
    runTask(controller->loadFilterData());
    runTask(controller->list()->applyFilters(propertyFilter({}, QString("active"))));
    runTask(controller->list()->search("Kil"));
    runTask(controller->fetchPropertyDetails("1"));
    ASSERT_TRUE(controller->hasSelectedProperty());

    controller->clear();
    EXPECT_TRUE(controller->list()->rows().isEmpty());
    // The filters and the search text are both part of the query, so comparing it with a default
    // one covers the two at once.
    EXPECT_EQ(controller->list()->query(), PropertyQuery{});
    EXPECT_TRUE(controller->landlords().isEmpty());
    EXPECT_FALSE(controller->hasSelectedProperty());
    EXPECT_FALSE(controller->hasSelectedUnit());
    EXPECT_EQ(controller->list()->state()->total(), 0);
    EXPECT_EQ(controller->list()->state()->page(), 1);
}

// Calling onInit twice must load once: two requests in all, one for the landlords and one for the
// list.
TEST_F(PropertyControllerTest, TheStartHookLoadsOncePerInstance)
{
    answerList([](const RecordedRequest&) { return FixtureResponse::json(200, listAnswer({1}, 1, 1, 1)); });
    controller->onInit();
    controller->onInit();
    ASSERT_TRUE(spinUntil([&] { return controller->landlords().size() == 1 && controller->list()->rows().size() == 1; }));
    // Leaves time for a second round of loads to show up before counting.
    spinFor(30);
    EXPECT_EQ(server.requestCount(), 2);
}

} // namespace
