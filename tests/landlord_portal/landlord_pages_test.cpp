/*
 * Checks the landlord pages as a user would see them, by building real widgets in a test window
 * over a local HTTP server and looking them up by object name. The page fixtures register the API
 * service and controller in the shared registry, open the page at a chosen width and wait for its
 * data, then take the window down before emptying the registry. Other tests call the static
 * formatting functions directly and need no server. Width is the main variable, since it decides
 * between cards and tables, grids and rows, and one or two columns.
 */
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_dashboard_controller.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "landlord_portal/screens/landlord_dashboard.h"
#include "landlord_portal/screens/landlord_properties_screen.h"
#include "landlord_portal/screens/landlord_property_details_screen.h"
#include "services/property_files/property_files_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/plain_label.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns the text of the first label of that name that is visible relative to root, so hidden
// copies kept for another layout are skipped. The "(none)" result keeps a missing label apart from
// one that is shown with empty text.
QString shownText(QWidget* root, const QString& name)
{
    for (auto* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root))
            return l->text();
    return QStringLiteral("(none)");
}

// Counts visible widgets of any class under that name; each true adds one to the sum.
int shownCount(QWidget* root, const QString& name)
{
    int n = 0;
    for (auto* w : root->findChildren<QWidget*>(name))
        n += w->isVisibleTo(root);
    return n;
}

QJsonObject dashboardData(const QJsonObject& summary, int topCount, int activityCount)
{
    QJsonArray top, activities;
    for (int i = 0; i < topCount; ++i)
        top.append(QJsonObject{{"property_name", i == 0 ? QJsonValue() : QJsonValue("P" + QString::number(i))}, {"total_collected", 1000.0 * i}});
    for (int i = 0; i < activityCount; ++i)
        activities.append(QJsonObject{{"description", "Event " + QString::number(i)}, {"timestamp", "2025-01-01T10:00:00Z"}});
    return {{"success", true}, {"data", QJsonObject{{"summary", summary}, {"top_properties", top}, {"recent_activities", activities}}}};
}

struct DashboardPage {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PageWindow> window;
    LandlordDashboard* page = nullptr;

    // The reply, the service and the controller entry are all set up before the page is created,
    // because the page starts using its controller at once. Checks here use EXPECT, since the
    // ASSERT macros contain a return that a constructor does not accept.
    DashboardPage(int width, const QJsonObject& body)
    {
        server.on("GET", "/api/landlord/dashboard", FixtureResponse::json(200, body));
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordDashboardController>();
        window = std::make_unique<PageWindow>("/landlord/dashboard", width, 900, true);
        page = window->put(new LandlordDashboard());
        // Waits for the record as well as for the end of loading, as an idle controller alone
        // could mean that nothing has been loaded yet.
        EXPECT_TRUE(spinUntil([&] { return page->controller()->dashboard().has_value() && !page->controller()->isLoading(); }));
        // Allows the event loop a little more time after the data is in, before the tests read
        // sizes and positions.
        spinFor(20);
    }
    ~DashboardPage()
    {
        // The window goes first, while the controller is still registered. The server and the
        // bridge are destroyed after this body, so they outlast both.
        window.reset();
        Registry::instance().reset();
    }
};

} // namespace

TEST(LandlordDashboard, RelativeTimesAgainstNow)
{
    // The current time is passed in as a fixed value, so the expected texts do not depend on the
    // clock.
    const QDateTime now = QDateTime::fromString("2025-06-10T12:00:00Z", Qt::ISODate);
    // Units are cut down, not rounded: 59 seconds is still "Just now", 61 seconds is 1 minute, 2
    // hours 59 minutes is 2 hours, and 47 hours is 1 day. A time in the future also reads "Just
    // now", and text that is no date comes back unchanged.
    const QList<QPair<QString, QString>> cases{
        {"2025-06-10T11:59:01Z", "Just now"},   {"2025-06-10T11:58:59Z", "1 minute ago"},
        {"2025-06-10T09:01:00Z", "2 hours ago"}, {"2025-06-09T11:00:00Z", "1 day ago"},
        {"2025-06-07T12:00:00Z", "3 days ago"}, {"2025-06-08T13:00:00Z", "1 day ago"},
        {"2025-06-11T12:00:00Z", "Just now"},   {"yesterday", "yesterday"}};
    for (const auto& [stamp, text] : cases)
        EXPECT_EQ(LandlordDashboard::formatTimestamp(stamp, now), text) << stamp.toStdString();
}

TEST(LandlordDashboard, TheArrangementFollowsTheWidth)
{
    const QJsonObject summary{{"total_units", 4}, {"occupied_units", 3}};
    // Each entry is width, two columns, and whether the stat cards form a grid. The pair 1359 and
    // 1360 sits on either side of the switch to two columns, while the grid has already given way
    // to the row by 1359.
    for (const auto& [width, twoColumns, strip] : QList<std::tuple<int, bool, bool>>{
             {599, false, true}, {1024, false, true}, {1359, false, false}, {1360, true, false}}) {
        DashboardPage d(width, dashboardData(summary, 0, 0));
        EXPECT_EQ(d.page->isTwoColumns(), twoColumns) << width;
        // Exactly one of the two arrangements may be visible at any tested width.
        EXPECT_EQ(shownCount(d.page, "statGrid"), strip ? 1 : 0) << width;
        EXPECT_EQ(shownCount(d.page, "statRow"), strip ? 0 : 1) << width;
        // Below desktop widths the four cards stand two by two (one above the
        // other on a phone), every one whole on screen: no sideways strip.
        for (const char* name : {"statTotalProperties", "statMonthlyCollections", "statOutstandingBalance", "statPendingMaintenance"}) {
            auto* card = d.page->findChild<QWidget*>(name);
            ASSERT_NE(card, nullptr) << name;
            EXPECT_TRUE(card->isVisible()) << name;
            // The card's right edge is converted to page coordinates, so a card that ran past the
            // page's side would fail here whatever it is nested in.
            EXPECT_LE(card->mapTo(d.page, QPoint(card->width(), 0)).x(), d.page->width()) << name << " " << width;
        }
        auto* banner = d.page->findChild<QWidget*>("heroBanner");
        ASSERT_NE(banner, nullptr);
        // The banner keeps its usual height and grows only when its sentence wraps;
        // the stat cards on its lower edge always sit below the banner's words.
        EXPECT_GE(banner->height(), width < 600 ? 180 : 198) << width;
        // Leaves 40 pixels for a wrapped sentence, so the banner may be 180 to 220 high below a
        // width of 600 and 198 to 238 from there on.
        EXPECT_LE(banner->height(), (width < 600 ? 180 : 198) + 40) << width;
        auto* words = d.page->findChild<QWidget*>("heroText");
        auto* cards = d.page->findChild<QWidget*>(strip ? "statGrid" : "statRow");
        ASSERT_TRUE(words && cards);
        // Both edges are converted to page coordinates, because positions relative to different
        // parents could not be compared.
        const int wordsBottom = words->mapTo(d.page, QPoint(0, words->height())).y();
        const int cardsTop = cards->mapTo(d.page, QPoint(0, 0)).y();
        EXPECT_LE(wordsBottom, cardsTop) << width;
        // Three occupied units out of four give 75.0%.
        EXPECT_EQ(shownText(d.page, "occupancyRate"), "Occupancy Rate: 75.0%");
        EXPECT_EQ(shownText(d.page, "heroText"), "You have 3 occupied units out of 4 total.");
    }
}

TEST(LandlordDashboard, ListsFiguresAndTheirEmptyForms)
{
    // With zero units the occupancy rate has nothing to divide by and must read 0.0%. The negative
    // balance and the 5.26 hours test the sign and the rounding to one decimal.
    const QJsonObject summary{{"total_units", 0}, {"outstanding_balance", -1500.0},
                              {"maintenance_metrics", QJsonObject{{"open_sla_breaches", 2}, {"average_completion_hours", 5.26}}}};
    {
        // Twelve properties and seven activities go in. The activities are cut to five rows, while
        // all twelve properties are listed with eleven dividers, one between each pair of
        // neighbours.
        DashboardPage d(1400, dashboardData(summary, 12, 7));
        EXPECT_EQ(shownCount(d.page, "activityRow"), 5);
        EXPECT_EQ(shownCount(d.page, "topPropertyRow"), 12);
        EXPECT_EQ(shownCount(d.page, "topPropertyDivider"), 11);
        // The first row is the one whose name was sent as null.
        EXPECT_EQ(shownText(d.page, "topPropertyName"), "Unknown Property");
        EXPECT_EQ(shownText(d.page, "occupancyRate"), "Occupancy Rate: 0.0%");
        auto* avg = d.page->findChild<QWidget*>("averageCompletion");
        ASSERT_NE(avg, nullptr);
        EXPECT_EQ(avg->findChild<QLabel*>("metricValue")->text(), "5.3 hours");
        // Both forms of a negative balance.
        auto* pending = d.page->findChild<QWidget*>("pendingSettlements");
        // Here the sign comes before the currency and two decimals are shown. The stat card below
        // puts the sign after the currency and shows whole shillings.
        EXPECT_EQ(pending->findChild<QLabel*>("metricValue")->text(), "-KSh 1,500.00");
        auto* card = d.page->findChild<QWidget*>("statOutstandingBalance");
        auto* counter = card->findChild<AnimatedCounter*>("statValue");
        // The target is set as soon as the value is known, but the text runs through other figures
        // on its way there, so the text is compared only once the counter has stopped.
        EXPECT_EQ(counter->target(), -1500);
        ASSERT_TRUE(spinUntil([&] { return !counter->isRunning(); }, 5000));
        EXPECT_EQ(counter->text(), "KSh -1,500");
    }
    // The first page went out of scope with its block, so its registry entries are gone before
    // this one adds its own. With no metrics in the reply the average is not built at all, whereas
    // the breaches fall back to 0.
    DashboardPage d(1400, dashboardData(QJsonObject{{"total_units", 2}}, 0, 0));
    EXPECT_EQ(d.page->findChild<QWidget*>("averageCompletion"), nullptr);
    EXPECT_EQ(d.page->findChild<QWidget*>("slaBreaches")->findChild<QLabel*>("metricValue")->text(), "0");
    EXPECT_EQ(shownText(d.page, "topPropertiesEmpty"), "N/A");
    EXPECT_EQ(shownText(d.page, "activitiesEmpty"), "No recent activities");
}

TEST(LandlordPropertiesScreen, CellsReadTheirRules)
{
    // Underscores become spaces and the first letter of each word is raised, but the other letters
    // keep their case, so capitals stay capitals. An empty type stays empty; only an absent one
    // reads "N/A".
    EXPECT_EQ(LandlordPropertiesScreen::formatPropertyType(QStringLiteral("mixed_use")), "Mixed Use");
    EXPECT_EQ(LandlordPropertiesScreen::formatPropertyType(QStringLiteral("MIXED_USE")), "MIXED USE");
    EXPECT_EQ(LandlordPropertiesScreen::formatPropertyType(QStringLiteral("")), "");
    EXPECT_EQ(LandlordPropertiesScreen::formatPropertyType(std::nullopt), "N/A");
    // Only the parts that hold text are joined, so there is no stray comma, and two empty parts
    // count as no location.
    EXPECT_EQ(LandlordPropertiesScreen::formatLocation(QStringLiteral("Nyali"), std::nullopt), "Nyali");
    EXPECT_EQ(LandlordPropertiesScreen::formatLocation(QStringLiteral("Nyali"), QStringLiteral("Mombasa")), "Nyali, Mombasa");
    EXPECT_EQ(LandlordPropertiesScreen::formatLocation(QStringLiteral(""), QStringLiteral("")), "N/A");
    EXPECT_EQ(LandlordPropertiesScreen::statusChipText(QStringLiteral("Active")), "Active");
    EXPECT_EQ(LandlordPropertiesScreen::statusChipText(std::nullopt), "N/A");
    // The status is matched without regard to case, although the chip text itself is shown as
    // received.
    EXPECT_EQ(LandlordPropertiesScreen::statusChipColor(QStringLiteral("ACTIVE")), QColor(0x4C, 0xAF, 0x50));
    EXPECT_NE(LandlordPropertiesScreen::statusChipColor(QStringLiteral("inactive")), LandlordPropertiesScreen::statusChipColor(QStringLiteral("pending")));
    EXPECT_EQ(LandlordPropertiesScreen::typeColor(QStringLiteral("RESIDENTIAL")), LandlordPropertiesScreen::typeColor(QStringLiteral("residential")));
    // The day written in the stamp is kept. Three hours ahead of UTC this moment is already 00:30
    // on 6 March, yet the expected date is still the 5th. Text that cannot be read as a date gives
    // an empty cell.
    EXPECT_EQ(LandlordPropertiesScreen::formatCreated(QStringLiteral("2024-03-05T21:30:00Z")), "05/03/2024");
    EXPECT_EQ(LandlordPropertiesScreen::formatCreated(QStringLiteral("not a date")), "");
}

namespace {
struct PropertiesPage {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PageWindow> window;
    LandlordPropertiesScreen* page = nullptr;

    explicit PropertiesPage(int width)
    {
        // Twelve properties, five a page: the narrow cards load the next pages as
        // their last cards come into view, the wide table shows one page.
        server.on("GET", "/api/landlord/properties", [](const RecordedRequest& r) {
            // A missing page number converts to 0 and is raised to 1. Page 2 then holds ids 6 to
            // 10, and page 3 holds 11 and 12, because the loop stops at the twelfth property.
            const int pageNo = qMax(1, r.queryValue("page").toInt());
            QJsonArray rows;
            for (int i = (pageNo - 1) * 5 + 1; i <= qMin(12, pageNo * 5); ++i)
                rows.append(QJsonObject{{"id", i}, {"property_name", "P" + QString::number(i)}, {"property_type", "mixed_use"},
                                        {"status", i == 2 ? "inactive" : "active"}, {"city", "Nyali"},
                                        {"created_at", "2024-03-05T21:30:00Z"}});
            return FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"properties", rows},
                                                      {"pagination", QJsonObject{{"page", pageNo}, {"limit", 5}, {"total", 12}, {"totalPages", 3}}}}}});
        });
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordPropertiesController>();
        window = std::make_unique<PageWindow>("/landlord/properties", width, 900, true);
        page = window->put(new LandlordPropertiesScreen());
        // Must agree with the width at which the page itself turns to a table, or the wait below
        // would expect the wrong number of rows.
        const bool wide = width >= 1025;
        // The wide table holds exactly one page of five. The cards may already have added a
        // further page by the time this is checked, so for them five is only the minimum.
        EXPECT_TRUE(spinUntil([&] {
            const int rows = page->model()->rowCount();
            return !page->controller()->list()->state()->isBusy() && (wide ? rows == 5 : rows >= 5);
        }));
    }
    ~PropertiesPage()
    {
        // Same order as for the dashboard page: the window first, then the registry with the
        // controller behind it.
        window.reset();
        Registry::instance().reset();
    }
};
}

TEST(LandlordPropertiesScreen, TheTableFromTenTwentyFivePixels)
{
    // The two widths lie on either side of the switch from cards to table.
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1024, false}, {1025, true}}) {
        PropertiesPage p(width);
        EXPECT_EQ(p.page->scaffold()->isWide(), wide) << width;
        // Cells are read through the model's display role, so the same checks hold for the cards
        // and for the table.
        EXPECT_EQ(p.page->model()->data(p.page->model()->index(0, 2), Qt::DisplayRole).toString(), "Mixed Use");
        EXPECT_EQ(p.page->model()->data(p.page->model()->index(0, 4), Qt::DisplayRole).toString(), "Nyali");
        EXPECT_EQ(p.page->model()->data(p.page->model()->index(0, 6), Qt::DisplayRole).toString(), "05/03/2024");
        EXPECT_EQ(p.page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "PROPERTY NAME");
        // The figure comes from the total in the pagination, not from the five rows loaded so far.
        EXPECT_EQ(shownText(p.page, "propertiesCount"), "12 properties");
        if (!wide) {
            // The cards in view are the last of the list: the next page is added after them.
            EXPECT_TRUE(spinUntil([&] { return p.page->model()->rowCount() > 5; })) << p.page->model()->rowCount();
            // The wait above is a non-fatal check, so the sixth row is read only if it is really
            // there.
            if (p.page->model()->rowCount() > 5) {
                // Id 6 in the sixth place shows that page two was added after page one, in order
                // and with no row repeated.
                EXPECT_EQ(p.page->model()->row(5).id, std::optional<qint64>(6));
            }
        }
    }
}

TEST(LandlordPropertiesScreen, ResetTheEmptyTextAndTheDelayedSearch)
{
    PropertiesPage p(1280);
    DelayedSearchField* field = p.page->searchField();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(p.page->resetButton()->isVisibleTo(p.page));
    // Typing shows the reset button at once, although the search itself is still waiting for its
    // delay to pass.
    QTest::keyClicks(field, "Nya");
    EXPECT_TRUE(p.page->resetButton()->isVisibleTo(p.page));
    EXPECT_TRUE(field->isPending());
    // Taken before the pager press, so that the wait below can tell the new request from the ones
    // sent while the page opened.
    const int before = p.server.requestCount();
    // A pager press drops the waiting search.
    Q_EMIT p.page->scaffold()->pageRequested(2);
    EXPECT_FALSE(field->isPending());
    ASSERT_TRUE(spinUntil([&] { return !p.page->controller()->list()->state()->isBusy() && p.server.requestCount() > before; }));
    // The typed text was dropped together with the waiting search, so the request for page 2 must
    // not carry it.
    EXPECT_FALSE(p.server.requests().last().hasQueryKey("search"));
    EXPECT_EQ(shownText(p.page->scaffold(), "emptyText").isEmpty(), false);
    QTest::mouseClick(p.page->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !p.page->controller()->list()->state()->isBusy(); }));
    // After a reset the query is back to the first page and holds no search key at all, not even
    // an empty one.
    EXPECT_EQ(p.server.requests().last().rawQuery, "page=1&limit=5");
}

TEST(LandlordPropertiesScreen, HeadingsFollowASwitchToSwahili)
{
    PropertiesPage p(1280);
    // The locale has to change before the announcement, because the page fetches its texts again
    // when it hears the announcement.
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    AppearanceNotifier::instance().announce(AppearanceNotifier::Language);
    // The expected heading is looked up in the locale now in force, so this checks that the model
    // follows the switch and not one fixed wording.
    EXPECT_EQ(p.page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), trKey("property_name").toUpper());
    EXPECT_EQ(shownText(p.page, "myPropertiesTitle"), "Mali Zangu");
    EXPECT_EQ(p.page->searchField()->placeholderText(), "Tafuta mali...");
    // The locale is shared by the whole process; left in Swahili, it would break later tests that
    // compare English texts.
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    AppearanceNotifier::instance().announce(AppearanceNotifier::Language);
}

TEST(LandlordPropertyDetailsScreen, InformationRowsAndBadges)
{
    QJsonObject json{{"id", 3}, {"property_name", "Nyali Crescent"}, {"address_line1", ""}, {"description", ""},
                     {"gps_latitude", -4.0}, {"gps_longitude", 36.0}, {"status", "active"}};
    const Property p = Property::fromJson(json);
    const auto location = LandlordPropertyDetailsScreen::locationRows(p);
    // An empty address line still gets its row, in first place and with an empty value, whereas
    // the basic rows below leave an empty description out.
    EXPECT_EQ(location.first(), qMakePair(QStringLiteral("Address Line 1"), QString()));
    // No country was sent, so the row shows the default.
    EXPECT_TRUE(location.contains(qMakePair(QStringLiteral("Country"), QStringLiteral("Kenya"))));
    // Whole coordinates keep one decimal, so -4 is written "-4.0", while -1.2921 is shown as it
    // is.
    EXPECT_TRUE(location.contains(qMakePair(QStringLiteral("GPS Coordinates"), QStringLiteral("-4.0, 36.0"))));
    for (const auto& row : LandlordPropertyDetailsScreen::basicRows(p))
        EXPECT_NE(row.first, "Description");
    EXPECT_EQ(LandlordPropertyDetailsScreen::coordinate(-1.2921), "-1.2921");
    // Only the very first letter is raised, the rest are lowered and underscores stay, unlike the
    // property type cells of the list screen.
    EXPECT_EQ(LandlordPropertyDetailsScreen::capitalise("mixed_use"), "Mixed_use");
    EXPECT_EQ(LandlordPropertyDetailsScreen::capitalise("ACTIVE"), "Active");
    EXPECT_EQ(LandlordPropertyDetailsScreen::badgeColor(QStringLiteral("active")), LandlordPropertyDetailsScreen::badgeColor(QStringLiteral("vacant")));
    EXPECT_NE(LandlordPropertyDetailsScreen::badgeColor(QStringLiteral("occupied")), LandlordPropertyDetailsScreen::badgeColor(QStringLiteral("vacant")));
    // A status without a colour of its own gets the same one as a missing status.
    EXPECT_EQ(LandlordPropertyDetailsScreen::badgeColor(QStringLiteral("ARCHIVED")), LandlordPropertyDetailsScreen::badgeColor(std::nullopt));
    // Amounts may arrive as numbers or as numeric text. Text that is no number counts as zero.
    EXPECT_EQ(LandlordPropertyDetailsScreen::money(QJsonValue(15000)), "KSh 15,000.00");
    EXPECT_EQ(LandlordPropertyDetailsScreen::money(QJsonValue("15000")), "KSh 15,000.00");
    EXPECT_EQ(LandlordPropertyDetailsScreen::money(QJsonValue("abc")), "KSh 0.00");
    // Floor 0 is a real value and must be shown as "0", not treated as missing. An absent rent
    // reads as zero money, while absent bathrooms read "N/A".
    const auto dialog = LandlordPropertyDetailsScreen::unitDialogRows(QJsonObject{{"floor", 0}, {"area_sq_ft", 850}, {"bedrooms", 2}});
    EXPECT_TRUE(dialog.contains(qMakePair(QStringLiteral("Rent"), QStringLiteral("KSh 0.00"))));
    EXPECT_TRUE(dialog.contains(qMakePair(QStringLiteral("Floor"), QStringLiteral("0"))));
    EXPECT_TRUE(dialog.contains(qMakePair(QStringLiteral("Area"), QStringLiteral("850 sq ft"))));
    EXPECT_TRUE(dialog.contains(qMakePair(QStringLiteral("Bathrooms"), QStringLiteral("N/A"))));
}

TEST(LandlordPropertyDetailsScreen, ThePageShowsItsPropertyItsUnitsAndTheFilesButton)
{
    FixtureHttpServer server;
    RecordingUiBridge ui;
    server.on("GET", "/api/landlord/properties/3",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonObject{{"id", 3}, {"property_name", "Nyali Crescent"}, {"total_files", 3}}}}));
    server.on("GET", "/api/landlord/properties/3/units",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonObject{{"units", QJsonArray{QJsonObject{{"id", 4}, {"unit_label", "A4"}, {"rent_amount", 15000}},
                                                                                               QJsonObject{{"id", 5}, {"unit_label", "A5"}}}}}}}));
    server.on("GET", "/api/landlord/properties", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
    Registry::instance().lazyPut<LandlordPropertiesController>();
    // Matches the whole path, so requests for the property itself or for the list are not counted.
    auto unitRequests = [&] {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == "/api/landlord/properties/3/units";
        return n;
    };
    {
        // The wide page takes its title from the loaded property. The units heading counts the two
        // units received, and the button shows the file total sent with the property.
        PageWindow w("/landlord/properties/3", 1280, 900, true);
        auto* page = w.put(new LandlordPropertyDetailsScreen("3"));
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("unitsTable") != nullptr; }));
        EXPECT_EQ(page->title(), "Nyali Crescent");
        auto* files = page->findChild<QPushButton*>("viewPropertyFilesButton");
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->text(), "View Property Files (3)");
        EXPECT_EQ(shownText(page, "unitsTitle"), "Property Units (2)");
    }
    {
        PageWindow w("/landlord/properties/3", 800, 900, true);
        // The controller stays registered between the blocks, so it still holds the units that the
        // first page loaded.
        auto* page = w.put(new LandlordPropertyDetailsScreen("3"));
        // The held units show at once; this page's own reload of the property and
        // its units lands before the next page counts the requests.
        LandlordPropertiesController* c = &Registry::instance().find<LandlordPropertiesController>();
        // One units request for each of the two pages makes two. Waiting for the details and the
        // list to go idle as well keeps late requests out of the count taken in the next block.
        ASSERT_TRUE(spinUntil([&] {
            return page->findChildren<QWidget*>("unitCard").size() == 2 && unitRequests() == 2 && !c->isLoadingDetails() &&
                   !c->list()->state()->isBusy();
        }));
        // At this width the title is the general one and not the property's name.
        EXPECT_EQ(page->title(), "Property Details");
        EXPECT_EQ(shownText(page, "unitRent"), "Rent: KSh 15,000.00");
    }
    {
        // An id that is not a number must end in the not-found body without sending a request.
        const int before = server.requestCount();
        PageWindow w("/landlord/properties/abc", 1280, 900, true);
        auto* page = w.put(new LandlordPropertyDetailsScreen("abc"));
        ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
        EXPECT_EQ(server.requestCount(), before);
    }
    // Runs after all three windows have gone out of scope, and while the server still exists.
    Registry::instance().reset();
}
