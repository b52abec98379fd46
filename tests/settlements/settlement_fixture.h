/*
 * Answers requests on a local server from their path and query, and makes that server the default
 * base URL of HttpHelper, so that the real controller can run against it. SettleFixture routes by
 * path in one fallback handler, and SettleScreenFixture registers further GET routes beside it.
 * Totals, delays and the cash answer are read when a request arrives, so a test can change them
 * between requests. Tests normally enter through settled(), which fetches the controller and waits
 * for its first loads.
 */
#pragma once

#include "foundation/http/http_helper.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "support/fixture_http_server.h"
#include "support/property_units_fixture.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

// The settlement tests' back end on the fixture server: the list (rows
// numbered from the page, ids tagged with the landlord filter), the landlord
// and property pick-lists (named after the search) and a property's units.

inline const QString kListPath = QStringLiteral("/api/agent/landlord-settlements");

// With total 12, page 3 and limit 5 the loop runs from 11 to 12 and the page count is 16 / 5 = 3.
// A page past the end gives no rows but still the right total.
inline FixtureResponse settleListPage(const RecordedRequest& r, int total, int delayMs)
{
    const int page = r.queryValue("page").toInt();
    const int limit = r.queryValue("limit").toInt();
    // Landlord 3 turns row 11 into id 3011, so a test can tell from the ids which filter an answer
    // belongs to. The ids of two landlords stay apart while total is at most 1000. The amounts are
    // not shifted.
    const int base = r.hasQueryKey("landlord_id") ? 1000 * r.queryValue("landlord_id").toInt() : 0;
    QJsonArray rows;
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", base + i}, {"status", "pending"}, {"net_payable", 100 * i}});
    // Rounds up, so a part-filled last page counts. A request without a limit reads as 0, which
    // would otherwise divide by zero.
    const int pages = limit > 0 ? (total + limit - 1) / limit : 1;
    FixtureResponse answer = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows},
                                              {"pagination", QJsonObject{{"page", page}, {"total", total}, {"totalPages", pages}}}}}});
    answer.delayMs = delayMs;
    return answer;
}

// The search text is put into the names, so "ab" gives "First ab" and "Second ab", and a late
// answer can be told from a newer one. The third row comes only without a search. nameKey is the
// JSON field in which the names are sent.
inline FixtureResponse settlePicks(const RecordedRequest& r, const char* nameKey, int delayMs)
{
    const QString search = r.queryValue("search");
    QJsonArray rows{QJsonObject{{"id", 1}, {nameKey, "First " + search}}, QJsonObject{{"id", 2}, {nameKey, "Second " + search}}};
    if (search.isEmpty())
        rows.append(QJsonObject{{"id", 3}, {nameKey, "Third"}});
    FixtureResponse answer = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}});
    answer.delayMs = delayMs;
    return answer;
}

// The handlers capture this, so the fixture has to stay where it was built and must not be copied
// or moved.
struct SettleFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    // At five rows a page this makes three pages, the last with two rows.
    int total = 12;
    // Delays are in milliseconds and hold back the answer, not the recording of its values.
    int listDelay = 0;
    int landlordDelay = 0;
    QMap<QString, int> unitDelay; // by property id
    // Not owned: it points at the registered controller and stays null until controller() is first
    // called.
    LandlordSettlementsController* c = nullptr;

    SettleFixture()
    {
        server.setFallback([this](const RecordedRequest& r) {
            if (r.path == kListPath)
                return settleListPage(r, total, listDelay);
            if (r.path == "/api/agent/landlords")
                return settlePicks(r, "business_name", landlordDelay);
            if (r.path == "/api/agent/properties")
                return settlePicks(r, "property_name", 0);
            // An empty optional means that the request is not for a property's units, and it then
            // ends in the 404 below.
            if (std::optional<FixtureResponse> units = propertyUnitsAnswer(r, unitDelay))
                return *units;
            return FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Not found"})"));
        });
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    // Fetched on first use and not in the constructor, so a test can set totals and delays before
    // the start-up loads run.
    LandlordSettlementsController& controller()
    {
        if (!c)
            c = &LandlordSettlementsController::registered();
        return *c;
    }
    // The start-up loads have ended.
    LandlordSettlementsController& settled()
    {
        LandlordSettlementsController& ctl = controller();
        // The idle flags alone would also hold before any load had begun, so a recorded list
        // request and a filled list are required as well. With total 0 this wait can't succeed.
        // EXPECT is used because ASSERT can't return from a function with a result.
        EXPECT_TRUE(spinUntil([&] {
            return !ctl.list()->state()->isBusy() && !ctl.isLoadingLandlords() && !ctl.isLoadingProperties() && listRequests().size() >= 1
                   && !ctl.settlements().isEmpty();
        }));
        return ctl;
    }
    // Matches the whole path without the query, so batch-action requests are not counted among the
    // list requests.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    QList<RecordedRequest> listRequests() const { return requestsTo(kListPath); }
};

// The fixture's back end plus the banking pick-lists and the cash box.
struct SettleScreenFixture : SettleFixture {
    QByteArray cashBody = R"({"success":true,"data":{"data":[{"id":1,"balance_after":5000}]}})";
    int cashStatus = 200;
    int cashDelay = 0;
    // Keyed by bank id as text, "1" or "2"; a bank without an entry answers at once.
    QMap<QString, int> accountDelay;
    SettleScreenFixture()
    {
        // Two of the three rows are irregular, one with an id that is not a number and one without
        // a name.
        server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(
            R"({"success":true,"data":[{"id":1,"name":"KCB Bank Kenya"},{"id":"x","name":"Broken"},{"id":2}]})")));
        for (const char* bank : {"1", "2"})
            server.on("GET", QString("/api/agent/banking/banks/%1/accounts").arg(bank), [this, bank](const RecordedRequest&) {
                const QString b = QString::fromLatin1(bank);
                // Bank 2 gets accounts 21 and 22. The second account uses the keys name and
                // balance, with the balance as text, so readers meet both forms.
                FixtureResponse answer = FixtureResponse::json(200, QJsonObject{
                    {"success", true},
                    {"data", QJsonArray{QJsonObject{{"id", b.toInt() * 10 + 1}, {"account_name", "Makao Homes Operations"},
                                                    {"account_number", "1100" + b}, {"current_balance", 684750.5}},
                                        QJsonObject{{"id", b.toInt() * 10 + 2}, {"name", "Petty"}, {"balance", "120"}}}}});
                answer.delayMs = accountDelay.value(b);
                return answer;
            });
        server.on("GET", "/api/agent/cash", [this](const RecordedRequest&) {
            FixtureResponse answer = FixtureResponse::json(cashStatus, cashBody);
            answer.delayMs = cashDelay;
            return answer;
        });
    }
};
