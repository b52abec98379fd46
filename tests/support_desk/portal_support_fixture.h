/*
 * Provides a fixture that runs the landlord and tenant support desks against one local server, so
 * that a test body can be written once for both portals. The constructor's flag decides the rest:
 * it selects the base path, the controller handed out and the target of realtime payloads. Both
 * services and both controllers are registered whichever portal is chosen. The row and page
 * builders produce the JSON that the server answers with.
 */
#pragma once

#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/api/landlord_support_api_service.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "support_fixture_common.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace portalsupport {

inline QJsonObject row(int id, const QString& status = QStringLiteral("pending"))
{
    // The code is derived from the id, so id 42 gives SUP-1042 and the subject "Ticket 42"; tests
    // rely on both the code and the fixed dates.
    return QJsonObject{{"id", id}, {"ticket_code", QStringLiteral("SUP-%1").arg(1000 + id)}, {"subject", QStringLiteral("Ticket %1").arg(id)},
                       {"status", status}, {"priority", "medium"}, {"request_type", "dispute"}, {"messages_count", 2},
                       {"created_at", "2026-03-04T09:15:00Z"}, {"updated_at", "2026-03-05T10:00:00Z"}};
}

inline QJsonArray rows(int from, int count)
{
    return supportfixture::numbered(from, count, [](int id) { return row(id); });
}

inline FixtureResponse page(const QJsonArray& list, int pageNo = 1, int total = -1, int limit = 5, int delayMs = 0)
{
    return supportfixture::listPage(list, pageNo, total, limit, delayMs);
}

using supportfixture::ticketAnswer;

// Both portals' services on one fixture server; each list answers an empty page.
struct Fixture : supportfixture::DeskServer {
    bool landlord;

    // The flag is set before the body runs, which matters because base() reads it to register the
    // empty default list. A test that needs other rows registers its own answer on the same path
    // before opening a page.
    explicit Fixture(bool isLandlord) : landlord(isLandlord)
    {
        Registry::instance().put(new LandlordSupportApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordSupportController>();
        Registry::instance().lazyPut<TenantSupportController>();
        server.on("GET", base(), page({}));
    }
    // The controllers go before the server they talk to.
    ~Fixture() { Registry::instance().reset(); }
    QString base() const { return landlord ? QStringLiteral("/api/landlord/support") : QStringLiteral("/api/tenant/support"); }
    PortalSupportController& controller()
    {
        if (landlord)
            return Registry::instance().find<LandlordSupportController>();
        return Registry::instance().find<TenantSupportController>();
    }
    PortalSupportController& settled() { return settledOf(controller(), controller().list()->state()); }
    QList<RecordedRequest> listRequests() const { return requests("GET", base()); }
    void dispatch(const QJsonObject& payload) const
    {
        if (landlord)
            LandlordSupportController::dispatchRealtimeSupportMessage(payload);
        else
            TenantSupportController::dispatchRealtimeSupportMessage(payload);
    }
};

// Runs `body` once for each portal.
template <class Body>
void forBothPortals(Body body)
{
    // A fatal assertion inside the body returns from that body only, so the second portal still
    // runs after the first has failed.
    for (const bool landlord : {true, false}) {
        SCOPED_TRACE(landlord ? "landlord" : "tenant");
        body(landlord);
    }
}

} // namespace portalsupport
