/*
 * Tests the dialogs for assigning a vendor and rating a job, and the button on the request page
 * that opens the rating dialog. AssignmentFixture ties the parts together: a local HTTP server,
 * the registered services, one controller, a shown window and a recorder for user messages. A
 * typical test sets the server's answers, opens a dialog through a coroutine, waits for it to
 * appear, works its widgets and then checks the recorded requests, the messages and the bool the
 * opener returned. Answers must be in place before the dialog or page that asks for them is
 * opened.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The message in this answer is what the user sees after an assignment, so the success check in
// the quote test depends on its wording.
const QByteArray kAssignOk = R"({"success":true,"message":"Vendor assigned"})";

// The request always has id 7, which the server paths in the tests repeat. Without a vendor the
// key is left out altogether, not set to null.
QJsonObject assignRequestJson(std::optional<int> vendor, const QString& status = QStringLiteral("pending"))
{
    QJsonObject m{{"id", 7}, {"title", "Leaking sink"}, {"status", status}};
    if (vendor)
        m.insert("assigned_vendor_id", *vendor);
    return m;
}

// Owns everything a dialog needs for one run. Tests with a table build a new one for each row, so
// request counts and messages start from nothing every time.
struct AssignmentFixture {
    // The services and the root window are set before the controller is looked up, so it finds
    // them ready. A test can replace a route afterwards by registering the same method and path
    // again.
    AssignmentFixture()
    {
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Vendor 5 has no name on purpose, to bring out the fallback label in the pick-list.
        answerVendors(QJsonArray{QJsonObject{{"id", 4}, {"name", "Juma Plumbing"}}, QJsonObject{{"id", 5}},
                                 QJsonObject{{"id", 6}, {"name", "Coast Electricals"}}});
        server.on("GET", "/api/agent/maintenance",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        server.on("GET", "/api/agent/maintenance/7",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", assignRequestJson(4)}}));
        window.resize(1280, 900);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<MaintenanceController>();
        controller = &Registry::instance().find<MaintenanceController>();
    }
    // Runs before the members are destroyed, so the window pointer is withdrawn while the window
    // still exists and the registry is emptied while the server is still up. The controller
    // pointer is not usable after the reset.
    ~AssignmentFixture()
    {
        DialogUtils::setRootWindow(nullptr);
        Registry::instance().reset(); // table rows each get a controller of their own server
    }

    // The pick-list (forDropdowns) and the directory the controller loads on start share the path.
    void answerVendors(const QJsonArray& rows, int delayMs = 0)
    {
        // The handler runs long after this function has returned, so it holds its own copies of
        // the rows and the delay.
        server.on("GET", "/api/agent/maintenance/vendors", [rows, delayMs](const RecordedRequest& r) {
            // Only the pick-list gets the rows and the delay. The directory load gets an empty
            // page at once, so it cannot be mistaken for pick-list data or slow a test down.
            const bool pick = r.hasQueryKey("forDropdowns");
            const QJsonArray shown = pick ? rows : QJsonArray();
            FixtureResponse answer = FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"data", shown},
                                                      {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", shown.size()},
                                                                                 {"totalPages", 1}}}}}});
            answer.delayMs = pick ? delayMs : 0;
            return answer;
        });
    }
    // Counts the pick-list loads alone by looking for the forDropdowns key; the directory load on
    // the same path is left out.
    int pickFetches() const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.method == "GET" && r.path == "/api/agent/maintenance/vendors" && r.hasQueryKey("forDropdowns");
        return n;
    }
    // Spins until the topmost dialog over the window has content of the wanted type. If none
    // comes, the result is null, so callers check it with ASSERT_TRUE before using the dialog.
    template <class Dialog>
    Dialog* waitForDialog()
    {
        Dialog* found = nullptr;
        spinUntil([&] {
            ModalHost* host = ModalHost::topDialog(&window);
            return host && (found = qobject_cast<Dialog*>(host->content())) != nullptr;
        });
        return found;
    }
    // The opener may outlive the fixture (a dialog left open); it writes only to its own result.
    using Opener = QCoro::Task<bool> (*)(QWidget*, MaintenanceController*, const Maintenance&);
    // Starts the opener without waiting for it, because it finishes only when the dialog closes,
    // and the test has to work the dialog in the meantime.
    void openWith(Opener opener, const QJsonObject& request)
    {
        // A new box for each opening: result() is empty until this dialog ends, and an earlier
        // opener that ends late writes to its old box.
        resultBox = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, while captures would go away with the temporary lambda at
        // the end of this statement. The request copy in the frame also keeps the reference passed
        // to the opener valid.
        fireAndForget(
            [](Opener open, QWidget* window, MaintenanceController* c, Maintenance m,
               std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
                const bool done = co_await open(window, c, m);
                *out = done;
            }(opener, &window, controller, Maintenance::fromJson(request), resultBox),
            "test");
    }
    void openAssign(const QJsonObject& request) { openWith(&MaintenanceAssignmentDialogs::showAssignVendorDialog, request); }
    void openRating(const QJsonObject& request) { openWith(&MaintenanceAssignmentDialogs::showRatingDialog, request); }
    // Matches the end of the path, so "/assign" finds the call whatever the request and vendor ids
    // are.
    int count(const QString& method, const QString& suffix) const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.method == method && r.path.endsWith(suffix);
        return n;
    }
    // Gives the body of the latest match, or an empty object when there was none. Check count
    // first where that difference matters.
    QJsonObject lastBody(const QString& method, const QString& suffix) const
    {
        QJsonObject body;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path.endsWith(suffix))
                body = r.jsonBody();
        return body;
    }

    // Declared first so that it is destroyed last, after the window and the widgets in it.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    MaintenanceController* controller = nullptr;
    std::shared_ptr<std::optional<bool>> resultBox = std::make_shared<std::optional<bool>>();
    std::optional<bool>& result() { return *resultBox; }
};

// Looks a vendor up by the id stored with the item, not by its position or label. It returns -1
// when the id is missing, and a combo box given that index has nothing selected.
int indexOfVendor(QComboBox* box, qint64 id)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toLongLong() == id)
            return i;
    return -1;
}

} // namespace

// Runs with and without a vendor already on the request. An assigned vendor adds a warning about
// replacing it, but must not be preselected, so the user has to make a choice either way.
TEST(AssignVendorDialog, ThePickListLoadsFirstAndAssignWaitsForAChoice)
{
    struct Case {
        std::optional<int> assigned;
        bool warning;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{4, true}}) {
        AssignmentFixture f;
        f.openAssign(assignRequestJson(c.assigned));
        auto* dialog = f.waitForDialog<AssignVendorDialog>();
        ASSERT_TRUE(dialog);
        // The pick-list was there before the dialog showed.
        EXPECT_EQ(f.pickFetches(), 1);
        EXPECT_EQ(dialog->pickState(), "list");
        EXPECT_EQ(dialog->findChild<QWidget*>("replaceVendorWarning") != nullptr, c.warning);
        QComboBox* box = dialog->vendorBox();
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), "Juma Plumbing");
        EXPECT_EQ(box->itemText(1), "Unknown Vendor");
        EXPECT_EQ(box->currentIndex(), -1); // the current vendor is not preselected
        EXPECT_EQ(box->placeholderText(), "Choose a vendor");
        EXPECT_FALSE(dialog->submitButton()->isEnabled());
        // A click on a disabled button does nothing, so no assignment may go out before a vendor
        // is chosen.
        dialog->submitButton()->click();
        EXPECT_EQ(f.count("POST", "/assign"), 0);
        box->setCurrentIndex(indexOfVendor(box, 6));
        EXPECT_TRUE(dialog->submitButton()->isEnabled());
        EXPECT_EQ(dialog->chosenVendor(), std::optional<qint64>(6));
        dialog->cancelButton()->click();
        // Cancelling ends the opener with false; an empty result would mean that it is still
        // waiting.
        ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
        EXPECT_FALSE(*f.result());
    }
}

// Goes through three states of the pick-list with one controller: empty, held from an earlier
// load, and reloading under an open dialog. The order matters, since each part builds on the list
// the one before it left behind.
TEST(AssignVendorDialog, AHeldPickListIsNotFetchedAgainAndAnEmptyOneSaysSo)
{
    AssignmentFixture f;
    f.answerVendors(QJsonArray());
    f.openAssign(assignRequestJson(std::nullopt));
    auto* dialog = f.waitForDialog<AssignVendorDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->pickState(), "empty");
    EXPECT_EQ(dialog->findChild<PlainLabel*>("noActiveVendors")->text(), "No active vendors found.");
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));

    // Once the list holds vendors, a second opening uses it as it is.
    f.answerVendors(QJsonArray{QJsonObject{{"id", 4}, {"name", "Juma"}}});
    // Passing true loads the list again even when one is held. It is done before the count is
    // taken, so that this fetch belongs to the baseline and the next opening must add none.
    runTask(f.controller->fetchVendorsForDropdown(true));
    const int fetches = f.pickFetches();
    f.openAssign(assignRequestJson(std::nullopt));
    dialog = f.waitForDialog<AssignVendorDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(f.pickFetches(), fetches);
    EXPECT_EQ(dialog->vendorBox()->count(), 1);

    // A reload started elsewhere while the dialog is open shows the progress face until it ends.
    f.answerVendors(QJsonArray{QJsonObject{{"id", 4}, {"name", "Juma"}}, QJsonObject{{"id", 9}, {"name", "Nyali Pest"}}}, 200);
    dialog->vendorBox()->setCurrentIndex(0);
    // Not awaited, so the state can be checked while the load is under way. The 200 ms delay on
    // the answer keeps it there long enough for the next two checks.
    fireAndForget(f.controller->fetchVendorsForDropdown(true), "test");
    EXPECT_EQ(dialog->pickState(), "loading");
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return dialog->pickState() == "list"; }));
    // The new list has vendors 4 and 9. The choice can survive because vendor 4 is in both lists.
    EXPECT_EQ(dialog->vendorBox()->count(), 2);
    EXPECT_EQ(dialog->chosenVendor(), std::optional<qint64>(4)); // the choice survives the reload
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
}

TEST(AssignVendorDialog, TheQuoteAndNotesAgainstTheBodySentOrTheRedText)
{
    // What is typed, and then either the values expected in the body or a refusal. An unset
    // optional means that the key must be absent.
    struct Case {
        const char* quote;
        const char* notes;
        std::optional<double> sentQuote;
        std::optional<QString> sentNotes;
        bool refused;
    };
    // Surrounding spaces are dropped, so " 1500 " is sent as 1500, and notes made of spaces count
    // as none. A quote of "0" is still a quote and is sent. Forms such as "1,500" and "1e3" are
    // refused, so the accepted format is narrower than what number parsers often take.
    const Case cases[] = {
        {"", "", std::nullopt, std::nullopt, false},
        {" 1500 ", "  Bring a spare trap  ", 1500.0, QString("Bring a spare trap"), false},
        {"0", "   ", 0.0, std::nullopt, false},
        {"2500.50", "", 2500.5, std::nullopt, false},
        {"1,500", "", std::nullopt, std::nullopt, true},
        {"abc", "", std::nullopt, std::nullopt, true},
        {"-5", "", std::nullopt, std::nullopt, true},
        {"1e3", "", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quote);
        AssignmentFixture f;
        f.server.on("POST", "/api/agent/maintenance/7/vendor/4/assign", FixtureResponse::json(200, kAssignOk));
        f.openAssign(assignRequestJson(std::nullopt));
        auto* dialog = f.waitForDialog<AssignVendorDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->quoteField()->label()->text(), "Quote Amount (Optional)");
        dialog->vendorBox()->setCurrentIndex(indexOfVendor(dialog->vendorBox(), 4));
        dialog->quoteField()->setText(c.quote);
        dialog->notesField()->setText(c.notes);
        dialog->submitButton()->click();
        // The refusal happens in the dialog itself: it never becomes busy, nothing is sent and the
        // typed text stays for correction. The dialog is still open when the row ends and goes
        // away with the fixture.
        if (c.refused) {
            EXPECT_EQ(dialog->inlineError(), "Please enter a valid quote amount");
            EXPECT_FALSE(dialog->isBusy());
            EXPECT_EQ(f.count("POST", "/assign"), 0);
            EXPECT_EQ(dialog->quoteField()->text(), c.quote);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
        EXPECT_TRUE(*f.result());
        ASSERT_EQ(f.count("POST", "/assign"), 1);
        const QJsonObject body = f.lastBody("POST", "/assign");
        // Presence is checked apart from the value, since reading a missing key gives 0 and would
        // look the same as a quote of 0.
        EXPECT_EQ(body.contains("quote_amount"), c.sentQuote.has_value());
        if (c.sentQuote) {
            EXPECT_EQ(body.value("quote_amount").toDouble(), *c.sentQuote);
        }
        EXPECT_EQ(body.contains("notes"), c.sentNotes.has_value());
        if (c.sentNotes) {
            EXPECT_EQ(body.value("notes").toString(), *c.sentNotes);
        }
        EXPECT_EQ(f.ui.messages("success"), QStringList{"Vendor assigned"});
    }
}

// Covers a submission that the server turns down. The dialog must hold still while it waits, and
// afterwards give the user back everything that was entered.
TEST(AssignVendorDialog, BusyItStaysAndARefusalKeepsTheValuesWithItsText)
{
    AssignmentFixture f;
    FixtureResponse refused = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Vendor is not active"})"));
    // Keeps the request running while the checks below press, type and click on the busy dialog.
    refused.delayMs = 150;
    f.server.on("POST", "/api/agent/maintenance/7/vendor/6/assign", refused);
    f.openAssign(assignRequestJson(4));
    // A QPointer turns null if the dialog is deleted. Should one of the attempts close it by
    // mistake, the wait below ends and the assertion reports it, instead of the test using a dead
    // pointer.
    QPointer<AssignVendorDialog> dialog = f.waitForDialog<AssignVendorDialog>();
    ASSERT_TRUE(dialog);
    dialog->vendorBox()->setCurrentIndex(indexOfVendor(dialog->vendorBox(), 6));
    dialog->quoteField()->setText("3200");
    dialog->notesField()->setText("Morning only");
    dialog->submitButton()->click();
    ASSERT_TRUE(dialog->isBusy());
    // Every field is off while it runs; a second press, Esc and an outside click do nothing.
    EXPECT_FALSE(dialog->vendorBox()->isEnabled());
    EXPECT_FALSE(dialog->quoteField()->lineEdit()->isEnabled());
    dialog->submitButton()->click();
    QTest::keyClick(dialog->quoteField()->lineEdit(), Qt::Key_Escape);
    // The point near the corner of the host lies outside the dialog's content, so this is the
    // outside click.
    QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isBusy(); }));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(f.result().has_value());
    EXPECT_EQ(f.count("POST", "/assign"), 1);
    // Two texts appear: a general one inside the dialog, and the server's own reason as an error
    // message.
    EXPECT_EQ(dialog->inlineError(), "Assignment failed. Please try again.");
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Vendor is not active"});
    EXPECT_EQ(dialog->chosenVendor(), std::optional<qint64>(6));
    EXPECT_EQ(dialog->quoteField()->text(), "3200");
    EXPECT_EQ(dialog->notesField()->text(), "Morning only");
    EXPECT_TRUE(dialog->vendorBox()->isEnabled());
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
}

// The opener gives up at once with false, before it loads the pick-list or puts anything on the
// window.
TEST(AssignVendorDialog, NothingOpensForARequestWithoutAnId)
{
    AssignmentFixture f;
    f.openAssign(QJsonObject{{"title", "No id"}});
    ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
    EXPECT_FALSE(*f.result());
    EXPECT_EQ(f.server.requestCount(), 0);
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
}

// In the default style the slider counts half steps: 7 stands for 3.5 and 9 for 4.5. The value,
// its label and the stars must follow each move together.
TEST(JobRatingDialog, StartsAtThreeMovesInHalvesAndSendsTheValue)
{
    AssignmentFixture f;
    // The assignment in this path is identified by the request's own id, 7, under vendor 4.
    f.server.on("PATCH", "/api/agent/maintenance/vendors/4/assignments/7/rate",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"ok"})")));
    f.server.on("GET", "/api/agent/maintenance/vendors/4",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":4,"name":"Juma"}})")));
    f.openRating(assignRequestJson(4, "completed"));
    auto* dialog = f.waitForDialog<JobRatingDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->rating(), 3.0);
    EXPECT_EQ(dialog->valueLabelText(), "3.0");
    EXPECT_EQ(dialog->stars()->rating(), 3.0);
    EXPECT_EQ(dialog->stars()->sizeHint().height(), 30);
    struct Step {
        int slider;
        double rating;
        const char* label;
    };
    for (const Step& s : {Step{dialog->slider()->minimum(), 1.0, "1.0"}, Step{dialog->slider()->maximum(), 5.0, "5.0"},
                          Step{7, 3.5, "3.5"}, Step{9, 4.5, "4.5"}}) {
        dialog->slider()->setValue(s.slider);
        EXPECT_EQ(dialog->rating(), s.rating);
        EXPECT_EQ(dialog->valueLabelText(), s.label);
        EXPECT_EQ(dialog->stars()->rating(), s.rating);
    }
    dialog->submitButton()->click();
    // The second press comes while the first is still being sent and must not lead to another
    // request; the count of one below relies on that.
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
    EXPECT_TRUE(*f.result());
    EXPECT_EQ(f.count("PATCH", "/rate"), 1);
    // The last step of the loop left the slider at 9, so 4.5 is sent, as a number and not as text.
    EXPECT_EQ(f.lastBody("PATCH", "/rate").value("rating"), QJsonValue(4.5));
    // Unlike an assignment, a rating shows a fixed text; the "ok" in the server's answer is not
    // used.
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Job rated successfully"});

    // Opened again, it starts at 3.0 once more.
    f.openRating(assignRequestJson(4, "completed"));
    dialog = f.waitForDialog<JobRatingDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->rating(), 3.0);
}

// After a refusal the dialog stays open with the slider where it was, so the user can try again.
// Cancelling then ends the opener with false and sends nothing more.
TEST(JobRatingDialog, ARefusedRatingKeepsTheDialogOpenAtItsValue)
{
    AssignmentFixture f;
    FixtureResponse refused = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Job is not finished"})"));
    refused.delayMs = 150;
    f.server.on("PATCH", "/api/agent/maintenance/vendors/4/assignments/7/rate", refused);
    f.openRating(assignRequestJson(4, "completed"));
    QPointer<JobRatingDialog> dialog = f.waitForDialog<JobRatingDialog>();
    ASSERT_TRUE(dialog);
    dialog->slider()->setValue(9);
    dialog->submitButton()->click();
    ASSERT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->slider()->isEnabled());
    // A click outside while busy must not close the dialog; the QPointer would be null afterwards
    // if it did.
    QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isBusy(); }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->rating(), 4.5);
    EXPECT_TRUE(dialog->slider()->isEnabled());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Job is not finished"});
    EXPECT_FALSE(f.result().has_value());
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
    EXPECT_FALSE(*f.result());
    EXPECT_EQ(f.count("PATCH", "/rate"), 1);
}

// Tries each missing half in turn: first a request without a vendor, then a vendor without a
// request id. The rate path needs both, so neither may open a dialog or send anything.
TEST(JobRatingDialog, NothingOpensWithoutARequestOrAVendor)
{
    AssignmentFixture f;
    for (const QJsonObject& request : {assignRequestJson(std::nullopt, "completed"), QJsonObject{{"assigned_vendor_id", 4}}}) {
        f.openRating(request);
        ASSERT_TRUE(spinUntil([&] { return f.result().has_value(); }));
        EXPECT_FALSE(*f.result());
        EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
    }
    EXPECT_EQ(f.server.requestCount(), 0);
}

// Here one slider step is one whole star, so the slider value is the rating itself, and the label
// drops the decimal: "3" where the default style shows "3.0".
TEST(JobRatingDialog, TheVendorPageStyleMovesInWholeSteps)
{
    AssignmentFixture f;
    auto* dialog = new JobRatingDialog(f.controller, 4, 7, JobRatingDialog::vendorPageStyle(), &f.window);
    // Declared after the fixture, so the dialog is deleted first and takes itself off the window's
    // list of children. The window then does not delete it a second time.
    std::unique_ptr<JobRatingDialog> owner(dialog);
    EXPECT_EQ(dialog->slider()->minimum(), 1);
    EXPECT_EQ(dialog->slider()->maximum(), 5);
    EXPECT_EQ(dialog->rating(), 3.0);
    EXPECT_EQ(dialog->valueLabelText(), "3");
    dialog->slider()->setValue(5);
    EXPECT_EQ(dialog->rating(), 5.0);
    EXPECT_EQ(dialog->valueLabelText(), "5");
    EXPECT_GT(dialog->stars()->sizeHint().width(), 5 * 40); // the value follows the stars
}

// Opens the real page for each case in a wide and a narrow window. The button depends on a
// finished status and an assigned vendor; an existing rating changes only its label.
TEST(RequestPageRateButton, OfferedOnlyForAFinishedStatusWrittenExactlyAndLabelledByTheRating)
{
    struct Case {
        const char* status;
        std::optional<double> rating;
        bool vendor;
        const char* label; // empty: no button
    };
    // The status is compared with its case, so "Completed" gives no button although "completed"
    // does.
    const Case cases[] = {
        {"completed", std::nullopt, true, "Rate Maintenance Job"},
        {"closed", 4.25, true, "Change Rating"},
        {"Completed", std::nullopt, true, ""},
        {"pending", std::nullopt, true, ""},
        {"completed", std::nullopt, false, ""},
    };
    // One width on each side of the 1024 limit checked below: 1280 gives the desktop layout, 600
    // does not.
    for (const QSize size : {QSize(1280, 900), QSize(600, 900)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.status) + " " + std::to_string(size.width()));
            AssignmentFixture f;
            f.window.resize(size);
            QJsonObject m = assignRequestJson(c.vendor ? std::optional<int>(4) : std::nullopt, c.status);
            if (c.rating)
                m.insert("job_rating", *c.rating);
            // Replaces the fixture's default answer for request 7. It has to come before the page
            // is built, as the page loads that record by its id.
            f.server.on("GET", "/api/agent/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", m}}));
            auto* page = new MaintenanceDetailsScreen(QStringLiteral("7"));
            (new QVBoxLayout(&f.window))->addWidget(page);
            ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
            EXPECT_EQ(page->isDesktopLayout(), size.width() > 1024);
            QList<QPushButton*> buttons = page->findChildren<QPushButton*>("rateJobButton");
            if (QString(c.label).isEmpty()) {
                EXPECT_TRUE(buttons.isEmpty());
                continue;
            }
            // Exactly one, so a layout that built the button twice would fail here.
            ASSERT_EQ(buttons.size(), 1);
            EXPECT_EQ(buttons.first()->text(), c.label);
            buttons.first()->click();
            auto* dialog = f.waitForDialog<JobRatingDialog>();
            ASSERT_TRUE(dialog);
            // The dialog starts at 3.0 even for the case already rated 4.25; the old rating is not
            // carried over.
            EXPECT_EQ(dialog->rating(), 3.0);
            dialog->cancelButton()->click();
            // Waits until the dialog is really gone, so that the fixture is not taken down while
            // it is still closing.
            ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
        }
    }
}
