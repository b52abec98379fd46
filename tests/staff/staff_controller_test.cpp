/*
 * Drives StaffController through a StaffFixture, which pairs a fixture server with a recording
 * user interface, and checks paging, search, create, update, archive, invite, details, roles and
 * clearing. A test sets the server's answer, calls the controller or its list, then compares the
 * requests sent, the state kept and the messages shown. Calls that return a task are run with
 * runTask; the others, and follow-up reloads and messages, are awaited with spinUntil. Request and
 * message counts add up over a test, so an expected number includes what earlier steps caused.
 */
#include "staff_test_support.h"

using namespace stafftest;

namespace {
// Stores the result through a reference, because fireAndForget gives none back. The optional stays
// empty until the create has finished, which callers use as the sign of completion. The controller
// and the optional must outlive the coroutine.
QCoro::Task<void> staffCreateInto(StaffController& c, std::optional<bool>& out)
{
    QJsonObject body;
    body.insert(QStringLiteral("first_name"), QStringLiteral("Ann"));
    out = co_await c.createStaff(body);
}
} // namespace

TEST(StaffController, FetchPagingAndBounds)
{
    StaffFixture f;
    auto& c = f.controller();
    // Obtaining the controller has already loaded the list once and the roles, so later counts
    // start from one.
    ASSERT_EQ(f.requests("GET", "/api/agent/staff").size(), 1);
    EXPECT_EQ(c.roles().size(), 3);
    StaffList* list = c.list();
    const PagedListState* paging = list->state();
    // goToPage and changePageSize return no task to wait for, so their end is seen from the
    // loading flag.
    auto settled = [&] { return spinUntil([&] { return !c.isLoading(); }); };

    // The page the answer names is shown; without pagination the page asked for, one page, no total.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A"), staffRow(2, "B")}, 2, 4, 20));
    runTask(list->refresh());
    EXPECT_EQ(paging->page(), 2);
    EXPECT_EQ(paging->totalPages(), 4);
    EXPECT_EQ(paging->total(), 20);
    f.server.on("GET", "/api/agent/staff",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":4}]}})")));
    // Page 3 is accepted because the answer before it named four pages. The new answer has no
    // pagination, so the page asked for stands, with one page and a total of 0.
    list->goToPage(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3");
    EXPECT_EQ(paging->page(), 3);
    EXPECT_EQ(paging->totalPages(), 1);
    EXPECT_EQ(paging->total(), 0);

    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A"), staffRow(2, "B")}, 2, 4, 20));
    // Brings back the range of 1 to 4 after the answer that left a single page; the bounds checks
    // below depend on it.
    runTask(list->refresh());
    // Out of range pages send nothing; a page size keeps filters and search.
    const int sent = f.server.requestCount();
    list->goToPage(0);
    list->goToPage(5);
    EXPECT_EQ(f.server.requestCount(), sent);
    list->goToPage(4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "4");
    list->storeFilters(StaffQuery{{}, QString("active"), QString("2")});
    runTask(list->search("   "));
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "   ");
    // A new page size goes back to page 1, since the old page number means something else with 20
    // rows a page.
    list->changePageSize(20);
    ASSERT_TRUE(settled());
    const auto last = f.server.lastRequest();
    EXPECT_EQ(last.query, (QList<QPair<QString, QString>>{
                              {"page", "1"}, {"limit", "20"}, {"status", "active"}, {"role_id", "2"}, {"search", "   "}}));

    // The last page offers no more.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A")}, 4, 4, 16));
    list->goToPage(4);
    ASSERT_TRUE(settled());
    const int before = f.server.requestCount();
    // The list stands on page 4 of 4, so there is no next page to ask for.
    runTask(list->loadMore());
    EXPECT_EQ(f.server.requestCount(), before);

    // An empty search reloads the current page without a search.
    runTask(list->search(""));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "4");

    // A refused answer keeps the rows and shows its message.
    f.server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Nope"})")));
    // The status is 200 but success is false: the server's message is shown without a prefix, and
    // the one row from the last good load stays.
    runTask(c.refreshStaff());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Nope"});
    EXPECT_EQ(c.staffList().size(), 1);

    // A search words its failures its own way.
    f.server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    runTask(list->search("ann"));
    // The message may arrive after the task has ended, so the test waits for the running count of
    // errors to reach two.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    EXPECT_EQ(f.ui.messages("error").last(), "Search failed");
    f.server.on("GET", "/api/agent/staff", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    runTask(c.refreshStaff());
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 3; }));
    // A failed HTTP status puts the action's own wording before the server's message; a refused
    // 200 answer did not.
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while fetching staff: Down");
    runTask(list->search("bob"));
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 4; }));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while searching staff: Down");
}

TEST(StaffController, ASearchDuringADelayedFetchIsSentAfterItAndTheOlderAnswerIsDropped)
{
    StaffFixture f;
    auto& c = f.controller();
    // Only the answer without a search is slow, so the refresh is still running when the searches
    // below are made.
    f.server.on("GET", "/api/agent/staff", [](const RecordedRequest& r) {
        if (r.hasQueryKey("search"))
            return staffListAnswer({staffRow(7, "Amina")});
        return staffListAnswer({staffRow(1, "Old"), staffRow(2, "Older")}, 1, 1, 2, 400);
    });
    fireAndForget(c.refreshStaff(), "test");
    ASSERT_TRUE(c.isLoading());
    // While a load runs, a search is remembered rather than sent, and the newer one replaces the
    // older. So "am" is not sent at all, and "amina" goes out once the slow refresh has ended.
    fireAndForget(c.list()->search("am"), "test");
    fireAndForget(c.list()->search("amina"), "test");
    // A refresh meanwhile changes nothing about who wins.
    fireAndForget(c.refreshStaff(), "test");
    EXPECT_TRUE(c.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }, 10000));
    const auto sent = f.requests("GET", "/api/agent/staff");
    ASSERT_EQ(sent.size(), 3); // the first load, the slow refresh, one load after it
    EXPECT_EQ(sent[2].queryValue("search"), "amina");
    ASSERT_EQ(c.staffList().size(), 1);
    // Row 7 comes from the search; rows 1 and 2 of the slow refresh must not replace it.
    EXPECT_EQ(c.staffList()[0].id, 7);
    EXPECT_TRUE(f.ui.messages("error").isEmpty());
}

TEST(StaffController, TwoQuickCreatesMakeOneRequestAndUpdatesRefreshBoth)
{
    StaffFixture f;
    auto& c = f.controller();
    FixtureResponse slow = staffOk("Created");
    // The delay keeps the first create in flight while the second is started.
    slow.delayMs = 200;
    f.server.on("POST", "/api/agent/staff", slow);
    std::optional<bool> first, second;
    fireAndForget(staffCreateInto(c, first), "test");
    fireAndForget(staffCreateInto(c, second), "test");
    // This tests that both optionals hold a value, not that the values are true; the second one is
    // false.
    ASSERT_TRUE(spinUntil([&] { return first && second; }, 5000));
    EXPECT_EQ(first, true);
    // The second create is turned away while the first runs, with no request and no message of its
    // own.
    EXPECT_EQ(second, false);
    EXPECT_EQ(f.requests("POST", "/api/agent/staff").size(), 1);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Created"});
    EXPECT_FALSE(c.isCreating());
    // One GET is the first load and the other is the reload after the create, which starts on its
    // own and so has to be awaited.
    ASSERT_TRUE(spinUntil([&] { return f.requests("GET", "/api/agent/staff").size() == 2; }));

    f.server.on("POST", "/api/agent/staff", FixtureResponse::json(409, QByteArray(R"({"message":"Email already in use"})")));
    EXPECT_FALSE(runTask(c.createStaff({})));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while creating staff member: Email already in use");

    f.server.on("PUT", "/api/agent/staff/5", staffOk());
    f.server.on("GET", "/api/agent/staff/5", staffDetailAnswer(5));
    EXPECT_TRUE(runTask(c.updateStaff("5", QJsonObject{{"status", "active"}})));
    // The answer carries no text of its own, so the controller's default is shown; the create
    // above showed the server's "Created".
    EXPECT_EQ(f.ui.messages("success").last(), "Staff member updated successfully");
    // An update reloads the changed member as well, so an open detail view does not keep old
    // values.
    ASSERT_TRUE(spinUntil([&] { return f.requests("GET", "/api/agent/staff/5").size() == 1; }));
}

TEST(StaffController, ArchiveAsksFirstAndWordsItsFailures)
{
    StaffFixture f;
    auto& c = f.controller();
    f.server.on("DELETE", "/api/agent/staff/5", staffOk());

    // Dismissing the dialog counts the same as saying no: the result is false and no DELETE is
    // sent.
    f.ui.confirmAnswer = std::nullopt; // dismissed
    EXPECT_FALSE(runTask(c.archiveStaff("5", "Ann Otieno")));
    f.ui.confirmAnswer = false;
    EXPECT_FALSE(runTask(c.archiveStaff("5", "Ann Otieno")));
    EXPECT_TRUE(f.requests("DELETE", "/api/agent/staff/5").isEmpty());
    ASSERT_EQ(f.ui.count("confirm"), 2);
    EXPECT_EQ(f.ui.shown[0].title, "Archive Staff");
    EXPECT_EQ(f.ui.shown[0].message,
              "Are you sure you want to archive Ann Otieno? They will no longer have access to the platform.");

    f.ui.confirmAnswer = true;
    EXPECT_TRUE(runTask(c.archiveStaff("5", "Ann Otieno")));
    EXPECT_EQ(f.requests("DELETE", "/api/agent/staff/5").size(), 1);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Staff member archived successfully"});

    f.server.on("DELETE", "/api/agent/staff/6",
                FixtureResponse::json(422, QByteArray(R"({"message":"You cannot archive the primary contact"})")));
    EXPECT_FALSE(runTask(c.archiveStaff("6", "Boss")));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred: You cannot archive the primary contact");

    // Invite: its own texts, no confirmation.
    const int confirms = f.ui.count("confirm");
    f.server.on("POST", "/api/agent/staff/5/invite", staffOk());
    EXPECT_TRUE(runTask(c.sendInvite("5")));
    EXPECT_EQ(f.ui.messages("success").last(), "Credentials sent successfully");
    EXPECT_EQ(f.requests("POST", "/api/agent/staff/5/invite").first().body, "{}");
    f.server.on("POST", "/api/agent/staff/6/invite", FixtureResponse::json(500, QByteArray(R"({"message":"Mail down"})")));
    EXPECT_FALSE(runTask(c.sendInvite("6")));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred: Mail down");
    // The confirm count is the same as before the two invites, so neither of them asked.
    EXPECT_EQ(f.ui.count("confirm"), confirms);
}

TEST(StaffController, DetailsNeverShowAnotherMember)
{
    StaffFixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/staff/1", staffDetailAnswer(1));
    runTask(c.fetchStaffDetails("1"));
    ASSERT_TRUE(c.selectedStaff());
    EXPECT_EQ(c.selectedStaff()->id, 1);

    f.server.on("GET", "/api/agent/staff/2", FixtureResponse::json(500, QByteArray(R"({"message":"Broken"})")));
    runTask(c.fetchStaffDetails("2"));
    // Member 1 was selected before. Asking for member 2 drops that selection even though the load
    // failed, so one member's data is not shown under another's id.
    EXPECT_FALSE(c.selectedStaff());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"An error occurred while fetching staff details: Broken"});

    // The same member failing again keeps what is shown.
    runTask(c.fetchStaffDetails("1"));
    ASSERT_TRUE(c.selectedStaff());
    f.server.on("GET", "/api/agent/staff/1", FixtureResponse::json(500, QByteArray(R"({"message":"Broken"})")));
    runTask(c.fetchStaffDetails("1"));
    // The selection depends on the id: a failed reload of the member already shown leaves the old
    // data in place.
    ASSERT_TRUE(c.selectedStaff());

    const int sent = f.server.requestCount();
    // Ids that are not whole numbers end as "not found" without a request, and they also clear the
    // selection left by member 1.
    for (const char* id : {"", "abc", "12/../x"}) {
        runTask(c.fetchStaffDetails(id));
        EXPECT_FALSE(c.selectedStaff()) << id;
        EXPECT_TRUE(c.detailState()->isNotFound()) << id;
    }
    EXPECT_EQ(f.server.requestCount(), sent);
}

TEST(StaffController, RolesFailQuietlyAndSignOutClearsEverything)
{
    StaffFixture f;
    // Set before the controller is first obtained, because that is when the roles are loaded for
    // the first time.
    f.server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    auto& c = f.controller();
    EXPECT_TRUE(c.roles().isEmpty());
    f.server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(500, QByteArray(R"({"message":"x"})")));
    runTask(c.fetchRoles());
    EXPECT_TRUE(c.roles().isEmpty());
    // Neither the refused answer nor the HTTP error reaches the user; the roles just stay empty.
    EXPECT_TRUE(f.ui.shown.isEmpty());

    f.server.on("GET", "/api/agent/staff/roles", staffRolesAnswer());
    runTask(c.fetchRoles());
    EXPECT_EQ(c.roleNameOf("3"), QString("Caretaker"));
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A")}));
    // Filters, search, rows, roles and a selected member are filled in first, so that clear() has
    // something to remove in each of them.
    c.list()->storeFilters(StaffQuery{{}, QString("active"), QString("3")});
    runTask(c.list()->search("a"));
    f.server.on("GET", "/api/agent/staff/1", staffDetailAnswer(1));
    runTask(c.fetchStaffDetails("1"));
    c.clear();
    EXPECT_TRUE(c.staffList().isEmpty());
    EXPECT_TRUE(c.roles().isEmpty());
    EXPECT_FALSE(c.selectedStaff());
    // The stored query goes back to its default too, or the next user would start with the old
    // filters and search.
    EXPECT_EQ(c.list()->query(), StaffQuery{});
}
