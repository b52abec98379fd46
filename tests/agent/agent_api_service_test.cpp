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

QJsonObject landlordsBody(const QJsonArray& rows)
{
    return QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}};
}

struct LandlordQueryCase {
    const char* name;
    std::optional<QString> search;
    std::optional<QString> status;
    QList<QPair<QString, QString>> expectedQuery;
};

class LandlordQueryTest : public ::testing::TestWithParam<LandlordQueryCase> {};

TEST_P(LandlordQueryTest, SendsTheExpectedQuery)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords", FixtureResponse::json(200, landlordsBody({})));
    AgentApiService service{HttpHelper(server.baseUrl())};

    runTask(service.getLightLandlords(c.search, c.status));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/agent/landlords");
    EXPECT_EQ(r.query, c.expectedQuery);
}

using Q = QList<QPair<QString, QString>>;
INSTANTIATE_TEST_SUITE_P(
    Cases, LandlordQueryTest,
    ::testing::Values(
        LandlordQueryCase{"nothing", std::nullopt, std::nullopt, Q{{"forDropdowns", "true"}}},
        LandlordQueryCase{"blankSearch", QString("   "), std::nullopt, Q{{"forDropdowns", "true"}}},
        LandlordQueryCase{"emptySearch", QString(""), std::nullopt, Q{{"forDropdowns", "true"}}},
        LandlordQueryCase{"trimmedSearch", QString("  Wanjiku  "), std::nullopt,
                          Q{{"forDropdowns", "true"}, {"search", "Wanjiku"}}},
        LandlordQueryCase{"reservedCharacters", QString("a+b&c=d"), std::nullopt,
                          Q{{"forDropdowns", "true"}, {"search", "a+b&c=d"}}},
        LandlordQueryCase{"emptyStatus", std::nullopt, QString(""), Q{{"forDropdowns", "true"}}},
        LandlordQueryCase{"statusAndSearch", QString(" Otieno"), QString("active"),
                          Q{{"forDropdowns", "true"}, {"status", "active"}, {"search", "Otieno"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentApiService, LightLandlordsAreTheRowsUnderDataData)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords",
              FixtureResponse::json(200, landlordsBody({QJsonObject{{"id", 7}, {"name", "Amina Hassan"}},
                                                        QJsonObject{{"id", 9}, {"name", "Peter Kamau"}}})));
    AgentApiService service{HttpHelper(server.baseUrl())};

    const QList<QVariantMap> rows = runTask(service.getLightLandlords());

    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("id").toInt(), 7);
    EXPECT_EQ(rows[0].value("name").toString(), "Amina Hassan");
    EXPECT_EQ(rows[1].value("name").toString(), "Peter Kamau");
}

struct EmptyAnswerCase {
    const char* name;
    QByteArray body;
};

class LandlordEmptyAnswerTest : public ::testing::TestWithParam<EmptyAnswerCase> {};

TEST_P(LandlordEmptyAnswerTest, GivesAnEmptyListWithoutFailing)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords", FixtureResponse::json(200, GetParam().body));
    AgentApiService service{HttpHelper(server.baseUrl())};
    EXPECT_TRUE(runTask(service.getLightLandlords()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandlordEmptyAnswerTest,
    ::testing::Values(EmptyAnswerCase{"successFalse", R"({"success":false,"data":{"data":[{"id":1}]}})"},
                      EmptyAnswerCase{"successAsText", R"({"success":"true","data":{"data":[{"id":1}]}})"},
                      EmptyAnswerCase{"noSuccess", R"({"data":{"data":[{"id":1}]}})"},
                      EmptyAnswerCase{"noData", R"({"success":true})"},
                      EmptyAnswerCase{"nullData", R"({"success":true,"data":null})"}),
    [](const auto& info) { return std::string(info.param.name); });

class LandlordMalformedTest : public ::testing::TestWithParam<EmptyAnswerCase> {};

TEST_P(LandlordMalformedTest, Fails)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords", FixtureResponse::json(200, GetParam().body));
    AgentApiService service{HttpHelper(server.baseUrl())};
    EXPECT_ANY_THROW(runTask(service.getLightLandlords()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandlordMalformedTest,
    ::testing::Values(EmptyAnswerCase{"dataNotObject", R"({"success":true,"data":[1,2]})"},
                      EmptyAnswerCase{"innerDataMissing", R"({"success":true,"data":{}})"},
                      EmptyAnswerCase{"innerDataNotList", R"({"success":true,"data":{"data":{"id":1}}})"},
                      EmptyAnswerCase{"rowNotObject", R"({"success":true,"data":{"data":[{"id":1},3]}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentApiService, LightLandlordsFailureTextReachesTheCaller)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords",
              FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Landlord list unavailable"}}));
    AgentApiService service{HttpHelper(server.baseUrl())};
    try {
        runTask(service.getLightLandlords());
        FAIL() << "expected a failure";
    } catch (...) {
        EXPECT_TRUE(ApiResponseHandler::extractErrorMessage(std::current_exception(), "fallback")
                        .contains("Landlord list unavailable"));
    }
}

TEST(AgentApiService, DashboardSendsTheCallersQueryUnchanged)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/dashboard/agent",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    AgentApiService service{HttpHelper(server.baseUrl())};

    QueryParams query{{"collection_range", "monthly"},
                      {"revenue_range", "30d"},
                      {"top_properties_range", "this month"},
                      {"activities_range", "a+b&c=d"}};
    runTask(service.getDashboard(query));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/agent/dashboard/agent");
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
    EXPECT_EQ(d.summary->totalCollectedMonth, 150000.5);
    ASSERT_TRUE(d.topProperties.has_value());
    ASSERT_EQ(d.topProperties->size(), 1);
    EXPECT_EQ(d.topProperties->at(0).propertyName, QString("Kilimani Court"));
}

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
        FAIL() << "expected a failure";
    } catch (...) {
        EXPECT_TRUE(ApiResponseHandler::extractErrorMessage(std::current_exception(), "fallback")
                        .contains("Dashboard is being rebuilt"));
    }
}

} // namespace
