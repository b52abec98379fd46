/*
 * Builds canned JSON answers for the landlord endpoints and a fixture that wires the landlord
 * services to a local HTTP server. Objects from row() or landlord() are wrapped by listAnswer() or
 * detailAnswer(), a test scripts those on the server, and the services fetch them over real
 * requests. The services live in the shared registry, which the Fixture constructor fills, so a
 * Fixture has to exist before a service or the controller is looked up.
 */
#pragma once

#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "landlords/api/agent_landlord_api_service.h"
#include "landlords/controllers/landlord_controller.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace landlordtest {

// A null company leaves the company_name key out, while an empty string is sent as it is. Id 7
// gives the code LL-0007 and a properties_count of 1 (7 % 3).
inline QJsonObject row(int id, const QString& company, const QString& contact = QStringLiteral("Contact"),
                       const QString& status = QStringLiteral("active"))
{
    QJsonObject o{{"id", id},
                  {"landlord_code", QStringLiteral("LL-%1").arg(id, 4, 10, QLatin1Char('0'))},
                  {"contact_name", contact},
                  {"email", QStringLiteral("l%1@example.co.ke").arg(id)},
                  {"phone", "254711000111"},
                  {"status", status},
                  {"properties_count", id % 3}};
    if (!company.isNull())
        o.insert("company_name", company);
    return o;
}

// A list answer with `rows` and the given paging figures.
inline FixtureResponse listAnswer(const QJsonArray& rows, int page = 1, int totalPages = 1, int total = -1,
                                  int delayMs = 0)
{
    // Only a negative total falls back to the number of rows; an explicit 0 is sent as 0. The
    // limit stays 5 however many rows are passed.
    QJsonObject paging{{"page", page}, {"limit", 5}, {"total", total < 0 ? int(rows.size()) : total},
                       {"totalPages", totalPages}};
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", paging}}}});
    r.delayMs = delayMs;
    return r;
}

inline QJsonObject landlord(int id, int propertiesCount = 0)
{
    QJsonObject o = row(id, QStringLiteral("Landlord %1").arg(id));
    // insert() replaces the count that row() derived from the id.
    o.insert("properties_count", propertiesCount);
    o.insert("total_units", 12);
    // The second entry is a plain string, so a reader of this list meets an element that is not an
    // object.
    o.insert("payment_details", QJsonArray{QJsonObject{{"id", 100 + id}, {"payment_method", "mobile_money"}}, "text"});
    return o;
}

inline FixtureResponse detailAnswer(int id, int propertiesCount = 0, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", landlord(id, propertiesCount)}});
    r.delayMs = delayMs;
    return r;
}

// The landlord services on a fixture server; the controller's first load
// answered with one empty page unless a test scripts another.
struct Fixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;

    Fixture()
    {
        Registry::instance().put(new AgentLandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordController>();
        // A test that wants another first page has to script it before its first call of
        // controller().
        server.on("GET", "/api/agent/landlords", listAnswer({}));
    }
    AgentLandlordApiService& api() { return Registry::instance().find<AgentLandlordApiService>(); }
    // The controller once its first load has ended.
    LandlordController& controller()
    {
        auto& c = Registry::instance().find<LandlordController>();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return a reference. After a timeout the test is marked failed but goes on.
        EXPECT_TRUE(spinUntil([&] { return !c.isLoading(); }));
        return c;
    }
    QList<RecordedRequest> requests(const QString& method, const QString& path) const
    {
        // Method and path must match exactly; the server's order is kept, and no match gives an
        // empty list.
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
};

} // namespace landlordtest
