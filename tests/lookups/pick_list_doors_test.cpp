/*
 * Checks that the pick-list methods of the banking, agent, landlord, maintenance, staff and
 * property services send the expected look-up request and hand back rows read by the look-up
 * rules. Each table case builds a service on the test server's address and runs one call, after
 * which the server's record is compared with the case. A separate test checks returned rows for
 * banks and staff.
 */
#include "agent/api/agent_api_service.h"
#include "banking/api/agent_banking_api_service.h"
#include "landlords/api/agent_landlord_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "properties/api/property_api_service.h"
#include "staff/api/agent_staff_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

// The services' own pick-list reads go through LookupsApiService over their
// own connection, each with its own query (the search trimmed or as typed).
namespace {

using Q = QList<QPair<QString, QString>>;

struct DoorCase {
    const char* name;
    // Takes the address and not a service, because every case builds a service of its own class.
    // That service is a temporary, which is enough because runTask returns only after the call has
    // finished.
    std::function<void(const QString& baseUrl)> call;
    const char* path;
    Q query;
};

class PickListDoorTest : public ::testing::TestWithParam<DoorCase> {};

TEST_P(PickListDoorTest, SendsItsPathAndQueryOverTheServicesConnection)
{
    const DoorCase& c = GetParam();
    FixtureHttpServer server;
    // The empty list sits under data.data because the stricter look-ups want it there; a bare
    // success without that list is not a shape for all of them.
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})"));
    });
    c.call(server.baseUrl());
    // A method that reached the server twice, or not at all, stops here, before the last request
    // is read.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, c.path);
    // The order of the pairs counts, as does every blank in a value.
    EXPECT_EQ(r.query, c.query);
}

// The same landlord path is reached by two services with different search rules: AgentApiService
// turns " Ka " into "Ka", whereas AgentLandlordApiService sends two blanks as they are. The
// maintenance service adds the active status by itself, but getLightProperties is given it by the
// caller.
INSTANTIATE_TEST_SUITE_P(
    Doors, PickListDoorTest,
    ::testing::Values(
        DoorCase{"banks", [](const QString& b) { runTask(AgentBankingApiService(HttpHelper(b)).getBanksForDropdown()); },
                 "/api/agent/banking/banks", Q{{"forDropdown", "true"}}},
        DoorCase{"bankAccounts",
                 [](const QString& b) { runTask(AgentBankingApiService(HttpHelper(b)).getBankAccountsForDropdownByBankId(4)); },
                 "/api/agent/banking/banks/4/accounts", Q{{"forDropdown", "true"}}},
        DoorCase{"agentLandlordsTrimmed",
                 [](const QString& b) { runTask(AgentApiService(HttpHelper(b)).getLightLandlords(QString(" Ka "), QString("active"))); },
                 "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"status", "active"}, {"search", "Ka"}}},
        DoorCase{"landlordsAsTyped",
                 [](const QString& b) { runTask(AgentLandlordApiService(HttpHelper(b)).getLightLandlords(QString("  "))); },
                 "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"search", "  "}}},
        DoorCase{"maintenanceProperties",
                 [](const QString& b) { runTask(AgentMaintenanceApiService(HttpHelper(b)).getPropertiesForDropdown(QString(" Ki"))); },
                 "/api/agent/properties", Q{{"dropdown", "true"}, {"status", "active"}, {"search", " Ki"}}},
        DoorCase{"maintenanceUnits",
                 [](const QString& b) { runTask(AgentMaintenanceApiService(HttpHelper(b)).getPropertyUnitsForDropdown("7")); },
                 "/api/agent/properties/7/units", Q{{"dropdown", "true"}}},
        DoorCase{"staff", [](const QString& b) { runTask(AgentStaffApiService(HttpHelper(b)).getStaffForDropdown(QString("Am"))); },
                 "/api/agent/staff", Q{{"dropdown", "true"}, {"search", "Am"}}},
        DoorCase{"lightProperties",
                 [](const QString& b) { runTask(PropertyApiService(HttpHelper(b)).getLightProperties(std::nullopt, QString("active"))); },
                 "/api/agent/properties", Q{{"dropdown", "true"}, {"status", "active"}}}),
    [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

TEST(PickListDoors, RowsComeBackAsTheLookupsReadThem)
{
    FixtureHttpServer server;
    // Of the three entries one is an object; the 3 and the "x" must be dropped without failing the
    // call.
    server.on("GET", "/api/agent/banking/banks",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1,"name":"KCB"},3,"x"]})")));
    server.on("GET", "/api/agent/staff",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":5,"name":"Amina"}]}})")));
    const QList<QJsonObject> banks = runTask(AgentBankingApiService(HttpHelper(server.baseUrl())).getBanksForDropdown());
    ASSERT_EQ(banks.size(), 1);
    EXPECT_EQ(banks.first().value("name").toString(), "KCB");
    // Staff come back inside an ApiResponse whose data is optional, so its presence is asserted
    // before the list is read.
    const ApiResponse<QJsonArray> staff = runTask(AgentStaffApiService(HttpHelper(server.baseUrl())).getStaffForDropdown());
    ASSERT_TRUE(staff.data.has_value());
    EXPECT_EQ(staff.data->size(), 1);
}

} // namespace
