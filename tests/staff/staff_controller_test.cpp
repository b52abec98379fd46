#include "staff_test_support.h"

using namespace stafftest;

namespace {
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
    ASSERT_EQ(f.requests("GET", "/api/agent/staff").size(), 1);
    EXPECT_EQ(c.roles().size(), 3);

    // Page 3 with the default reset: page 3 is asked for and shown.
    f.server.on("GET", "/api/agent/staff",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":4}]}})")));
    runTask(c.fetchStaff(3));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3");
    EXPECT_EQ(c.currentPage(), 3);
    EXPECT_EQ(c.totalPages(), 1);
    EXPECT_EQ(c.totalItems(), 0);

    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A"), staffRow(2, "B")}, 2, 4, 20));
    runTask(c.fetchStaff(2));
    EXPECT_EQ(c.currentPage(), 2);
    EXPECT_EQ(c.totalPages(), 4);
    EXPECT_EQ(c.totalItems(), 20);

    // Out of range pages send nothing; a page size keeps filters and search.
    const int sent = f.server.requestCount();
    runTask(c.goToPage(0));
    runTask(c.goToPage(5));
    EXPECT_EQ(f.server.requestCount(), sent);
    runTask(c.goToPage(4));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "4");
    c.setSelectedStatus(QString("active"));
    c.setSelectedRole(QString("2"));
    runTask(c.searchStaff("   "));
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "   ");
    runTask(c.changePageSize(20));
    const auto last = f.server.lastRequest();
    EXPECT_EQ(last.query, (QList<QPair<QString, QString>>{
                              {"page", "1"}, {"limit", "20"}, {"status", "active"}, {"role_id", "2"}, {"search", "   "}}));

    // The last page offers no next; page 1 no previous.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A")}, 4, 4, 16));
    runTask(c.goToPage(4));
    const int before = f.server.requestCount();
    c.loadNextPage();
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A")}, 1, 4, 16));
    runTask(c.goToPage(1));
    c.loadPreviousPage();
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), before + 1);

    // An empty search reloads the current page without a search.
    runTask(c.searchStaff(""));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));

    // A refused answer keeps the rows and shows its message.
    f.server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Nope"})")));
    runTask(c.refreshStaff());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Nope"});
    EXPECT_EQ(c.staffList().size(), 1);
}

TEST(StaffController, ASearchDuringADelayedFetchIsSentAfterItAndTheOlderAnswerIsDropped)
{
    StaffFixture f;
    auto& c = f.controller();
    f.server.on("GET", "/api/agent/staff", [](const RecordedRequest& r) {
        if (r.hasQueryKey("search"))
            return staffListAnswer({staffRow(7, "Amina")});
        return staffListAnswer({staffRow(1, "Old"), staffRow(2, "Older")}, 1, 1, 2, 400);
    });
    fireAndForget(c.refreshStaff(), "test");
    ASSERT_TRUE(c.isLoading());
    fireAndForget(c.searchStaff("am"), "test");
    fireAndForget(c.searchStaff("amina"), "test");
    // A forced refresh meanwhile changes nothing about who wins.
    fireAndForget(c.fetchStaff(1, false, true), "test");
    EXPECT_TRUE(c.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }, 10000));
    const auto sent = f.requests("GET", "/api/agent/staff");
    ASSERT_EQ(sent.size(), 3); // the first load, the slow refresh, one load after it
    EXPECT_EQ(sent[2].queryValue("search"), "amina");
    ASSERT_EQ(c.staffList().size(), 1);
    EXPECT_EQ(c.staffList()[0].id, 7);
    EXPECT_TRUE(f.ui.messages("error").isEmpty());
}

TEST(StaffController, TwoQuickCreatesMakeOneRequestAndUpdatesRefreshBoth)
{
    StaffFixture f;
    auto& c = f.controller();
    FixtureResponse slow = staffOk("Created");
    slow.delayMs = 200;
    f.server.on("POST", "/api/agent/staff", slow);
    std::optional<bool> first, second;
    fireAndForget(staffCreateInto(c, first), "test");
    fireAndForget(staffCreateInto(c, second), "test");
    ASSERT_TRUE(spinUntil([&] { return first && second; }, 5000));
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, false);
    EXPECT_EQ(f.requests("POST", "/api/agent/staff").size(), 1);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Created"});
    EXPECT_FALSE(c.isCreating());
    ASSERT_TRUE(spinUntil([&] { return f.requests("GET", "/api/agent/staff").size() == 2; }));

    f.server.on("POST", "/api/agent/staff", FixtureResponse::json(409, QByteArray(R"({"message":"Email already in use"})")));
    EXPECT_FALSE(runTask(c.createStaff({})));
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while creating staff member: Email already in use");

    f.server.on("PUT", "/api/agent/staff/5", staffOk());
    f.server.on("GET", "/api/agent/staff/5", staffDetailAnswer(5));
    EXPECT_TRUE(runTask(c.updateStaff("5", QJsonObject{{"status", "active"}})));
    EXPECT_EQ(f.ui.messages("success").last(), "Staff member updated successfully");
    ASSERT_TRUE(spinUntil([&] { return f.requests("GET", "/api/agent/staff/5").size() == 1; }));
}

TEST(StaffController, ArchiveAsksFirstAndWordsItsFailures)
{
    StaffFixture f;
    auto& c = f.controller();
    f.server.on("DELETE", "/api/agent/staff/5", staffOk());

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
    EXPECT_FALSE(c.selectedStaff());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"An error occurred while fetching staff details: Broken"});

    // The same member failing again keeps what is shown.
    runTask(c.fetchStaffDetails("1"));
    ASSERT_TRUE(c.selectedStaff());
    f.server.on("GET", "/api/agent/staff/1", FixtureResponse::json(500, QByteArray(R"({"message":"Broken"})")));
    runTask(c.fetchStaffDetails("1"));
    ASSERT_TRUE(c.selectedStaff());

    const int sent = f.server.requestCount();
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
    f.server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    auto& c = f.controller();
    EXPECT_TRUE(c.roles().isEmpty());
    f.server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(500, QByteArray(R"({"message":"x"})")));
    runTask(c.fetchRoles());
    EXPECT_TRUE(c.roles().isEmpty());
    EXPECT_TRUE(f.ui.shown.isEmpty());

    f.server.on("GET", "/api/agent/staff/roles", staffRolesAnswer());
    runTask(c.fetchRoles());
    EXPECT_EQ(c.roleNameOf("3"), QString("Caretaker"));
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "A")}));
    c.setSelectedRole(QString("3"));
    c.setSelectedStatus(QString("active"));
    runTask(c.searchStaff("a"));
    f.server.on("GET", "/api/agent/staff/1", staffDetailAnswer(1));
    runTask(c.fetchStaffDetails("1"));
    c.clear();
    EXPECT_TRUE(c.staffList().isEmpty());
    EXPECT_TRUE(c.roles().isEmpty());
    EXPECT_FALSE(c.selectedStaff());
    EXPECT_FALSE(c.selectedRole());
    EXPECT_FALSE(c.selectedStatus());
    EXPECT_TRUE(c.searchQuery().isEmpty());
}
