/*
 * Builds canned answers for the staff endpoints and wires a controller to a local fixture server.
 * The row, role and record builders make the JSON data, the answer functions wrap it in a success
 * envelope, and StaffFixture registers the default answers and the services in the shared
 * Registry. A test scripts any other answers before it first asks the fixture for the controller,
 * then inspects the recorded requests.
 */
#pragma once

#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"
#include "staff/api/agent_staff_api_service.h"
#include "staff/controllers/staff_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace stafftest {

inline QJsonObject staffRow(int id, const QString& first, const QString& last = QStringLiteral("Otieno"),
                            const QString& status = QStringLiteral("active"))
{
    return QJsonObject{{"id", id},
                       {"first_name", first},
                       {"last_name", last},
                       {"email", QStringLiteral("s%1@example.co.ke").arg(id)},
                       {"phone", "254711000111"},
                       {"job_title", "Officer"},
                       {"department", "Operations"},
                       {"status", status},
                       {"is_active", status == QLatin1String("active") ? 1 : 0},
                       {"is_primary_contact", 0},
                       {"roles", "Manager"},
                       {"role_ids", "2"}};
}

inline FixtureResponse staffListAnswer(const QJsonArray& rows, int page = 1, int totalPages = 1, int total = -1,
                                       int delayMs = 0)
{
    // A negative total means the number of rows passed. Neither page count nor limit is worked out
    // from it: for 12 members at 5 a page, the test passes total 12 and totalPages 3 itself.
    QJsonObject paging{{"page", page}, {"limit", 5}, {"total", total < 0 ? int(rows.size()) : total},
                       {"totalPages", totalPages}};
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", paging}}}});
    r.delayMs = delayMs;
    return r;
}

inline QJsonArray staffRoles()
{
    return QJsonArray{QJsonObject{{"id", 1}, {"role_name", "Super Admin"}, {"description", "Everything"}},
                      QJsonObject{{"id", 2}, {"role_name", "Manager"}, {"description", "Runs the office"}},
                      QJsonObject{{"id", 3}, {"role_name", "Caretaker"}, {"description", "Looks after buildings"}}};
}

inline FixtureResponse staffRolesAnswer()
{
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", staffRoles()}}}});
}

inline QJsonObject staffRecord(int id, const QString& first = QStringLiteral("Achieng"))
{
    QJsonObject o = staffRow(id, first);
    // Inserting under an existing key replaces the value, so the strings from staffRow become
    // arrays here.
    o.insert("roles", QJsonArray{"Manager"});
    o.insert("role_ids", QJsonArray{2});
    o.insert("created_at", "2025-03-05T09:07:00");
    o.insert("email_verified", 1);
    return o;
}

inline FixtureResponse staffDetailAnswer(int id, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", staffRecord(id)}});
    r.delayMs = delayMs;
    return r;
}

inline FixtureResponse staffOk(const QString& message = QString())
{
    QJsonObject body{{"success", true}, {"data", QJsonObject{}}};
    // Without a message the key is absent altogether, not present with an empty string.
    if (!message.isEmpty())
        body.insert("message", message);
    return FixtureResponse::json(200, body);
}

// The staff service on a fixture server; the controller's first load answered
// with one empty page and the roles, unless a test scripts others.
struct StaffFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;

    StaffFixture()
    {
        Registry::instance().put(new AgentStaffApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<StaffController>();
        server.on("GET", "/api/agent/staff", staffListAnswer({}));
        server.on("GET", "/api/agent/staff/roles", staffRolesAnswer());
    }
    StaffController& controller()
    {
        auto& c = Registry::instance().find<StaffController>();
        // Spins until both the list and the roles have finished loading. EXPECT_TRUE is not fatal,
        // so after a timeout the test is marked failed but still gets the controller.
        EXPECT_TRUE(spinUntil([&] { return !c.isLoading() && !c.isLoadingRoles(); }));
        return c;
    }
    QList<RecordedRequest> requests(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
};

} // namespace stafftest
