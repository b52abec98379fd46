/*
 * Runs AgentStaffApiService against a local FixtureHttpServer and checks both directions: the
 * query, path and body it sends, and how it reads or rejects the answers. A test registers an
 * answer, runs the call to its end with runTask, then looks at the recorded requests or the
 * exception type.
 */
#include "staff_test_support.h"

using namespace stafftest;

TEST(StaffApi, ListQueryOrderAndOmission)
{
    struct Case {
        int page, limit;
        std::optional<QString> status, role, search;
        QList<QPair<QString, QString>> expected;
    };
    // An empty string is left out just like an absent value, but blanks are sent as they are,
    // since nothing is trimmed. The role travels as role_id. The a+b&c=d case must come back as
    // one value, so it has to be escaped on the way out. The expected pairs form a list, so their
    // order counts too.
    const Case cases[] = {
        {2, 10, std::nullopt, std::nullopt, std::nullopt, {{"page", "2"}, {"limit", "10"}}},
        {1, 5, "", "", "", {{"page", "1"}, {"limit", "5"}}},
        {3, 5, "active", "2", "ann",
         {{"page", "3"}, {"limit", "5"}, {"status", "active"}, {"role_id", "2"}, {"search", "ann"}}},
        {1, 5, std::nullopt, std::nullopt, "a+b&c=d", {{"page", "1"}, {"limit", "5"}, {"search", "a+b&c=d"}}},
        {1, 5, std::nullopt, std::nullopt, "  ", {{"page", "1"}, {"limit", "5"}, {"search", "  "}}},
    };
    FixtureHttpServer server;
    server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "Ann")}));
    AgentStaffApiService api{HttpHelper(server.baseUrl())};
    for (const auto& c : cases) {
        server.clear();
        const auto answer = runTask(api.getStaff(c.page, c.limit, c.status, c.role, c.search));
        ASSERT_TRUE(answer.data);
        EXPECT_EQ(answer.data->data->size(), 1);
        EXPECT_EQ(server.lastRequest().query, c.expected) << server.lastRequest().rawQuery.constData();
    }
}

TEST(StaffApi, RoleShapes)
{
    FixtureHttpServer server;
    AgentStaffApiService api{HttpHelper(server.baseUrl())};
    server.on("GET", "/api/agent/staff/roles", staffRolesAnswer());
    const auto roles = runTask(api.getRoles());
    ASSERT_TRUE(roles.data);
    EXPECT_EQ(roles.data->size(), 3);
    // A null payload gives an empty result, while a payload of the wrong shape, such as an object
    // in place of the list, throws.
    server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":null})")));
    EXPECT_FALSE(runTask(api.getRoles()).data);
    for (const char* body : {R"({"success":true,"data":{"roles":[]}})", R"({"success":true,"data":[{"id":1}]})"}) {
        server.on("GET", "/api/agent/staff/roles", FixtureResponse::json(200, QByteArray(body)));
        EXPECT_THROW(runTask(api.getRoles()), JsonTypeError) << body;
    }
}

TEST(StaffApi, ChangesUseTheMemberPathAndRefuseOddIds)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return staffOk(); });
    AgentStaffApiService api{HttpHelper(server.baseUrl())};
    runTask(api.createStaff(QJsonObject{{"first_name", "Ann"}}));
    runTask(api.updateStaff("12", QJsonObject{{"status", "active"}}));
    runTask(api.archiveStaff("12"));
    runTask(api.sendInvite("12"));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].method + sent[0].path, "POST/api/agent/staff");
    EXPECT_EQ(sent[0].jsonBody(), (QJsonObject{{"first_name", "Ann"}}));
    EXPECT_EQ(sent[1].method + sent[1].path, "PUT/api/agent/staff/12");
    EXPECT_EQ(sent[2].method + sent[2].path, "DELETE/api/agent/staff/12");
    EXPECT_TRUE(sent[2].rawQuery.isEmpty());
    EXPECT_EQ(sent[3].method + sent[3].path, "POST/api/agent/staff/12/invite");
    // The invite carries an empty JSON object, not an empty body.
    EXPECT_EQ(sent[3].body, "{}");

    // An id is one segment, and only a whole number is sent at all.
    EXPECT_EQ(AgentStaffApiService::segmentPath("12/../x"), "/api/agent/staff/12%2F..%2Fx");
    for (const char* id : {"12/../x", "", "abc", "1.5", " 3"}) {
        EXPECT_THROW(runTask(api.getStaffById(id)), AppException) << id;
        EXPECT_THROW(runTask(api.updateStaff(id, {})), AppException) << id;
        EXPECT_THROW(runTask(api.archiveStaff(id)), AppException) << id;
        EXPECT_THROW(runTask(api.sendInvite(id)), AppException) << id;
    }
    // The 20 refused calls above (five ids, four methods) left the count at 4, so the id is
    // checked before anything is sent.
    EXPECT_EQ(server.requestCount(), 4);

    // A text field holding a number fails the read.
    server.on("GET", "/api/agent/staff/5",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":5,"phone":2547}})")));
    // The number is not turned into text; one field of the wrong type rejects the whole member.
    EXPECT_THROW(runTask(api.getStaffById("5")), JsonTypeError);
}
