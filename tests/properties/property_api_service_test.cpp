/*
 * Runs the property API client against a local fixture server and compares what went over the wire
 * with what each call should send. The parameterized test takes one table row per case, makes the
 * call, then reads the recorded request back. Three further tests cover the way back: a list
 * answer of the wrong shape, a failing export and a failing create. Every test starts its own
 * server and has to register an answer before it makes a call.
 */
#include "foundation/strict_json.h"
#include "properties/api/property_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Q = QList<QPair<QString, QString>>;

// One answer serves all the operations. It holds no property rows, which is enough here because
// the operation test looks at the request and drops the result.
QJsonObject okEnvelope() { return {{"success", true}, {"message", "ok"}, {"data", QJsonObject{{"id", 3}}}}; }

// One row of the operation table: the call to make and the request expected from it. A row that
// leaves out body expects an empty JSON object, which is how a request without a body compares.
struct OperationCase {
    const char* name = "";
    std::function<void(PropertyApiService&)> call{};
    const char* method = "";
    const char* path = "";
    // A list of pairs rather than a map, so the comparison also pins the order of the parameters.
    Q query{};
    QJsonObject body{};
};

// The null landlord_id must arrive as an explicit null; a client that dropped the key would fail
// the body comparison.
const QJsonObject kBody{{"property_name", "Kilimani Heights"}, {"landlord_id", QJsonValue::Null}, {"country", "Kenya"}};

class PropertyApiOperationTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(PropertyApiOperationTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, okEnvelope()); });
    PropertyApiService api{HttpHelper(server.baseUrl())};

    c.call(api);

    // Exactly one request, so that lastRequest() is the one under test and a hidden retry or extra
    // read would show.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.query);
    EXPECT_EQ(r.jsonBody(), c.body);
}

// The two list rows show the filter rule. Landlord 4 and the search text are sent, the text with
// its blanks, "+", "&" and "=" intact, whereas landlord 0 and empty strings leave their parameters
// out. The names become part of the test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Operations, PropertyApiOperationTest,
    ::testing::Values(
        OperationCase{"listAllFilters",
                      [](auto& a) { runTask(a.getProperties(4, 3, QString("mixed_use"), QString(" a+b&c=d "), QString("active"), 20)); },
                      "GET", "/api/agent/properties",
                      Q{{"page", "3"}, {"limit", "20"}, {"status", "active"}, {"property_type", "mixed_use"},
                        {"landlord_id", "4"}, {"search", " a+b&c=d "}}},
        OperationCase{"listEmptyFiltersLeftOut",
                      [](auto& a) { runTask(a.getProperties(0, 3, QString(""), QString(""), QString("active"), 5)); },
                      "GET", "/api/agent/properties", Q{{"page", "3"}, {"limit", "5"}, {"status", "active"}}},
        OperationCase{"one", [](auto& a) { runTask(a.getPropertyById("12")); }, "GET", "/api/agent/properties/12", Q{}},
        OperationCase{"create", [](auto& a) { runTask(a.createProperty(kBody)); }, "POST", "/api/agent/properties", Q{},
                      kBody},
        OperationCase{"update", [](auto& a) { runTask(a.updateProperty("12", kBody)); }, "PUT",
                      "/api/agent/properties/12", Q{}, kBody},
        OperationCase{"archive", [](auto& a) { runTask(a.archiveProperty("12")); }, "DELETE",
                      "/api/agent/properties/12", Q{}},
        OperationCase{"createUnit", [](auto& a) { runTask(a.createUnit("12", kBody)); }, "POST",
                      "/api/agent/properties/12/units", Q{}, kBody},
        OperationCase{"oneUnit", [](auto& a) { runTask(a.getUnitById("12", "5")); }, "GET",
                      "/api/agent/properties/12/units/5", Q{}},
        OperationCase{"updateUnit", [](auto& a) { runTask(a.updateUnit("12", "5", kBody)); }, "PUT",
                      "/api/agent/properties/12/units/5", Q{}, kBody},
        OperationCase{"archiveUnit", [](auto& a) { runTask(a.archiveUnit("12", "5")); }, "DELETE",
                      "/api/agent/properties/12/units/5", Q{}},
        OperationCase{"export",
                      [](auto& a) { runTask(a.exportPropertyUnits({{"download", "true"}, {"format", "csv"}, {"status", "active"}})); },
                      "GET", "/api/agent/properties/export", Q{{"download", "true"}, {"format", "csv"}, {"status", "active"}}},
        // The decoded path holds "/" and "?" and no query: both went encoded, as one segment.
        OperationCase{"idIsOneSegment", [](auto& a) { runTask(a.getPropertyById("1/2?x")); }, "GET",
                      "/api/agent/properties/1/2?x", Q{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows belong under "properties" inside data. An array under a nested "data" key is not taken for
// them: the envelope still parses, but its row list stays unset instead of raising an error.
TEST(PropertyApiService, ListRowsUnderDataDataGiveNoRows)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": [{"id": 1}]}})"));
    });
    PropertyApiService api{HttpHelper(server.baseUrl())};
    const auto answer = runTask(api.getProperties(std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, 5));
    ASSERT_TRUE(answer.data);
    EXPECT_FALSE(answer.data->data);
}

// Export hands back the raw response even for a 400, so the caller has to look at statusCode
// itself. The JSON calls differ: a failing create throws.
TEST(PropertyApiService, AFailingExportComesBackAsItsResponse)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/properties/export", FixtureResponse::json(400, QByteArray(R"({"message": "Bad format"})")));
    PropertyApiService api{HttpHelper(server.baseUrl())};
    const HttpResponse response = runTask(api.exportPropertyUnits({{"download", "true"}, {"format", "doc"}}));
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value("message").toString(), "Bad format");
}

TEST(PropertyApiService, AFailingStatusRaisesTheServersText)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(422, QByteArray(R"({"success": false, "message": "Property name is too long"})"));
    });
    PropertyApiService api{HttpHelper(server.baseUrl())};
    try {
        runTask(api.createProperty({}));
        // Reached only if the call returned normally, which would mean that the 422 was swallowed.
        FAIL() << "no failure";
    } catch (const std::exception& e) {
        // Looks for the server's sentence anywhere in what(), leaving the text around it open.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Property name is too long"), -1) << e.what();
    }
}

} // namespace
