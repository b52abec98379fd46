/*
 * Drives the guest pages as a user would, by clicking and typing into real widgets, and checks
 * what they show, what the shared controller holds and what reaches the scripted HTTP server.
 * GuestPages sets up the server and starts the loads, and PageWindow gives a page its window size
 * and router. Pages and controller are linked asynchronously, so the tests wait with spinUntil for
 * a result and use a short spinFor to show that nothing happened. Widgets are found by object
 * name, which makes those names part of what the pages must keep.
 */
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/guest_timings.h"
#include "guest/screens/guest_available_listings_screen.h"
#include "guest/screens/guest_favorites_screen.h"
#include "guest/screens/property_details_screen.h"
#include "guest/screens/unit_viewer.h"
#include "guest/screens/unsubscribe_screen.h"
#include "guest/screens/vacancy_subscription_modal.h"
#include "guest/screens/widgets/guest_listing_card.h"
#include "guest/screens/widgets/modern_shared_widgets.h"
#include "guest/screens/widgets/rental_filter_dialogs.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/card_grid.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kListings = "/api/public/available-houses";
const QString kOptions = "/api/public/available-houses/filter-options";
const QString kLookup = "/api/public/available-houses/properties-lookup";
const QString kSubscribe = "/api/public/available-houses/vacancy-subscriptions";
const QString kRequest = "/api/public/available-houses/vacancy-subscriptions/request-unsubscribe";
const QString kConfirm = "/api/public/available-houses/vacancy-subscriptions/confirm-unsubscribe";

// The first listing fills the fields a card and the details page draw. The second has just an id
// and a name, to show what is drawn when price, vacancy, type and agent are missing.
const QByteArray kTwoListings = R"({"success": true, "data": {"data": [
  {"id": 4, "property": {"id": 4, "name": "Nyali Breeze", "type": "residential",
   "address": {"line1": "Links Road", "city": "Nyali", "county": "Mombasa"}},
   "availability": {"vacant_units": 3, "units": [{"id": 41, "label": "A1"}]},
   "pricing": {"starting_rent": 15000, "deposit": 30000}, "agent": {"name": "Makao Homes"}},
  {"id": 5, "property": {"id": 5, "name": "Kisumu Lakeview"}}]}})";
// Two property types and one unit type are offered; the filter dialog test relies on that count
// and on "bedsitter" not being among them.
const QByteArray kOptionsBody = R"({"success": true, "data": {"sort_options": [
  {"value": "rent_asc", "label": "Rent: Low to High"}, {"value": "rent_desc", "label": "Rent: High to Low"}],
  "property_types": ["residential", "land"], "unit_types": ["shop"]}})";

// Order matters in the constructor: the replies and the base address must be in place before
// GuestBinding starts its loads. The wait at the end lets tests take the first listing straight
// away.
struct GuestPages {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    GuestPages()
    {
        server.on("GET", kListings, FixtureResponse::json(200, kTwoListings));
        server.on("GET", kOptions, FixtureResponse::json(200, kOptionsBody));
        // Property 2 differs from property 1 by its lower-case county, which the vacancy form must
        // treat as another county. Property 2 also has no unit.
        server.on("GET", kLookup, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {
            "properties": [{"id": 1, "name": "Kasarani Court", "county": "Nairobi", "city": "Kasarani"},
                           {"id": 2, "name": "Lower Case", "county": "nairobi", "city": "Kasarani"},
                           {"id": 3, "name": "Nyali Breeze", "county": "Mombasa", "city": "Nyali"}],
            "units": [{"id": 10, "label": "K1", "property_id": 1}, {"id": 30, "label": "N1", "property_id": 3}]}})")));
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        GuestBinding::dependencies();
        spinUntil([] { return !GuestBinding::controller().isLoading() && !GuestBinding::controller().listings().isEmpty(); });
    }
    // The registry is emptied here, before the ui and server members are destroyed.
    ~GuestPages() { Registry::instance().reset(); }
    GuestListingsController& c() { return GuestBinding::controller(); }
    // Compares the whole path, because the filter options and the other public routes begin with
    // the same text and must not be counted.
    int listingRequests() const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == kListings;
        return n;
    }
};

template <class T>
T* shown(QWidget* root, const QString& name = {})
{
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
// signal is emitted by hand. A text that is not found ends this helper but not the calling test.
void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

} // namespace

TEST(GuestCards, GridColumnsFollowTheWidth)
{
    struct Case {
        int width, columns, cardWidth;
    };
    // The column count is the width divided by 340, rounded down and at least 1, with the gaps
    // left out. The cards then share what remains after gaps of 16: 1400 gives 4 columns and (1400
    // - 48) / 4 = 338, so a card can be a little narrower than 340. The step lies between 679 and
    // 680.
    for (const Case& k : {Case{1000, 2, 492}, Case{339, 1, 339}, Case{1400, 4, 338}, Case{680, 2, 332}, Case{679, 1, 679},
                          Case{300, 1, 300}}) {
        const int n = CardGrid::byMinimumWidth(340)(k.width);
        EXPECT_EQ(n, k.columns) << k.width;
        EXPECT_EQ(int(CardGrid::cardWidthFor(k.width, n, 16)), k.cardWidth) << k.width;
    }
}

TEST(GuestCards, CardShowsTheListingAndOpensItsRoute)
{
    GuestPages f;
    PageWindow w("/guest/listings", 1200);
    const QVariantMap nyali = f.c().listings().first().toMap();
    auto* card = w.put(new GuestListingCard(nyali, 360));
    EXPECT_EQ(card->findChild<QLabel*>("cardPrice")->text(), "KSh 15,000.00");
    EXPECT_EQ(card->findChild<QLabel*>("vacancyText")->text(), "3 Vacant");
    EXPECT_EQ(card->findChild<QLabel*>("agentName")->text(), "Makao Homes");
    // Plain text keeps Qt from reading markup in a server's value as rich text.
    EXPECT_EQ(card->findChild<QLabel*>("cardPrice")->textFormat(), Qt::PlainText);
    auto* bare = w.put(new GuestListingCard(f.c().listings().at(1).toMap(), 360));
    EXPECT_EQ(bare->findChild<QLabel*>("cardPrice")->text(), "KSh 0.00");
    EXPECT_EQ(bare->findChild<QLabel*>("vacancyText")->text(), "0 Vacant");
    // With no type and no agent in the listing these widgets are not created at all, while price
    // and vacancy fall back to zero.
    EXPECT_EQ(bare->findChild<QWidget*>("typeChip"), nullptr);
    EXPECT_EQ(bare->findChild<QLabel*>("agentName"), nullptr);

    // The picture: profile photo, else the first public file, else the first unit's photo; a present empty choice stops.
    const QVariantMap file{{"url", "http://127.0.0.1:1/plan.pdf"}};
    // The file is taken without a look at its type, so even a PDF's address is returned.
    EXPECT_EQ(GuestListingCard::imageUrlOf({{"property", QVariantMap{{"public_files", QVariantList{file}}}}}), "http://127.0.0.1:1/plan.pdf");
    // The profile photo is present but empty, and that ends the search: the public file after it
    // is not used.
    EXPECT_EQ(GuestListingCard::imageUrlOf({{"property", QVariantMap{{"profile_photo", ""}, {"public_files", QVariantList{file}}}}}), "");
    EXPECT_EQ(GuestListingCard::imageUrlOf({{"availability", QVariantMap{{"units", QVariantList{QVariantMap{{"profile_photo", "u.png"}}}}}}}),
              "u.png");
    EXPECT_EQ(GuestListingCard::likedUnitsText(1), "1 Unit Liked");
    EXPECT_EQ(GuestListingCard::likedUnitsText(3), "3 Units Liked");
    EXPECT_EQ(GuestListingCard::likedUnitsText(0), "");

    // The heart: no pop for a first drawing, one for a like; the badge counts liked unit ids.
    auto* heart = card->findChild<ModernFavoriteButton*>();
    EXPECT_EQ(heart->accessibleName(), "Add to Favorites") << heart->accessibleName().toStdString();
    QTest::mouseClick(heart, Qt::LeftButton);
    // The like is applied asynchronously after the click, so the heart has to be waited for. The
    // pop is checked right afterwards.
    ASSERT_TRUE(spinUntil([&] { return heart->isLiked(); }));
    EXPECT_TRUE(heart->isPopping());
    // The like goes through the controller and not through the card, so the badge shows that the
    // card follows the shared state.
    runTask(f.c().toggleUnitFavorite("41", nyali));
    EXPECT_TRUE(card->findChild<QWidget*>("likedUnitsBadge")->isVisibleTo(card));
    EXPECT_EQ(card->findChild<QLabel*>("likedUnitsText")->text(), "1 Unit Liked");
    // A second card for the same listing starts out liked. Its heart must not pop, since nothing
    // was pressed on it.
    auto* again = w.put(new GuestListingCard(nyali, 360));
    EXPECT_TRUE(again->findChild<ModernFavoriteButton*>()->isLiked());
    EXPECT_FALSE(again->findChild<ModernFavoriteButton*>()->isPopping());

    QTest::mouseClick(card->findChild<QPushButton*>("viewDetailsButton"), Qt::LeftButton);
    EXPECT_EQ(w.router.currentLocation(), "/guest/listings/4");
    // The listing itself travels along as the route's arguments, next to the id in the path.
    EXPECT_EQ(w.router.currentArguments().toMap().value("id"), 4);
    // The slash in the id is dropped before the path is built, so "/7" leads to /guest/listings/7.
    GuestListingCard::openDetails({{"id", "/7"}}, card);
    EXPECT_EQ(w.router.currentLocation(), "/guest/listings/7");
    // Without an identifier the page opens as a layer over the current one, and its back closes it.
    GuestListingCard::openDetails({{"property", QVariantMap{{"name", "No Id"}}}}, card);
    auto* layer = w.top<GuestPropertyDetailsScreen>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->title(), "No Id");
    QTest::mouseClick(layer->findChild<QToolButton*>("backButton"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return w.top<GuestPropertyDetailsScreen>() == nullptr; }));
    // The layer never became a route, so the location is the same before and after it.
    EXPECT_EQ(w.router.currentLocation(), "/guest/listings/7");
}

TEST(GuestListingsPage, WideChangesLoadAtOnceNarrowOnesWaitForApply)
{
    GuestPages f;
    {
        // The inner block closes the wide window before the narrow one is opened, so its page no
        // longer reacts to the shared controller.
        PageWindow w("/guest/listings", 1200);
        auto* page = w.put(new GuestAvailableListingsScreen);
        EXPECT_EQ(page->body(), GuestAvailableListingsScreen::Body::Grid);
        GuestFilterControls* controls = page->filterControls();
        ASSERT_NE(controls, nullptr);
        EXPECT_FALSE(controls->townCombo()->isEnabled());
        EXPECT_EQ(controls->townCombo()->placeholderText(), "Select county first");
        EXPECT_EQ(controls->countyCombo()->count(), 47);
        EXPECT_EQ(controls->countyCombo()->itemText(0), "Mombasa");
        EXPECT_EQ(controls->sortCombo()->currentText(), "Rent: Low to High");
        // A town is set first, so that the choice of a county below has something to clear.
        f.c().setSelectedCity("Kasarani");
        const int before = f.listingRequests();
        choose(controls->countyCombo(), "Nairobi");
        EXPECT_EQ(f.c().selectedCity(), "");
        EXPECT_TRUE(controls->townCombo()->isEnabled());
        EXPECT_EQ(controls->townCombo()->placeholderText(), "Select city");
        // Exactly one more request: clearing the town along with the county must not cause a load
        // of its own.
        ASSERT_TRUE(spinUntil([&] { return f.listingRequests() == before + 1; }));
        EXPECT_EQ(f.server.lastRequest().queryValue("county"), "Nairobi");

        // A failed options load shows its text in place of the held listings.
        spinUntil([&] { return !f.c().isLoading(); });
        f.server.on("GET", kOptions, FixtureResponse::json(500, QByteArray(R"({"success": false, "message": "Options are down"})")));
        runTask(f.c().loadFilterOptions());
        // The rows are still held, but the error takes precedence over the grid.
        EXPECT_EQ(page->body(), GuestAvailableListingsScreen::Body::Error);
        EXPECT_EQ(page->findChild<QLabel*>("listingsError")->text(), "Options are down");
        f.server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": []}})")));
        QTest::mouseClick(page->findChild<QPushButton*>("refreshButton"), Qt::LeftButton);
        // The refresh has to clear the earlier error as well as load; otherwise the page would
        // stay on Error instead of reaching Empty.
        ASSERT_TRUE(spinUntil([&] { return !f.c().isLoading() && page->body() == GuestAvailableListingsScreen::Body::Empty; }));
        EXPECT_EQ(page->findChild<QLabel*>("listingsEmpty")->text(), "No listings match your filters");
    }
    PageWindow narrow("/guest/listings", 480);
    auto* page = narrow.put(new GuestAvailableListingsScreen);
    // A narrow page has no inline controls, and its filters open in a sheet instead.
    EXPECT_EQ(page->filterControls(), nullptr);
    QTest::mouseClick(page->findChild<QToolButton*>("filterSheetButton"), Qt::LeftButton);
    SlideUpPanel* sheet = nullptr;
    // The sheet appears some time after the click. The lambda stores the pointer as it looks, so
    // the test can go on using it.
    ASSERT_TRUE(spinUntil([&] { return (sheet = narrow.window->findChild<SlideUpPanel*>("filterSheetPanel")) != nullptr; }));
    const int before = f.listingRequests();
    choose(sheet->findChild<QComboBox*>("countyField"), "Kisumu");
    // Gives an unwanted load 50 ms to show up. The choice itself reaches the controller at once;
    // just the request waits for the button.
    spinFor(50);
    EXPECT_EQ(f.c().selectedCounty(), "Kisumu");
    EXPECT_EQ(f.listingRequests(), before) << "nothing loads before Apply Filters";
    QTest::mouseClick(sheet->findChild<QPushButton*>("applyFiltersButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.listingRequests() == before + 1; }));
    EXPECT_EQ(f.server.lastRequest().queryValue("county"), "Kisumu");
}

TEST(GuestListingsPage, FilterDialogsAnswerAsTypedAndCancelChangesNothing)
{
    GuestPages f;
    PageWindow w("/guest/listings", 1200);
    auto* page = w.put(new GuestAvailableListingsScreen);
    QComboBox* add = page->filterControls()->addFilterCombo();
    EXPECT_EQ(add->placeholderText(), "Select additional filter");
    const int before = f.listingRequests();

    choose(add, "Bedrooms");
    // The combo drops its selection after each choice, so it serves as a menu and the same filter
    // can be picked again.
    EXPECT_EQ(add->currentIndex(), -1);
    auto* bedrooms = w.top<BedroomRangeDialog>();
    ASSERT_NE(bedrooms, nullptr);
    QTest::keyClicks(bedrooms->findChild<QLineEdit*>("minField"), " 3 ");
    QTest::keyClicks(bedrooms->findChild<QLineEdit*>("maxField"), "abc");
    QTest::mouseClick(bedrooms->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
    // The controller keeps the text as typed, blanks included; the trimming shows in the query
    // below, where " 3 " becomes "3".
    ASSERT_TRUE(spinUntil([&] { return f.c().minBedroomsText() == " 3 "; }));
    EXPECT_EQ(f.c().maxBedroomsText(), "abc");
    ASSERT_TRUE(spinUntil([&] { return f.listingRequests() == before + 1; }));
    // Lets this load finish, so that it does not run on into the checks that follow.
    spinUntil([&] { return !f.c().isLoading(); });
    EXPECT_EQ(f.server.lastRequest().queryValue("min_bedrooms"), "3");

    // Cancel (and the outside click) answer nothing.
    choose(add, "Rent Range");
    auto* rent = w.top<RentRangeDialog>();
    ASSERT_NE(rent, nullptr);
    EXPECT_EQ(rent->findChild<QLineEdit*>("minField")->placeholderText(), "e.g., 10000");
    QTest::keyClicks(rent->findChild<QLineEdit*>("minField"), "9000");
    QTest::mouseClick(rent->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return w.top<RentRangeDialog>() == nullptr; }));
    // The 9000 typed before Cancel must not reach the controller.
    EXPECT_EQ(f.c().minRentText(), "");

    // Unit features: one chip per group, the chosen one clears it; a choice not offered is kept.
    f.c().setSelectedUnitType("bedsitter");
    choose(add, "Unit Features");
    auto* features = w.top<UnitFeaturesDialog>();
    ASSERT_NE(features, nullptr);
    const QList<QPushButton*> types = features->findChildren<QPushButton*>("propertyTypeChip");
    // One chip for each property type in the options reply: residential first, then land.
    ASSERT_EQ(types.size(), 2);
    // Traced by index: 1 is chosen, 0 takes over from it, 0 pressed again clears the group, and 1
    // is chosen once more. The dialog therefore ends with "land".
    types.at(1)->click();
    types.at(0)->click();
    EXPECT_TRUE(types.at(0)->isChecked());
    EXPECT_FALSE(types.at(1)->isChecked());
    types.at(0)->click();
    EXPECT_FALSE(types.at(0)->isChecked());
    types.at(1)->click();
    QTest::mouseClick(features->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.c().selectedPropertyType() == "land"; }));
    // "bedsitter" has no chip to show it as chosen, and applying the dialog must not take the
    // missing chip for a cleared choice.
    EXPECT_EQ(f.c().selectedUnitType(), "bedsitter");

    choose(add, "More Filters");
    auto* more = w.top<AdditionalFeaturesDialog>();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->findChild<QLineEdit*>("minDepositField")->placeholderText(), "5000");
    EXPECT_EQ(more->findChild<QLineEdit*>("maxBathroomsField")->placeholderText(), "5");
    // The ampersand tests the encoding: put into the query as it stands, the text would end at
    // 5000 and add a separate city filter.
    QTest::keyClicks(more->findChild<QLineEdit*>("maxDepositField"), "5000&city=x");
    QTest::mouseClick(more->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.c().maxDepositText() == "5000&city=x"; }));
    // Waits for the key as well as for the load to end, because the last request before this one
    // also leaves the controller idle.
    ASSERT_TRUE(spinUntil([&] { return !f.c().isLoading() && f.server.lastRequest().hasQueryKey("max_deposit"); }));
    EXPECT_EQ(f.server.lastRequest().queryValue("max_deposit"), "5000&city=x");
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("city"));
}

TEST(GuestDetailsPage, ShowsTheListingItsUnitsAndTheirFiles)
{
    GuestPages f;
    PageWindow w("/guest/listings/42", 1200);
    // No loaded listing has the id 42, so the title is made from the id and the units stay empty.
    auto* empty = w.put(new GuestPropertyDetailsScreen(QVariantMap(), "42"));
    EXPECT_EQ(empty->title(), "Property 42");
    EXPECT_TRUE(empty->units().isEmpty());
    QStringList chips;
    for (QLabel* chip : empty->findChildren<QLabel*>("detailChip"))
        chips << chip->text();
    EXPECT_EQ(chips, QStringList{"Units: 0"});
    // An empty map with a known id is filled from the listings the controller already holds.
    auto* byId = w.put(new GuestPropertyDetailsScreen(QVariantMap(), "4"));
    EXPECT_EQ(byId->title(), "Nyali Breeze");
    chips.clear();
    for (QLabel* chip : byId->findChildren<QLabel*>("detailChip"))
        chips << chip->text();
    // "Units: 1" counts the unit entries, while "3 Vacant" comes from the vacant_units field, so
    // the two numbers may differ.
    EXPECT_EQ(chips, (QStringList{"Residential", "Units: 1", "From KSh 15,000.00", "3 Vacant", "Deposit KSh 30,000.00"}));
    EXPECT_EQ(byId->subtitle(), "Links Road, Nyali, Mombasa");

    // File 1 appears both at the property and in unit 7, with different addresses. File 3 belongs
    // to unit 7 through its unit_id, and file 2 names no unit. The units hold one entry that is
    // not a map and a last one with neither id nor code.
    const QVariantMap listing{
        {"property", QVariantMap{{"name", "Files"},
                                 {"public_files", QVariantList{QVariantMap{{"id", 1}, {"unit_id", 7}, {"url", "b"}, {"file_type", "image/png"}},
                                                               QVariantMap{{"id", 2}, {"url", "plan"}, {"file_type", "application/pdf"}},
                                                               QVariantMap{{"id", 3}, {"unit_id", 7}, {"url", "c"}, {"file_type", "Image"}}}}}},
        {"availability", QVariantMap{{"units", QVariantList{
            QVariantMap{{"id", 7}, {"type", "two_bedroom"}, {"bedrooms", 2}, {"bathrooms", 1},
                        {"public_files", QVariantList{QVariantMap{{"id", 1}, {"url", "a"}, {"file_type", "image/png"}}}}},
            QVariantMap{{"id", 8}, {"code", "U-8"}}, "not a unit", QVariantMap{{"type", "shop"}, {"status", "vacant"}}}}}}};
    auto* page = w.put(new GuestPropertyDetailsScreen(listing, QString()));
    // The bare string is dropped, so the unit without a key moves up to index 2.
    ASSERT_EQ(page->units().size(), 3);
    const QList<QVariantMap> own = page->_getFilesForUnit(page->units().at(0));
    // The unit's own file 1 comes first, then the property's files with unit_id 7. Files with one
    // id are merged, so "b" replaces "a" in place and file 3 follows as "c".
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(own.at(0).value("url"), "b") << "the later content in the earlier place";
    EXPECT_EQ(own.at(1).value("url"), "c");
    EXPECT_EQ(page->_getFilesForUnit(page->units().at(1)).size(), 3) << "no match: every public file";
    EXPECT_EQ(page->_getUnitImage(page->units().at(0)), "b");
    // The type "Image" on its own is not accepted as a picture, unlike a type such as "image/png".
    EXPECT_FALSE(GuestPropertyDetailsScreen::isPicture({{"file_type", "Image"}}));
    EXPECT_EQ(page->findChildren<QLabel*>("unitDetails").first()->text(), "Two Bedroom • 2 bed • 1 bath");
    QStringList names;
    for (QLabel* n : page->findChildren<QLabel*>("unitName"))
        names << n->text();
    // A unit without a label takes its code as its name, and without either it is called "Unit".
    EXPECT_EQ(names, (QStringList{"Unit", "U-8", "Unit"}));
    // Three in a row from 600 available on a wide window; a unit without any key offers no heart.
    const QList<ModernFavoriteButton*> hearts = page->findChildren<ModernFavoriteButton*>("unitHeart");
    ASSERT_EQ(hearts.size(), 3);
    // A like is stored under the unit's key, so a unit with no id and no code has nothing to store
    // and its heart is disabled.
    EXPECT_FALSE(hearts.at(2)->isEnabled());
    // A unit is liked by its id before its code: the second unit's key is "8".
    EXPECT_EQ(GuestPropertyDetailsScreen::unitKey(page->units().at(1)), "8");
    hearts.at(1)->click();
    ASSERT_TRUE(spinUntil([&] { return f.c().likedUnitIds().contains("8"); }));
    EXPECT_FALSE(f.c().likedUnitIds().contains("U-8"));
    EXPECT_TRUE(hearts.at(1)->isLiked());
    auto* grid = page->findChild<CardGrid*>("unitGrid");
    EXPECT_EQ(grid->columnCount(), 3);

    // The viewer pages through every unit from the chosen one.
    page->_showUnitViewer(1);
    UnitViewer* viewer = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (viewer = w.window->findChild<UnitViewer*>()) != nullptr; }));
    // The index counts from zero and the text from one, so index 1 reads as the second unit.
    EXPECT_EQ(viewer->positionText(), "Unit 2 of 3");
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->positionText(), "Unit 3 of 3");
    // The unit's type and status in words, as every page words them.
    QStringList lines;
    for (QLabel* line : viewer->findChildren<QLabel*>("viewerUnitLine"))
        lines << line->text();
    // These words come from the raw values "shop" and "vacant" of the third unit.
    EXPECT_TRUE(lines.contains("Shop • Vacant")) << lines.join(" | ").toStdString();
    // Two steps back from the third unit reach the first.
    QTest::mouseClick(viewer->findChild<QToolButton*>("previousUnitButton"), Qt::LeftButton);
    QTest::mouseClick(viewer->findChild<QToolButton*>("previousUnitButton"), Qt::LeftButton);
    EXPECT_EQ(viewer->positionText(), "Unit 1 of 3");
    auto* panel = SlideUpPanel::panelOf(viewer);
    ASSERT_TRUE(panel->heightShare().has_value());
    // The panel opens at three quarters of the height. Values set later are held between 0.55 and
    // 0.95, so 0.2 and 1.0 end at those limits.
    EXPECT_DOUBLE_EQ(*panel->heightShare(), 0.75);
    panel->setHeightShare(0.2);
    EXPECT_DOUBLE_EQ(*panel->heightShare(), 0.55);
    panel->setHeightShare(1.0);
    EXPECT_DOUBLE_EQ(*panel->heightShare(), 0.95);
}

// The page keeps a list of its own beside the controller's favourites. A new like is added while
// the page is open, an unlike leaves the card in place, and the refresh button brings the two back
// into step.
TEST(GuestFavoritesPage, GrowsWhileShownAndRefreshDropsTheUnliked)
{
    GuestPages f;
    PageWindow w("/guest/favorites", 1000);
    auto* page = w.put(new GuestFavoritesScreen);
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_EQ(page->findChild<QLabel*>("noFavoritesText")->text(), "No favorites yet");
    const QVariantMap nyali = f.c().listings().first().toMap();
    runTask(f.c().toggleFavorite(nyali));
    ASSERT_EQ(page->displayedFavorites().size(), 1);
    EXPECT_FALSE(page->showsEmptyState());
    runTask(f.c().toggleFavorite(nyali));
    EXPECT_EQ(page->displayedFavorites().size(), 1) << "an unliked listing stays until refresh";
    // Liked again while its card is still displayed, the listing must be recognised as the one
    // already there.
    runTask(f.c().toggleFavorite(nyali));
    EXPECT_EQ(page->displayedFavorites().size(), 1) << "no duplicates";
    runTask(f.c().toggleFavorite(nyali));
    QTest::mouseClick(page->findChild<QPushButton*>("refreshFavoritesButton"), Qt::LeftButton);
    EXPECT_TRUE(page->showsEmptyState());
}

TEST(GuestVacancyForm, CascadesChecksAndSendsTheTenKeys)
{
    GuestPages f;
    PageWindow w("/guest/listings", 1200);
    VacancySubscriptionModal::open(w.window.get());
    VacancySubscriptionModal* form = nullptr;
    // Two things are awaited: the form has to exist, and its property lookup has to have finished,
    // or the pickers would still be empty. The pointer is stored inside the condition.
    ASSERT_TRUE(spinUntil([&] { return (form = w.window->findChild<VacancySubscriptionModal*>()) && !form->isLookupLoading(); }));
    EXPECT_EQ(form->offeredProperties().size(), 3);
    choose(form->findChild<QComboBox*>("countyPicker"), "Nairobi");
    ASSERT_EQ(form->offeredProperties().size(), 1) << "exact comparison hides \"nairobi\"";
    choose(form->findChild<QComboBox*>("propertyPicker"), "Kasarani Court");
    // The unit picker is shown once a property is chosen, here the one that owns unit K1.
    EXPECT_TRUE(form->findChild<QComboBox*>("unitPicker")->isVisibleTo(form));
    choose(form->findChild<QComboBox*>("townPicker"), "Kasarani");
    EXPECT_FALSE(form->findChild<QComboBox*>("unitPicker")->isVisibleTo(form)) << "a town clears the property";

    // The channel shows its fields; the checks run on Subscribe.
    EXPECT_TRUE(form->findChild<QLineEdit*>("emailField")->isVisibleTo(form));
    EXPECT_FALSE(form->findChild<QLineEdit*>("phoneField")->isVisibleTo(form));
    form->findChild<QPushButton*>("channel_both")->click();
    EXPECT_TRUE(form->findChild<QPushButton*>("channel_both")->isChecked());
    form->findChild<QPushButton*>("channel_both")->click();
    // The button is checkable, and a second press would normally release it; here the choice has
    // to stay.
    EXPECT_TRUE(form->findChild<QPushButton*>("channel_both")->isChecked()) << "one part is always chosen";
    // Blanks alone count as no address, so the error is the one for a missing value and not the
    // one for an invalid address.
    QTest::keyClicks(form->findChild<QLineEdit*>("emailField"), "   ");
    QTest::keyClicks(form->findChild<QLineEdit*>("minBedroomsField"), "two");
    const int sent = f.server.requestCount();
    QTest::mouseClick(form->findChild<QPushButton*>("subscribeButton"), Qt::LeftButton);
    spinFor(50);
    EXPECT_EQ(form->findChild<QLabel*>("emailError")->text(), "Email is required");
    EXPECT_EQ(form->findChild<QLabel*>("phoneError")->text(), "Phone number is required");
    EXPECT_EQ(form->findChild<QLabel*>("minBedroomsError")->text(), "Enter a whole number");
    // With three fields in error, nothing may have been sent.
    EXPECT_EQ(f.server.requestCount(), sent);
    form->findChild<QLineEdit*>("emailField")->setText("nobody");
    QTest::mouseClick(form->findChild<QPushButton*>("subscribeButton"), Qt::LeftButton);
    EXPECT_EQ(form->findChild<QLabel*>("emailError")->text(), "Invalid email address");

    // The email field still holds "nobody", but the sms channel neither checks it nor sends it.
    form->setChannel("sms");
    form->findChild<QLineEdit*>("phoneField")->setText(" 0712 ");
    form->findChild<QLineEdit*>("minBedroomsField")->setText("2");
    f.server.on("POST", kSubscribe, FixtureResponse::json(500, QByteArray(R"({"success": false, "message": "Try later"})")));
    QTest::mouseClick(form->findChild<QPushButton*>("subscribeButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error").first(), "Try later");
    EXPECT_TRUE(w.window->findChild<VacancySubscriptionModal*>() != nullptr) << "a failure keeps the form";
    const QJsonObject body = f.server.lastRequest().jsonBody();
    EXPECT_EQ(body.value("county"), "Nairobi");
    EXPECT_EQ(body.value("city"), "Kasarani");
    // isNull is true for a key that is present with null and false for a missing key, so this also
    // proves that the key is sent. The property is null because choosing the town cleared it.
    EXPECT_TRUE(body.value("propertyId").isNull());
    EXPECT_TRUE(body.value("email").isNull());
    EXPECT_EQ(body.value("phone"), "0712");
    // Sent as a number, although it was typed as text.
    EXPECT_EQ(body.value("minBedrooms"), 2);
    EXPECT_EQ(body.value("notificationChannel"), "sms");
    // Unused fields are sent as null and not left out, so the size stays at ten whatever the user
    // fills in.
    EXPECT_EQ(body.size(), 10);

    f.server.on("POST", kSubscribe, FixtureResponse::json(201, QByteArray(R"({"success": true, "message": "ok"})")));
    QTest::mouseClick(form->findChild<QPushButton*>("subscribeButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Success");
    // A success closes the form, after the failure above left it open for another try.
    EXPECT_TRUE(spinUntil([&] { return w.window->findChild<VacancySubscriptionModal*>() == nullptr; }));
}

TEST(GuestUnsubscribe, CodeCountdownAndTickedRows)
{
    Durations shortened = Durations::current();
    // The lifetime is 61 seconds, but the ticks come 5 ms apart, so the countdown reaches zero
    // without a real minute's wait. Both values are set before the screen is created.
    shortened.of<GuestTimings>().unsubscribeCodeLifetime = std::chrono::milliseconds(61000);
    shortened.of<GuestTimings>().unsubscribeCountdownTick = std::chrono::milliseconds(5);
    // The returned object holds the override and lives until the end of the test. Declared before
    // the pages, it is also destroyed after them.
    auto restore = Durations::overrideForTesting(shortened);
    GuestPages f;
    f.server.on("POST", kRequest, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"channel": "sms"}})")));
    // The first row has a county and nothing else, to show the wording for a missing unit and
    // property.
    f.server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"subscriptions": [
        {"id": 4, "county": "Nairobi"}, {"id": 9, "property_name": "Kasarani Court", "unit_type": "apartment", "city": "Kasarani", "county": "Nairobi"}]}})")));
    PageWindow w("/unsubscribe", 1200);
    auto* screen = w.put(new UnsubscribeScreen);
    auto* main = screen->findChild<QPushButton*>("mainButton");
    QTest::keyClicks(screen->findChild<QLineEdit*>("contactField"), "   ");
    QTest::mouseClick(main, Qt::LeftButton);
    EXPECT_EQ(screen->findChild<QLabel*>("contactError")->text(), "Please enter your email or phone");
    // The count of two is the listings and the options loaded by GuestPages, so the refused
    // contact sent nothing.
    EXPECT_EQ(f.server.requestCount(), 2) << "only the start-up loads";

    screen->findChild<QLineEdit*>("contactField")->setText(" 0712345678 ");
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->step() == 2; }));
    // The contact is trimmed and, looking like a number, goes under "phone". The whole object is
    // compared, so an isResend key in this first request would fail the test.
    EXPECT_EQ(f.server.lastRequest().jsonBody(), (QJsonObject{{"phone", "0712345678"}}));
    // "Phone" follows from the channel "sms" in the reply.
    EXPECT_EQ(f.ui.messages("success").last(), "A verification code has been sent to your phone.");
    EXPECT_EQ(screen->findChild<QLabel*>("explanation")->text(),
              "A verification code was sent to your device. Please enter the 6-digit code below to confirm.");
    // Locked, so the code that is entered belongs to the contact it was sent to.
    EXPECT_FALSE(screen->findChild<QLineEdit*>("contactField")->isEnabled());
    EXPECT_EQ(screen->findChild<QLineEdit*>("codeField")->maxLength(), 6);
    auto* resend = screen->findChild<QPushButton*>("resendButton");
    // Resending is held back while the code is still valid and opens when the countdown reaches
    // zero.
    EXPECT_FALSE(resend->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return screen->countdown() == 0; }));
    EXPECT_EQ(screen->countdownText(), "Expires in 0:00");
    EXPECT_TRUE(resend->isEnabled());
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().jsonBody().value("isResend") == true; }));

    // An empty code asks for one and sends nothing.
    const int sent = f.server.requestCount();
    // The resend has to be answered first, so that the next click meets an idle screen.
    spinUntil([&] { return !screen->isBusy(); });
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("error").contains("Please enter the verification code"); }));
    EXPECT_EQ(f.server.requestCount(), sent);
    QTest::keyClicks(screen->findChild<QLineEdit*>("codeField"), "1234567");
    // The seventh digit is refused by the field's maximum length of six.
    EXPECT_EQ(screen->findChild<QLineEdit*>("codeField")->text(), "123456");
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->step() == 3; }));
    const QList<QCheckBox*> ticks = screen->findChildren<QCheckBox*>("subscriptionTick");
    ASSERT_EQ(ticks.size(), 2);
    // Missing names become "Any Unit" and "Any Property", while the second row shows its unit type
    // just as the server wrote it.
    EXPECT_EQ(UnsubscribeScreen::rowTitle(screen->subscriptions().at(0)), "Any Unit at Any Property");
    EXPECT_EQ(UnsubscribeScreen::rowPlace(screen->subscriptions().at(0)), "Nairobi");
    EXPECT_EQ(UnsubscribeScreen::rowTitle(screen->subscriptions().at(1)), "apartment at Kasarani Court");
    auto* go = screen->findChild<QPushButton*>("unsubscribeSelectedButton");
    EXPECT_FALSE(go->isEnabled());
    // Row 4 is ticked and unticked again, and row 9 stays ticked, so the selection ends as 9 alone
    // and the button is enabled.
    ticks.at(0)->click();
    ticks.at(1)->click();
    ticks.at(0)->click();
    EXPECT_EQ(screen->selectedIds(), QList<qint64>{9});
    EXPECT_TRUE(go->isEnabled());
}
