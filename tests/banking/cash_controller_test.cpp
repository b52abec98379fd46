/*
 * Drives CashController through a running event loop against a fixture HTTP server and a recording
 * UI bridge, checking paging, filters, pick-lists, details, adjustments, export and sign-out.
 * CashFixture puts the service and a lazy factory into the registry; the first lookup makes the
 * controller, which starts three loads that settled() waits out. A typical test then clears the
 * recorded requests, triggers an action, waits for the ledger to be idle, and compares the queries
 * sent with the state shown. Routes are replaced during a test to change an answer, so the new
 * route has to be in place before the action that uses it.
 */
#include "app/feature_modules.h"
#include "banking/controllers/cash_controller.h"
#include "foundation/async.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/registry.h"
#include "foundation/session_clearers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using CashCtlQ = QList<QPair<QString, QString>>;

// Plays the save dialog without showing one. With a folder set it accepts the suggested name
// inside that folder; with none it answers nullopt, which is how a cancelled dialog looks to the
// controller.
class CashSaveBridge : public RecordingUiBridge {
public:
    std::optional<QString> folder;
    QString askedName;
    QCoro::Task<std::optional<QString>> getSaveFileName(QString, QString suggestedName, QString) override
    {
        // Stored before the cancel check, so the name offered can be read even when the save is
        // refused.
        askedName = suggestedName;
        if (!folder)
            co_return std::nullopt;
        co_return *folder + "/" + suggestedName;
    }
};

// Rows numbered from the page: page 2 at 5 holds ids 6..10.
FixtureResponse cashLedgerPage(const RecordedRequest& r, int total, int delayMs = 0)
{
    const int page = r.queryValue("page").toInt();
    const int limit = r.queryValue("limit").toInt();
    QJsonArray rows;
    // Row numbers are counted from 1 and cut off at the total: with 12 rows, page 3 at 5 runs from
    // 11 to min(12, 15) and holds two rows. A page beyond the end comes back empty.
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", i}, {"amount", 10 * i}, {"balance_after", 1000 - i}});
    // Rounds up, so 12 rows at 5 give (12 + 4) / 5 = 3 pages. A missing limit parses as 0, and the
    // check keeps that from dividing by zero.
    const int pages = limit > 0 ? (total + limit - 1) / limit : 1;
    QJsonObject body{{"success", true},
                     {"data", QJsonObject{{"data", rows},
                                          {"pagination", QJsonObject{{"page", page}, {"limit", limit},
                                                                     {"total", total}, {"totalPages", pages}}}}}};
    FixtureResponse answer = FixtureResponse::json(200, body);
    // The delay holds the answer back, which lets a test start a second action while the first
    // request is still open.
    answer.delayMs = delayMs;
    return answer;
}

// Puts the search into the row's name, so a list shows which request filled it: prefix "T" with
// search "gra" gives "Tgra", and no search gives just "T".
FixtureResponse cashPickAnswer(const RecordedRequest& r, const char* prefix)
{
    const QString search = r.queryValue("search");
    QJsonArray rows{QJsonObject{{"id", 1}, {"name", QString(prefix) + search}}};
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", rows}});
}

CashController::PickLoader cashFixtureLoader(QString base, QString path)
{
    // The search is a by-value parameter and so lives in the coroutine's frame. The captures live
    // in the lambda object instead and are read only before the await has a result to wait for;
    // code added after it should not lean on them.
    return [base, path](QString search) -> QCoro::Task<QList<QJsonObject>> {
        HttpHelper http(base);
        QueryParams q{{"dropdown", "true"}};
        // An empty search is left out entirely, so a plain load and a search differ in their query
        // keys and not only in a value.
        if (!search.isEmpty())
            q.append({"search", search});
        const HttpResponse r = co_await http.get(path, q);
        co_return envelope::listRows(ApiResponseHandler::handleApiResponse(r).value("data"));
    };
}

QStringList cashRowIds(const QList<QJsonObject>& rows)
{
    QStringList ids;
    // Reads ids as JSON numbers; an id held as text would come out as "0" here, unlike in the
    // controller, which also accepts text ids.
    for (const QJsonObject& r : rows)
        ids << QString::number(r.value("id").toInt());
    return ids;
}

struct CashFixture {
    FixtureHttpServer server;
    CashSaveBridge bridge;
    // Twelve rows at the initial page size of 5 make three pages with a short last one of two
    // rows. The tests on paging and loading more count on these numbers.
    int total = 12;
    int ledgerDelay = 0;
    // A borrowed pointer to the registry's controller, kept after the first lookup. It must be set
    // back to null once that controller has been destroyed.
    CashController* c = nullptr;

    CashFixture()
    {
        // Captures the fixture itself, so total and ledgerDelay are read at each request and a
        // test may change them at any time. For the same reason the fixture has to stay where it
        // was built and not be copied or moved.
        server.on("GET", "/api/agent/cash", [this](const RecordedRequest& r) { return cashLedgerPage(r, total, ledgerDelay); });
        server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) { return cashPickAnswer(r, "T"); });
        server.on("GET", "/api/agent/properties", [](const RecordedRequest& r) { return cashPickAnswer(r, "P"); });
        Registry::instance().put(new CashApiService(HttpHelper(server.baseUrl())));
        const QString base = server.baseUrl();
        // Nothing is made or loaded yet. A test can therefore still replace a route between
        // building the fixture and the first lookup, and have the initial loads meet the new
        // answer.
        Registry::instance().lazyPut<CashController>(std::function<CashController*()>([base] {
            return new CashController(cashFixtureLoader(base, "/api/agent/tenants"),
                                      cashFixtureLoader(base, "/api/agent/properties"));
        }));
    }
    CashController& controller()
    {
        if (!c)
            c = &Registry::instance().find<CashController>();
        return *c;
    }
    // The first lookup's three loads have ended.
    CashController& settled()
    {
        CashController& ctl = controller();
        // The busy flags are also false before a load has begun, so the request count keeps this
        // wait from ending too early. EXPECT is used because ASSERT returns without a value and
        // cannot stand in a function that returns a reference.
        EXPECT_TRUE(spinUntil([&] {
            return !ctl.ledger()->state()->isBusy() && !ctl.isLoadingTenants() && !ctl.isLoadingProperties() && server.requestCount() >= 3;
        }));
        return ctl;
    }
    // Matches the path exactly, so details and adjustment requests, whose paths only begin with
    // the same text, are not counted as ledger loads.
    QList<RecordedRequest> ledgerRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/agent/cash")
                out << r;
        return out;
    }
    // Watches the ledger only, not the pick-lists. It is also true when nothing has started yet,
    // so after an action that is not awaited the tests first wait for its request to arrive.
    bool idle() { return spinUntil([&] { return !controller().ledger()->state()->isBusy(); }); }
};

TEST(CashController, FirstLookupLoadsBothPickListsAndPageOne)
{
    CashFixture f;
    CashController& c = f.settled();
    ASSERT_EQ(f.server.requestCount(), 3);
    QStringList paths;
    for (const auto& r : f.server.requests())
        paths << r.path;
    // The three loads overlap and may arrive in any order, so the paths are sorted before they are
    // compared.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"/api/agent/cash", "/api/agent/properties", "/api/agent/tenants"}));
    EXPECT_EQ(f.ledgerRequests().first().query, (CashCtlQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(cashRowIds(c.transactions()), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(c.ledger()->state()->totalPages(), 3);
    EXPECT_EQ(c.ledger()->state()->total(), 12);
    EXPECT_EQ(c.tenantsForDropdown().size(), 1);
    EXPECT_EQ(c.propertiesForDropdown().size(), 1);
}

// Made on its own (as the registry's factory makes it), the controller reads the
// tenant register's pick-list and the agency's active properties.
TEST(CashController, OnItsOwnItReadsTheTenantsAndTheActivePropertiesPickLists)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/cash", [](const RecordedRequest& r) { return cashLedgerPage(r, 3); });
    // Wraps the rows one level deeper than cashPickAnswer does, as {"data":{"data":[...]}}, and
    // fills both name fields, so the controller's own loaders are tried on that shape.
    const auto wrapped = [](const RecordedRequest& r, const char* prefix) {
        const QString search = r.queryValue("search");
        QJsonArray rows{QJsonObject{{"id", 1}, {"name", QString(prefix) + search}, {"property_name", QString(prefix) + search}}};
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}});
    };
    server.on("GET", "/api/agent/tenants", [wrapped](const RecordedRequest& r) { return wrapped(r, "T"); });
    server.on("GET", "/api/agent/properties", [wrapped](const RecordedRequest& r) { return wrapped(r, "P"); });
    HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    // The default base URL is shared by the whole process. Resetting it in a destructor covers the
    // early returns of the ASSERT lines too, and being declared after the server it runs before
    // the server goes away.
    struct BaseUrlReset {
        ~BaseUrlReset() { HttpHelper::setDefaultBaseUrlForTesting(QString()); }
    } reset;
    Registry::instance().put(new CashApiService(HttpHelper(server.baseUrl())));
    // Registered without a factory function, so the controller is default-constructed and uses its
    // own loaders in place of the fixture's.
    Registry::instance().lazyPut<CashController>();
    CashController& c = Registry::instance().find<CashController>();
    ASSERT_TRUE(spinUntil([&] {
        return !c.ledger()->state()->isBusy() && !c.isLoadingTenants() && !c.isLoadingProperties() && server.requestCount() >= 3;
    }));
    ASSERT_EQ(c.propertiesForDropdown().size(), 1);
    EXPECT_EQ(c.propertiesForDropdown().first().value("name").toString(), QString("P"));
    ASSERT_EQ(c.tenantsForDropdown().size(), 1);
    QList<RecordedRequest> properties;
    for (const auto& r : server.requests())
        if (r.path == "/api/agent/properties")
            properties << r;
    ASSERT_EQ(properties.size(), 1);
    // The agency filter has to be there on the very first load, without a search key.
    EXPECT_EQ(properties.first().query, (CashCtlQ{{"dropdown", "true"}, {"status", "active"}}));

    server.clear();
    // The list is already loaded, so the first argument must be true for a request to go out. The
    // search is added after the fixed parameters.
    runTask(c.fetchPropertiesForDropdown(true, "Kil"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().query, (CashCtlQ{{"dropdown", "true"}, {"status", "active"}, {"search", "Kil"}}));
    // Still one row: a search replaces the list and does not add to it.
    ASSERT_EQ(c.propertiesForDropdown().size(), 1);
    EXPECT_EQ(c.propertiesForDropdown().first().value("name").toString(), QString("PKil"));
}

struct CashFilterCase {
    const char* name;
    // A coroutine, so that one case can chain several setters and the test can await them as a
    // single step.
    std::function<QCoro::Task<void>(CashController&)> change;
    CashCtlQ query;
};

class CashFilterQueryTest : public ::testing::TestWithParam<CashFilterCase> {};

TEST_P(CashFilterQueryTest, FiltersReachTheQueryFromPageOne)
{
    CashFixture f;
    CashController& c = f.settled();
    // Moves off page 1 first. Without this the page check at the end would hold even if a filter
    // change did not reset the page.
    c.ledger()->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return c.ledger()->state()->page() == 3 && !c.ledger()->state()->isBusy(); }));
    f.server.clear();
    runTask(GetParam().change(c));
    ASSERT_TRUE(f.idle());
    // A case with several setters may fetch once per setter, so only a lower bound is set and the
    // last request is the one judged.
    ASSERT_GE(f.ledgerRequests().size(), 1);
    EXPECT_EQ(f.ledgerRequests().last().query, GetParam().query);
    EXPECT_EQ(c.ledger()->state()->page(), 1);
}

// Order in the expected query is fixed by the service, not by the calls: "combined" sets tenant,
// property and type in that sequence, yet the type is sent first. "allTypes" sets an empty type,
// which is left out of the query but still leads back to page 1.
INSTANTIATE_TEST_SUITE_P(
    All, CashFilterQueryTest,
    ::testing::Values(
        CashFilterCase{"type", [](auto& c) { return c.setTransactionType("debit"); },
                       {{"page", "1"}, {"limit", "5"}, {"transaction_type", "debit"}}},
        CashFilterCase{"allTypes", [](auto& c) { return c.setTransactionType(""); }, {{"page", "1"}, {"limit", "5"}}},
        CashFilterCase{"tenant", [](auto& c) { return c.setTenantId(12); },
                       {{"page", "1"}, {"limit", "5"}, {"tenant_id", "12"}}},
        CashFilterCase{"property", [](auto& c) { return c.setPropertyId(4); },
                       {{"page", "1"}, {"limit", "5"}, {"property_id", "4"}}},
        CashFilterCase{"bothDates",
                       [](CashController& c) -> QCoro::Task<void> {
                           // Sends nothing by itself; the end date that follows completes the
                           // range and starts the fetch.
                           co_await c.setStartDate(QString("2026-01-01"));
                           co_await c.setEndDate(QString("2026-01-31"));
                       },
                       {{"page", "1"}, {"limit", "5"}, {"start_date", "2026-01-01"}, {"end_date", "2026-01-31"}}},
        CashFilterCase{"combined",
                       [](CashController& c) -> QCoro::Task<void> {
                           co_await c.setTenantId(3);
                           co_await c.setPropertyId(2);
                           co_await c.setTransactionType("credit");
                       },
                       {{"page", "1"}, {"limit", "5"}, {"transaction_type", "credit"}, {"tenant_id", "3"},
                        {"property_id", "2"}}},
        CashFilterCase{"clear",
                       [](CashController& c) -> QCoro::Task<void> {
                           // Gives the clearing step a filter to remove.
                           co_await c.setTenantId(3);
                           co_await c.ledger()->clearFilters();
                       },
                       {{"page", "1"}, {"limit", "5"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CashController, AStartDateAloneWaitsForItsPartnerAndClearingADateFetches)
{
    CashFixture f;
    CashController& c = f.settled();
    f.server.clear();
    runTask(c.setStartDate(QString("2026-01-01")));
    // The start date is held as a filter at once, although no request has been made for it.
    EXPECT_TRUE(c.ledger()->hasFilters());
    EXPECT_EQ(f.server.requestCount(), 0);

    // A fetch for another reason meanwhile sends the start date alone.
    c.ledger()->goToPage(2);
    ASSERT_TRUE(f.server.waitForRequests(1));
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.lastRequest().queryValue("start_date"), QString("2026-01-01"));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("end_date"));

    runTask(c.setEndDate(QString("2026-02-01")));
    // Clearing one end of the range fetches right away and does not wait for a partner, so the end
    // date goes out alone. The fetch also leaves page 2 for page 1.
    runTask(c.setStartDate(std::nullopt));
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.lastRequest().query, (CashCtlQ{{"page", "1"}, {"limit", "5"}, {"end_date", "2026-02-01"}}));
}

TEST(CashController, PageSizeChangeGoesToPageOneAndTheSameSizeDoesNothing)
{
    CashFixture f;
    // With the usual 12 rows a page of 20 could not be filled; 60 rows give three full pages at
    // that size and twelve at 5.
    f.total = 60;
    CashController& c = f.settled();
    c.ledger()->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return c.ledger()->state()->page() == 3 && !c.ledger()->state()->isBusy(); }));
    f.server.clear();
    c.ledger()->changePageSize(5);
    // A request that must not happen cannot be waited for, so the loop runs for a short while to
    // give a stray one time to show up.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), 0);
    c.ledger()->changePageSize(20);
    // Waits for the request before asking for idle, since the ledger might still look idle just
    // after the change.
    ASSERT_TRUE(f.server.waitForRequests(1));
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.lastRequest().query, (CashCtlQ{{"page", "1"}, {"limit", "20"}}));
    EXPECT_EQ(c.ledger()->state()->page(), 1);
    EXPECT_EQ(c.ledger()->state()->pageSize(), 20);
    EXPECT_EQ(c.transactions().size(), 20);
}

TEST(CashController, AFailedPageKeepsThePageShownAndItsRows)
{
    CashFixture f;
    CashController& c = f.settled();
    c.ledger()->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return c.ledger()->state()->page() == 2 && !c.ledger()->state()->isBusy(); }));
    // Copied by value, so the comparison after the failure is against the rows as they were and
    // not against the controller's live list.
    const auto rows = c.transactions();
    const int total = c.ledger()->state()->total(), pages = c.ledger()->state()->totalPages();
    // Replaces the route for every page, so only the move to page 3 below meets the failure; page
    // 2 was loaded before.
    f.server.on("GET", "/api/agent/cash", FixtureResponse::json(500, QByteArray(R"({"message":"Ledger offline"})")));
    c.ledger()->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return f.bridge.count("error") == 1; }));
    ASSERT_TRUE(f.idle());
    // The requested page becomes the shown page only after a successful answer, so rows, page
    // number and totals keep belonging together.
    EXPECT_EQ(c.ledger()->state()->page(), 2);
    EXPECT_EQ(c.transactions(), rows);
    EXPECT_EQ(c.ledger()->state()->total(), total);
    EXPECT_EQ(c.ledger()->state()->totalPages(), pages);
    EXPECT_EQ(f.bridge.messages("error"), QStringList{"Ledger offline"});

    // The next refresh reloads the page shown, not the failed one.
    f.server.on("GET", "/api/agent/cash", [&f](const RecordedRequest& r) { return cashLedgerPage(r, f.total); });
    runTask(c.ledger()->reload());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), QString("2"));
    // The same under the ledger's own name; with refresh, page 1.
    runTask(c.fetchTransactions());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), QString("2"));
    runTask(c.fetchTransactions(true));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), QString("1"));
}

TEST(CashController, AFilterChangedDuringASlowFetchIsLoadedAfterIt)
{
    CashFixture f;
    CashController& c = f.settled();
    f.server.clear();
    // Page 2 is held for 300 ms, and other pages answer at once with the single row 99. The rows
    // on screen then tell which of the two answers was applied last.
    f.server.on("GET", "/api/agent/cash", [&f](const RecordedRequest& r) {
        if (r.queryValue("page") == "2")
            return cashLedgerPage(r, f.total, 300);
        FixtureResponse filtered = cashLedgerPage(r, f.total);
        QJsonObject body = QJsonDocument::fromJson(filtered.body).object();
        // Qt's JSON objects are values, so this is a copy; each changed level has to be written
        // back into the one above it.
        QJsonObject data = body["data"].toObject();
        data["data"] = QJsonArray{QJsonObject{{"id", 99}}};
        body["data"] = data;
        return FixtureResponse::json(200, body);
    });
    c.ledger()->goToPage(2);
    // The filter must change while page 2 is still pending, so the test goes on only once the
    // server has that request.
    ASSERT_TRUE(f.server.waitForRequests(1));
    fireAndForget(c.setTransactionType("credit"), "test");
    ASSERT_TRUE(f.server.waitForRequests(2, 8000));
    ASSERT_TRUE(f.idle());
    // Exactly two: the slow page and one follow-up. The follow-up carries the new filter and
    // starts from page 1, not from the page that was being fetched.
    ASSERT_EQ(f.ledgerRequests().size(), 2);
    EXPECT_EQ(f.ledgerRequests().last().queryValue("transaction_type"), QString("credit"));
    EXPECT_EQ(f.ledgerRequests().last().queryValue("page"), QString("1"));
    EXPECT_EQ(cashRowIds(c.transactions()), QStringList{"99"});
    EXPECT_EQ(c.ledger()->state()->page(), 1);
}

TEST(CashController, LoadMoreAppendsTheNextPageAndStopsAtTheLast)
{
    CashFixture f;
    CashController& c = f.settled();
    runTask(c.ledger()->loadMore());
    runTask(c.ledger()->loadMore());
    // The first page's 5 rows, then 5 more and the last 2, are kept as one list of 12.
    EXPECT_EQ(c.transactions().size(), 12);
    EXPECT_EQ(c.ledger()->state()->page(), 3);
    f.server.clear();
    // Page 3 of 3 is already loaded, so this call has to end without a request.
    runTask(c.ledger()->loadMore());
    EXPECT_EQ(f.server.requestCount(), 0);
}

TEST(CashController, PickListsLoadOnceUnlessForcedAndTheLatestSearchWins)
{
    CashFixture f;
    CashController& c = f.settled();
    f.server.clear();
    // Not forced, and the list already has rows, so the call ends without asking the server.
    runTask(c.fetchTenantsForDropdown());
    EXPECT_EQ(f.server.requestCount(), 0);

    f.server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) {
        FixtureResponse a = cashPickAnswer(r, "T");
        // Only the first search is slow, which leaves time to ask for the two others while it is
        // open.
        a.delayMs = r.queryValue("search") == "g" ? 300 : 0;
        return a;
    });
    fireAndForget(c.fetchTenantsForDropdown(true, "g"), "test");
    ASSERT_TRUE(f.server.waitForRequests(1));
    fireAndForget(c.fetchTenantsForDropdown(true, "gr"), "test");
    fireAndForget(c.fetchTenantsForDropdown(true, "gra"), "test");
    // The loading flag has to stay set across the queued search as well; if it dropped after "g",
    // this wait would end before "gra" was sent.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoadingTenants(); }, 8000));
    QStringList searches;
    for (const auto& r : f.server.requests())
        searches << r.queryValue("search");
    // While "g" is open only the newest waiting search is kept, so "gr" gives way to "gra" and is
    // never sent.
    EXPECT_EQ(searches, (QStringList{"g", "gra"}));
    ASSERT_EQ(c.tenantsForDropdown().size(), 1);
    EXPECT_EQ(c.tenantsForDropdown().first().value("name").toString(), QString("Tgra"));
}

TEST(CashController, AnEmptyPickListIsFetchedAgainAndAFailureKeepsTheRows)
{
    CashFixture f;
    // Replaced before the first lookup, so the initial load itself receives the empty list.
    f.server.on("GET", "/api/agent/properties",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
    CashController& c = f.settled();
    EXPECT_TRUE(c.propertiesForDropdown().isEmpty());
    f.server.clear();
    // This call is not forced either, but an empty list does not count as loaded, so it asks
    // again.
    runTask(c.fetchPropertiesForDropdown());
    EXPECT_EQ(f.server.requestCount(), 1);

    f.server.on("GET", "/api/agent/tenants", FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    // Has to be forced: the tenants are already loaded, and an ordinary call would not reach the
    // failing route.
    runTask(c.fetchTenantsForDropdown(true));
    ASSERT_TRUE(spinUntil([&] { return f.bridge.count("error") == 1; }));
    EXPECT_EQ(c.tenantsForDropdown().size(), 1);
    EXPECT_TRUE(f.bridge.messages("error").first().startsWith("Failed to load tenants: "));
    EXPECT_TRUE(f.bridge.messages("error").first().contains("down"));
}

TEST(CashController, DetailsForBAfterANeverShowA)
{
    CashFixture f;
    CashController& c = f.settled();
    FixtureResponse slowA = FixtureResponse::json(200, QByteArray(R"({"data":{"id":1,"amount":5}})"));
    slowA.delayMs = 300;
    f.server.on("GET", "/api/agent/cash/1", slowA);
    f.server.on("GET", "/api/agent/cash/2", FixtureResponse::json(404, QByteArray(R"({"message":"Not found"})")));
    fireAndForget(c.fetchTransactionDetails("1"), "test");
    // The requests were not cleared here, so the fourth is the details call, after the three
    // initial loads.
    ASSERT_TRUE(f.server.waitForRequests(4));
    runTask(c.fetchTransactionDetails("2"));
    // Runs past the 300 ms delay, so the late answer for "1" has arrived by now and must have been
    // dropped rather than shown.
    spinFor(500);
    EXPECT_TRUE(c.transactionDetails().isEmpty());
    EXPECT_TRUE(c.detailState()->isNotFound() || !c.detailState()->isShowing());
    EXPECT_FALSE(c.isLoadingDetails());

    f.server.on("GET", "/api/agent/cash/2", FixtureResponse::json(200, QByteArray(R"({"data":{"id":2,"amount":7}})")));
    // The same id can be asked for again after its failure, and a good answer then replaces the
    // not-found state.
    runTask(c.fetchTransactionDetails("2"));
    EXPECT_EQ(c.transactionDetails().value("amount").toInt(), 7);
    EXPECT_TRUE(c.detailState()->matches("2"));
}

TEST(CashController, DetailsOfAnotherIdOrAnEmptyIdShowNothing)
{
    CashFixture f;
    CashController& c = f.settled();
    // The answer carries id 6 for a request for 5. Details are shown only when the two agree, so
    // this one is discarded.
    f.server.on("GET", "/api/agent/cash/5", FixtureResponse::json(200, QByteArray(R"({"data":{"id":6}})")));
    runTask(c.fetchTransactionDetails("5"));
    EXPECT_TRUE(c.transactionDetails().isEmpty());
    f.server.clear();
    runTask(c.fetchTransactionDetails(""));
    EXPECT_EQ(f.server.requestCount(), 0);
    // An empty id ends in the not-found state directly, without a request.
    EXPECT_TRUE(c.detailState()->isNotFound());
}

TEST(CashController, AdjustmentSignFollowsTheType)
{
    CashFixture f;
    CashController& c = f.settled();
    f.server.on("POST", "/api/agent/cash/adjustment", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    // The caller passes a positive amount and the type decides the sign: 250 goes out as -250 for
    // "debit" and as 250 for "credit".
    EXPECT_TRUE(runTask(c.addAdjustment("debit", Money::fromWhole(250))));
    EXPECT_EQ(f.server.lastRequest().jsonBody().value("amount").toDouble(), -250.0);
    EXPECT_TRUE(runTask(c.addAdjustment("credit", Money::fromWhole(250))));
    EXPECT_EQ(f.server.lastRequest().jsonBody().value("amount").toDouble(), 250.0);

    f.server.on("POST", "/api/agent/cash/adjustment",
                FixtureResponse::json(422, QByteArray(R"({"message":"Insufficient cash balance"})")));
    // A refusal comes back as false and as a message on the bridge; the exception from the service
    // does not reach the caller.
    EXPECT_FALSE(runTask(c.addAdjustment("debit", Money::fromWhole(1'000'000'000))));
    ASSERT_TRUE(spinUntil([&] { return f.bridge.count("error") == 1; }));
    EXPECT_EQ(f.bridge.messages("error"), QStringList{"Insufficient cash balance"});
}

TEST(CashController, ExportNamesTheFileAndReportsOnlyASave)
{
    CashFixture f;
    CashController& c = f.settled();
    QTemporaryDir dir;
    f.bridge.folder = dir.path();
    // Set before the route is replaced; the export below has to carry the filter that the ledger
    // is using.
    runTask(c.setTransactionType("credit"));
    f.server.on("GET", "/api/agent/cash", [](const RecordedRequest& r) {
        // Export and ledger share one path, and the download key is what tells them apart. A
        // ledger fetch still gets valid JSON.
        if (r.queryValue("download") != "true")
            return FixtureResponse::json(200, QByteArray(R"({"data":{"data":[]}})"));
        return FixtureResponse::text(200, "%PDF-1.4", "application/pdf");
    });
    EXPECT_TRUE(runTask(c.exportTransactions("pdf")));
    EXPECT_EQ(f.server.lastRequest().query,
              (CashCtlQ{{"download", "true"}, {"format", "pdf"}, {"transaction_type", "credit"}}));
    // This answer has no Content-Disposition header, so the controller makes up the name itself;
    // the extension follows the requested format.
    EXPECT_TRUE(f.bridge.askedName.startsWith("Cash_Ledger_")) << f.bridge.askedName.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"Cash_Ledger_*.pdf"}, QDir::Files).size(), 1);
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").contains("Export downloaded successfully."); }))
        << f.bridge.messages("success").join("|").toStdString();

    f.server.on("GET", "/api/agent/cash", [](const RecordedRequest&) {
        FixtureResponse file = FixtureResponse::text(200, "PK", "application/octet-stream");
        // When the server names the file, that name is offered in place of the generated one.
        file.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"cash_ledger_2026.xlsx\"")));
        return file;
    });
    EXPECT_TRUE(runTask(c.exportTransactions("excel")));
    EXPECT_TRUE(f.bridge.askedName.startsWith("cash_ledger_2026")) << f.bridge.askedName.toStdString();

    // A cancelled save reports nothing.
    f.bridge.folder.reset();
    f.bridge.shown.clear();
    EXPECT_FALSE(runTask(c.exportTransactions("csv")));
    spinFor(50);
    EXPECT_FALSE(f.bridge.messages("success").contains("Export downloaded successfully."));

    f.server.on("GET", "/api/agent/cash", FixtureResponse::json(500, QByteArray("{}")));
    f.bridge.shown.clear();
    // Started only now, so the log line checked below comes from this last export.
    LogCapture log;
    EXPECT_FALSE(runTask(c.exportTransactions("csv")));
    ASSERT_TRUE(spinUntil([&] { return f.bridge.count("error") == 1; }));
    // The body "{}" has no message to show, so the text is built from the status.
    EXPECT_EQ(f.bridge.messages("error"), QStringList{"Failed to download cash transactions: 500"});
    EXPECT_TRUE(log.contains("Error exporting cash ledger: "));
}

TEST(CashController, SignOutClearsEverything)
{
    CashFixture f;
    CashController& c = f.settled();
    // Adds the clearers collected from the feature modules, so that runAll below has the
    // controller's among those it runs.
    for (const auto& clearer : FeatureModules::collected().clearers())
        SessionClearers::add(clearer.name, clearer.clear);
    runTask(c.setTenantId(1));
    ASSERT_TRUE(f.idle());
    // The state must be there before sign-out, or the checks for emptiness further down would
    // prove nothing.
    ASSERT_FALSE(c.transactions().isEmpty());
    ASSERT_TRUE(c.ledger()->hasFilters());
    ASSERT_FALSE(c.tenantsForDropdown().isEmpty());
    // What the controller holds when its last change signal goes out on the way down.
    struct Seen {
        bool signalled = false;
        // The counts start at -1 and the filter flag at true, values the checks below do not
        // accept, so a handler that never ran cannot pass for a cleared controller.
        qsizetype transactions = -1, tenants = -1, properties = -1;
        bool filters = true, answered = false;
        std::optional<qint64> tenantId;
    } seen;
    // The handler runs at every signal and overwrites what it stored, so the last signal before
    // destruction is the one that counts.
    QObject::connect(&c, &CashController::detailsChanged, [&seen, ctl = &c] {
        seen.signalled = true;
        seen.transactions = ctl->transactions().size();
        seen.tenants = ctl->tenantsForDropdown().size();
        seen.properties = ctl->propertiesForDropdown().size();
        seen.filters = ctl->ledger()->hasFilters();
        seen.tenantId = ctl->filters().tenantId;
        seen.answered = ctl->ledger()->state()->hasAnswer();
    });
    // A QPointer turns null when its object is destroyed, which shows that the controller is
    // really gone and not just out of the registry.
    QPointer<CashController> old(&c);
    SessionClearers::runAll();
    EXPECT_TRUE(spinUntil([&] { return old.isNull(); }));
    // Only the instance is gone; the factory stays registered, and the lookup further down makes a
    // new controller from it.
    EXPECT_FALSE(Registry::instance().isMade<CashController>());
    ASSERT_TRUE(seen.signalled);
    EXPECT_EQ(seen.transactions, 0);
    EXPECT_EQ(seen.tenants, 0);
    EXPECT_EQ(seen.properties, 0);
    EXPECT_FALSE(seen.filters);
    EXPECT_FALSE(seen.tenantId);
    EXPECT_FALSE(seen.answered);

    // The next session's ledger starts on page 1 without the old tenant filter.
    f.server.clear();
    // The cached pointer refers to the destroyed controller, so it must be dropped before
    // settled() looks one up again. The requests were cleared for the same step, so its count of
    // three covers only the new loads.
    f.c = nullptr;
    CashController& next = f.settled();
    EXPECT_FALSE(next.ledger()->hasFilters());
    ASSERT_FALSE(f.ledgerRequests().isEmpty());
    EXPECT_EQ(f.ledgerRequests().first().query, (CashCtlQ{{"page", "1"}, {"limit", "5"}}));
}

struct CashLabelCase {
    const char* row;
    const char* tenant;
    const char* property;
    // nullopt means that the row has no usable integer id.
    std::optional<qint64> id;
};

class CashPickLabelTest : public ::testing::TestWithParam<CashLabelCase> {};

// Each row goes through the tenant label, the property label and the id reader, so one row shows
// how the three differ.
TEST_P(CashPickLabelTest, LabelsFollowTheFieldRules)
{
    const QJsonObject row = QJsonDocument::fromJson(GetParam().row).object();
    EXPECT_EQ(CashController::tenantLabel(row), QString(GetParam().tenant));
    EXPECT_EQ(CashController::propertyLabel(row), QString(GetParam().property));
    EXPECT_EQ(CashController::pickRowId(row), GetParam().id);
}

// "name" wins over the more specific fields, and a null counts as missing, so
// {"name":null,"tenant_name":"T6"} gives "T6". Labels are trimmed, and first and last names are
// joined when there is no full name. With nothing to show, a tenant falls back to "Tenant 5" with
// its id but a property to plain "Property". The text id "12" reads as 12, while "7a" gives no id
// at all and leaves the label untouched.
INSTANTIATE_TEST_SUITE_P(
    All, CashPickLabelTest,
    ::testing::Values(CashLabelCase{R"({"id":1,"name":"Grace Achieng","tenant_name":"x"})", "Grace Achieng", "Grace Achieng", 1},
                      CashLabelCase{R"({"id":"12","tenant_name":" Ann ","property_name":"Ruaka"})", "Ann", "Ruaka", 12},
                      CashLabelCase{R"({"id":3,"first_name":"Brian"})", "Brian", "Property", 3},
                      CashLabelCase{R"({"id":4,"first_name":"Brian","last_name":"Otieno"})", "Brian Otieno", "Property", 4},
                      CashLabelCase{R"({"id":5})", "Tenant 5", "Property", 5},
                      CashLabelCase{R"({"id":6,"name":null,"tenant_name":"T6"})", "T6", "Property", 6},
                      CashLabelCase{R"({"id":"7a","name":"Bad"})", "Bad", "Bad", std::nullopt},
                      CashLabelCase{R"({"name":"NoId"})", "NoId", "NoId", std::nullopt}));

TEST(CashController, AppliedFiltersReadTheFieldLabelsAndIdsAsIntegers)
{
    CashFixture f;
    // The id is sent as text while the filter is set as the integer 12, so the name is found only
    // if both are compared as integers.
    f.server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, QByteArray(
        R"({"success":true,"data":[{"id":"12","first_name":"Ann","last_name":"Mwangi"}]})")));
    CashController& c = f.settled();
    EXPECT_TRUE(c.appliedFilterSummary().isEmpty());
    EXPECT_EQ(c.tenantFilterText(), QString("All Tenants"));
    runTask(c.setTenantId(12));
    // The fixture's property list holds only id 1, so there is no label for 77 and the summary
    // shows "ID: 77" instead.
    runTask(c.setPropertyId(77));
    runTask(c.setTransactionType("adjustment"));
    runTask(c.setStartDate(QString("2026-01-01")));
    runTask(c.setEndDate(QString("2026-01-31")));
    ASSERT_TRUE(f.idle());
    using Summary = QList<QPair<QString, QString>>;
    EXPECT_EQ(c.appliedFilterSummary(), (Summary{{"Type", "adjustment"}, {"Tenant", "Ann Mwangi"}, {"Property", "ID: 77"},
                                                 {"Start Date", "2026-01-01"}, {"End Date", "2026-01-31"}}));
    EXPECT_EQ(c.tenantFilterText(), QString("Ann Mwangi"));
    EXPECT_EQ(c.propertyFilterText(), QString("All Properties"));
}

} // namespace
