/*
 * Answers the commission tests' HTTP requests from generated data and records them for later
 * checks. Constructing a CommissionFixture starts this by installing a fallback handler and making
 * its server the default base URL, so it has to exist before the screen or controller under test.
 * The handler reads the fixture's public fields on each request, which lets a test change the
 * total or the delay half-way through.
 */
#pragma once

#include "expenses/controllers/agent_commissions_controller.h"
#include "foundation/http/http_helper.h"
#include "support/fixture_http_server.h"
#include "support/property_units_fixture.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

// The commission tests' back end on the fixture server: the ledger (rows
// numbered from the page, ids tagged with the property filter), the property
// pick-list (named after the search) and a property's units.

inline const QString kCommissionsPath = QStringLiteral("/api/agent/agent-commissions");

// Builds one page of the ledger by counting. With a total of 12, a limit of 5 and page 3 it gives
// rows 11 and 12 and (12 + 4) / 5 = 3 pages; a page past the end has no rows. With property 12 as
// the filter the ids start at 12001, so a test can tell from an id which filter was applied.
inline FixtureResponse commissionPage(const RecordedRequest& r, int total, int delayMs)
{
    const int page = r.queryValue("page").toInt();
    const int limit = r.queryValue("limit").toInt();
    const int base = r.hasQueryKey("property_id") ? 1000 * r.queryValue("property_id").toInt() : 0;
    QJsonArray rows;
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", base + i}, {"entry_type", "credit"}, {"amount", 10 * i}, {"balance_after", 100 * i}});
    // Rounds up, so a partly filled last page counts. A limit of 0 would divide by zero and is
    // reported as one page.
    const int pages = limit > 0 ? (total + limit - 1) / limit : 1;
    FixtureResponse answer = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows},
                                              {"pagination", QJsonObject{{"page", page}, {"limit", limit}, {"total", total},
                                                                         {"totalPages", pages}}}}}});
    answer.delayMs = delayMs;
    return answer;
}

struct CommissionFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    int total = 12;
    int listDelay = 0;
    QMap<QString, int> unitDelay; // by property id
    // Borrowed, not owned, and filled by the first call of controller(). It is not looked up again
    // if another controller is registered later.
    AgentCommissionsController* c = nullptr;

    CommissionFixture()
    {
        // Answers the paths for which a test has set no route of its own. The handler keeps a
        // pointer to this fixture, so the fixture must stay where it was built.
        server.setFallback([this](const RecordedRequest& r) {
            if (r.path == kCommissionsPath)
                return commissionPage(r, total, listDelay);
            if (r.path == "/api/agent/properties") {
                const QString search = r.queryValue("search");
                QJsonArray rows{QJsonObject{{"id", 1}, {"property_name", "First " + search}},
                                QJsonObject{{"id", "abc"}, {"property_name", "Not a number"}}};
                // Property 12 appears only without a search, so the two kinds of answer differ in
                // length as well as in name.
                if (search.isEmpty())
                    rows.append(QJsonObject{{"id", 12}, {"property_name", "Kilimani Heights"}});
                return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}});
            }
            if (std::optional<FixtureResponse> units = propertyUnitsAnswer(r, unitDelay))
                return *units;
            return FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Not found"})"));
        });
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    AgentCommissionsController& controller()
    {
        if (!c)
            c = &AgentCommissionsController::registered();
        return *c;
    }
    // The start-up loads have ended.
    AgentCommissionsController& settled()
    {
        AgentCommissionsController& ctl = controller();
        // Also asks for at least one row, so this wait cannot succeed for a ledger that is empty.
        EXPECT_TRUE(spinUntil([&] {
            return !ctl.list()->state()->isBusy() && !ctl.isLoadingProperties() && listRequests().size() >= 1 && !ctl.commissions().isEmpty();
        }));
        return ctl;
    }
    // Compares the whole path, without the query and whatever the method. Export requests
    // therefore do not count as list requests, although their path begins the same way.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    QList<RecordedRequest> listRequests() const { return requestsTo(kCommissionsPath); }
};
