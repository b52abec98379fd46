/*
 * Supplies JSON rows, list answers and a ready-wired server for tests of the agent support
 * controller. Fixture registers both API services against its own server's address and gives the
 * queue path an empty page. A test replaces that answer if it needs rows, then calls settled(),
 * which looks the controller up and spins until its queue is no longer busy. The row builders feed
 * queuePage(), whose answer goes to server.on() or a queue of answers.
 */
#pragma once

#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/api/agent_support_api_service.h"
#include "support/controllers/agent_support_controller.h"
#include "support_fixture_common.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace supportdesk {

// An empty subject becomes "Ticket 7" for id 7, so the rows made by tickets() can be told apart by
// text.
inline QJsonObject ticket(int id, const QString& subject = {}, const QString& userType = QStringLiteral("tenant"))
{
    return QJsonObject{{"id", id},
                       {"subject", subject.isEmpty() ? QStringLiteral("Ticket %1").arg(id) : subject},
                       {"user_type", userType},
                       {"tenant_name", "Grace Achieng"},
                       {"status", "pending"},
                       {"request_type", "dispute"},
                       {"created_at", "2026-03-04T09:15:00Z"}};
}

inline QJsonArray tickets(int from, int count)
{
    return supportfixture::numbered(from, count, [](int id) { return ticket(id); });
}

// A negative total becomes the number of rows given. To announce further pages pass it yourself:
// five rows with total 12 and limit 5 stand for the first of three pages.
inline FixtureResponse queuePage(const QJsonArray& rows, int page = 1, int total = -1, int limit = 5, int delayMs = 0)
{
    return supportfixture::listPage(rows, page, total, limit, delayMs);
}

using supportfixture::ticketAnswer;

inline QJsonObject message(const QJsonValue& id, const QString& text, const QString& sender = QStringLiteral("tenant"),
                           const QString& at = QStringLiteral("2026-03-05T10:00:00Z"))
{
    QJsonObject m{{"id", id}, {"sender_type", sender}, {"sender_name", "Grace Achieng"}, {"message", text}};
    // An empty `at` leaves the key out altogether, which is not the same as sending an empty
    // string.
    if (!at.isEmpty())
        m.insert("created_at", at);
    return m;
}

// The agent's support services on a fixture server; the queue answers an empty page.
struct Fixture : supportfixture::DeskServer {
    Fixture()
    {
        Registry::instance().put(new AgentSupportApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Registered lazily, so a test can still change the server's answers before controller()
        // first asks for it.
        Registry::instance().lazyPut<AgentSupportController>();
        server.on("GET", "/api/agent/tenant-support", queuePage({}));
    }
    AgentSupportController& controller() { return Registry::instance().find<AgentSupportController>(); }
    // The controller made, its opening load answered.
    AgentSupportController& settled() { return settledOf(controller(), controller().queue()->state()); }
    QList<RecordedRequest> listRequests() const { return requests("GET", "/api/agent/tenant-support"); }
};

} // namespace supportdesk
