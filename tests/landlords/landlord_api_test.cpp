/*
 * Checks the landlord API service without a controller: which requests it sends and how it reads
 * the answers. Each test points a service at its own fixture server, runs the calls to their end
 * with runTask, then compares the request log or the returned value. Clearing the log keeps the
 * scripted answers, so one server can serve several cases.
 */
#include "landlord_test_support.h"

using namespace landlordtest;

// Queries are compared as decoded pairs in order, with status before search whatever the order of
// the arguments.
TEST(LandlordApi, ListQueryOrderAndOmission)
{
    struct Case {
        int page, limit;
        std::optional<QString> search, status;
        QList<QPair<QString, QString>> expected;
    };
    // An empty string is left out just like no value, but two blanks are sent. "a+b&c=d" comes
    // back as one value only if its special characters were encoded on the way.
    const Case cases[] = {
        {3, 5, "acme", "active", {{"page", "3"}, {"limit", "5"}, {"status", "active"}, {"search", "acme"}}},
        {1, 20, "", "", {{"page", "1"}, {"limit", "20"}}},
        {1, 5, std::nullopt, std::nullopt, {{"page", "1"}, {"limit", "5"}}},
        {2, 5, "  ", std::nullopt, {{"page", "2"}, {"limit", "5"}, {"search", "  "}}},
        {1, 5, "a+b&c=d", "inactive", {{"page", "1"}, {"limit", "5"}, {"status", "inactive"}, {"search", "a+b&c=d"}}},
    };
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords", listAnswer({row(1, "Acme")}));
    AgentLandlordApiService api{HttpHelper(server.baseUrl())};
    for (const auto& c : cases) {
        server.clear();
        const auto answer = runTask(api.getLandlords(c.page, c.limit, c.search, c.status));
        EXPECT_EQ(answer.data->data->size(), 1);
        // The raw query is printed on failure because the decoded pairs hide how the text was
        // encoded.
        EXPECT_EQ(server.lastRequest().query, c.expected) << server.lastRequest().rawQuery.constData();
    }
}

TEST(LandlordApi, PathsCarryEachIdAsOneEncodedSegment)
{
    FixtureHttpServer server;
    // Answers whatever path is asked for, so a wrongly built one lands in the log and fails the
    // comparison instead of the call.
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}});
    });
    AgentLandlordApiService api{HttpHelper(server.baseUrl())};
    const QJsonObject body{{"k", "v"}};
    // The order of these calls must match the expected list, which is compared by index.
    runTask(api.getLandlordById("12"));
    runTask(api.updateLandlord("a/b", body));
    runTask(api.archiveLandlord("7"));
    runTask(api.createLandlordPaymentDetails("7", body));
    runTask(api.updateLandlordPaymentDetails("7", "9?x", body));
    runTask(api.deleteLandlordPaymentDetails("7", "9"));
    runTask(api.createLandlord(body));
    // The recorded paths are decoded; each id still arrived as one segment (no query split off).
    const QList<QPair<QString, QString>> expected = {
        {"GET", "/api/agent/landlords/12"},
        {"PUT", "/api/agent/landlords/a/b"},
        {"DELETE", "/api/agent/landlords/7"},
        {"POST", "/api/agent/landlords/7/payment-details"},
        {"PUT", "/api/agent/landlords/7/payment-details/9?x"},
        {"DELETE", "/api/agent/landlords/7/payment-details/9"},
        {"POST", "/api/agent/landlords"},
    };
    // The log holds "a/b" in decoded form, where it looks like two segments, so the encoding is
    // checked on the path builders directly.
    EXPECT_EQ(AgentLandlordApiService::landlordPath("a/b"), "/api/agent/landlords/a%2Fb");
    EXPECT_EQ(AgentLandlordApiService::paymentDetailPath("7", "9?x"), "/api/agent/landlords/7/payment-details/9%3Fx");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i].first);
        EXPECT_EQ(requests[i].path, expected[i].second) << i;
        // A bare "?" in the id "9?x" would have put the "x" here.
        EXPECT_TRUE(requests[i].rawQuery.isEmpty());
    }
    EXPECT_EQ(requests[1].jsonBody(), body);
    // An empty id would name the list itself: nothing is sent.
    EXPECT_THROW(runTask(api.getLandlordById("")), AppException);
    // As a path segment ".." means one level up, so it is refused like the empty id.
    EXPECT_THROW(runTask(api.deleteLandlordPaymentDetails("7", "..")), AppException);
    EXPECT_EQ(server.requestCount(), expected.size());
}

// Covers answers that arrive with a good status but differ in the kind of their data.
TEST(LandlordApi, PayoutListAndChangeAnswerShapes)
{
    struct Case {
        const char* body;
        int rows;  // -1: the call fails
    };
    // Null data means no rows. A map fails when success is true, yet the same kind of data under
    // success false gives an empty list, so the flag decides first.
    const Case payouts[] = {
        {R"({"success":true,"data":[{"id":1,"payment_method":"cash"}]})", 1},
        {R"({"success":true,"data":null})", 0},
        {R"({"success":false,"data":{}})", 0},
        {R"({"success":true,"data":{}})", -1},
    };
    FixtureHttpServer server;
    AgentLandlordApiService api{HttpHelper(server.baseUrl())};
    for (const auto& c : payouts) {
        // Replaces the answer of the case before.
        server.on("GET", "/api/agent/landlords/4/payment-details", FixtureResponse::json(200, QByteArray(c.body)));
        if (c.rows < 0)
            EXPECT_ANY_THROW(runTask(api.getLandlordPaymentDetails("4"))) << c.body;
        else
            EXPECT_EQ(runTask(api.getLandlordPaymentDetails("4")).size(), c.rows) << c.body;
    }
    server.clear();
    // Change answers are envelopes with map data; data of another kind fails.
    server.on("POST", "/api/agent/landlords", FixtureResponse::json(201, QByteArray(R"({"success":true,"data":[]})")));
    EXPECT_ANY_THROW(runTask(api.createLandlord({})));
}
