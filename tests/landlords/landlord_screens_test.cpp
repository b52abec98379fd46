/*
 * Drives the landlord screens and dialogs in a real window against a fixture server, and judges
 * them by what they show, where the router stands and which requests arrived. A test usually
 * creates the Fixture, registers answers, opens a ScreenWindow and then puts a page in it or opens
 * a dialog over it. Loads and dialogs finish through the event loop, so spinUntil() waits for a
 * state, while runTask() runs a task to its end and fireAndForget() starts one that must stay open
 * while the test works on it. Questions to the user are answered in advance through
 * f.ui.confirmAnswer, and f.ui.shown records what was asked or told.
 */
#include "landlord_test_support.h"

#include "foundation/config/durations.h"
#include "foundation/router/router_delegate.h"
#include "landlords/screens/add_landlord_dialog.h"
#include "landlords/screens/add_landlord_screen.h"
#include "landlords/screens/edit_landlord_dialog.h"
#include "landlords/screens/landlord_details_screen.h"
#include "landlords/screens/landlord_payout_dialogs.h"
#include "landlords/screens/landlords_screen.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/ui_test_helpers.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace landlordtest;

namespace {

// A shown window that holds the page and the dialog layers.
struct ScreenWindow : PageWindow {
    explicit ScreenWindow(int width, int height = 900) : PageWindow(QStringLiteral("/agent/landlords"), width, height) {}
};

QJsonArray someRows(int n, int from = 1)
{
    // Names take the letter 'A' + i % 26, so rows 1 to 3 are Company B, C and D, and the names
    // repeat after 26 rows.
    QJsonArray rows;
    for (int i = from; i < from + n; ++i)
        rows.append(row(i, QStringLiteral("Company %1").arg(QChar('A' + (i % 26)))));
    return rows;
}

void typeInto(QLineEdit* edit, const QString& text)
{
    // Real key events arrive one character at a time, so the page sees "a" before "ac", as it
    // would from a user.
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(LandlordsScreen, TableFrom1025AndCardsBelow)
{
    Fixture f;
    f.server.on("GET", "/api/agent/landlords", listAnswer(someRows(3), 1, 1, 3));
    // The breakpoint lies between these two widths: 1024 still shows cards, 1025 is the first to
    // show the table.
    for (const auto& [width, wide] : {std::pair{1024, false}, std::pair{1025, true}}) {
        ScreenWindow w(width);
        auto* page = w.put(new LandlordsScreen());
        // An idle controller alone does not prove that the rows have reached the model, so both
        // are awaited.
        ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading() && page->tableModel()->rowCount() == 3; }));
        EXPECT_EQ(page->isWide(), wide) << width;
        EXPECT_EQ(page->scaffold()->table()->isVisible(), wide);
        EXPECT_EQ(page->scaffold()->cards()->isVisible(), !wide);
    }
}

TEST(LandlordsScreen, AResizeAcrossTheBreakpointKeepsTheTypedSearchAndTheChosenRow)
{
    Fixture f;
    f.server.on("GET", "/api/agent/landlords", listAnswer(someRows(3), 1, 1, 3));
    ScreenWindow w(1280);
    auto* page = w.put(new LandlordsScreen());
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading() && page->tableModel()->rowCount() == 3; }));
    typeInto(page->searchField(), "Comp");
    // Waits for the search and its reload to finish before a row is chosen, so that only the
    // resizing can disturb the choice.
    ASSERT_TRUE(spinUntil([&] { return f.controller().list()->searchText() == "Comp" && !f.controller().isLoading(); }));
    page->scaffold()->table()->setCurrentIndex(page->tableModel()->index(1, 0));
    // Wide to narrow, back again and narrow once more, so the choice is carried over in both
    // directions.
    for (const auto& [width, wide] : {std::pair{1024, false}, std::pair{1025, true}, std::pair{1000, false}}) {
        w.window->resize(width, 900);
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; })) << width;
        EXPECT_EQ(page->searchField()->text(), "Comp") << width;
        // The card list also holds group headers, so its index is not a row number; rowOf() turns
        // it back into the row of the table model.
        const int chosen = wide ? page->scaffold()->table()->currentIndex().row()
                                : page->scaffold()->groupedRows()->rowOf(page->scaffold()->cards()->currentIndex().row());
        EXPECT_EQ(chosen, 1) << width;
    }
}

TEST(LandlordsScreen, CellsLoadingRowAndChipColours)
{
    Fixture f;
    // Three rows for the gaps in the data: one without a company name or count and with its status
    // in capitals, one without a status at all.
    QJsonObject noCount = row(2, QString(), "Jane Doe", "ARCHIVED");
    noCount.remove("properties_count");
    QJsonObject noStatus = row(3, "Zed Ltd");
    noStatus.remove("status");
    f.server.on("GET", "/api/agent/landlords", listAnswer({row(1, "Acme", "Jo", "Active"), noCount, noStatus}));
    ScreenWindow w(1280);
    auto* page = w.put(new LandlordsScreen());
    ASSERT_TRUE(spinUntil([&] { return page->tableModel()->rowCount() == 3; }));
    auto* m = page->tableModel();
    auto cell = [m](int r, int c) { return m->data(m->index(r, c), Qt::DisplayRole).toString(); };
    EXPECT_EQ(m->columnCount(), 8);
    // The first line is the display name; the second is the company name or, where there is none
    // as in the next row, the email address.
    EXPECT_EQ(cell(0, 0), "Acme\nAcme");
    EXPECT_EQ(cell(1, 0), "Jane Doe\nl2@example.co.ke");
    EXPECT_EQ(cell(0, 1), "LL-0001");
    // A missing count reads as 0, while a missing status reads as "N/A". The case of the status is
    // evened out, "ARCHIVED" becoming "Archived".
    EXPECT_EQ(cell(1, 5), "0");
    EXPECT_EQ(cell(0, 6), "Active");
    EXPECT_EQ(cell(1, 6), "Archived");
    EXPECT_EQ(cell(2, 6), "N/A");
    EXPECT_EQ(cell(0, 7), "View More");
    const QColor green = m->data(m->index(0, 6), Qt::ForegroundRole).value<QColor>();
    const QColor red = m->data(m->index(1, 6), Qt::ForegroundRole).value<QColor>();
    EXPECT_EQ(green, QColor(0x2E7D32));
    EXPECT_EQ(red, QColor(0xC62828));
    // A row without a status gets the same red as an archived one; green is what the active row
    // gets.
    EXPECT_EQ(m->data(m->index(2, 6), Qt::ForegroundRole).value<QColor>(), red);
    // All rows fit one page: no pager.
    EXPECT_TRUE(page->scaffold()->pager()->isHidden() || page->scaffold()->pager()->pageButtons().isEmpty());

    // While a load runs the table ends with the loading row, the rows staying; View More opens the details.
    f.server.on("GET", "/api/agent/landlords", listAnswer(someRows(3), 1, 1, 3, 400));
    // Started without waiting for it, because the loading row can only be seen while the request
    // is still running.
    fireAndForget(f.controller().refreshLandlords(), "test");
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->table()->loadingRow() && page->scaffold()->table()->loadingRow()->isVisible(); }));
    EXPECT_EQ(m->rowCount(), 3);
    // Stands in for a click on "View More" in the first row. It works during the load because the
    // old rows are still in the model.
    m->requestRowAction(0, "view");
    EXPECT_EQ(w.router.currentLocation(), "/agent/landlords/1");
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    EXPECT_TRUE(!page->scaffold()->table()->loadingRow() || !page->scaffold()->table()->loadingRow()->isVisible());
}

TEST(LandlordsScreen, SearchRunsAtOnceAndAgainAfterThePause)
{
    // The pause is set before the fixture and the screen are built, so they run with 150 ms. The
    // guard is declared ahead of them and is therefore destroyed after them.
    Durations d = Durations::current();
    d.kit.listSearchDebounce = std::chrono::milliseconds(150);
    auto guard = Durations::overrideForTesting(d);
    Fixture f;
    ScreenWindow w(1280);
    auto* page = w.put(new LandlordsScreen());
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // Drops the requests of the first load, so that those counted below come from the typing.
    f.server.clear();
    typeInto(page->searchField(), "ac");
    // At least two requests are needed to show both the search at once and the one after the
    // pause; the last must carry the full text.
    ASSERT_TRUE(spinUntil([&] {
        const auto r = f.requests("GET", "/api/agent/landlords");
        return !r.isEmpty() && r.last().queryValue("search") == "ac" && r.size() >= 2 && !f.controller().isLoading();
    }));
    // A change of the cursor alone searches the text once more after the pause.
    f.server.clear();
    QTest::keyClick(page->searchField(), Qt::Key_Left);
    // Checked straight after the key press, before the event loop gets a chance to run: moving the
    // cursor must not search at once.
    EXPECT_TRUE(f.requests("GET", "/api/agent/landlords").isEmpty());
    ASSERT_TRUE(spinUntil([&] {
        const auto r = f.requests("GET", "/api/agent/landlords");
        return !r.isEmpty() && r.last().queryValue("search") == "ac";
    }));

    // Reset on the wide layout empties the field and the filter at once, the search after the pause.
    LandlordList* list = f.controller().list();
    // Puts a status in place for the reset to clear.
    list->storeFilters(LandlordQuery{{}, QStringLiteral("inactive")});
    page->findChild<QPushButton*>("landlordResetButton")->click();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_FALSE(list->query().status);
    // Field and filter are already empty here, but the list still searches for "ac" until the
    // pause is over.
    EXPECT_EQ(list->searchText(), "ac");
    ASSERT_TRUE(spinUntil([&] { return list->searchText().isEmpty() && !f.controller().isLoading(); }));
    // An empty search leaves the key out of the query instead of sending it with no value.
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
}

TEST(LandlordsScreen, NarrowGroupsLoadMoreAndEmptyStates)
{
    Fixture f;
    // Names picked for the grouping: lower case counts with upper case ("acme estates" and "Amani"
    // share A), a digit forms its own group and a blank name goes under "#".
    const QJsonArray first{row(1, "Zeta Homes"), row(2, "acme estates"), row(3, "  "), row(4, "9 Palms"), row(5, "Amani")};
    // The search key is tested before the page, so a search finds nothing whatever page it asks
    // for. Without one, page 1 has five of the seven rows and page 2 the other two.
    f.server.on("GET", "/api/agent/landlords", [first](const RecordedRequest& r) {
        if (r.hasQueryKey("search"))
            return listAnswer({}, 1, 1, 0);
        if (r.queryValue("page") == "2")
            return listAnswer({row(6, "Baraka"), row(7, "Upendo")}, 2, 2, 7);
        return listAnswer(first, 1, 2, 7);
    });
    ScreenWindow w(500, 360);
    auto* page = w.put(new LandlordsScreen());
    ASSERT_FALSE(page->isWide());
    // The list does not fill its view or is scrolled to the end: the next page is appended.
    ASSERT_TRUE(spinUntil([&] { return f.controller().filteredLandlords().size() == 7; }, 10000));
    EXPECT_EQ(f.requests("GET", "/api/agent/landlords").last().queryValue("page"), "2");
    QStringList headers;
    for (const auto& e : page->scaffold()->groupedRows()->entries())
        if (e.isHeader())
            headers << e.header;
    // The digit comes first, then the letters in order, with "#" last. B and U come from the
    // second page, so appended rows are grouped together with the earlier ones.
    EXPECT_EQ(headers, (QStringList{"9", "A", "B", "U", "Z", "#"}));
    // Only letters with a group are buttons, and they scroll to it.
    EXPECT_NE(page->scaffold()->indexBar()->findChild<QToolButton*>("indexLetter_Z"), nullptr);
    EXPECT_EQ(page->scaffold()->indexBar()->findChild<QToolButton*>("indexLetter_Q"), nullptr);
    // The window is only 360 high, so Z near the end of the list lies out of view and the jump has
    // to move the scroll bar.
    page->scaffold()->indexBar()->findChild<QToolButton*>("indexLetter_Z")->click();
    EXPECT_GT(page->scaffold()->cards()->verticalScrollBar()->value(), 0);

    // A search without hits shows the empty state, not a bare index bar.
    typeInto(page->searchField(), "zz");
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->emptyPanel()->isVisible(); }));
    EXPECT_EQ(page->scaffold()->emptyPanel()->findChild<QLabel*>("emptyStateTitle")->text(), "No landlords match search");
    // With a search running, the empty state explains itself but offers no action.
    EXPECT_FALSE(page->scaffold()->emptyPanel()->findChild<QPushButton*>("emptyActionButton")->isVisible());
    // The rows loaded earlier are still held, so the empty state cannot be judged by landlords()
    // being empty.
    EXPECT_FALSE(f.controller().landlords().isEmpty());

    // The status chip shows the raw value; the sheet sets it.
    EXPECT_EQ(page->bars()->chip("landlordStatus")->text(), "Status");
    page->bars()->chip("landlordStatus")->click();
    QPushButton* inactive = nullptr;
    // The sheet's entry exists only once the sheet is up, so the condition looks it up again each
    // time and keeps the pointer for the click.
    ASSERT_TRUE(spinUntil([&] { return (inactive = sheetEntry(w.window.get(), "Inactive")) != nullptr; }));
    inactive->click();
    ASSERT_TRUE(spinUntil([&] { return page->bars()->chip("landlordStatus")->text() == "inactive"; }));
}

TEST(AddLandlordDialog, PhoneMessageBusyStateAndOneRequest)
{
    Fixture f;
    auto& c = f.controller();
    ScreenWindow w(1280);
    // The dialog has to stay open while the test fills it in, so its task is started without
    // waiting for the end.
    fireAndForget(AddLandlordDialog::open(w.window.get()), "test");
    AddLandlordDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = w.top<AddLandlordDialog>()) != nullptr; }));
    EXPECT_FALSE(dialog->isFullScreen());
    EXPECT_EQ(dialog->width(), 768); // 60 % of 1280
    // The box follows the window while it is open.
    w.window->resize(1000, 900);
    // Again 60 % of the width, 1000 giving 600; the height of 810 is 90 % of 900.
    ASSERT_TRUE(spinUntil([&] { return dialog->width() == 600; }));
    EXPECT_EQ(dialog->height(), 810);
    auto* form = dialog->form();
    form->field("contact_name")->setText("Jo Kamau");
    form->field("email")->setText("jo@kamau.co.ke");
    form->field("initial_password")->setText("Secret7 ");
    form->field("confirm_password")->setText("Secret7 ");
    form->field("phone")->setText("01234");
    // A failed check shows its message at the field and stops before a request is sent.
    dialog->createButton()->click();
    EXPECT_EQ(form->field("phone")->message(),
              "Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)");
    EXPECT_EQ(f.requests("POST", "/api/agent/landlords").size(), 0);

    FixtureResponse slow = FixtureResponse::json(201, QByteArray(R"({"success":true,"data":{"id":50}})"));
    // The delay keeps the request open long enough for the busy state, the second click and Escape
    // to be tried while it runs.
    slow.delayMs = 300;
    f.server.on("POST", "/api/agent/landlords", slow);
    form->field("phone")->setText("0712 345 678");
    dialog->createButton()->click();
    EXPECT_TRUE(dialog->createButton()->isBusy());
    // The second click falls on a busy button and must not send another request; the count of one
    // below proves it.
    dialog->createButton()->click();
    QTest::keyClick(dialog, Qt::Key_Escape); // nothing dismisses it while creating
    // The dialog closes by itself after the successful answer.
    ASSERT_TRUE(spinUntil([&] { return w.top<AddLandlordDialog>() == nullptr; }));
    const auto posts = f.requests("POST", "/api/agent/landlords");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = posts[0].jsonBody();
    EXPECT_EQ(body.value("phone").toString(), "254712345678");
    EXPECT_EQ(body.value("initial_password").toString(), "Secret7 ");
    EXPECT_FALSE(body.contains("confirm_password"));
    EXPECT_TRUE(body.value("company_name").isNull());
    // Escape was pressed while creating, and it must not even have raised the cancel question.
    EXPECT_EQ(f.ui.count("confirm"), 0);
    EXPECT_FALSE(c.isCreating());
}

TEST(AddLandlordDialog, CancelAsksAndTheFormStaysOnNo)
{
    Fixture f;
    f.controller();
    ScreenWindow w(500);
    fireAndForget(AddLandlordDialog::open(w.window.get()), "test");
    AddLandlordDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = w.top<AddLandlordDialog>()) != nullptr; }));
    EXPECT_TRUE(dialog->isFullScreen());
    // A "no" finishes the cancel task but leaves the dialog and its form in place; only the "yes"
    // below closes it.
    f.ui.confirmAnswer = false;
    runTask(dialog->_showCancelDialog());
    EXPECT_EQ(f.ui.shown.last().title, "Cancel Landlord Creation");
    EXPECT_NE(w.top<AddLandlordDialog>(), nullptr);
    f.ui.confirmAnswer = true;
    runTask(dialog->_showCancelDialog());
    // Waited for, as the dialog may leave its layer only after the event loop has run again.
    EXPECT_TRUE(spinUntil([&] { return w.top<AddLandlordDialog>() == nullptr; }));
}

TEST(AddLandlordScreen, PageSendsThePhoneAsTypedAndHoldsBack)
{
    Fixture f;
    f.controller();
    ScreenWindow w(800);
    auto* page = w.put(new AddLandlordScreen(w.window.get()));
    EXPECT_FALSE(page->isWide());
    auto* form = page->form();
    form->field("contact_name")->setText("Jo");
    form->field("email")->setText("jo@kamau.co.ke");
    form->field("initial_password")->setText("Secret#12");
    form->field("confirm_password")->setText("Secret#12");
    // All other required fields are filled, so the message shows that the page insists on an
    // identification number.
    page->createButton()->click();
    EXPECT_EQ(form->field("identification_number")->message(), "Identification number is required");
    // Two characters, the shortest the page accepts.
    form->field("identification_number")->setText("A1");
    form->field("phone")->setText(" 0712 345 678 ");
    f.server.on("POST", "/api/agent/landlords",
                FixtureResponse::json(201, QByteArray(R"({"success":true,"data":{"id":51}})")));
    // Moves the router to the form's own path first, so that arriving at the list after creating
    // is a visible change.
    w.router.toNamed("/agent/landlords/create");
    page->createButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == "/agent/landlords"; }));
    EXPECT_EQ(f.requests("POST", "/api/agent/landlords")[0].jsonBody().value("phone").toString(), "0712 345 678");

    // Back answered with "Stay" keeps the page; "Confirm" goes to the list.
    w.router.toNamed("/agent/landlords/create");
    f.ui.confirmAnswer = false;
    // The result tells whether the page was left: false for staying, true once it has moved to the
    // list.
    EXPECT_FALSE(runTask(page->_handleBackButton()));
    EXPECT_EQ(w.router.currentLocation(), "/agent/landlords/create");
    f.ui.confirmAnswer = true;
    EXPECT_TRUE(runTask(page->_handleBackButton()));
    EXPECT_EQ(w.router.currentLocation(), "/agent/landlords");
}

TEST(LandlordDetailsScreen, HighlightsEmailCutAndDeleteGuard)
{
    Fixture f;
    f.controller();
    QJsonObject l = landlord(4, 1);
    l.insert("email", "a.very.long.address@example.co.ke"); // 32 characters
    l.insert("status", "INACTIVE");
    // One active property, which later makes the delete guard refuse.
    l.insert("properties", QJsonArray{QJsonObject{{"id", 9}, {"property_name", "Kilimani Heights"}, {"status", "active"}}});
    f.server.on("GET", "/api/agent/landlords/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", l}}));
    for (const auto& [width, wide] : {std::pair{1280, true}, std::pair{800, false}}) {
        ScreenWindow w(width);
        auto* page = w.put(new LandlordDetailsScreen("4", w.window.get()));
        ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordDetailsScreen::Body::Content; }));
        EXPECT_EQ(page->findChild<QLabel*>("highlightStatusValue")->text(), "Inactive");
        EXPECT_EQ(page->findChild<QLabel*>("highlightPropertiesLabel")->text(), wide ? "Properties Count" : "Properties");
        // The card cuts the address to its first 27 characters and three dots, 30 in all; the
        // quick contact shows the same address in full.
        EXPECT_EQ(page->findChild<QLabel*>("basicInformationCard_Email")->text(), "a.very.long.address@example...");
        EXPECT_EQ(page->findChild<QLabel*>("quickEmail")->text(), "a.very.long.address@example.co.ke");
        // Just one of the two views is built for a width; the other does not exist, rather than
        // being hidden.
        EXPECT_EQ(page->findChild<QWidget*>("propertiesTable") != nullptr, wide);
        EXPECT_EQ(page->findChild<QWidget*>("propertiesList") != nullptr, !wide);
    }
    // Both the noun and the closing sentence change between singular and plural.
    EXPECT_EQ(LandlordDetailsScreen::deleteRefusal(1), "This landlord has 1 active property. Please archive the property first.");
    EXPECT_EQ(LandlordDetailsScreen::deleteRefusal(3),
              "This landlord has 3 active properties. Please archive the properties first.");

    ScreenWindow w(1280);
    auto* page = w.put(new LandlordDetailsScreen("4", w.window.get()));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordDetailsScreen::Body::Content; }));
    // With a property left, the task ends in a notice and no DELETE is sent.
    runTask(page->deleteLandlord());
    EXPECT_EQ(f.ui.shown.last().title, "Cannot Delete Landlord");
    EXPECT_EQ(f.requests("DELETE", "/api/agent/landlords/4").size(), 0);

    // Without properties: confirmation, DELETE, the list again, then the list page.
    f.server.on("GET", "/api/agent/landlords/5", detailAnswer(5, 0));
    f.server.on("DELETE", "/api/agent/landlords/5", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    auto* other = w.put(new LandlordDetailsScreen("5", w.window.get()));
    ASSERT_TRUE(spinUntil([&] { return other->body() == LandlordDetailsScreen::Body::Content; }));
    // Placed on the details path so that the move to the list afterwards can be seen.
    w.router.toNamed("/agent/landlords/5");
    runTask(other->deleteLandlord());
    EXPECT_EQ(f.requests("DELETE", "/api/agent/landlords/5").size(), 1);
    EXPECT_EQ(w.router.currentLocation(), "/agent/landlords");
}

TEST(LandlordDetailsScreen, RouteIdsThatAreNotIntegersShowNotFound)
{
    Fixture f;
    f.controller();
    ScreenWindow w(1280);
    // Taken before any page exists, so a single request for one of the bad ids would raise the
    // count.
    const int before = f.server.requestCount();
    for (const char* id : {"", "abc", "null"}) {
        auto* page = w.put(new LandlordDetailsScreen(id, w.window.get()));
        // Gives a wrongly started request time to go out before the state is read.
        spinFor(30);
        EXPECT_EQ(page->body(), LandlordDetailsScreen::Body::NotFound) << id;
        // Each page is removed before the next id is tried, so only one exists at a time.
        delete page;
    }
    EXPECT_EQ(f.server.requestCount(), before);
}

TEST(LandlordPayoutForm, BodyPerMethodHiddenValuesAndPrimaryPrefill)
{
    Fixture f;
    f.controller();
    ScreenWindow w(1280);
    // The id makes this an edit: the button reads "Update Details" and the save is a PUT to
    // .../payment-details/7. The primary flag is the text "1" and must still switch the toggle on.
    const QVariantMap record{{"id", 7}, {"payment_method", "bank_transfer"}, {"account_name", "Acme"},
                             {"account_number", "0123"}, {"bank_name", "KCB"}, {"is_primary", "1"}};
    f.server.on("PUT", "/api/agent/landlords/4/payment-details/7", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    f.server.on("GET", "/api/agent/landlords/4", detailAnswer(4));
    runTask(f.controller().fetchLandlordDetails("4"));
    fireAndForget(LandlordPayoutFormDialog::open("4", record, w.window.get()), "test");
    LandlordPayoutFormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = w.top<LandlordPayoutFormDialog>()) != nullptr; }));
    EXPECT_TRUE(form->primarySwitch()->isChecked());
    EXPECT_EQ(form->submitButton()->text(), "Update Details");
    // Bank details become mobile money: the bank fields are hidden, kept, and sent empty.
    form->methodBox()->setCurrentIndex(form->methodBox()->findData("mobile_money"));
    // Asked relative to the form, so the answer depends on the field being hidden inside it and
    // not on whether the window is showing.
    EXPECT_FALSE(form->field("account_name")->isVisibleTo(form));
    EXPECT_EQ(form->field("account_name")->text(), "Acme");
    form->field("mobile_money_number")->setText(" 254711000111 ");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.top<LandlordPayoutFormDialog>() == nullptr; }));
    const auto puts = f.requests("PUT", "/api/agent/landlords/4/payment-details/7");
    ASSERT_EQ(puts.size(), 1);
    const QJsonObject body = puts[0].jsonBody();
    EXPECT_EQ(body.value("account_name").toString(), "");
    EXPECT_EQ(body.value("bank_name").toString(), "");
    EXPECT_EQ(body.value("mobile_money_number").toString(), "254711000111");
    // The flag came in as the text "1" and goes out as a JSON boolean; toBool() would give false
    // for a text.
    EXPECT_EQ(body.value("is_primary").toBool(), true);
    // All eleven keys are sent for mobile money too, the unused ones empty.
    EXPECT_EQ(body.keys().size(), 11);
}

TEST(EditLandlordDialog, StoredPhoneNormalisedClearedPhoneNullArchivedKept)
{
    Fixture f;
    f.controller();
    ScreenWindow w(1280);
    f.server.on("PUT", "/api/agent/landlords/4", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    f.server.on("GET", "/api/agent/landlords/4", detailAnswer(4));
    // The phone is in local form and the status is one the form does not offer, so saving has to
    // convert the first and preserve the second.
    Landlord l = Landlord::fromJson(landlord(4));
    l.phone = "0712345678";
    l.status = "archived";
    // Saves once untouched and once with the phone cleared. Both rounds open the same unchanged
    // record, so the first save does not affect the second.
    for (const bool clear : {false, true}) {
        fireAndForget(EditLandlordDialog::open(l, w.window.get()), "test");
        EditLandlordDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = w.top<EditLandlordDialog>()) != nullptr; }));
        // No entry matches "archived", so nothing is selected. The empty choice must not replace
        // the stored status, which the first PUT confirms.
        EXPECT_EQ(dialog->form()->choiceBox("status")->currentIndex(), -1);
        if (clear)
            dialog->form()->field("phone")->setText("");
        dialog->saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return w.top<EditLandlordDialog>() == nullptr; }));
    }
    const auto puts = f.requests("PUT", "/api/agent/landlords/4");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts[0].jsonBody().value("phone").toString(), "254712345678");
    EXPECT_EQ(puts[0].jsonBody().value("status").toString(), "archived");
    EXPECT_TRUE(puts[1].jsonBody().value("phone").isNull());
    // Ten keys, as an edit sends no password.
    EXPECT_EQ(puts[0].jsonBody().keys().size(), 10);
}

TEST(LandlordPayoutDialogs, NoRecordsToModifyAndDeleteOnlyAfterConfirmation)
{
    Fixture f;
    auto& c = f.controller();
    ScreenWindow w(1280);
    // An explicitly empty list of payment details. The landlord is fetched first because the
    // picker is given only an id and reads the records from what was loaded.
    QJsonObject empty = landlord(4);
    empty.insert("payment_details", QJsonArray{});
    f.server.on("GET", "/api/agent/landlords/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", empty}}));
    runTask(c.fetchLandlordDetails("4"));
    runTask(LandlordPayoutDialogs::_showModifyPaymentDetailsPickerDialog("4", w.window.get()));
    EXPECT_EQ(f.ui.shown.last().title, "No Records");
    EXPECT_EQ(f.ui.shown.last().message, "No existing payment details found to modify.");
    // The notice takes the picker's place; no dialog is left on the window.
    EXPECT_EQ(ModalHost::topDialog(w.window.get()), nullptr);

    f.server.on("DELETE", "/api/agent/landlords/4/payment-details/104", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    const QVariantMap record{{"id", 104}, {"payment_method", "mobile_money"}};
    // Refused, dismissed without an answer, and confirmed. The counts are running totals over all
    // three, so the confirmed case has to come last.
    for (const auto& [answer, deletes] : {std::pair{std::optional<bool>(false), 0}, std::pair{std::optional<bool>(), 0},
                                          std::pair{std::optional<bool>(true), 1}}) {
        f.ui.confirmAnswer = answer;
        runTask(LandlordPayoutDialogs::confirmDelete("4", record));
        EXPECT_EQ(f.requests("DELETE", "/api/agent/landlords/4/payment-details/104").size(), deletes);
    }
    EXPECT_EQ(f.ui.shown.last().title, "Deleted");
}

TEST(LandlordDetailsScreen, PayoutCardIsATableWideAndSevenRowCardsNarrow)
{
    Fixture f;
    f.controller();
    QJsonObject l = landlord(4);
    // The first record has a blank bank name and a textual flag, the second a real boolean and a
    // paybill number, so the cells below cover both ways a flag may arrive.
    l.insert("payment_details", QJsonArray{QJsonObject{{"id", 1}, {"payment_method", "bank_transfer"}, {"bank_name", " "},
                                                       {"bank_branch", "Westlands"}, {"is_primary", "1"}},
                                           QJsonObject{{"id", 2}, {"payment_method", "paybill"}, {"paybill_number", "400200"},
                                                       {"is_primary", true}}});
    f.server.on("GET", "/api/agent/landlords/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", l}}));
    for (const bool wide : {true, false}) {
        ScreenWindow w(wide ? 1280 : 800);
        auto* page = w.put(new LandlordDetailsScreen("4", w.window.get()));
        ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordDetailsScreen::Body::Content; }));
        EXPECT_EQ(page->findChild<QLabel*>("paymentDetailsTitle")->text(), "Landlord Payment Details (2)");
        // Table and card list go by different object names but share a base class, so the cells of
        // either are read in the same way.
        auto* view = page->findChild<QAbstractItemView*>(wide ? "paymentDetailsTable" : "paymentDetailsList");
        ASSERT_NE(view, nullptr);
        auto* m = view->model();
        auto cell = [m](int r, int c) { return m->data(m->index(r, c), Qt::DisplayRole).toString(); };
        if (wide) {
            EXPECT_EQ(m->columnCount(), 8);
            EXPECT_EQ(cell(0, 0), "Bank transfer");
            // Bank and branch share a column; the blank bank name is skipped and leaves the branch
            // alone.
            EXPECT_EQ(cell(0, 3), "Westlands");
            EXPECT_EQ(cell(1, 4), "400200");
            EXPECT_EQ(cell(0, 5), "Yes"); // "1" is read as primary
            EXPECT_EQ(cell(1, 5), "Yes");
        } else {
            // The narrow model puts a title column first and gives the fields other positions: the
            // paybill number is in column 6 here and in column 4 of the table.
            EXPECT_EQ(m->columnCount(), 10); // title, seven fields, status, actions
            // A value the record lacks is shown as "N/A", so the card keeps its full set of rows.
            EXPECT_EQ(cell(1, 1), "N/A");
            EXPECT_EQ(cell(1, 6), "400200");
        }
    }
}

TEST(AddLandlordScreen, HoldsTheWindowsBackRequestWhileShown)
{
    Fixture f;
    f.controller();
    ScreenWindow w(1280);
    EXPECT_FALSE(BackGuard::active());
    auto* page = w.put(new AddLandlordScreen(w.window.get()));
    EXPECT_TRUE(page->isWide());
    w.router.toNamed("/agent/landlords/create");
    // The handler is taken out and run directly, which is what a back request to the window would
    // lead to.
    BackGuard::Handler held = BackGuard::active();
    ASSERT_TRUE(held);
    // Set before the handler runs, since the answer is read while the question is being asked.
    f.ui.confirmAnswer = std::nullopt; // dismissed: counts as staying
    runTask(held());
    EXPECT_EQ(f.ui.shown.last().title, "Cancel Landlord Creation");
    EXPECT_EQ(w.router.currentLocation(), "/agent/landlords/create");
    // Hiding gives the back request up at once, so a page out of sight cannot hold the window.
    page->hide();
    EXPECT_FALSE(BackGuard::active());
    // Shown again first, so that the page is deleted while visible; its destruction alone must
    // then leave no handler behind that refers to it.
    page->show();
    delete page;
    EXPECT_FALSE(BackGuard::active());
}
