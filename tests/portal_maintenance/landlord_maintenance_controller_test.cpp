/*
 * Tests the landlord's maintenance controller against a fixture server: list loads with paging and
 * search, details loads, changes, uploads and clearing at sign-out. LandlordFixture registers the
 * API service and a default list answer, and its make() builds the controller, which loads the
 * first page by itself, so tests wait for that load to settle before they change routes or count
 * requests. Most checks compare the recorded requests before and after an action. Several tests
 * start a task, keep it, and run others meanwhile to pin down what happens when loads overlap.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QJsonObject lmRow(int id, const QString& title = QStringLiteral("Leaking tap"))
{
    return QJsonObject{{"id", id}, {"title", title}, {"status", "pending"}, {"priority", "high"}, {"property_name", "Westlands Court"}};
}

// Builds a list answer with one row per id. An undefined pagination leaves the key out, while a
// null one is sent as null.
QByteArray lmPage(const QList<int>& ids, const QJsonValue& pagination)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(lmRow(id));
    QJsonObject data{{"data", rows}};
    if (!pagination.isUndefined())
        data.insert("pagination", pagination);
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

struct LandlordFixture {
    LandlordFixture()
    {
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        // In place before make() is called, because the new controller asks for its first page at
        // once. With 23 rows at 5 a page there are five pages to move between.
        server.on("GET", "/api/landlord/maintenance",
                  FixtureResponse::json(200, lmPage({1, 2, 3, 4, 5}, QJsonObject{{"page", 1}, {"limit", 5}, {"total", 23}})));
    }
    LandlordMaintenanceController& make()
    {
        Registry::instance().lazyPut<LandlordMaintenanceController>();
        return Registry::instance().find<LandlordMaintenanceController>();
    }
    // Matches the bare list path only, so details loads such as /maintenance/7 are not counted.
    QList<RecordedRequest> lists() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "GET" && r.path == "/api/landlord/maintenance")
                out << r;
        return out;
    }
    // True as soon as the list is not busy. It does not wait for a load to begin, so it is of use
    // only after something that marks the list busy straight away.
    bool settled(LandlordMaintenanceController& c) { return spinUntil([&] { return !c.list()->state()->isBusy(); }); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
};

} // namespace

TEST(LandlordMaintenanceController, FirstLoadSendsPageAndLimitOnlyAndWorksOutThePages)
{
    LandlordFixture f;
    auto& c = f.make();
    // Waits for the request as well as for the idle state, since an idle list alone could mean
    // that the load had not begun.
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == 1 && !c.list()->state()->isBusy(); }));
    const RecordedRequest first = f.lists().first();
    // Compares the whole query, so a stray search, status or priority parameter would fail here
    // too.
    EXPECT_EQ(first.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(c.list()->state()->totalPages(), 5); // 23 over 5, no totalPages sent
    EXPECT_EQ(c.list()->state()->total(), 23);
    EXPECT_EQ(c.list()->rows().size(), 5);
}

TEST(LandlordMaintenanceController, PaginationFallbacks)
{
    // sent is the page size the request asks for. The four numbers after it are the state expected
    // once the answer is in.
    struct Case {
        const char* what;
        QJsonValue pagination;
        int sent;
        int pageSize, pages, total, page;
    };
    // A limit of 100 in answer to 5 is not taken over, so 40 rows make 8 pages of 5. A limit of 20
    // in answer to 10 is taken, which makes 2 pages. A null pagination gives a total of 0, and the
    // page count is 1 even when the server says 0.
    const QList<Case> cases{
        {"server says 100 for 5", QJsonObject{{"page", 1}, {"limit", 100}, {"total", 40}}, 5, 5, 8, 40, 1},
        {"server says 20 for 10", QJsonObject{{"page", 1}, {"limit", 20}, {"total", 40}}, 10, 20, 2, 40, 1},
        {"no pagination", QJsonValue(), 5, 5, 1, 0, 1},
        {"totalPages 0", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 0}, {"totalPages", 0}}, 5, 5, 1, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LandlordFixture f;
        auto& c = f.make();
        ASSERT_TRUE(f.settled(c));
        f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(200, lmPage({1}, k.pagination)));
        // Asking for the size already in use sends nothing, so the cases that stay at 5 have to
        // reload through a refresh.
        if (k.sent != c.list()->state()->pageSize()) {
            c.changePageSize(k.sent);
        } else {
            runTask(c.refreshMaintenance());
        }
        ASSERT_TRUE(f.settled(c));
        EXPECT_EQ(c.list()->state()->pageSize(), k.pageSize);
        EXPECT_EQ(c.list()->state()->totalPages(), k.pages);
        EXPECT_EQ(c.list()->state()->total(), k.total);
        EXPECT_EQ(c.list()->state()->page(), k.page);
        // Drops this case's controller and service, which are tied to this server, before the next
        // case registers its own.
        Registry::instance().reset();
    }
}

TEST(LandlordMaintenanceController, SearchIsSentUntrimmedAndEmptyNotAtAllAndOneTypedDuringALoadFollowsIt)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    // The spaces and the characters with a meaning in URLs must reach the server unchanged, so the
    // text has to be encoded and must not be trimmed.
    runTask(c.searchMaintenance(QStringLiteral("  a+b&c=d ")));
    EXPECT_EQ(f.lists().last().queryValue("search"), QString("  a+b&c=d "));
    EXPECT_FALSE(c.hasFiltersApplied() && c.searchQuery().trimmed().isEmpty());
    runTask(c.searchMaintenance(QString()));
    EXPECT_FALSE(f.lists().last().hasQueryKey("search"));

    // A search while a page loads is sent once after it with the latest text.
    f.server.on("GET", "/api/landlord/maintenance", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, lmPage({1}, QJsonObject{{"page", 1}, {"limit", 5}, {"total", 1}}));
        r.delayMs = 150;
        return r;
    });
    const int before = f.lists().size();
    auto refresh = c.refreshMaintenance();
    // The refresh has to be at the server before the searches start, or they would not fall into a
    // running load.
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == before + 1; }));
    // QCoro tasks run at once up to their first wait, so both searches are asked for here,
    // although they are awaited only further down.
    auto s1 = c.searchMaintenance("pump");
    auto s2 = c.searchMaintenance("gate");
    runTask(std::move(refresh));
    ASSERT_TRUE(f.settled(c));
    runTask(std::move(s1));
    runTask(std::move(s2));
    // One request for the refresh and one after it. The word pump is never sent, because gate had
    // replaced it by the time the load ended.
    ASSERT_EQ(f.lists().size(), before + 2);
    EXPECT_EQ(f.lists().last().queryValue("search"), QString("gate"));
}

TEST(LandlordMaintenanceController, PageMovesWithinBoundsAndNotDuringALoad)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    const int before = f.lists().size();
    // The list is on page 1 of 5 with size 5, so none of these four calls leads anywhere: 0 and 6
    // are out of range, page 1 has no page before it, and the size is the current one.
    c.goToPage(0);
    c.goToPage(6);
    c.loadPreviousPage();
    c.changePageSize(5);
    // Leaves time for a request sent by mistake to arrive before the count is compared.
    spinFor(50);
    EXPECT_EQ(f.lists().size(), before);
    f.server.on("GET", "/api/landlord/maintenance", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, lmPage({11, 12, 13, 14, 15}, QJsonObject{{"page", 3}, {"limit", 5}, {"total", 23}}));
        r.delayMs = 150;
        return r;
    });
    c.goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == before + 1; }));
    EXPECT_EQ(f.lists().last().queryValue("page"), QString("3"));
    // Refused while it runs.
    ASSERT_TRUE(c.list()->state()->isBusy());
    // Page 4 is in range and 10 is a new size, so it is the running load that refuses them.
    c.loadNextPage();
    c.loadPreviousPage();
    c.goToPage(4);
    c.changePageSize(10);
    ASSERT_TRUE(f.settled(c));
    // Unlike a search, a refused page move is not made up for later: no further request follows
    // once the load has ended.
    EXPECT_EQ(f.lists().size(), before + 1);
    EXPECT_EQ(c.list()->state()->page(), 3);
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
}

TEST(LandlordMaintenanceController, AChangeShowsItsSuccessThenReloadsPageOneOfFive)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    // This request asks for 20, so the limit of 5 checked after the create must come from the
    // reload that the create sets off.
    c.changePageSize(20);
    ASSERT_TRUE(f.settled(c));
    f.server.on("POST", "/api/landlord/maintenance", FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    EXPECT_TRUE(runTask(c.createMaintenanceRequest(QJsonObject{{"title", "x"}})));
    EXPECT_EQ(f.ui.messages("success"), QStringList({"Maintenance request created successfully"}));
    EXPECT_EQ(f.lists().last().queryValue("limit"), QString("5"));
    EXPECT_EQ(c.list()->state()->pageSize(), 5);

    // A message from the server is shown as it stands. The delete below is refused without one and
    // falls back to the controller's own text.
    f.server.on("PUT", "/api/landlord/maintenance/7", FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Bad status"}}));
    EXPECT_FALSE(runTask(c.updateMaintenanceRequest("7", QJsonObject{{"title", "x"}})));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Bad status"));
    f.server.on("DELETE", "/api/landlord/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    runTask(c.deleteMaintenanceRequest("7"));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Failed to delete maintenance request"));
    // Nothing is sent for an id that is no whole number.
    const int sent = f.server.requests().size();
    // The id would become part of the request path, so one that is not a plain whole number is
    // turned away before anything is sent.
    runTask(c.deleteMaintenanceRequest("7/../8"));
    EXPECT_EQ(f.server.requests().size(), sent);
}

TEST(LandlordMaintenanceController, OnlyTheNewestDetailsLoadLandsAndANonIntegerIdSendsNothing)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    // Request 5 answers 200 ms late and 7 at once, so the load started first is the last to come
    // back.
    f.server.on("GET", "/api/landlord/maintenance/5", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 5}, {"title", "Five"}}}});
        r.delayMs = 200;
        return r;
    });
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 7}, {"title", "Seven"}}}}));
    auto five = c.fetchMaintenanceDetails("5");
    auto seven = c.fetchMaintenanceDetails("7");
    // The newer load is finished first, and then the older one is run to its end, so that its late
    // answer has had every chance to overwrite 7.
    runTask(std::move(seven));
    runTask(std::move(five));
    ASSERT_TRUE(c.selectedMaintenanceFor("7"));
    EXPECT_EQ(*c.selectedMaintenanceFor("7")->title, QString("Seven"));
    EXPECT_FALSE(c.selectedMaintenanceFor("5"));

    // A row's edit load leaves the request page's record alone.
    const auto loaded = runTask(c.loadRequestForEdit("5"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->title, QString("Five"));
    EXPECT_TRUE(c.selectedMaintenanceFor("7"));

    const int sent = f.server.requests().size();
    // Nothing is sent for this id, yet the selection moves on from 7, so the earlier record no
    // longer shows.
    runTask(c.fetchMaintenanceDetails("12a"));
    EXPECT_EQ(f.server.requests().size(), sent);
    EXPECT_FALSE(c.selectedMaintenanceFor("12a"));
    EXPECT_FALSE(c.selectedMaintenanceFor("7")) << "the page of another id shows nothing of 7";
}

namespace {

// Notes how many list loads had gone out when each success dialog showed.
struct OrderingUi : RecordingUiBridge {
    explicit OrderingUi(const LandlordFixture& f) : fixture(f) {}
    QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                        std::optional<QString> warning) override
    {
        // Counted before the call is passed on, so the number is the state at the moment the
        // dialog appears.
        listsAtSuccess << int(fixture.lists().size());
        return RecordingUiBridge::showSuccessDialog(message, title, autoClose, onPressed, warning);
    }
    // A reference, so the fixture has to be declared before this bridge and outlive it.
    const LandlordFixture& fixture;
    QList<int> listsAtSuccess;
};

// The total is the number of ids given, so the answer always describes a single complete page when
// at most five are passed.
FixtureResponse delayedPage(const QList<int>& ids, int delayMs)
{
    FixtureResponse r = FixtureResponse::json(200, lmPage(ids, QJsonObject{{"page", 1}, {"limit", 5}, {"total", ids.size()}}));
    r.delayMs = delayMs;
    return r;
}

} // namespace

TEST(LandlordMaintenanceController, ARefreshDuringASlowLoadDecidesWhatIsShown)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    // The search's answer is slow; the refresh asked for meanwhile is what lands.
    int answered = 0;
    // Answers by order of arrival: the first request, the search, gets rows 91 and 92 after 300
    // ms, and any later one gets row 7 at once.
    f.server.on("GET", "/api/landlord/maintenance", [&answered](const RecordedRequest&) {
        return ++answered == 1 ? delayedPage({91, 92}, 300) : delayedPage({7}, 0);
    });
    const int errorsBefore = f.ui.count("error");
    auto slow = c.searchMaintenance("pump");
    // Makes sure that the search is the request given the slow answer. If the refresh came first,
    // the two answers would be swapped.
    ASSERT_TRUE(spinUntil([&] { return f.lists().last().hasQueryKey("search"); }));
    EXPECT_TRUE(c.list()->state()->isBusy());
    auto refresh = c.refreshMaintenance();
    EXPECT_TRUE(c.list()->state()->isBusy());
    // The refresh ends well before the search does, and the search is then run to its end so that
    // its late rows could still land if they were not dropped.
    runTask(std::move(refresh));
    runTask(std::move(slow));
    ASSERT_TRUE(f.settled(c));
    ASSERT_EQ(c.list()->rows().size(), 1);
    EXPECT_EQ(*c.list()->rows().first().id, 7) << "the older answer changes nothing";
    EXPECT_EQ(f.lists().last().queryValue("search"), QString("pump")) << "a refresh keeps the search";
    // A load that was overtaken ends quietly; its outcome is not reported as an error.
    EXPECT_EQ(f.ui.count("error"), errorsBefore);
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
}

TEST(LandlordMaintenanceController, AFailedLoadKeepsTheRowsAndSaysWhy)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    // First a refusal with status 200 and no message, which brings up the default text, and then a
    // 500 whose own message is shown. Rows and total stay as the first load left them in both
    // cases.
    f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(200, QJsonObject{{"success", false}}));
    runTask(c.refreshMaintenance());
    EXPECT_EQ(f.ui.messages("error").last(), QString("Failed to fetch maintenance requests"));
    EXPECT_EQ(c.list()->rows().size(), 5);
    f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(500, QJsonObject{{"message", "Database is down"}}));
    runTask(c.refreshMaintenance());
    EXPECT_EQ(f.ui.messages("error").last(), QString("Database is down"));
    EXPECT_EQ(c.list()->rows().size(), 5);
    EXPECT_EQ(c.list()->state()->total(), 23);
}

TEST(LandlordMaintenanceController, SuccessIsShownBeforeTheReloadAndTrueComesAfterIt)
{
    LandlordFixture f;
    // Declared after the fixture it refers to. The success messages of this test are read from
    // here and not from f.ui.
    OrderingUi ui(f);
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    c.changePageSize(20);
    ASSERT_TRUE(f.settled(c));
    ASSERT_EQ(c.list()->state()->pageSize(), 5) << "the server's answer says 5";
    // The page size follows the limit in the answer, so the route has to say 20 before the
    // controller really stays at 20. Only then can the test show the change putting it back to 5.
    f.server.on("GET", "/api/landlord/maintenance",
                FixtureResponse::json(200, lmPage({1}, QJsonObject{{"page", 1}, {"limit", 20}, {"total", 1}})));
    c.changePageSize(20);
    ASSERT_TRUE(f.settled(c));
    ASSERT_EQ(c.list()->state()->pageSize(), 20);
    f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(200, lmPage({1}, QJsonObject{{"page", 1}, {"limit", 5}, {"total", 1}})));

    struct Change {
        const char* what;
        QString method, path;
        // Stored as a function because a task starts running when it is made. Each change thus
        // begins inside the loop, after its route has been set up.
        std::function<QCoro::Task<bool>()> run;
        QString success;
    };
    const QList<Change> changes{
        {"create", "POST", "/api/landlord/maintenance", [&c] { return c.createMaintenanceRequest(QJsonObject{{"title", "x"}}); },
         "Maintenance request created successfully"},
        {"update", "PUT", "/api/landlord/maintenance/7", [&c] { return c.updateMaintenanceRequest("7", QJsonObject{{"title", "x"}}); },
         "Maintenance request updated successfully"},
        {"delete", "DELETE", "/api/landlord/maintenance/7",
         [&c]() -> QCoro::Task<bool> {
             // The delete answers no bool, so this wrapper adds one to fit the others. It uses its
             // capture within a coroutine, which works because the list keeps the lambda alive for
             // the whole loop.
             co_await c.deleteMaintenanceRequest("7");
             co_return true;
         },
         "Maintenance request deleted successfully"},
    };
    for (const Change& k : changes) {
        SCOPED_TRACE(k.what);
        f.server.on(k.method, k.path, FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
        const int before = int(f.lists().size());
        ui.listsAtSuccess.clear();
        EXPECT_TRUE(runTask(k.run()));
        EXPECT_EQ(ui.messages("success").last(), k.success);
        // One entry equal to before means exactly one dialog, shown while no reload had gone out
        // yet. The next check finds that reload done by the time the change's task ends.
        EXPECT_EQ(ui.listsAtSuccess, QList<int>({before})) << "the dialog comes before the reload";
        EXPECT_EQ(f.lists().size(), before + 1) << "the reload is done when the change answers";
        EXPECT_EQ(f.lists().last().queryValue("page"), QString("1"));
        EXPECT_EQ(f.lists().last().queryValue("limit"), QString("5"));
        // Create is the case that takes the size from 20 back to 5; update and delete start out at
        // 5 already.
        EXPECT_EQ(c.list()->state()->pageSize(), 5);
        EXPECT_EQ(c.list()->state()->page(), 1);
    }
}

TEST(LandlordMaintenanceController, AnUpdateReloadsTheRequestItsPageShows)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    int gets = 0;
    // The title depends on the number of the call, so the second one can only come from another
    // fetch and not from the body of the update.
    f.server.on("GET", "/api/landlord/maintenance/7", [&gets](const RecordedRequest&) {
        ++gets;
        const QString title = gets == 1 ? QStringLiteral("Roof leak") : QStringLiteral("Roof leak (fixed)");
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 7}, {"title", title}}}});
    });
    f.server.on("PUT", "/api/landlord/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    runTask(c.fetchMaintenanceDetails("7"));
    ASSERT_TRUE(c.selectedMaintenanceFor("7"));
    EXPECT_TRUE(runTask(c.updateMaintenanceRequest("7", QJsonObject{{"title", "Roof leak (fixed)"}})));
    // One load from the test and one set off by the update, because 7 is the request being shown.
    EXPECT_EQ(gets, 2);
    ASSERT_TRUE(c.selectedMaintenanceFor("7"));
    EXPECT_EQ(*c.selectedMaintenanceFor("7")->title, QString("Roof leak (fixed)"));
}

TEST(LandlordMaintenanceController, ADeleteOfAnIdBeingDeletedSendsNothing)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    f.server.on("DELETE", "/api/landlord/maintenance/8", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(409, QJsonObject{{"success", false}, {"message", "Request is in progress with a vendor"}});
        r.delayMs = 150;
        return r;
    });
    // The delete runs as far as its request before this call returns, so the id is marked at once
    // and stays so for the 150 ms the server takes.
    auto first = c.deleteMaintenanceRequest("8");
    EXPECT_TRUE(c.isDeleting("8"));
    // Comes back while the first delete is still waiting, without a request of its own.
    runTask(c.deleteMaintenanceRequest("8"));
    runTask(std::move(first));
    int deletes = 0;
    for (const auto& r : f.server.requests())
        deletes += r.method == "DELETE";
    EXPECT_EQ(deletes, 1);
    // The mark is removed after a failure too, or the request could not be deleted again later.
    EXPECT_FALSE(c.isDeleting("8"));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Request is in progress with a vendor"));
}

TEST(LandlordMaintenanceController, UploadsGoThroughTheLandlordsTwoCallsAndTheirFailureReachesTheCaller)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    f.server.on("POST", "/api/landlord/maintenance/generate-upload-url",
                FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"presigned_url", ""}}}}));
    const QList<MaintenancePickedFile> files{{"quote.pdf", 4, QByteArray("%PDF"), true}};
    // runTask passes on the exception that ended the task. The upload does not turn it into a
    // dialog of its own, as the error count at the end confirms.
    EXPECT_THROW(runTask(c.uploadMaintenanceAttachments(files, {"landlord"}, QJsonValue(3), QJsonValue(QJsonValue::Null))),
                 std::exception);
    const RecordedRequest sent = f.server.requests().last();
    EXPECT_EQ(sent.path, QString("/api/landlord/maintenance/generate-upload-url"));
    // The visibility list with its single entry arrives as a plain string, and the property id as
    // a number.
    EXPECT_EQ(sent.jsonBody().value("visibility").toString(), QString("landlord"));
    EXPECT_EQ(sent.jsonBody().value("property_id").toInt(), 3);
    EXPECT_EQ(f.ui.count("error"), 0) << "the caller reports it";
}

TEST(LandlordMaintenanceController, SignOutForgetsRowsPagingFiltersAndTheRequest)
{
    LandlordFixture f;
    auto& c = f.make();
    ASSERT_TRUE(f.settled(c));
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 7}}}}));
    // Filters, search and a selected request are all set first, so that each check after clear()
    // has something to lose.
    runTask(c.applyFilters(QString("pending"), QString("high")));
    runTask(c.searchMaintenance("gate"));
    runTask(c.fetchMaintenanceDetails("7"));
    ASSERT_TRUE(c.hasFiltersApplied());
    c.clear();
    EXPECT_TRUE(c.list()->rows().isEmpty());
    EXPECT_FALSE(c.hasFiltersApplied());
    EXPECT_TRUE(c.searchQuery().isEmpty());
    EXPECT_EQ(c.list()->state()->total(), 0);
    EXPECT_FALSE(c.selectedMaintenance());
}
