/*
 * Checks how one property is presented, first through the PropertyDetailsText helpers as plain
 * functions on JSON, then through real widgets fed by a local HTTP server. The widget tests share
 * DetailsFixture: it registers the services against its own server, canned replies included, and
 * then hands out the controller. A test opens a page inside the fixture's window, spins the event
 * loop until the replies have landed, drives buttons or row actions, and reads the result from
 * labels, the request log, the router location and the recorded dialogs. Routes must be set before
 * the action that needs them, and the log is cleared once loading is done where later requests are
 * counted.
 */
#include "agent/api/agent_api_service.h"
#include "banking/api/agent_banking_api_service.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/property_details_screen.h"
#include "properties/screens/property_details_text.h"
#include "properties/screens/property_units_section.h"
#include "properties/screens/properties_screen.h"
#include "properties/screens/unit_details_screen.h"
#include "services/property_files/property_files_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace PT = PropertyDetailsText;

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up as missing fields in the expectations.
QJsonObject detailsJson(const char* text) { return QJsonDocument::fromJson(text).object(); }

Property detailsProperty(const char* text) { return Property::fromJson(detailsJson(text)); }

// The numbers disagree on purpose-relevant points: total_units is 3 but two units are listed, so
// the pill reads "3 Units" while the heading reads "Property Units (2)". A1 is occupied and A2 is
// free, and A2 has the lower rent, 12000.9. The name is pasted into the JSON unescaped, so it must
// not contain a quote or a backslash.
QJsonObject detailsRecord(int id, const QString& name)
{
    return detailsJson(QStringLiteral(R"({"id": %1, "property_name": "%2", "total_units": 3, "total_images": 7,
        "landlord_id": 4, "landlord_email": "owner@example.co.ke", "country": null,
        "units": [{"id": 11, "unit_label": "A1", "unit_type": "apartment", "status": "occupied", "rent_amount": 15000,
                   "bedrooms": 2, "bathrooms": 1, "occupant_name": "Grace Achieng", "creator_name": "Amina Wanjiru"},
                  {"id": 12, "unit_label": "A2", "status": "vacant", "rent_amount": 12000.9, "bedrooms": "2.5"}]})")
                           .arg(id)
                           .arg(name)
                           .toUtf8());
}

// Gives n usable images and one more whose view_url is empty. The page test asks for 7 here and
// expects 7 images, not 8, so the blank one has to be dropped on the way. Ids start at 1, which is
// why the tile at index i shows the URL ending in i + 1.
QJsonObject detailsFiles(int n)
{
    QJsonArray files;
    for (int i = 0; i < n; ++i)
        files.append(QJsonObject{{"id", i + 1}, {"file_category", "image"},
                                 {"view_url", QStringLiteral("http://127.0.0.1:1/storage/p/%1.png").arg(i + 1)}});
    files.append(QJsonObject{{"id", 99}, {"file_category", "image"}, {"view_url", ""}});
    return {{"success", true}, {"data", files}};
}

// Declaration order matters here. The duration override is built first and destroyed last, so it
// covers the whole life of the server, router and window. The window comes after the router and
// server, so its child pages are deleted while both still exist.
struct DetailsFixture {
    explicit DetailsFixture(QSize size = QSize(1280, 900)) : timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/properties/1",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", detailsRecord(1, "Kilimani Heights")}}));
        // An empty list on one page, for requests that want the list of properties rather than one
        // record. The test with a non-numeric id accepts this path for that reason.
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QJsonObject{{"success", true},
                  {"data", QJsonObject{{"properties", QJsonArray{}}, {"pagination", QJsonObject{{"page", 1}, {"total", 0}, {"totalPages", 1}}}}}}));
        server.on("GET", "/api/agent/properties/files/get-property-files", FixtureResponse::json(200, detailsFiles(7)));
        window.resize(size);
        window.show();
        // A layout constructed with a widget as parent installs itself on it, so window.layout()
        // is already set on the next line and in open().
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        DialogUtils::setRootWindow(&window);
        RouterDelegate::setRoot(&router);
        Registry::instance().lazyPut<PropertyController>();
        controller = &Registry::instance().find<PropertyController>();
    }
    ~DetailsFixture()
    {
        // The destructor body runs before the members are destroyed, so both global pointers are
        // cleared while the router and window they point to are still alive.
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    // Copies the current durations and shortens just three waits to 1 ms, so the refresh, drawer
    // action and panel slide finish well within the spin loops. Other durations keep their values.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        d.of<PropertyTimings>().drawerActionWait = std::chrono::milliseconds(1);
        d.kit.panelSlide = std::chrono::milliseconds(1);
        return d;
    }
    // The window owns the page through the parent argument, so the caller need not delete it,
    // though it may do so early to close the page. The page is placed directly in the window and
    // not built by the router, so it stays open when the router's location changes.
    PropertyDetailsScreen* open(const QString& id)
    {
        auto* page = new PropertyDetailsScreen(id, &window);
        window.layout()->addWidget(page);
        return page;
    }
    // Matches the path exactly. The query string is held apart in rawQuery, so a request with
    // parameters is still found by its bare path.
    QList<RecordedRequest> to(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // Searches all levels below root and returns one entry per label of that name. Comparing with
    // a one-element list therefore also proves that the label exists exactly once.
    QStringList texts(QWidget* root, const QString& name) const
    {
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }

    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router{QStringLiteral("/agent/properties/1")};
    QWidget window;
    PropertyController* controller = nullptr;
};

} // namespace

TEST(PropertyDetailsText, GalleryTilesAndOverlays)
{
    struct Case {
        int loaded;
        std::optional<qint64> total;
        bool compact;
        QList<int> tiles;
        QString overlay;
        int count;
    };
    // The wide plan has five tiles and the compact one four, whose last tile repeats image 0.
    // Tiles without an image of their own also fall back to 0. The overlay is the total minus the
    // distinct images shown: 7 - 5 gives +2, 20 - 2 gives +18, and compact 5 - 3 gives +2. It
    // stops at +9999, so 20000 - 3 is capped. A given total wins over the loaded count even when
    // it is 0, and with nothing loaded there are no tiles and no overlay.
    const QList<Case> cases{
        {7, std::nullopt, false, {0, 1, 2, 3, 4}, "+2", 7},
        {2, 20, false, {0, 1, 0, 0, 0}, "+18", 20},
        {5, std::nullopt, true, {0, 1, 2, 0}, "+2", 5},
        {3, std::nullopt, true, {0, 1, 2, 0}, "", 3},
        {4, 0, false, {0, 1, 2, 3, 0}, "", 0},
        {3, 20000, true, {0, 1, 2, 0}, "+9999", 20000},
        {0, 5, false, {}, "", 5},
    };
    for (const Case& c : cases) {
        const auto plan = PT::galleryPlan(c.loaded, c.total, c.compact);
        EXPECT_EQ(plan.tiles, c.tiles) << c.loaded;
        EXPECT_EQ(plan.overlay, c.overlay) << c.loaded;
        EXPECT_EQ(plan.total, c.count) << c.loaded;
    }
}

TEST(PropertyDetailsText, HeaderFigures)
{
    // A rent of 0 and the unreadable "x" are left out, so the lowest is 12000.9 and not 0. Rooms
    // are summed over the units: bathrooms 2 and "1" make 3. For bedrooms the number 2.5 counts as
    // 2 while the string "2.5" adds nothing, giving 2. The unit figure comes from total_units and
    // not from the array, hence 0 in spite of five units.
    const Property p = detailsProperty(R"({"id": 1, "units": [{"rent_amount": 0}, {"rent_amount": "15000.00"},
        {"rent_amount": 12000.9, "bedrooms": "2.5", "bathrooms": 2}, {"bedrooms": 2.5, "bathrooms": "1"}, {"rent_amount": "x"}]})");
    const auto f = PT::headerFigures(p);
    ASSERT_TRUE(f.lowestRent.has_value());
    EXPECT_EQ(*f.lowestRent, Money::parse("12000.9"));
    // The digits drop the cents without rounding up. The page label that is also called rentDigits
    // shows the formatted amount with its cents instead.
    EXPECT_EQ(PT::rentDigits(*f.lowestRent), "12000");
    EXPECT_EQ(f.bedrooms, 2);
    EXPECT_EQ(f.bathrooms, 3);
    EXPECT_EQ(f.units, 0);
    const auto none = PT::headerFigures(detailsProperty(R"({"id": 1, "total_units": 1})"));
    EXPECT_FALSE(none.lowestRent.has_value());
    EXPECT_EQ(none.units, 1);
}

TEST(PropertyDetailsText, InformationCardRows)
{
    using Rows = QList<PT::InfoRow>;
    // Empty and absent fields are treated differently from card to card. The empty description
    // gives no row, but the empty city keeps its row with an empty value, and a missing country
    // becomes Kenya. A latitude of -1.0 keeps its decimal in the coordinates.
    const Property full = detailsProperty(R"({"id": 1, "property_name": "Kilimani Heights", "property_code": "PRP-1",
        "property_type": "MIXED_USE", "status": "active", "total_units": 4, "units_count": 3, "description": "",
        "address_line1": "Plot 7", "city": "", "gps_latitude": -1.0, "gps_longitude": 36.7856,
        "landlord_id": 4, "landlord_company_name": "Kamau Holdings Ltd", "landlord_email": "a.very.long.address@kamauholdings.co.ke",
        "landlord_phone": "254733112233"})");
    EXPECT_EQ(PT::basicRows(full), (Rows{{"Property Name", "Kilimani Heights"}, {"Property Code", "PRP-1"}, {"Property Type", "Mixed Use"},
                                         {"Status", "Active"}, {"Total Units", "4"}, {"Units Count", "3"}}));
    EXPECT_EQ(PT::locationRows(full),
              (Rows{{"Address Line 1", "Plot 7"}, {"City", ""}, {"Country", "Kenya"}, {"GPS Coordinates", "-1.0, 36.7856"}}));
    EXPECT_EQ(PT::landlordRows(full), (Rows{{"Company", "Kamau Holdings Ltd"}, {"Email", "a.very.long.address@kamauho..."},
                                            {"Phone", "254733112233"}}));
    // Name, type and status always get a row, with "N/A" as the fallback, while code and counts
    // vanish when absent. One coordinate alone gives no GPS row. A company name without a
    // landlord_id still counts as no landlord.
    const Property bare = detailsProperty(R"({"id": 2, "landlord_company_name": "Ghost", "gps_latitude": 1.5})");
    EXPECT_EQ(PT::basicRows(bare), (Rows{{"Property Name", "N/A"}, {"Property Type", "N/A"}, {"Status", "N/A"}}));
    EXPECT_EQ(PT::locationRows(bare), (Rows{{"Country", "Kenya"}}));
    EXPECT_EQ(PT::landlordRows(bare), (Rows{{"Landlord", "No landlord assigned"}}));
    // The limit for an email is 30 characters. At 31 the value is cut to its first 27 plus three
    // dots, so the result is again 30 long.
    EXPECT_EQ(PT::infoValue("Email", QString(30, 'a')), QString(30, 'a'));
    EXPECT_EQ(PT::infoValue("Email", QString(31, 'a')), QString(27, 'a') + "...");
}

TEST(PropertyDetailsText, UnitStatusBadgeAllocateAndDelete)
{
    struct Case {
        const char* unit;
        QString badge;
        QColor text;
        bool allocate;
        bool deleteEnabled;
        QString occupant;
    };
    // Status is compared without regard to case, and it alone decides the actions: a missing or
    // maintenance status allows allocating and archiving, and so does a vacant unit that still
    // carries an occupant name. A blank name on an occupied unit falls back to the word
    // "Occupied".
    const QList<Case> cases{
        {R"({"status": "vacant"})", "Vacant", QColor(0x388E3C), true, true, "N/A"},
        {R"({"status": "OCCUPIED"})", "Occupied", QColor(0x1976D2), false, false, "Occupied"},
        {R"({})", "N/A", QColor(0x616161), true, true, "N/A"},
        {R"({"status": "maintenance"})", "Maintenance", QColor(0xF57C00), true, true, "N/A"},
        {R"({"status": "occupied", "occupant_name": "  "})", "Occupied", QColor(0x1976D2), false, false, "Occupied"},
        {R"({"status": "vacant", "occupant_name": "Grace"})", "Vacant", QColor(0x388E3C), true, true, "Grace"},
    };
    for (const Case& c : cases) {
        const QJsonObject u = detailsJson(c.unit);
        EXPECT_EQ(PT::unitStatusText(u), c.badge) << c.unit;
        EXPECT_EQ(PT::unitStatusColors(u.value("status")).text, c.text) << c.unit;
        const auto actions = PT::unitActions(u);
        // The two actions are judged differently. Allocating is offered or left out of the list
        // altogether, whereas deleting also depends on the entry's enabled flag, so an entry that
        // is listed but disabled reads as false.
        bool allocate = false, deletable = false;
        for (const auto& a : actions) {
            allocate |= a.key == "allocate";
            if (a.key == "delete")
                deletable = a.enabled;
        }
        EXPECT_EQ(allocate, c.allocate) << c.unit;
        EXPECT_EQ(deletable, c.deleteEnabled) << c.unit;
        EXPECT_EQ(PT::occupantCell(u).text, c.occupant) << c.unit;
    }
    // The flag follows the presence of occupant_name and not its content: an empty name still sets
    // it, a missing key does not, although both units are occupied.
    EXPECT_TRUE(PT::occupantCell(detailsJson(R"({"status": "occupied", "occupant_name": ""})")).named);
    EXPECT_FALSE(PT::occupantCell(detailsJson(R"({"status": "occupied"})")).named);
}

TEST(PropertyDetailsText, AmountsShowAsReceived)
{
    // Amounts may arrive as numbers or as strings, and both get thousands separators and two
    // decimals. A key that is absent yields an undefined value, which must read "N/A" and not
    // zero.
    const QJsonObject u = detailsJson(R"({"a": 15000, "b": 15000.5, "c": "15000.00", "d": 15000.0, "e": 10})");
    EXPECT_EQ(PT::moneyText(u.value("a")), "KSh 15,000.00");
    EXPECT_EQ(PT::moneyText(u.value("b")), "KSh 15,000.50");
    EXPECT_EQ(PT::moneyText(u.value("c")), "KSh 15,000.00");
    // The JSON reader keeps a whole number sent as 15000.0 as the integer 15000.
    EXPECT_EQ(PT::moneyText(u.value("d")), "KSh 15,000.00");
    EXPECT_EQ(PT::valueText(QJsonValue(15000.25)), "15000.25");
    EXPECT_EQ(PT::moneyText(u.value("none")), "N/A");
    EXPECT_EQ(PT::percentText(u.value("e")), "10%");
    const auto facts = PT::unitFacts(detailsJson(R"({"unit_type": "OFFICE", "bedrooms": 2, "bathrooms": 1, "rent_amount": 5, "deposit_amount": 5})"));
    ASSERT_EQ(facts.size(), 5);
    EXPECT_EQ(facts[0].value, "Office");
    EXPECT_EQ(facts[4].label, "Deposit");
}

TEST(PropertyDetailsScreen, ARouteIdThatIsNoNumberSendsNothing)
{
    DetailsFixture f;
    auto* page = f.open("abc");
    // There is no event to wait for when nothing should be sent, so a fixed pause gives a stray
    // request time to reach the log. Only requests that do not involve the route id are accepted
    // below.
    spinFor(50);
    for (const auto& r : f.server.requests())
        EXPECT_TRUE(r.path == "/api/agent/properties" || r.path == "/api/agent/landlords") << r.path.toStdString();
    EXPECT_EQ(page->scaffold()->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_EQ(f.texts(page, "notFoundText"), QStringList{"Property not found"});
    EXPECT_NE(page->findChild<QPushButton*>("notFoundRetryButton"), nullptr);
}

TEST(PropertyDetailsScreen, ShowsTheRecordImagesCardsAndUnits)
{
    DetailsFixture f;
    auto* page = f.open("1");
    // The record and the images come from separate requests, so the wait covers both. Checking the
    // content alone could read the gallery before its images are in.
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages() && page->propertyImages().size() == 7; }));
    const auto images = f.to("GET", "/api/agent/properties/files/get-property-files");
    ASSERT_EQ(images.size(), 1);
    // A property's own images are requested with the literal text null as unit_id, not by leaving
    // the parameter out.
    EXPECT_EQ(images[0].rawQuery, "property_id=1&unit_id=null&file_category=image");
    QWidget* content = page->content();
    EXPECT_EQ(f.texts(content, "propertyTitle"), QStringList{"Kilimani Heights"});
    EXPECT_EQ(f.texts(content, "rentDigits"), QStringList{"KSh 12,000.90 "});
    EXPECT_EQ(f.texts(content, "unitsPillText"), QStringList{"3 Units"});
    EXPECT_EQ(f.texts(content, "bedsPillText"), QStringList{"2 Beds"});
    for (int i = 0; i < 5; ++i) {
        auto* tile = content->findChild<QWidget*>(QStringLiteral("galleryTile%1").arg(i));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->property("imageUrl").toString(), QStringLiteral("http://127.0.0.1:1/storage/p/%1.png").arg(i + 1));
    }
    EXPECT_EQ(f.texts(content, "galleryOverlay"), QStringList{"+2"});
    EXPECT_EQ(content->findChild<QPushButton*>("manageImagesButton")->text(), "Manage Images (7)");
    EXPECT_EQ(f.texts(content, "unitsHeading"), QStringList{"Property Units (2)"});
    auto* section = content->findChild<PropertyUnitsSection*>();
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->model(), nullptr);
    EXPECT_EQ(section->model()->columnCount(), 10);
    // Row order follows the units array, so row 0 is A1 and row 1 is A2. Column 7 holds the
    // occupant and column 5 the rent.
    EXPECT_EQ(section->model()->data(section->model()->index(0, 7), Qt::DisplayRole).toString(), "Grace Achieng");
    EXPECT_EQ(section->model()->data(section->model()->index(1, 5), Qt::DisplayRole).toString(), "KSh 12,000.90");
    // Every label shows its text as written.
    for (auto* l : content->findChildren<QLabel*>())
        if (!l->text().isEmpty()) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        }
}

TEST(PropertyDetailsScreen, NarrowLayoutCardsAndTheFloatingAddButton)
{
    DetailsFixture f(QSize(700, 900));
    auto* page = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages(); }));
    EXPECT_FALSE(page->isWide());
    QWidget* content = page->content();
    // At 700 pixels the compact plan applies: tiles 0 to 2 show their own image and tile 3 repeats
    // image 0. With three distinct images out of seven the overlay becomes +4, against +2 in the
    // wide layout.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(content->findChild<QWidget*>(QStringLiteral("galleryTile%1").arg(i))->property("imageIndex").toInt(), i < 3 ? i : 0);
    EXPECT_EQ(f.texts(content, "galleryOverlay"), QStringList{"+4"});
    EXPECT_EQ(f.texts(content, "bedsPillText"), QStringList{"2 Bedrooms"});
    EXPECT_NE(content->findChild<QWidget*>("unitCard_11"), nullptr);
    EXPECT_NE(content->findChild<QWidget*>("unitCard_11")->findChild<QWidget*>("unitOccupantBox"), nullptr);
    EXPECT_EQ(content->findChild<QWidget*>("unitCard_12")->findChild<QWidget*>("unitOccupantBox"), nullptr);
    EXPECT_TRUE(page->addUnitButton()->isVisible());
}

TEST(PropertyDetailsScreen, OpeningBAfterANeverShowsA)
{
    DetailsFixture f;
    auto* a = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return a->content() != nullptr; }));
    delete a;
    // The reply is a failure that arrives after 150 ms, so the check at about 40 ms falls inside
    // the loading state, when the controller still holds the first property.
    auto slow = FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Server error"}});
    slow.delayMs = 150;
    f.server.on("GET", "/api/agent/properties/2", slow);
    auto* b = f.open("2");
    spinFor(40);
    EXPECT_EQ(b->scaffold()->body(), DetailPageScaffold::Body::Loading);
    EXPECT_EQ(b->content(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return b->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    EXPECT_EQ(b->content(), nullptr);
    // The shared controller keeps the earlier record after the failed load. The page must
    // therefore compare the record with its own route id instead of showing whatever is selected.
    EXPECT_EQ(f.controller->selectedProperty()->propertyName, QString("Kilimani Heights"));

    // Its own record arrives on Retry.
    f.server.on("GET", "/api/agent/properties/2",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", detailsRecord(2, "Westlands Court")}}));
    QTest::mouseClick(b->findChild<QPushButton*>("notFoundRetryButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return b->content() != nullptr; }));
    EXPECT_EQ(f.texts(b->content(), "propertyTitle"), QStringList{"Westlands Court"});
}

TEST(PropertyDetailsScreen, DrawerEntriesActOnTheRoutesProperty)
{
    DetailsFixture f;
    auto* page = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages(); }));
    auto* more = page->scaffold()->actionsButton();
    ASSERT_TRUE(more->isVisible());
    EXPECT_EQ(more->toolTip(), "More Actions");

    // Goes through one full drawer cycle: open, click the entry, wait until the drawer is gone.
    // Returning only then lets the next call start from a closed drawer and not find the old one.
    auto press = [&](const char* name) {
        QTest::mouseClick(more, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return page->actionsDrawer() && page->actionsDrawer()->isOpen(); }));
        EXPECT_EQ(page->actionsDrawer()->sheet()->width(), 320);
        auto* entry = page->actionsDrawer()->findChild<QPushButton*>(name);
        EXPECT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return page->actionsDrawer() == nullptr; }));
    };
    // Drops the requests of the first load, so the GET awaited after the edit can only be a fresh
    // fetch of the property.
    f.server.clear();
    press("drawerEditProperty");
    ASSERT_TRUE(spinUntil([&] { return !f.to("GET", "/api/agent/properties/1").isEmpty() && !f.controller->isLoading(); }));

    f.server.on("DELETE", "/api/agent/properties/1",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonValue::Null}}));
    // Leaves the router on the property's location, so that staying there after a refusal and
    // moving to the list after an archive can be told apart.
    f.router.toNamed("/agent/properties");
    f.router.toNamed("/agent/properties/1");
    f.ui.confirmAnswer = false;
    press("drawerArchiveProperty");
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("confirm") == 1; }));
    // The confirm has been answered with no by now. The pause lets a DELETE sent in spite of that
    // show up before the log is checked.
    spinFor(30);
    EXPECT_TRUE(f.to("DELETE", "/api/agent/properties/1").isEmpty());
    EXPECT_EQ(f.router.currentLocation(), "/agent/properties/1");
    f.ui.confirmAnswer = true;
    press("drawerArchiveProperty");
    ASSERT_TRUE(spinUntil([&] { return f.to("DELETE", "/api/agent/properties/1").size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return f.router.currentLocation() == "/agent/properties"; }));

    // The router already stands on the list, yet the target holds id 1, so the entry uses the
    // page's own id and not the current location. It passes no arguments, unlike the files action
    // of a unit, which sends initialUnitId.
    press("drawerViewFiles");
    EXPECT_TRUE(spinUntil([&] { return f.router.currentLocation() == "/agent/properties/1/files"; }));
    EXPECT_FALSE(f.router.currentArguments().isValid());
}

TEST(PropertyDetailsScreen, UnitMenuNavigatesAndArchivesOnlyFreeUnits)
{
    DetailsFixture f;
    auto* page = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages(); }));
    auto* section = page->content()->findChild<PropertyUnitsSection*>();
    ASSERT_NE(section, nullptr);
    section->model()->requestRowAction(0, "view");
    EXPECT_EQ(f.router.currentLocation(), "/agent/properties/1/units/11");
    section->model()->requestRowAction(1, "files");
    EXPECT_EQ(f.router.currentLocation(), "/agent/properties/1/files");
    EXPECT_EQ(f.router.currentArguments().toMap().value("initialUnitId").toLongLong(), 12);

    f.server.on("DELETE", "/api/agent/properties/1/units/11", FixtureResponse::json(409, QJsonObject{{"message", "occupied"}}));
    f.server.on("DELETE", "/api/agent/properties/1/units/12",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonValue::Null}}));
    f.server.clear();
    // A1 is occupied, so the action has to stop before the confirm dialog, not merely fail at the
    // server. The wait precedes the check because a dialog could also appear later.
    section->model()->requestRowAction(0, "delete");
    spinFor(30);
    EXPECT_EQ(f.ui.count("confirm"), 0);
    section->model()->requestRowAction(1, "delete");
    ASSERT_TRUE(spinUntil([&] { return f.to("DELETE", "/api/agent/properties/1/units/12").size() == 1; }));
    ASSERT_EQ(f.ui.count("confirm"), 1);
    EXPECT_EQ(f.ui.shown[0].message, "Are you sure you want to archive unit \"A2\"? This action cannot be undone.");
}

TEST(PropertyDetailsScreen, UnitMenuAllocateOpensTheAllocationForAFreeUnitOnly)
{
    DetailsFixture f;
    Registry::instance().put(new AgentTenantApiService(HttpHelper(f.server.baseUrl())));
    Registry::instance().put(new AgentBankingApiService(HttpHelper(f.server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(f.server.baseUrl())));
    f.server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, QJsonObject{{"success", true},
                {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 31}, {"name", "Amani Kiptoo"}, {"email", "amani@example.com"}}}}}}}));
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{}}}));
    // The opener is a static that outlives the test. Resetting it from a destructor also covers a
    // failed ASSERT, which returns from the test body early.
    struct OpenerReset {
        ~OpenerReset() { PropertyController::setAllocationDialogOpener({}); }
    } reset;
    QList<AllocationDialogInput> opened;
    // Stands in for the dialog: it records the input it was given and returns false, which means
    // closed without saving.
    PropertyController::setAllocationDialogOpener([&](AllocationDialogInput in) -> QCoro::Task<bool> {
        opened.append(in);
        co_return false;
    });
    auto* page = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages(); }));
    auto* section = page->content()->findChild<PropertyUnitsSection*>();
    ASSERT_NE(section, nullptr);
    // Clearing empties the request log but keeps the routes, since the tenants reply set above is
    // still served afterwards.
    f.server.clear();

    // The occupied A1 starts nothing: the flow would hold the loading flag at once.
    ASSERT_FALSE(f.controller->isLoading());
    section->model()->requestRowAction(0, "allocate");
    EXPECT_FALSE(f.controller->isLoading());
    // The flag is checked with no spin in between, so the flow has to raise it before its first
    // suspension. That is what makes the same immediate check on the occupied unit meaningful.
    section->model()->requestRowAction(1, "allocate");
    EXPECT_TRUE(f.controller->isLoading());
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty() && !f.controller->isLoading(); }));
    ASSERT_EQ(opened.size(), 1);
    const AllocationDialogInput& in = opened.first();
    EXPECT_EQ(in.propertyId, std::optional<QString>("1"));
    EXPECT_EQ(in.propertyName, "Kilimani Heights");
    ASSERT_TRUE(in.unitData);
    EXPECT_EQ(in.unitData->value("id").toInt(), 12);
    EXPECT_EQ(in.unitData->value("unit_label").toString(), "A2");
    EXPECT_FALSE(in.tenantId);
    ASSERT_TRUE(in.tenantOptions);
    EXPECT_EQ(in.tenantOptions->size(), 1);
    EXPECT_EQ(f.to("GET", "/api/agent/tenants").size(), 1);
    // Closed without a save: the property is not fetched again.
    EXPECT_TRUE(f.to("GET", "/api/agent/properties/1").isEmpty());
}

TEST(PropertyDetailsScreen, FollowsAThemeSwitchInPlace)
{
    DetailsFixture f;
    Registry::instance().put(new ThemeController());
    auto* page = f.open("1");
    ASSERT_TRUE(spinUntil([&] { return page->content() && !page->isLoadingImages(); }));
    auto* title = page->content()->findChild<PlainLabel*>("infoValue");
    ASSERT_NE(title, nullptr);
    const QColor before = title->palette().color(QPalette::WindowText);
    EXPECT_EQ(before, ThemeController::current().textPrimary);
    // A guarded pointer turns null when its widget is deleted, so the comparison at the end also
    // fails if the content was rebuilt at the same address.
    QPointer<QWidget> content = page->content();
    runTask(Registry::instance().find<ThemeController>().setDarkTheme());
    ASSERT_TRUE(spinUntil([&] { return title->palette().color(QPalette::WindowText) == ThemeController::buildDarkTheme().textPrimary; }));
    EXPECT_EQ(page->content(), content.data());
}

TEST(PropertyPages, TheListAndTheUnitPageFollowAThemeSwitchInPlace)
{
    DetailsFixture f(QSize(700, 900)); // the card list carries the theme's text colour
    Registry::instance().put(new ThemeController());
    f.server.on("GET", "/api/agent/properties/1/units/11",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 11}, {"unit_label", "A1"}}}}));
    auto* list = new PropertiesScreen(&f.window);
    f.window.layout()->addWidget(list);
    auto* unit = new UnitDetailsScreen("1", "11", &f.window);
    f.window.layout()->addWidget(unit);
    ASSERT_TRUE(spinUntil([&] { return unit->detailState()->isShowing() && !f.controller->isLoading(); }));
    spinFor(20);
    // Guarded, so a page that remakes its header fails here instead of crashing.
    QPointer<PlainLabel> header = unit->findChild<PlainLabel*>("unitHeaderLabel");
    ASSERT_NE(header, nullptr);
    const QColor light = ThemeController::current().textPrimary;
    // Guarded: the list may still remake its rows.
    QList<QPointer<PlainLabel>> listTexts;
    // Only labels that carry the primary text colour are collected, because labels in other
    // colours would not turn into the dark theme's primary colour.
    for (auto* l : list->findChildren<PlainLabel*>())
        if (l->palette().color(QPalette::WindowText) == light)
            listTexts << l;
    ASSERT_FALSE(listTexts.isEmpty());
    EXPECT_EQ(header->palette().color(QPalette::WindowText), light);
    runTask(Registry::instance().find<ThemeController>().setDarkTheme());
    const QColor dark = ThemeController::buildDarkTheme().textPrimary;
    // The wait also ends when the header has been deleted, so the next line can report that
    // directly instead of the wait running into its timeout.
    ASSERT_TRUE(spinUntil([&] { return !header || header->palette().color(QPalette::WindowText) == dark; }));
    ASSERT_TRUE(header) << "the unit page remade its header instead of recolouring it";
    for (const auto& l : listTexts)
        if (l) {
            EXPECT_EQ(l->palette().color(QPalette::WindowText), dark) << l->text().toStdString();
        }
}
