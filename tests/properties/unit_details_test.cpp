/*
 * Checks how a unit's JSON becomes the text on its details page, first through the formatting
 * helpers alone and then through a whole UnitDetailsScreen in a visible window. The page tests
 * share a fixture that registers the API services, answers the unit, files and list routes, and
 * installs the window and router as global roots. A test may replace a route before it opens the
 * page, then lets the event loop run until loading is over and finds widgets by object name. The
 * controller lives in the registry and outlasts a single page, which matters when an answer
 * arrives late.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/property_details_text.h"
#include "properties/screens/unit_details_screen.h"
#include "services/property_files/property_files_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/list/detail_page_scaffold.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace PT = PropertyDetailsText;

namespace {

// Text that does not parse yields an empty object, so a typo in a literal shows up as missing
// fields rather than as a parse error.
QJsonObject unitPageJson(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Amounts come both as strings and as numbers, and there is no revenue field. The second entry of
// each history is nearly empty, so that the fallback texts appear beside the normal ones.
const char* kUnitPageUnit = R"({"id": 11, "unit_label": "C7", "unit_code": "U-2-013", "unit_type": "apartment",
  "status": "Occupied", "bedrooms": 2, "rent_amount": "12500", "agent_commission_rate": 12.345,
  "property_name": "Westlands Court", "total_maintenance_cost": 4500,
  "current_occupant": {"tenant_id": 42, "tenant_name": "Grace Achieng", "tenant_email": "grace.achieng.long.address@makaohomes.co.ke",
                       "lease_start_date": "2024-03-05"},
  "tenancy_history": [{"tenant_name": "Peter Kamau", "lease_code": "LSE-2023-0117", "lease_start_date": "2023-01-10",
                       "lease_end_date": "2023-12-31T23:30:00-02:00", "lease_status": "terminated"},
                      {"lease_status": "expired", "lease_start_date": "not a date"}],
  "maintenance_history": [{"title": "Leaking kitchen sink", "priority": "URGENT", "status": "open",
                           "requested_at": "2024-06-01T22:00:00Z", "actual_cost": "4500"},
                          {"priority": "critical"}]})";

QJsonObject unitPageFiles()
{
    QJsonArray files;
    for (int i = 0; i < 7; ++i)
        files.append(QJsonObject{{"id", i + 1}, {"file_category", i < 5 ? "image" : "document"},
                                 {"original_file_name", QStringLiteral("file-%1").arg(i + 1)},
                                 {"description", i == 0 ? "" : "Scan"},
                                 {"is_profile_photo", i == 0 ? QJsonValue(" YES ") : QJsonValue(false)},
                                 {"view_url", QStringLiteral("http://127.0.0.1:1/storage/u/%1.png").arg(i + 1)}});
    // Replaces an image with an entry that has no category, name or view_url. Of the five images
    // made by the loop four remain, while the total stays at seven.
    files[1] = QJsonObject{{"id", 2}, {"description", ""}};
    return {{"success", true}, {"data", files}};
}

// Everything a page needs before it can be built. The member order matters: the window, with any
// page still in it, is destroyed before the router, the UI bridge and the server.
struct UnitPageFixture {
    explicit UnitPageFixture(QSize size = QSize(1280, 900)) : timings(Durations::overrideForTesting(Durations::current()))
    {
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/properties/2/units/11",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", unitPageJson(kUnitPageUnit)}}));
        server.on("GET", "/api/agent/properties/files/get-property-files", FixtureResponse::json(200, unitPageFiles()));
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QJsonObject{{"success", true},
                  {"data", QJsonObject{{"properties", QJsonArray{}}, {"pagination", QJsonObject{{"page", 1}, {"total", 0}, {"totalPages", 1}}}}}}));
        window.resize(size);
        window.show();
        // Passing the window as parent installs the layout on it, and open() relies on finding it
        // there.
        new QVBoxLayout(&window);
        DialogUtils::setRootWindow(&window);
        RouterDelegate::setRoot(&router);
        // Registered after the services and roots are in place. The registry keeps the controller,
        // and the fixture only holds a plain pointer to it.
        Registry::instance().lazyPut<PropertyController>();
        controller = &Registry::instance().find<PropertyController>();
    }
    // Both roots point at members of this fixture, so they are reset before those members are
    // destroyed.
    ~UnitPageFixture()
    {
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    // The window owns the page and deletes it with itself, unless a test deletes it earlier.
    UnitDetailsScreen* open(const QString& p, const QString& u)
    {
        auto* page = new UnitDetailsScreen(p, u, &window);
        window.layout()->addWidget(page);
        return page;
    }
    QStringList texts(QWidget* root, const QString& name) const
    {
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }
    // A card that does not exist reads as an empty string, so the comparison fails with a clear
    // difference.
    QString stat(QWidget* root, const QString& label) const
    {
        auto* card = root->findChild<QWidget*>(QStringLiteral("stat_") + label);
        return card ? card->findChild<QLabel*>("statValue")->text() : QString();
    }

    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router{QStringLiteral("/agent/properties/2/units/11")};
    QWidget window;
    PropertyController* controller = nullptr;
};

} // namespace

// Null and unreadable amounts both count as zero. A commission is rounded to one decimal, but a
// missing one shows "0%" without decimals.
TEST(UnitDetailsText, KeyFigureAndDateForms)
{
    EXPECT_EQ(PT::currency(PT::amountOf(QJsonValue())), "KSh 0.00");
    EXPECT_EQ(PT::currency(PT::amountOf(QJsonValue("abc"))), "KSh 0.00");
    EXPECT_EQ(PT::currency(PT::amountOf(QJsonValue("12500"))), "KSh 12,500.00");
    EXPECT_EQ(PT::commissionText(12.345), "12.3%");
    EXPECT_EQ(PT::commissionText(std::nullopt), "0%");
    // The day shown is the UTC day when an offset is given: 23:30 at -02:00 is 01:30 UTC on the
    // 6th, and 01:00 at +03:00 is 22:00 UTC on the 4th. Times without an offset keep their written
    // day.
    const QList<QPair<const char*, QString>> dates{
        {"2024-03-05", "Mar 5, 2024"},
        {"2024-03-05T23:30:00", "Mar 5, 2024"},
        {"2024-03-05T23:30:00Z", "Mar 5, 2024"},
        {"2024-03-05T23:30:00-02:00", "Mar 6, 2024"},
        {"2024-03-05T01:00:00+03:00", "Mar 4, 2024"},
        {"2024-03-05T10:00:00.123Z", "Mar 5, 2024"},
        {"yesterday", "N/A"},
    };
    for (const auto& [text, shown] : dates)
        EXPECT_EQ(PT::dateText(QJsonValue(text), "MMM d, yyyy"), shown) << text;
    EXPECT_EQ(PT::dateText(QJsonValue(), "MMM yyyy"), "N/A");
    // Priorities match regardless of case, while "critical" is not among the known ones and gets a
    // different, grey colour.
    EXPECT_EQ(PT::priorityColour(QJsonValue("URGENT")), QColor(0xE53935));
    EXPECT_EQ(PT::priorityColour(QJsonValue("critical")), QColor(0x9E9E9E));
}

TEST(UnitDetailsScreen, OverviewFiguresOccupantFilesAndHistory)
{
    UnitPageFixture f;
    auto* page = f.open("2", "11");
    // The unit and its files load separately, so either may finish first and both have to be
    // awaited.
    ASSERT_TRUE(spinUntil([&] { return page->detailState()->isShowing() && !page->isLoadingFiles() && page->unitFiles().size() == 7; }));
    spinFor(10);
    QWidget* root = page->scaffold();
    EXPECT_EQ(f.texts(root, "detailTitle"), QStringList{"C7"});
    EXPECT_EQ(f.texts(root, "detailSubtitle"), QStringList{"Westlands Court"});
    EXPECT_TRUE(page->filesButton()->isVisible());
    EXPECT_EQ(f.stat(root, "Rent Amount"), "KSh 12,500.00");
    EXPECT_EQ(f.stat(root, "Agent Commission"), "12.3%");
    // The unit has no revenue field, and a missing amount is shown as zero, not as a blank.
    EXPECT_EQ(f.stat(root, "Total Revenue"), "KSh 0.00");
    EXPECT_EQ(f.stat(root, "Maintenance Cost"), "KSh 4,500.00");
    EXPECT_EQ(f.stat(root, "Occupancy"), "Occupied");
    EXPECT_EQ(f.texts(root, "statusBadge").first(), "Occupied");
    EXPECT_EQ(f.texts(root, "occupantSince"), QStringList{"Since: 05/03/2024"});
    // The address is cut to its first 27 characters plus three dots, 30 in all. Several labels
    // share this object name, hence contains.
    EXPECT_TRUE(f.texts(root, "infoItemValue").contains("grace.achieng.long.address@..."));
    EXPECT_EQ(f.texts(root, "unitFilesCounts"), QStringList{QString::fromUtf8("7 files \u2022 4 images")});
    // Thumbnails are numbered from zero, so four images end at unitThumb3.
    EXPECT_NE(root->findChild<QWidget*>("unitThumb3"), nullptr);
    EXPECT_EQ(root->findChild<QWidget*>("unitThumb4"), nullptr);
    // Only the first three of the seven files get a row. Without a description the subtitle falls
    // back to the category, as in "Image", and without that to "File".
    EXPECT_EQ(f.texts(root, "fileTitle"), (QStringList{"file-1", "Unnamed file", "file-3"}));
    EXPECT_EQ(f.texts(root, "fileSubtitle"), (QStringList{"Image", "File", "Scan"}));
    // The flag arrives as " YES ", so surrounding spaces and upper case must not matter. The third
    // file has a plain false and gets no star.
    EXPECT_NE(root->findChild<QWidget*>("unitFileRow0")->findChild<QWidget*>("profileStar"), nullptr);
    EXPECT_EQ(root->findChild<QWidget*>("unitFileRow2")->findChild<QWidget*>("profileStar"), nullptr);

    auto* model = root->findChild<QAbstractItemView*>("tenancyTable")->model();
    // The lease ends at 23:30 on 31 December at -02:00, which is 01:30 UTC on 1 January, so the
    // period runs into 2024.
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "Jan 2023 - Jan 2024");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "N/A - N/A");
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "N/A");
    EXPECT_EQ(f.texts(root, "maintenanceSubtitle"),
              (QStringList{QString::fromUtf8("Status: Open \u2022 Requested: 01/06/2024"), QString::fromUtf8("Status: N/A \u2022 Requested: N/A")}));
    // Unlike the figures above, a missing repair cost is not shown as zero, because that would
    // read as free of charge.
    EXPECT_EQ(f.texts(root, "maintenanceCost"), (QStringList{"KSh 4,500.00", "Cost: TBD"}));
    EXPECT_EQ(f.texts(root, "maintenanceTitle").last(), "Maintenance Request");

    QTest::mouseClick(root->findChild<QPushButton*>("viewTenantButton"), Qt::LeftButton);
    EXPECT_EQ(f.router.currentLocation(), "/agent/tenants/42");
    // The page sits directly in the window and not under the router, so it is still there to be
    // clicked after the first navigation.
    QTest::mouseClick(page->filesButton(), Qt::LeftButton);
    EXPECT_EQ(f.router.currentLocation(), "/agent/properties/2/files");
    EXPECT_EQ(f.router.currentArguments().toMap().value("initialUnitId").toLongLong(), 11);
}

// The status decides the occupancy, even though an occupant object is present. That occupant has
// no tenant_id, so there is nothing to open and the button is disabled.
TEST(UnitDetailsScreen, OccupancyFollowsTheStatusAndViewTenantNeedsAnId)
{
    UnitPageFixture f(QSize(700, 900));
    f.server.on("GET", "/api/agent/properties/2/units/11",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", unitPageJson(R"({"id": 11, "status": "vacant",
                                                         "current_occupant": {"tenant_name": "Nobody"}})")}}));
    // A failed files request must not hold back the unit itself. The page shows the same text as
    // for a unit without files, and no error message appears.
    f.server.on("GET", "/api/agent/properties/files/get-property-files", FixtureResponse::json(500, QJsonObject{{"message", "down"}}));
    auto* page = f.open("2", "11");
    ASSERT_TRUE(spinUntil([&] { return page->detailState()->isShowing() && !page->isLoadingFiles(); }));
    spinFor(10);
    EXPECT_EQ(f.stat(page, "Occupancy"), "Vacant");
    EXPECT_EQ(f.stat(page, "Agent Commission"), "0%");
    EXPECT_FALSE(page->findChild<QPushButton*>("viewTenantButton")->isEnabled());
    EXPECT_EQ(f.texts(page, "unitFilesEmptyText"), QStringList{"No files uploaded for this unit yet"});
    EXPECT_EQ(f.texts(page, "detailTitle"), QStringList{"Unit Details"});
    EXPECT_EQ(f.ui.count("error"), 0);
}

// An unusable unit id ends in the not-found view without a request for the unit or its files.
TEST(UnitDetailsScreen, AnIdThatIsNoNumberSendsNothing)
{
    UnitPageFixture f;
    auto* page = f.open("2", "abc");
    spinFor(50);
    // The property list and the landlords do not depend on the unit id, so requests for them are
    // allowed. Any other path fails the test.
    for (const auto& r : f.server.requests())
        EXPECT_TRUE(r.path == "/api/agent/properties" || r.path == "/api/agent/landlords") << r.path.toStdString();
    EXPECT_EQ(page->scaffold()->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_EQ(f.texts(page, "notFoundText"), QStringList{"Unit details not found"});
}

// The first page is deleted while its answer is still pending. The controller survives it, so the
// old unit could otherwise replace the one now selected.
TEST(UnitDetailsScreen, TheLateAnswerOfThePreviousUnitIsIgnored)
{
    UnitPageFixture f;
    auto late = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", unitPageJson(R"({"id": 10, "unit_label": "OLD"})")}});
    late.delayMs = 200;
    f.server.on("GET", "/api/agent/properties/2/units/10", late);
    auto* first = f.open("2", "10");
    // Long enough for the request to go out, yet far below the 200 ms delay of its answer.
    spinFor(30);
    delete first;
    auto* page = f.open("2", "11");
    ASSERT_TRUE(spinUntil([&] { return page->detailState()->isShowing(); }));
    // Outlasts what is left of the delay, so the old answer has had its chance to arrive before
    // the checks.
    spinFor(300);
    EXPECT_EQ(f.controller->selectedUnit()->id, 11);
    EXPECT_EQ(f.texts(page, "detailTitle"), QStringList{"C7"});
}
