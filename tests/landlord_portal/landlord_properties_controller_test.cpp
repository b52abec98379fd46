/*
 * Runs a LandlordPropertiesController against a local HTTP server with canned replies, then checks
 * what the controller holds, which messages it shows and which requests it sent. PropertiesFixture
 * registers the API service and the controller and waits for the opening list fetch, so a test
 * begins with five rows loaded. A test then replaces a route's reply, runs a controller task and
 * reads the state or the recorded requests. The registry is one shared instance, so it has to be
 * reset before the next fixture is built.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString kList = "/api/landlord/properties";

// Ids run on from the first: rowsOf(6, 5) gives ids 6 to 10, which is page 2 at five a page.
QJsonArray rowsOf(int from, int count)
{
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(QJsonObject{{"id", i}, {"property_name", "Property " + QString::number(i)}, {"status", "active"}});
    return rows;
}

// Only an undefined pagination leaves the key out. A default QJsonValue() is null, not undefined,
// so it is sent as "pagination": null.
QJsonObject listBody(const QJsonArray& rows, const QJsonValue& pagination)
{
    QJsonObject data{{"properties", rows}};
    if (!pagination.isUndefined())
        data.insert("pagination", pagination);
    return {{"success", true}, {"data", data}};
}

QJsonObject propertyBody(qint64 id, const QString& name)
{
    return {{"success", true}, {"data", QJsonObject{{"id", id}, {"property_name", name}, {"total_files", 3}}}};
}

struct PropertiesFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Borrowed from the registry and not deleted here; don't use it after a reset.
    LandlordPropertiesController* c = nullptr;

    PropertiesFixture()
    {
        // The route must stand before the controller is created below, because its first fetch
        // goes out without a test asking for it.
        server.on("GET", kList,
                  FixtureResponse::json(200, listBody(rowsOf(1, 5), QJsonObject{{"page", 1}, {"limit", 5}, {"total", 12}, {"totalPages", 3}})));
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordPropertiesController>();
        c = &Registry::instance().find<LandlordPropertiesController>();
        // Both conditions count: the controller may be idle before the fetch starts, and a request
        // may be counted before its reply is handled. ASSERT macros can't be used in a
        // constructor, so a timeout is recorded and the test goes on.
        EXPECT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && server.requestCount() >= 1; }));
    }
    // This body runs before the members are destroyed, so the registry is reset while the server
    // and the bridge still exist.
    ~PropertiesFixture() { Registry::instance().reset(); }
    // Matches the whole path, so requests for one property or its units are left out.
    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kList)
                out.append(r);
        return out;
    }
};

} // namespace

TEST(LandlordPropertiesController, RepliesSetTheCountsByTheirRules)
{
    struct Case {
        const char* name;
        QJsonValue pagination;
        int total, pages, pageSize;
    };
    // The fixture has already loaded total 12 and 3 pages, so 0 and 1 show that old counts don't
    // linger. Without totalPages, 12 rows at 5 a page round up to 3 pages. Zero pages becomes 1. A
    // limit of 50 is taken over as page size, while 7 is not and the size stays 5.
    const QList<Case> cases{
        {"no pagination", QJsonValue(), 0, 1, 5},
        {"twelve without pages", QJsonObject{{"total", 12}}, 12, 3, 5},
        {"zero pages", QJsonObject{{"total", 0}, {"totalPages", 0}}, 0, 1, 5},
        {"limit 50", QJsonObject{{"total", 12}, {"limit", 50}, {"totalPages", 1}}, 12, 1, 50},
        {"limit 7", QJsonObject{{"total", 12}, {"limit", 7}, {"totalPages", 2}}, 12, 2, 5},
    };
    for (const Case& k : cases) {
        // A new fixture for each case keeps the page size of 50 from carrying over into the next
        // one.
        PropertiesFixture f;
        f.server.on("GET", kList, FixtureResponse::json(200, listBody(rowsOf(1, 5), k.pagination)));
        runTask(f.c->refreshProperties(true));
        EXPECT_EQ(f.c->list()->state()->total(), k.total) << k.name;
        EXPECT_EQ(f.c->list()->state()->totalPages(), k.pages) << k.name;
        EXPECT_EQ(f.c->list()->state()->page(), 1) << k.name;
        EXPECT_EQ(f.c->list()->state()->pageSize(), k.pageSize) << k.name;
        EXPECT_EQ(f.c->list()->rows().size(), 5) << k.name;
        // The fixture's destructor resets again at the end of the pass, so reset must bear a
        // second call.
        Registry::instance().reset();
    }
}

TEST(LandlordPropertiesController, ARefusedReplyShowsItsMessageAndKeepsTheList)
{
    PropertiesFixture f;
    // The status is 200, so the refusal is read from the success flag in the body.
    f.server.on("GET", kList, FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "Not today"}}));
    runTask(f.c->applyFilters());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Not today"});
    EXPECT_EQ(f.c->list()->rows().size(), 5);
}

TEST(LandlordPropertiesController, ASearchTypedDuringAFetchIsSentAfterIt)
{
    PropertiesFixture f;
    FixtureResponse slow = FixtureResponse::json(200, listBody(rowsOf(6, 5), QJsonObject{{"page", 2}, {"total", 12}, {"totalPages", 3}}));
    // The delay keeps the page 2 fetch running while the search comes in.
    slow.delayMs = 300;
    f.server.on("GET", kList, slow);
    f.c->goToPage(2);
    ASSERT_TRUE(f.c->list()->state()->isBusy());
    fireAndForget(f.c->searchProperties("Nyali"), "test");
    // Three requests are the fixture's opening fetch, page 2 and the search. The search gets the
    // same slow reply, so the limit leaves room for both delays.
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 3 && !f.c->list()->state()->isBusy(); }, 8000));
    EXPECT_EQ(f.listRequests().last().queryValue("search"), "Nyali");
    // A new search starts at page 1, although page 2 was just asked for.
    EXPECT_EQ(f.listRequests().last().queryValue("page"), "1");
    EXPECT_TRUE(f.c->isSearching());
}

TEST(LandlordPropertiesController, ClearFiltersAsksForFiveWithoutFilters)
{
    PropertiesFixture f;
    f.server.on("GET", kList, FixtureResponse::json(200, listBody(rowsOf(1, 20), QJsonObject{{"limit", 20}, {"total", 12}})));
    f.c->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return !f.c->list()->state()->isBusy() && f.c->list()->state()->pageSize() == 20; }));
    f.c->setSelectedStatus(QStringLiteral("inactive"));
    runTask(f.c->applyFilters());
    // Shows that the filter was really sent; without this, its absence after clearing would prove
    // nothing.
    EXPECT_EQ(f.listRequests().last().queryValue("status"), "inactive");
    runTask(f.c->clearFilters());
    const RecordedRequest last = f.listRequests().last();
    // Comparing the raw query rules out any leftover parameter and shows the page size going back
    // from 20 to 5.
    EXPECT_EQ(last.rawQuery, "page=1&limit=5");
    EXPECT_EQ(f.c->selectedStatus(), std::nullopt);
}

TEST(LandlordPropertiesController, PropertyBNeverShowsAAndAFailureReadsNotFound)
{
    PropertiesFixture f;
    f.server.on("GET", kList + "/1", FixtureResponse::json(200, propertyBody(1, "Alpha")));
    f.server.on("GET", kList + "/1/units",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"units", QJsonArray{QJsonObject{{"id", 4}, {"unit_label", "A4"}}}}}}}));
    runTask(f.c->fetchPropertyDetails("1"));
    ASSERT_TRUE(f.c->selectedProperty().has_value());
    EXPECT_EQ(f.c->unitsOf("1").size(), 1);

    FixtureResponse slow = FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Database down"}});
    slow.delayMs = 200;
    f.server.on("GET", kList + "/2", slow);
    // Not awaited, so the checks below see the state while the reply is still held back.
    fireAndForget(f.c->fetchPropertyDetails("2"), "test");
    // While B loads, A is gone.
    EXPECT_FALSE(f.c->selectedProperty().has_value());
    EXPECT_TRUE(f.c->unitsOf("2").isEmpty());
    EXPECT_TRUE(f.c->unitsOf("1").isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !f.c->isLoadingDetails(); }, 8000));
    EXPECT_FALSE(f.c->selectedProperty().has_value());
    EXPECT_TRUE(f.c->details()->isNotFound() || !f.c->details()->error().isEmpty());
    // Here the server's message gets a prefix, unlike a refused list reply, which is shown as it
    // came.
    EXPECT_EQ(f.ui.messages("error"), QStringList{"An error occurred while fetching property details: Database down"});

    // "abc" sends nothing.
    const int before = f.server.requestCount();
    runTask(f.c->fetchPropertyDetails("abc"));
    EXPECT_EQ(f.server.requestCount(), before);
    EXPECT_FALSE(f.c->selectedProperty().has_value());
}

TEST(LandlordPropertiesController, UnitsComeFromUnitsOrDataAndAReplyWithoutAListHasNone)
{
    struct Case {
        const char* name;
        QJsonObject data;
        int units;
    };
    // The list may stand under "units" or "data". With neither, the property has no units and the
    // fetch still completes.
    const QList<Case> cases{{"units", QJsonObject{{"units", QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}}}}, 2},
                            {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}}, 1},
                            {"none", QJsonObject{{"count", 0}}, 0}};
    for (const Case& k : cases) {
        PropertiesFixture f;
        f.server.on("GET", kList + "/7", FixtureResponse::json(200, propertyBody(7, "Seven")));
        f.server.on("GET", kList + "/7/units", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", k.data}}));
        runTask(f.c->fetchPropertyDetails("7"));
        EXPECT_EQ(f.c->unitsOf("7").size(), k.units) << k.name;
        Registry::instance().reset();
    }
}
