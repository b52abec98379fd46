/*
 * Walks one visitor session through the guest pages in the real window, with the sandbox as back
 * end. The steps form a chain: the listing picked after filtering is the one liked, looked for
 * under Favorites and looked for again after the restart, so a step cannot be moved or dropped
 * alone. Actions go through widgets, while GuestListingsController shows when a load has ended and
 * what is liked. Values needed later, such as the listing's map and the unit's key, are kept as
 * copies because pages come and go and the restart replaces the window.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/screens/guest_available_listings_screen.h"
#include "guest/screens/guest_favorites_screen.h"
#include "guest/screens/property_details_screen.h"
#include "guest/screens/unit_viewer.h"
#include "guest/screens/unsubscribe_screen.h"
#include "guest/screens/vacancy_subscription_modal.h"
#include "guest/screens/widgets/guest_listing_card.h"
#include "guest/screens/widgets/modern_shared_widgets.h"
#include "support/test_app.h"
#include "ui/widgets/card_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::shownPage;

namespace {

// Looks the controller up on each call instead of keeping it, since there may be none yet and a
// restart calls for a new lookup. Callers that may run early have to check for null.
GuestListingsController* guestController() { return Registry::instance().tryFind<GuestListingsController>(); }

// Used after the first start and again after the restart. It returns false when the button is
// missing or hidden, or when the listings do not reach their grid within 20 seconds; an empty or
// failed list therefore does not count as success.
bool continueAsGuest(QWidget* window)
{
    auto* button = window->findChild<QPushButton*>("continueAsGuestButton");
    if (!button || !button->isVisibleTo(window))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return spinUntil([&] {
        auto* page = shownPage<GuestAvailableListingsScreen>(window);
        auto* c = guestController();
        return page && c && !c->isLoading() && page->body() == GuestAvailableListingsScreen::Body::Grid;
    }, 20000);
}

// Picks an entry by its visible text. It emits activated by hand because Qt sends that signal only
// for a user's choice. ASSERT_GE needs a void function and leaves only this helper, so after a
// missing entry the test itself runs on with the failure recorded.
void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

// Gives the distinct counties in order of first appearance: rows in Nairobi, Nairobi and Mombasa
// give {Nairobi, Mombasa}. A row without a county adds an empty string, so it also breaks a
// comparison with a single county.
QStringList countiesOf(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value("property").toMap().value("address").toMap().value("county").toString();
    out.removeDuplicates();
    return out;
}

} // namespace

// A visitor without an account browses the listings of the demo agency:
// filters them to Nairobi, sorts by rent, opens a listing and a unit, likes
// both, finds them under Favorites again after a restart, subscribes to
// vacancy alerts and unsubscribes with the code the sandbox sent.
TEST(GuestListingsE2e, BrowseLikeSubscribeAndUnsubscribeWithoutAnAccount)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    ASSERT_TRUE(continueAsGuest(window)) << app.shownRoutes().toStdString();
    GuestListingsController* c = guestController();
    // The unfiltered count is kept to show later that the county filter made the list shorter.
    const qsizetype all = c->listings().size();
    ASSERT_GE(all, 30);
    auto* page = shownPage<GuestAvailableListingsScreen>(window);
    EXPECT_GE(page->grid()->columnCount(), 2);

    // County at once on a wide window; the town is cleared and offered anew.
    GuestFilterControls* filters = page->filterControls();
    ASSERT_NE(filters, nullptr);
    // The town drop-down stays disabled until a county is chosen, which is checked on both sides
    // of the choice.
    EXPECT_FALSE(filters->townCombo()->isEnabled());
    choose(filters->countyCombo(), "Nairobi");
    // Comparing the whole list of counties is the wait and the check in one: it holds neither for
    // an empty result nor while a row from another county remains.
    ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && countiesOf(c->listings()) == QStringList{"Nairobi"}; }, 15000));
    EXPECT_LT(c->listings().size(), all);
    EXPECT_TRUE(filters->townCombo()->isEnabled());

    // Sorted by rent, high to low, from the back end's own options.
    choose(filters->sortCombo(), "Rent: High to Low");
    ASSERT_TRUE(spinUntil([&] { return !c->isLoading() && c->sortBy() == "rent_desc"; }, 15000));
    // Starts above any plausible rent so that the first row passes. Each row is then held against
    // the one before it, and equal rents are allowed: 90000, 90000, 75000 is in order.
    double previous = 1e18;
    for (const QVariant& row : c->listings()) {
        const double rent = row.toMap().value("pricing").toMap().value("starting_rent").toDouble();
        EXPECT_LE(rent, previous);
        previous = rent;
    }

    // Open the first listing through its card.
    ASSERT_TRUE(spinUntil([&] { return !page->grid()->cards().isEmpty(); }));
    auto* card = qobject_cast<GuestListingCard*>(page->grid()->cards().first());
    ASSERT_NE(card, nullptr);
    // This copy of the first card's listing identifies it for the rest of the test, after the
    // card, the page and even the first run of the application are gone.
    const QVariantMap listing = card->listing();
    const QString id = GuestListingCard::routeIdOf(listing);
    QTest::mouseClick(card->findChild<QPushButton*>("viewDetailsButton"), Qt::LeftButton);
    GuestPropertyDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = shownPage<GuestPropertyDetailsScreen>(window)) != nullptr; }));
    EXPECT_EQ(RouterDelegate::root()->currentLocation(), "/guest/listings/" + id);
    EXPECT_EQ(details->title(), listing.value("property").toMap().value("name").toString());
    ASSERT_FALSE(details->units().isEmpty());

    // The unit viewer, then the unit's heart.
    auto* eye = details->findChild<QToolButton*>("viewUnitButton");
    ASSERT_NE(eye, nullptr);
    QTest::mouseClick(eye, Qt::LeftButton);
    UnitViewer* viewer = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (viewer = shownPage<UnitViewer>(window)) != nullptr; }));
    // findChild returned the first matching button, so the viewer must open on the first unit.
    // With four units the text is "Unit 1 of 4".
    EXPECT_EQ(viewer->positionText(), QString("Unit 1 of %1").arg(details->units().size()));
    QTest::mouseClick(viewer->findChild<QToolButton*>("closeViewerButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shownPage<UnitViewer>(window) == nullptr; }));
    auto* unitHeart = details->findChild<ModernFavoriteButton*>("unitHeart");
    ASSERT_NE(unitHeart, nullptr);
    QTest::mouseClick(unitHeart, Qt::LeftButton);
    // The heart found above is the first one on the page, so it is paired with the first unit. The
    // key is worked out from that unit's data and is used again after the restart.
    const QString unitKey = GuestPropertyDetailsScreen::unitKey(details->units().first());
    ASSERT_TRUE(spinUntil([&] { return c->likedUnitIds().contains(unitKey); }));
    EXPECT_TRUE(unitHeart->isLiked());
    // Liking a unit brings its listing among the favorites although the listing itself is not
    // liked. The two checks together keep these two kinds of like apart.
    EXPECT_EQ(c->favoriteListings().size(), 1);
    EXPECT_FALSE(c->isFavorite(listing));

    // Back on the listings, the card's heart likes the listing itself.
    QTest::mouseClick(details->findChild<QToolButton*>("backButton"), Qt::LeftButton);
    // The page is looked up again, since the pointer from before the details page may no longer be
    // valid.
    ASSERT_TRUE(spinUntil([&] { return (page = shownPage<GuestAvailableListingsScreen>(window)) != nullptr; }));
    EXPECT_EQ(c->selectedCounty(), "Nairobi") << "the choices outlive the page";
    ASSERT_TRUE(spinUntil([&] { return !page->grid()->cards().isEmpty(); }));
    // County and sort order are still in force, so the first card is expected to be the same
    // listing as before. The wait below relies on this, as it asks about the listing copied
    // earlier.
    card = qobject_cast<GuestListingCard*>(page->grid()->cards().first());
    QTest::mouseClick(card->findChild<ModernFavoriteButton*>(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return c->isFavorite(listing); }));
    if (auto* badge = card->findChild<QWidget*>("likedUnitsBadge")) {
        EXPECT_TRUE(badge->isVisibleTo(card)) << "one of its units is liked";
    }

    // Favorites from the side bar.
    ASSERT_TRUE(e2e::clickSideBar(window, "/guest/favorites"));
    GuestFavoritesScreen* favorites = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (favorites = shownPage<GuestFavoritesScreen>(window)) != nullptr; }));
    // The listing is now liked both for itself and through its unit, yet it must appear only once.
    ASSERT_EQ(favorites->displayedFavorites().size(), 1);
    EXPECT_EQ(GuestListingsController::listingId(favorites->displayedFavorites().first().toMap()),
              GuestListingsController::listingId(listing));

    // The next run reads them back from this device.
    app.restart();
    // Window, controller and screens of the first run must not be used after the restart, so each
    // is fetched again before use. Only the plain copies, listing and unitKey, carry over.
    window = app.app().window();
    window->resize(1400, 900);
    ASSERT_TRUE(continueAsGuest(window));
    c = guestController();
    EXPECT_TRUE(c->isFavorite(listing));
    EXPECT_TRUE(c->likedUnitIds().contains(unitKey));
    ASSERT_TRUE(e2e::clickSideBar(window, "/guest/favorites"));
    ASSERT_TRUE(spinUntil([&] { return (favorites = shownPage<GuestFavoritesScreen>(window)) != nullptr; }));
    EXPECT_EQ(favorites->displayedFavorites().size(), 1);
    EXPECT_EQ(favorites->grid()->cards().size(), 1);

    // Vacancy alerts from the side bar's form.
    ASSERT_TRUE(e2e::clickSideBar(window, "modal:vacancy_subscription"));
    VacancySubscriptionModal* form = nullptr;
    // The form fills its choices from a lookup, so it has to be finished before the county is
    // picked and the offered properties are read.
    ASSERT_TRUE(spinUntil([&] { return (form = shownPage<VacancySubscriptionModal>(window)) != nullptr && !form->isLookupLoading(); }));
    EXPECT_FALSE(form->offeredProperties().isEmpty());
    choose(form->findChild<QComboBox*>("countyPicker"), "Nairobi");
    for (const QVariantMap& p : form->offeredProperties())
        EXPECT_EQ(p.value("county").toString(), "Nairobi");
    QTest::keyClicks(form->findChild<QLineEdit*>("nameField"), "Halima Ali");
    QTest::keyClicks(form->findChild<QLineEdit*>("emailField"), "halima@example.com");
    QTest::mouseClick(form->findChild<QPushButton*>("subscribeButton"), Qt::LeftButton);
    // Exactly one success message is awaited, so the subscription must be the first action to have
    // reported one.
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("success") == 1; }, 15000)) << app.shownErrors().toStdString();
    EXPECT_EQ(app.ui().messages("success").first(), "You will be notified when a matching unit becomes available.");
    ASSERT_TRUE(spinUntil([&] { return shownPage<VacancySubscriptionModal>(window) == nullptr; }));

    // Unsubscribing with the code the sandbox sent.
    ASSERT_TRUE(e2e::clickSideBar(window, "modal:unsubscribe"));
    UnsubscribeScreen* unsubscribe = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (unsubscribe = shownPage<UnsubscribeScreen>(window)) != nullptr; }));
    // This is not the address typed into the vacancy form. The sandbox is expected to hold three
    // subscriptions under it, which step 3 counts.
    QTest::keyClicks(unsubscribe->findChild<QLineEdit*>("contactField"), "subscriber@example.com");
    QTest::mouseClick(unsubscribe->findChild<QPushButton*>("mainButton"), Qt::LeftButton);
    // mainButton carries the flow forward twice: from the contact to the code (step 2), then from
    // the code to the subscriptions (step 3). Waiting for the step and for not busy keeps the
    // second click from coming too early.
    ASSERT_TRUE(spinUntil([&] { return unsubscribe->step() == 2 && !unsubscribe->isBusy(); }, 15000)) << app.shownErrors().toStdString();
    // Read at once after step 2 is reached, because the text changes as soon as the countdown
    // moves on.
    EXPECT_EQ(unsubscribe->countdownText(), "Expires in 3:00");
    // The code is taken from the sandbox in place of the visitor's inbox. It is asked for only
    // after step 2, when it has been sent; no value means none was sent to that address.
    const std::optional<QString> code = app.sandbox().lastCode("subscriber@example.com");
    ASSERT_TRUE(code.has_value());
    QTest::keyClicks(unsubscribe->findChild<QLineEdit*>("codeField"), *code);
    QTest::mouseClick(unsubscribe->findChild<QPushButton*>("mainButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return unsubscribe->step() == 3 && !unsubscribe->isBusy(); }, 15000)) << app.shownErrors().toStdString();
    ASSERT_EQ(unsubscribe->subscriptions().size(), 3);
    const QList<QCheckBox*> ticks = unsubscribe->findChildren<QCheckBox*>("subscriptionTick");
    ASSERT_EQ(ticks.size(), 3);
    ticks.at(1)->click();
    // The selection is read while the form still shows it, before the button ends the flow. A size
    // of 1 shows that nothing besides the box just clicked was ticked.
    const auto selected = unsubscribe->selectedIds();
    QTest::mouseClick(unsubscribe->findChild<QPushButton*>("unsubscribeSelectedButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return unsubscribe->isFinished(); }, 15000)) << app.shownErrors().toStdString();
    EXPECT_EQ(selected.size(), 1);
    QTest::mouseClick(unsubscribe->findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return shownPage<UnsubscribeScreen>(window) == nullptr; }));
    EXPECT_TRUE(app.shownErrors().isEmpty()) << app.shownErrors().toStdString();
}
