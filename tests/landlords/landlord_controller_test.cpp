/*
 * Runs the landlord controller against a fixture server and a recording UI, checking its state,
 * the dialogs it shows and the requests it sends. A test scripts an answer, awaits the call with
 * runTask or starts it with fireAndForget to catch it midway, then reads the controller. Steps
 * within a test build on each other: paging limits, held rows and message counts carry over from
 * one to the next, so their order matters.
 */
#include "landlord_test_support.h"

using namespace landlordtest;

namespace {
// Stores the result of a create that is not awaited. The optional stays empty until the call has
// ended, so has_value tells that it is done. Both parameters are references and must outlive the
// coroutine; the test waits for the result before it returns.
QCoro::Task<void> createInto(LandlordController& c, std::optional<bool>& out)
{
    QJsonObject body;
    body.insert(QStringLiteral("contact_name"), QStringLiteral("X"));
    out = co_await c.createLandlord(body);
}
} // namespace

// Paging state is taken from the answer where it has pagination and from the request where it has
// none. The limits it leaves behind decide which page calls are sent next.
TEST(LandlordController, PagingFiguresComeFromTheAnswer)
{
    Fixture f;
    auto& c = f.controller();
    LandlordList* list = c.list();
    const PagedListState* paging = list->state();
    // Works because the loading flag is already up when the page call returns; otherwise this
    // would pass at once.
    auto settled = [&] { return spinUntil([&] { return !c.isLoading(); }); };
    // The answer claims page 2 of 9 with 45 records although page 1 is asked for, so the checks
    // show whose figures win.
    f.server.on("GET", "/api/agent/landlords", listAnswer({row(1, "A"), row(2, "B")}, 2, 9, 45));
    list->goToPage(1); // totalPages is still 1: page 1 is allowed
    ASSERT_TRUE(settled());
    EXPECT_EQ(paging->page(), 2);
    EXPECT_EQ(paging->totalPages(), 9);
    EXPECT_EQ(paging->total(), 45);
    EXPECT_EQ(c.filteredLandlords().size(), 2);

    // Without pagination the requested page stays, one page, no total.
    f.server.on("GET", "/api/agent/landlords",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":4}]}})")));
    // Page 3 is within the 9 pages reported before. This answer then brings the limit down to 1.
    list->goToPage(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(paging->page(), 3);
    EXPECT_EQ(paging->totalPages(), 1);
    EXPECT_EQ(paging->total(), 0);
    EXPECT_EQ(c.landlords().size(), 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3");

    // A page size is sent at once; out-of-range pages send nothing.
    list->changePageSize(20);
    ASSERT_TRUE(settled());
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "20");
    // The new size also moves the list from page 3 back to page 1.
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
    const int sent = f.server.requestCount();
    // With one page in total, 0 is too low, 2 is too high and there is nothing more to load.
    list->goToPage(0);
    list->goToPage(2);
    runTask(list->loadMore());
    EXPECT_EQ(f.server.requestCount(), sent);

    // A refused answer is shown with its message and leaves the rows.
    f.server.on("GET", "/api/agent/landlords",
                FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Nope"})")));
    runTask(c.refreshLandlords());
    // Compares the whole list of errors, so it also shows that none of the steps before raised
    // one.
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Nope"});
    EXPECT_EQ(c.landlords().size(), 1);
}

// The wording depends on two things: whether a search or a refresh was running, and whether the
// server refused the request or the call itself failed.
TEST(LandlordController, SearchesAndLoadsWordTheirFailuresApart)
{
    Fixture f;
    auto& c = f.controller();
    struct Case {
        const char* search; // empty: a refresh
        FixtureResponse answer;
        QString shown;
    };
    // A refusal without text, or with an empty one, falls back to a fixed sentence; a failed call
    // adds its reason after a colon. The third case follows a search and must still be worded as a
    // fetch.
    const Case cases[] = {
        {"", FixtureResponse::json(200, QByteArray(R"({"success":false})")), "Failed to fetch landlords"},
        {"ac", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":""})")), "Search failed"},
        {"", FixtureResponse::json(200, QByteArray(R"({"success":true})")), "Failed to fetch landlords"},
        {"", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")), "An error occurred while fetching landlords: Down"},
        {"ac", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")), "An error occurred while searching landlords: Down"},
        // A record that breaks its reader fails the whole answer.
        {"", FixtureResponse::json(200, QByteArray(R"({"success":1,"data":{"data":[]}})")), "An error occurred while fetching landlords: "},
    };
    for (const Case& k : cases) {
        f.server.on("GET", "/api/agent/landlords", k.answer);
        const int before = f.ui.count("error");
        runTask(QString(k.search).isEmpty() ? c.refreshLandlords() : c.list()->search(k.search));
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == before + 1; })) << k.search;
        // Only the start is compared, because the last case leaves open what the reader says about
        // the number 1 in place of true.
        EXPECT_TRUE(f.ui.messages("error").last().startsWith(k.shown)) << f.ui.messages("error").last().toStdString();
    }
}

// Two searches arrive while a slow refresh is running. They must be merged into one request that
// goes out once the refresh has ended.
TEST(LandlordController, AnOvertakenAnswerIsDroppedAndASearchDuringALoadIsSentAfterIt)
{
    Fixture f;
    auto& c = f.controller();
    // The refresh answers slowly with the old rows; the search answers at once.
    f.server.on("GET", "/api/agent/landlords", [](const RecordedRequest& r) {
        if (r.hasQueryKey("search"))
            return listAnswer({row(7, "Acme")});
        // The last argument delays the answer by 400 ms, so the refresh is still running when both
        // searches come in.
        return listAnswer({row(1, "Old"), row(2, "Older")}, 1, 1, 2, 400);
    });
    fireAndForget(c.refreshLandlords(), "test");
    ASSERT_TRUE(c.isLoading());
    fireAndForget(c.list()->search("ac"), "test");
    fireAndForget(c.list()->search("acme"), "test");
    // The text is taken over at once, though no request has been sent for it yet.
    EXPECT_EQ(c.list()->searchText(), "acme");
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }, 10000));
    // One search after the load, with the last text.
    const auto sent = f.requests("GET", "/api/agent/landlords");
    ASSERT_EQ(sent.size(), 3); // first load, refresh, one search
    EXPECT_FALSE(sent[1].hasQueryKey("search"));
    EXPECT_EQ(sent[2].queryValue("search"), "acme");
    EXPECT_EQ(sent[2].queryValue("page"), "1");
    ASSERT_EQ(c.filteredLandlords().size(), 1);
    EXPECT_EQ(c.filteredLandlords()[0].id, 7);
    EXPECT_TRUE(f.ui.messages("error").isEmpty());

    // A search keeps the loaded page's rows; an empty search reloads the current page.
    EXPECT_EQ(c.landlords().size(), 0);
    runTask(c.list()->search(""));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
}

// Loads details in several orders and checks that the record shown belongs to the id asked for
// last, or that none is shown.
TEST(LandlordController, DetailsShowOnlyTheRouteLandlord)
{
    Fixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/landlords/1", detailAnswer(1));
    runTask(c.fetchLandlordDetails("1"));
    ASSERT_TRUE(c.selectedLandlord());
    EXPECT_EQ(c.selectedLandlord()->id, 1);
    // The text among the payout records is dropped.
    EXPECT_EQ(c.paymentDetails().size(), 1);

    // B fails: never A under B's id.
    f.server.on("GET", "/api/agent/landlords/2", FixtureResponse::json(500, QByteArray(R"({"message":"Broken"})")));
    runTask(c.fetchLandlordDetails("2"));
    // The first landlord was loaded before this, so an empty selection means the old record was
    // removed and not merely left unreplaced.
    EXPECT_FALSE(c.selectedLandlord());
    EXPECT_TRUE(c.paymentDetails().isEmpty());
    EXPECT_TRUE(c.detailState()->isNotFound() || !c.detailState()->error().isEmpty());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"An error occurred while fetching landlord details: Broken"});

    // A slow load for A overtaken by one for C: C shows.
    f.server.on("GET", "/api/agent/landlords/1", detailAnswer(1, 0, 400));
    f.server.on("GET", "/api/agent/landlords/3", detailAnswer(3));
    fireAndForget(c.fetchLandlordDetails("1"), "test");
    runTask(c.fetchLandlordDetails("3"));
    // The overtaken answer comes after 400 ms. Waiting 600 lets it arrive, so the check proves
    // that it was ignored and not just still on its way.
    spinFor(600);
    ASSERT_TRUE(c.selectedLandlord());
    EXPECT_EQ(c.selectedLandlord()->id, 3);

    // Ids that are not integers send nothing.
    const int sent = f.server.requestCount();
    // "12a" starts with digits, so reading a number from the front would let it through; the id
    // has to be an integer as a whole.
    for (const char* id : {"", "abc", "12a", "../1"}) {
        runTask(c.fetchLandlordDetails(id));
        EXPECT_FALSE(c.selectedLandlord()) << id;
        EXPECT_TRUE(c.detailState()->isNotFound()) << id;
    }
    EXPECT_EQ(f.server.requestCount(), sent);

    // A record of another id than the route's is not shown.
    f.server.on("GET", "/api/agent/landlords/5", detailAnswer(6));
    runTask(c.fetchLandlordDetails("5"));
    EXPECT_FALSE(c.selectedLandlord());

    // The payout list is silent on failure and keeps what it held.
    runTask(c.fetchLandlordDetails("3"));
    f.server.on("GET", "/api/agent/landlords/3/payment-details", FixtureResponse::json(500, QByteArray("{}")));
    const int errors = f.ui.count("error");
    runTask(c.fetchLandlordPaymentDetails("3"));
    EXPECT_EQ(c.paymentDetails().size(), 1);
    EXPECT_EQ(f.ui.count("error"), errors);
}

// Walks through create, archive, update and payout changes, with the dialog title and text
// expected for each.
TEST(LandlordController, ChangesHaveTheirOwnBusyFlagsAndTexts)
{
    Fixture f;
    auto& c = f.controller();
    FixtureResponse slow = FixtureResponse::json(201, QByteArray(R"({"success":true,"message":"Created","data":{"id":9}})"));
    // The delay of 300 ms keeps the first create running while the second is tried.
    slow.delayMs = 300;
    f.server.on("POST", "/api/agent/landlords", slow);
    std::optional<bool> first;
    fireAndForget(createInto(c, first), QStringLiteral("test"));
    EXPECT_TRUE(c.isCreating());
    // Turned down while the first is running. The count of one POST below shows that it did not
    // reach the server.
    EXPECT_FALSE(runTask(c.createLandlord(QJsonObject{{"contact_name", "X"}})));
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(c.isCreating());
    EXPECT_EQ(f.requests("POST", "/api/agent/landlords").size(), 1);
    EXPECT_EQ(f.ui.shown.last().title, "Success");
    EXPECT_EQ(f.ui.shown.last().message, "Created");

    // A refused archive: the server's message under "Cannot Archive".
    f.server.on("DELETE", "/api/agent/landlords/1",
                FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Landlord has 2 active properties"})")));
    EXPECT_FALSE(runTask(c.archiveLandlord("1")));
    EXPECT_EQ(f.ui.shown.last().title, "Cannot Archive");
    // The text joins the controller's own sentence with the server's reason, even under the
    // special title.
    EXPECT_EQ(f.ui.shown.last().message, "An error occurred while archiving landlord: Landlord has 2 active properties");
    EXPECT_FALSE(c.isArchiving());

    f.server.on("DELETE", "/api/agent/landlords/1", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    EXPECT_TRUE(runTask(c.archiveLandlord("1")));
    EXPECT_EQ(f.ui.shown.last().title, "Archived");
    // This answer has no message, so the controller supplies one.
    EXPECT_EQ(f.ui.shown.last().message, "Landlord archived successfully");

    // Update: success, then the list and the details again.
    f.server.on("PUT", "/api/agent/landlords/1", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    f.server.on("GET", "/api/agent/landlords/1", detailAnswer(1));
    // Drops the earlier requests, so the three counted next are the update, the list and the
    // details, in that order.
    f.server.clear();
    EXPECT_TRUE(runTask(c.updateLandlord("1", QJsonObject{{"phone", QJsonValue::Null}})));
    ASSERT_EQ(f.server.requestCount(), 3);
    EXPECT_EQ(f.server.requests()[1].path, "/api/agent/landlords");
    EXPECT_EQ(f.server.requests()[2].path, "/api/agent/landlords/1");
    EXPECT_TRUE(c.selectedLandlord());

    // Payout save and delete: POST without a record id, PUT with one, then reloads.
    f.server.on("POST", "/api/agent/landlords/1/payment-details", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    f.server.on("PUT", "/api/agent/landlords/1/payment-details/4", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    f.server.on("DELETE", "/api/agent/landlords/1/payment-details/4", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    f.server.on("GET", "/api/agent/landlords/1/payment-details", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
    EXPECT_TRUE(runTask(c.saveLandlordPaymentDetails("1", {{"payment_method", "cash"}}))) << f.ui.shown.last().message.toStdString();
    EXPECT_EQ(f.ui.shown.last().message, "Payment details saved successfully");
    // The details loaded by the update held a payout record. Finding none now shows that the list
    // was read again after the save.
    EXPECT_TRUE(c.paymentDetails().isEmpty());
    // The third argument is the id of an existing record and turns the save into a PUT. Its answer
    // is a refusal without a message, hence the fixed failure text.
    EXPECT_FALSE(runTask(c.saveLandlordPaymentDetails("1", {{"payment_method", "cash"}}, QStringLiteral("4"))));
    EXPECT_EQ(f.ui.shown.last().message, "Failed to save payment details");
    EXPECT_TRUE(runTask(c.deleteLandlordPaymentDetails("1", "4")));
    EXPECT_EQ(f.ui.shown.last().title, "Deleted");
}

// Fills rows, selection, filter and paging figures first, so that each check after clear() sees a
// value that had to change.
TEST(LandlordController, SignOutClearsTheRegister)
{
    Fixture f;
    // Scripted before the controller is first asked for, because that starts the first load; this
    // test does not refresh the list itself.
    f.server.on("GET", "/api/agent/landlords", listAnswer({row(1, "A")}, 1, 3, 12));
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/landlords/1", detailAnswer(1));
    runTask(c.fetchLandlordDetails("1"));
    c.list()->storeFilters(LandlordQuery{{}, QStringLiteral("active")});
    ASSERT_EQ(c.landlords().size(), 1);
    c.clear();
    EXPECT_TRUE(c.landlords().isEmpty());
    EXPECT_TRUE(c.filteredLandlords().isEmpty());
    EXPECT_FALSE(c.selectedLandlord());
    EXPECT_FALSE(c.list()->query().status);
    EXPECT_EQ(c.list()->state()->total(), 0);
    // One page is the resting value, not zero; it was 3 before.
    EXPECT_EQ(c.list()->state()->totalPages(), 1);
}
