/*
 * Drives AgentTenantApiService against a fixture HTTP server and checks both directions: the
 * request that leaves, and the value or exception that comes back. One parameterized suite
 * compares method, path, query and body per operation; another feeds differing replies to the
 * properties-units call. Two plain tests cover ids that must be refused before sending and writes
 * whose reply carries an unexpected data type. Each test builds its server first and hands that
 * server's base URL to the service, so request counts start from zero.
 */
#include "foundation/app_exception.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Q = QList<QPair<QString, QString>>;

// Serves as the reply to reads as well as writes. The operation suite ignores what the calls
// return, so the data only has to be acceptable enough for no call to throw.
QJsonObject okWrite() { return {{"success", true}, {"message", "ok"}, {"data", QJsonObject{{"id", 3}}}}; }

struct TenantOperationCase {
    const char* name = "";
    std::function<void(AgentTenantApiService&)> call{};
    const char* method = "";
    const char* path = "";
    // An ordered list of pairs, so the comparison also fixes the order of the parameters: page,
    // limit, status, search.
    Q query{};
    QJsonObject body{};
};

// The explicit null matters: QJsonObject equality tells a null value from a missing key, so a
// service that dropped nulls from the body would fail the comparison.
const QJsonObject kTenantBody{{"first_name", "Wanjiku"}, {"middle_name", QJsonValue::Null}, {"status", "active"}};

class TenantApiOperationTest : public ::testing::TestWithParam<TenantOperationCase> {};

TEST_P(TenantApiOperationTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, okWrite()); });
    AgentTenantApiService api{HttpHelper(server.baseUrl())};

    c.call(api);

    // Fatal on purpose, since lastRequest() has nothing meaningful to give when no request
    // arrived. It also catches an operation that sends twice.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.query);
    EXPECT_EQ(r.jsonBody(), c.body);
    // The wrapping in QByteArray makes == compare text instead of pointers. The raw body is
    // checked because an empty object sent as "{}" would equal the default expected body above.
    if (QByteArray(c.method) == "DELETE" || QByteArray(c.method) == "GET") {
        EXPECT_TRUE(r.body.isEmpty());
    }
}

// getTenants takes search before status, yet status precedes search in the query. Empty strings
// and nullopt both leave those two keys out, and the search " a+b&c=d " must come back with its
// spaces and reserved characters intact after decoding. The statement call without a limit
// argument expects limit 5. The last lambda turns each name into a test name suffix, so names must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Operations, TenantApiOperationTest,
    ::testing::Values(
        TenantOperationCase{"pageTwoBare", [](auto& a) { runTask(a.getTenants(2, QString(), QString(), 5)); }, "GET",
                            "/api/agent/tenants", Q{{"page", "2"}, {"limit", "5"}}},
        TenantOperationCase{"pageSizeSent", [](auto& a) { runTask(a.getTenants(2, std::nullopt, std::nullopt, 20)); },
                            "GET", "/api/agent/tenants", Q{{"page", "2"}, {"limit", "20"}}},
        TenantOperationCase{"statusThenSearchUntrimmed",
                            [](auto& a) { runTask(a.getTenants(1, QString(" a+b&c=d "), QString("active"), 10)); }, "GET",
                            "/api/agent/tenants", Q{{"page", "1"}, {"limit", "10"}, {"status", "active"}, {"search", " a+b&c=d "}}},
        TenantOperationCase{"one", [](auto& a) { runTask(a.getTenantById("12")); }, "GET", "/api/agent/tenants/12", Q{}},
        TenantOperationCase{"create", [](auto& a) { runTask(a.createTenant(kTenantBody)); }, "POST", "/api/agent/tenants",
                            Q{}, kTenantBody},
        TenantOperationCase{"update", [](auto& a) { runTask(a.updateTenant("12", kTenantBody)); }, "PUT",
                            "/api/agent/tenants/12", Q{}, kTenantBody},
        TenantOperationCase{"archiveNoBodyNoQuery", [](auto& a) { runTask(a.archiveTenant("12")); }, "DELETE",
                            "/api/agent/tenants/12", Q{}},
        TenantOperationCase{"allocate", [](auto& a) { runTask(a.allocateUnit("12", kTenantBody)); }, "POST",
                            "/api/agent/tenants/12/allocate", Q{}, kTenantBody},
        TenantOperationCase{"relocate", [](auto& a) { runTask(a.relocateTenant("12", kTenantBody)); }, "POST",
                            "/api/agent/tenants/12/relocate", Q{}, kTenantBody},
        TenantOperationCase{"propertiesUnits", [](auto& a) { runTask(a.getTenantPropertiesAndUnits("12")); }, "GET",
                            "/api/agent/tenants/12/properties-units", Q{}},
        TenantOperationCase{"statement", [](auto& a) { runTask(a.getTenantAccountStatement("12", 3)); }, "GET",
                            "/api/agent/tenants/12/account-statement", Q{{"page", "3"}, {"limit", "5"}}},
        TenantOperationCase{"statementLimit", [](auto& a) { runTask(a.getTenantAccountStatement("12", 1, 20)); },
                            "GET", "/api/agent/tenants/12/account-statement", Q{{"page", "1"}, {"limit", "20"}}},
        TenantOperationCase{"payments", [](auto& a) { runTask(a.getTenantPayments("12", 2, 10)); }, "GET",
                            "/api/agent/tenants/12/payments", Q{{"page", "2"}, {"limit", "10"}}},
        TenantOperationCase{"bills", [](auto& a) { runTask(a.getTenantBills("12", 4, 50)); }, "GET",
                            "/api/agent/tenants/12/bills", Q{{"page", "4"}, {"limit", "50"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TenantApiTest, ANonIntegerIdSendsNothing)
{
    FixtureHttpServer server;
    // The server would answer with success, so a throw below can't be blamed on the reply.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, okWrite()); });
    AgentTenantApiService api{HttpHelper(server.baseUrl())};
    // Each id would bend the path if pasted in: "../1" climbs a level, "" leaves the id segment
    // blank, and "%31" is an encoded "1".
    for (const QString id : {"12a", "../1", "", "1 2", "%31"}) {
        EXPECT_THROW(runTask(api.getTenantById(id)), AppException) << id.toStdString();
        EXPECT_THROW(runTask(api.archiveTenant(id)), AppException) << id.toStdString();
        EXPECT_THROW(runTask(api.allocateUnit(id, {})), AppException) << id.toStdString();
        EXPECT_THROW(runTask(api.getTenantPropertiesAndUnits(id)), AppException) << id.toStdString();
        EXPECT_THROW(runTask(api.getTenantBills(id, 1)), AppException) << id.toStdString();
    }
    // Checked after all 25 calls (five ids by five operations), so one leaked request is enough to
    // fail.
    EXPECT_EQ(server.requestCount(), 0);
}

// One reply and its outcome: with failure null, expected is compared; otherwise expected is
// ignored and left empty.
struct PropertiesUnitsCase {
    const char* name;
    QJsonObject reply;
    QJsonObject expected;
    const char* failure; // set when the call must fail with this text
};

class TenantPropertiesUnitsTest : public ::testing::TestWithParam<PropertiesUnitsCase> {};

const QJsonArray kHeld{QJsonObject{{"id", 4}, {"property_name", "Westlands Court"},
                                   {"units", QJsonArray{QJsonObject{{"id", 41}, {"unit_label", "C7"}}}}}};

TEST_P(TenantPropertiesUnitsTest, ReadsTheThreeShapes)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.on("GET", "/api/agent/tenants/5/properties-units", FixtureResponse::json(200, c.reply));
    AgentTenantApiService api{HttpHelper(server.baseUrl())};
    if (c.failure) {
        // Caught by hand instead of with EXPECT_THROW, because the text of the exception has to be
        // compared too.
        try {
            runTask(api.getTenantPropertiesAndUnits("5"));
            FAIL() << "no failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.failure));
        }
        return;
    }
    EXPECT_EQ(runTask(api.getTenantPropertiesAndUnits("5")), c.expected);
}

// A bare list and a list nested under a second "data" both come out as {"data": list}, while an
// object with another key is returned whole. A failed reply uses the server's message if there is
// one and the fixed text otherwise; success without data counts as a failure with that same text.
INSTANTIATE_TEST_SUITE_P(
    Replies, TenantPropertiesUnitsTest,
    ::testing::Values(
        PropertiesUnitsCase{"list", {{"success", true}, {"data", kHeld}}, {{"data", kHeld}}, nullptr},
        PropertiesUnitsCase{"nestedList", {{"success", true}, {"data", QJsonObject{{"data", kHeld}}}}, {{"data", kHeld}}, nullptr},
        PropertiesUnitsCase{"objectWhole", {{"success", true}, {"data", QJsonObject{{"properties", kHeld}}}},
                            {{"properties", kHeld}}, nullptr},
        PropertiesUnitsCase{"failedNoMessage", {{"success", false}}, {}, "Failed to fetch tenant properties and units"},
        PropertiesUnitsCase{"failedWithMessage", {{"success", false}, {"message", "Tenant not found"}}, {},
                            "Tenant not found"},
        PropertiesUnitsCase{"noData", {{"success", true}}, {}, "Failed to fetch tenant properties and units"}),
    [](const auto& info) { return std::string(info.param.name); });

// Allocation hands back the data object so the caller can read a warning from it. A relocation
// reply whose data is an array must throw even though it says success.
TEST(TenantApiTest, WritesReadTheEnvelopeStrictly)
{
    FixtureHttpServer server;
    server.on("POST", "/api/agent/tenants/3/allocate",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"warning_message", "w"}}}}));
    server.on("POST", "/api/agent/tenants/3/relocate",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{1}}}));
    AgentTenantApiService api{HttpHelper(server.baseUrl())};
    const auto answer = runTask(api.allocateUnit("3", {}));
    // Stops the test before the dereference on the next line when the reply carried no data.
    ASSERT_TRUE(answer.data);
    EXPECT_EQ(answer.data->value("warning_message").toString(), "w");
    EXPECT_ANY_THROW(runTask(api.relocateTenant("3", {})));
}

} // namespace
