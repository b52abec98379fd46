/*
 * Drives AgentApiService's dashboard call over real HTTP against a local fixture server. Each test
 * registers an answer for the dashboard path before the call, builds the service on that server's
 * base URL and lets runTask wait for the result. Some tests look at the request the server
 * recorded, others at the parsed DashboardResponse or at the exception that comes out of runTask.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Q = QList<QPair<QString, QString>>;

// One answer body for the malformed-answer suite. The name becomes the suffix of the generated
// test, so it must be unique and hold only characters gtest accepts in a test name.
struct EmptyAnswerCase {
    const char* name;
    QByteArray body;
};

TEST(AgentApiService, DashboardSendsTheCallersQueryUnchanged)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    AgentApiService service{HttpHelper(server.baseUrl())};

    // The last value holds query separators on purpose. Sent unescaped, "a+b&c=d" would split at
    // "&" into a shortened activities_range and an extra parameter c with the value d.
    QueryParams query{{"collection_range", "monthly"},
                      {"revenue_range", "30d"},
                      {"top_properties_range", "this month"},
                      {"activities_range", "a+b&c=d"}};
    runTask(service.getDashboard(query));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/agent/dashboard/agent");
    // An ordered list of pairs is compared, so a reordered, repeated or additional parameter fails
    // as well.
    EXPECT_EQ(r.query, (Q{{"collection_range", "monthly"},
                          {"revenue_range", "30d"},
                          {"top_properties_range", "this month"},
                          {"activities_range", "a+b&c=d"}}));
}

TEST(AgentApiService, DashboardReadsTheRecordUnderData)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
                  "summary":{"total_properties":12,"total_collected_month":150000.5},
                  "top_properties":[{"property_id":3,"property_name":"Kilimani Court","total_collected":90000}]}})")));
    AgentApiService service{HttpHelper(server.baseUrl())};

    const DashboardResponse d = runTask(service.getDashboard());

    ASSERT_TRUE(d.summary.has_value());
    EXPECT_EQ(d.summary->totalProperties, 12);
    // The amount arrives as a JSON number with a fraction, and the half must survive the
    // conversion to Money.
    EXPECT_EQ(d.summary->totalCollectedMonth, Money::parse("150000.5"));
    ASSERT_TRUE(d.topProperties.has_value());
    ASSERT_EQ(d.topProperties->size(), 1);
    EXPECT_EQ(d.topProperties->at(0).propertyName, QString("Kilimani Court"));
}

// With no "data" key the body itself is taken as the record. A key that is present but null is a
// different case and fails, see nullData below.
TEST(AgentApiService, DashboardWithoutDataReadsTheWholeBody)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent",
              FixtureResponse::json(200, QByteArray(R"({"summary":{"total_units":40},"occupancy_trend":null})")));
    AgentApiService service{HttpHelper(server.baseUrl())};

    const DashboardResponse d = runTask(service.getDashboard());

    ASSERT_TRUE(d.summary.has_value());
    EXPECT_EQ(d.summary->totalUnits, 40);
    EXPECT_FALSE(d.occupancyTrend.has_value());
}

class DashboardMalformedTest : public ::testing::TestWithParam<EmptyAnswerCase> {};

TEST_P(DashboardMalformedTest, Fails)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent", FixtureResponse::json(200, GetParam().body));
    AgentApiService service{HttpHelper(server.baseUrl())};
    EXPECT_ANY_THROW(runTask(service.getDashboard()));
}

// The first two bodies have a "data" that is no object; the third has the right shape, but
// total_units is the text "40" instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardMalformedTest,
    ::testing::Values(EmptyAnswerCase{"nullData", R"({"success":true,"data":null})"},
                      EmptyAnswerCase{"listData", R"({"success":true,"data":[]})"},
                      EmptyAnswerCase{"malformedRecord", R"({"data":{"summary":{"total_units":"40"}}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentApiService, DashboardFailingStatusReachesTheCaller)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent",
              FixtureResponse::json(503, QJsonObject{{"message", "Dashboard is being rebuilt"}}));
    AgentApiService service{HttpHelper(server.baseUrl())};
    try {
        runTask(service.getDashboard());
        // FAIL records the failure and returns from the test, so it does not end up in the handler
        // below.
        FAIL() << "expected a failure";
    } catch (...) {
        // The default text "fallback" lacks the expected sentence, so only the server's own
        // message can satisfy this check.
        EXPECT_TRUE(ApiResponseHandler::extractErrorMessage(std::current_exception(), "fallback")
                        .contains("Dashboard is being rebuilt"));
    }
}

} // namespace
