/*
 * Drives the broadcast page as a user would, with clicks, typing and picks in a real window, while
 * a local server answers its requests. Composer registers the services, sets the canned answers,
 * installs the confirmation dialog and only then creates the window and the page. The tests read
 * labels, chips and dialogs by object name and compare them with the controller's state and the
 * number of requests. Dialogs and answers arrive asynchronously, so the tests wait for them before
 * touching them.
 */
#include "../ui/ui_test_helpers.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "realtime/api/broadcast_api_service.h"
#include "realtime/controllers/broadcast_controller.h"
#include "realtime/screens/broadcast_confirm_dialog.h"
#include "realtime/screens/broadcast_recipient_pickers.h"
#include "realtime/screens/broadcast_screen.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

FixtureResponse answer(const QByteArray& body, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, body);
    r.delayMs = delayMs;
    return r;
}

// Members are destroyed in reverse order, so the window goes before the server it talks to. The
// page is a plain pointer to what was put into the window.
struct Composer {
    FixtureHttpServer server;
    std::unique_ptr<PageWindow> window;
    BroadcastScreen* page = nullptr;

    explicit Composer(int width, int propertyDelay = 0)
    {
        Registry::instance().put(new BroadcastApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // The optional delay lets a test see the property picker while it is still loading.
        server.on("GET", "/api/agent/properties",
                  answer(R"({"success":true,"data":{"data":[{"id":4,"name":"Westlands Court"},{"id":9,"name":"Nyali Breeze"}]}})",
                         propertyDelay));
        server.on("GET", "/api/agent/landlords",
                  answer(R"({"success":true,"data":{"data":[{"id":1,"business_name":"Kamau Holdings Ltd"}]}})"));
        server.on("POST", "/api/agent/communications/broadcast",
                  answer(R"({"success":true,"message":"Broadcast queued for 16 recipients"})", 300));
        BroadcastConfirmDialog::install();
        window = std::make_unique<PageWindow>(QStringLiteral("/agent/communications/broadcast"), width, 900, true);
        page = window->put(new BroadcastScreen());
    }
    // The confirmation hook is static and would otherwise stay in place after this page is gone.
    ~Composer() { BroadcastController::setConfirmation({}); }

    BroadcastController& controller() { return Registry::instance().find<BroadcastController>(); }
    template <class T>
    T* find(const QString& name) const { return page->findChild<T*>(name); }
    // The named label must exist on the page, as the pointer is used without a check; the same
    // goes for complete() below.
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    bool complete(const QString& chip) const { return find<QFrame>(chip)->property("complete").toBool(); }
    void chooseTarget(const QString& label)
    {
        QComboBox* box = page->pickers()->targetBox();
        const int index = box->findText(label);
        box->setCurrentIndex(index);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand to make the page react.
        Q_EMIT box->activated(index);
    }
    // Counts requests by path alone, whatever their method or query, so a search adds to the same
    // count as the first load.
    int requests(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }
};

} // namespace

TEST(BroadcastScreen, OpensWithPushChosenAndNothingElseReviewed)
{
    Composer c(1280);
    EXPECT_TRUE(c.find<QPushButton>("channel_fcm")->isChecked());
    EXPECT_FALSE(c.find<QPushButton>("channel_sms")->isChecked());
    EXPECT_EQ(c.find<QPushButton>("channel_fcm")->accessibleName(), "Push Notification");
    EXPECT_EQ(c.text("reviewChannelsValue"), "Push");
    EXPECT_TRUE(c.complete("reviewChannels"));
    EXPECT_EQ(c.text("reviewRecipientsValue"), "No recipient selected");
    EXPECT_FALSE(c.complete("reviewRecipients"));
    EXPECT_EQ(c.find<ElidedLabel>("messagePreviewText")->fullText(), "Your message will appear here.");
    EXPECT_EQ(c.text("messageCounter"), "0/255");
    EXPECT_TRUE(c.find<QWidget>("broadcastHeader")->isVisible());
    // Unchoosing the last channel leaves the chip orange.
    QTest::mouseClick(c.find<QPushButton>("channel_fcm"), Qt::LeftButton);
    EXPECT_EQ(c.text("reviewChannelsValue"), "No channels selected");
    EXPECT_FALSE(c.complete("reviewChannels"));
    // Choosing a target turns the recipients chip blue.
    c.chooseTarget("All Landlords");
    EXPECT_EQ(c.text("reviewRecipientsValue"), "All Landlords");
    EXPECT_TRUE(c.complete("reviewRecipients"));
}

// The limit is enforced on input, not on text already there: lowering it leaves a longer message
// whole, but blocks further typing and the send.
TEST(BroadcastScreen, TheLimitFollowsTheChannelsAtOnceAndRefusesMore)
{
    Composer c(1280);
    QPlainTextEdit* field = c.page->messageField();
    field->setFocus();
    field->insertPlainText(QString(230, QLatin1Char('a')));
    EXPECT_EQ(c.text("messageCounter"), "230/255");
    // Adding SMS to push lowers the limit from 255 to 200 at once, so the counter reads 230/200
    // with no edit in between.
    QTest::mouseClick(c.find<QPushButton>("channel_sms"), Qt::LeftButton);
    EXPECT_EQ(c.text("messageCounter"), "230/200");
    EXPECT_EQ(field->toPlainText().size(), 230);
    // Typed text earlier stays, and nothing more goes in.
    QTest::keyClicks(field, "bc");
    EXPECT_EQ(field->toPlainText().size(), 230);
    c.chooseTarget("All Tenants");
    QTest::mouseClick(c.page->sendButton(), Qt::LeftButton);
    EXPECT_EQ(c.text("messageError"), "Message exceeds character limit for the selected channels");
    // The message check fails before the confirmation is opened, so the error appears at the field
    // and no dialog comes up.
    EXPECT_EQ(c.window->top<BroadcastConfirmDialog>(), nullptr);
    // A paste keeps only what fits.
    field->clear();
    field->insertPlainText(QString(150, QLatin1Char('b')));
    // 150 characters are in the field and the limit is 200, so the first 50 of these 100 are kept
    // and the rest is dropped.
    field->insertPlainText(QString(100, QLatin1Char('c')));
    EXPECT_EQ(field->toPlainText(), QString(150, QLatin1Char('b')) + QString(50, QLatin1Char('c')));
    EXPECT_EQ(c.text("messageCounter"), "200/200");
    // The preview shows the message trimmed.
    field->setPlainText("   Water off on Saturday   ");
    EXPECT_EQ(c.find<ElidedLabel>("messagePreviewText")->fullText(), "Water off on Saturday");
}

TEST(BroadcastScreen, CardsSitSideBySideFromAContentWidthOf820)
{
    // The content is 48 narrower than the page: 867 gives 819, just below the threshold, and 868
    // gives exactly 820, which already counts as wide enough.
    for (const auto& [width, sideBySide] : {std::pair{867, false}, std::pair{868, true}}) {
        Composer c(width);
        // The page takes its width from layout, so the checks wait until it has really arrived.
        ASSERT_TRUE(spinUntil([&] { return c.page->width() == width; }));
        EXPECT_EQ(c.page->contentWidth(), width - 48);
        EXPECT_EQ(c.page->cardsSideBySide(), sideBySide) << width;
        // A tablet window has no page header.
        EXPECT_FALSE(c.find<QWidget>("broadcastHeader")->isVisible());
        // Clears the services and the controller so that the next width starts from a fresh state.
        Registry::instance().reset();
    }
}

TEST(BroadcastScreen, SendsAfterTheConfirmationWithASpinnerMeanwhile)
{
    // Declared before the composer so that it outlives the page that reports to it.
    RecordingUiBridge ui;
    Composer c(1280);
    QTest::keyClicks(c.page->messageField(), "Lift repairs on Friday");
    c.chooseTarget("All Tenants");
    QTest::mouseClick(c.page->sendButton(), Qt::LeftButton);
    BroadcastConfirmDialog* dialog = nullptr;
    // The predicate also stores the dialog it finds, so the pointer is valid once the wait
    // succeeds. It has to be fetched anew after each reopening.
    ASSERT_TRUE(spinUntil([&] { return (dialog = c.window->top<BroadcastConfirmDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("confirmChannels")->text(), "Push");
    EXPECT_EQ(dialog->findChild<QLabel*>("recipientChipText")->text(), "All Tenants");
    // Removing the only chip turns Send off; a new confirmation brings it back.
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("removeRecipient"), Qt::LeftButton);
    EXPECT_NE(dialog->findChild<QLabel*>("allExcluded"), nullptr);
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return c.window->top<BroadcastConfirmDialog>() == nullptr; }));
    QTest::mouseClick(c.page->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return (dialog = c.window->top<BroadcastConfirmDialog>()) != nullptr; }));
    ASSERT_TRUE(dialog->sendButton()->isEnabled());
    QPushButton* send = dialog->sendButton();
    QTest::mouseClick(send, Qt::LeftButton);
    // The server holds its answer for 300 ms, which leaves time to see the busy button. By then
    // the dialog must already have closed.
    ASSERT_TRUE(spinUntil([&] { return c.page->sendButton()->isBusy(); }));
    EXPECT_FALSE(c.page->sendButton()->isEnabled());
    EXPECT_EQ(c.window->top<BroadcastConfirmDialog>(), nullptr);
    // Presses meanwhile send nothing more.
    QTest::mouseClick(c.page->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !c.page->sendButton()->isBusy(); }));
    EXPECT_EQ(c.requests("/api/agent/communications/broadcast"), 1);
    EXPECT_EQ(ui.messages("success"), QStringList{"Broadcast dispatched successfully"});
    EXPECT_TRUE(c.page->messageField()->toPlainText().isEmpty());
}

TEST(BroadcastScreen, ThePickersOpenOnTheirChoicesAndSearchOncePerPause)
{
    Durations d = Durations::current();
    d.kit.pickListDebounce = 150ms;
    // Keep this object until the end of the test: the shorter pause applies while it lives.
    auto shortened = Durations::overrideForTesting(d);
    Composer c(1280, 200);
    c.chooseTarget("Tenants of a Specific Property");
    SearchablePickList* list = nullptr;
    // Choosing the target is enough to open the picker; the test never clicks the property field.
    ASSERT_TRUE(spinUntil([&] { return (list = c.window->top<SearchablePickList>()) != nullptr; }));
    EXPECT_EQ(list->accessibleName(), "Select Property");
    EXPECT_EQ(list->searchField()->placeholderText(), "Search properties...");
    EXPECT_TRUE(list->listSpinner()->isVisible());
    EXPECT_TRUE(c.page->pickers()->propertyField()->isLoading());
    ASSERT_TRUE(spinUntil([&] { return list->list()->count() == 2; }));
    EXPECT_EQ(c.requests("/api/agent/properties"), 1);
    // Three characters typed within the pause: one search, for all three.
    QTest::keyClicks(list->searchField(), "Ny");
    QTest::keyClicks(list->searchField(), "a");
    // The count rises when the request arrives, 200 ms before its answer, so the wait also asks
    // for loading to be over before a row is clicked.
    ASSERT_TRUE(spinUntil([&] { return c.requests("/api/agent/properties") == 2 && !list->isLoading(); }));
    EXPECT_EQ(c.server.lastRequest().queryValue("search"), "Nya");
    // Row 1 is the second one, property 9. The canned answer ignores the search text, so both rows
    // are still listed.
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                      list->list()->visualItemRect(list->list()->item(1)).center());
    ASSERT_TRUE(spinUntil([&] { return c.window->top<SearchablePickList>() == nullptr; }));
    EXPECT_EQ(c.controller().selectedPropertyId(), 9);
    EXPECT_EQ(c.page->pickers()->propertyField()->text(), "Nyali Breeze");

    // No role yet: no dialog; choosing one opens its own.
    c.chooseTarget("Specific Individual");
    // One turn of the event loop gives a picker the chance to appear, so that its absence means
    // something.
    spinFor(0);
    EXPECT_EQ(c.window->top<SearchablePickList>(), nullptr);
    QComboBox* role = c.page->pickers()->roleBox();
    ASSERT_NE(role, nullptr);
    role->setCurrentIndex(role->findText("Landlord"));
    // As with the target box, the signal has to be sent by hand. The picker that opens takes its
    // title and search hint from the role.
    Q_EMIT role->activated(role->currentIndex());
    ASSERT_TRUE(spinUntil([&] { return (list = c.window->top<SearchablePickList>()) != nullptr; }));
    EXPECT_EQ(list->accessibleName(), "Select Landlord");
    EXPECT_EQ(list->searchField()->placeholderText(), "Search landlords...");
    ASSERT_TRUE(spinUntil([&] { return list->list()->count() == 1; }));
}
