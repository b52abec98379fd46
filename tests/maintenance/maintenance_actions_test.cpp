/*
 * Drives the maintenance request page, its actions drawer and the dialogs behind the drawer's
 * tiles as a user would, then checks what reached a local HTTP server and what the user was told.
 * A fixture ties the parts together: canned routes, services and a controller from the global
 * registry, a real window and a recording message bridge. A typical test sets the record with
 * show(), opens a tile with press(), fills fields by object name, submits, spins the event loop
 * and reads the recorded requests. Extra or replacement routes are registered before the action
 * that needs them, and shortened timings keep the waits brief.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/maintenance_timings.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_action_dialogs.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "maintenance/screens/edit_maintenance_request_dialog.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sixteen bytes long, which is why the documents test expects this file's size to read "0.0 KB":
// 16 / 1024 is about 0.016.
const QByteArray kActionsPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// The request page with its actions drawer, over the fixture server.
struct ActionsPageFixture {
    // The timing override is taken in the initialiser list so that it is already in force when the
    // body below sets up the services, window and controller.
    ActionsPageFixture() : timings(Durations::overrideForTesting(shortActionTimings()))
    {
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Captures the fixture and builds the reply from `record` at the moment of the request, so
        // a test that edits `record` changes what the next fetch returns without registering the
        // route again.
        server.on("GET", "/api/agent/maintenance/7", [this](const RecordedRequest&) {
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", record}});
        });
        server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        server.on("GET", "/api/agent/maintenance/vendors",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        // Default success replies for the changes. A test that needs a refusal or a slow answer
        // registers the same method and path again after the fixture is built.
        for (const char* path : {"/api/agent/maintenance/7/status", "/api/agent/maintenance/7/approval"})
            server.on("PATCH", path, FixtureResponse::json(200, QByteArray(R"({"success":true})")));
        for (const char* path : {"/api/agent/maintenance/7/escalate", "/api/agent/maintenance/7/sla",
                                 "/api/agent/maintenance/7/watchers", "/api/agent/maintenance/7/documents"})
            server.on("POST", path, FixtureResponse::json(200, QByteArray(R"({"success":true})")));
        // First step of an upload. The file name is echoed both as the last part of the storage
        // address and as the upload id, so the PUT routes below must carry the same names that the
        // file picker hands out.
        server.on("POST", "/api/agent/maintenance/generate-upload-url", [this](const RecordedRequest& r) {
            const QString name = r.jsonBody().value("file_name").toString();
            return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"signed_url", server.baseUrl() + "/storage/" + name},
                                                                               {"data_to_send_to_confirm_upload",
                                                                                QJsonObject{{"upload_id", name}}}}}});
        });
        server.on("PUT", "/storage/a.png", FixtureResponse::json(200, QByteArray("{}")));
        server.on("PUT", "/storage/b.pdf", FixtureResponse::json(200, QByteArray("{}")));
        // Last step before the document itself is posted: the upload id comes back wrapped in
        // `document_payload`, which keeps it tied to the file it was issued for.
        server.on("POST", "/api/agent/maintenance/confirm-upload", [](const RecordedRequest& r) {
            return FixtureResponse::json(
                200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{{"upload_id", r.jsonBody().value("upload_id")}}}}}});
        });
        // Stands in for the system file dialog and returns the same two files at each call. The
        // coroutine lambda captures nothing, so it stays valid though the picker is set on the
        // class and outlives this fixture.
        agent::AddMaintenanceRequestDialog::setFilePicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
            co_return QList<MaintenancePickedFile>{{"a.png", kActionsPng.size(), kActionsPng, true},
                                                   {"b.pdf", 1536, QByteArray(1536, 'x'), true}};
        });
        window.resize(1280, 900);
        window.show();
        DialogUtils::setRootWindow(&window);
        // The controller is looked up after both services are in the registry and the root window
        // is set, so whatever it needs from them is in place by then.
        Registry::instance().lazyPut<MaintenanceController>();
        controller = &Registry::instance().find<MaintenanceController>();
    }
    // Table cases make one fixture each within a test: the registry starts anew with each.
    ~ActionsPageFixture()
    {
        // The page goes first, while the controller it works with still exists. Deleting a child
        // widget also detaches it from `window`, so the window's own destructor won't delete it
        // again. If show() was never called, `page` is null and the delete does nothing.
        delete page;
        // Cleared before the `window` member is destroyed, so that no pointer to a dead window is
        // left behind for the next fixture.
        DialogUtils::setRootWindow(nullptr);
        Registry::instance().reset();
    }

    // Static because it runs while the first member is being initialised, before the others exist.
    // It copies the current durations and changes three of them, leaving the rest at their values.
    static Durations shortActionTimings()
    {
        Durations d = Durations::current();
        d.of<MaintenanceTimings>().drawerActionWait = std::chrono::milliseconds(5);
        d.of<MaintenanceTimings>().ratingAfterResolve = std::chrono::milliseconds(5);
        d.kit.panelSlide = std::chrono::milliseconds(10);
        return d;
    }

    // Puts the request in `record` before the page is created, then waits until the page shows the
    // record and the controller is idle, so the caller starts from a settled screen. The vendor
    // keys are left out entirely without a vendor, rather than sent empty.
    MaintenanceDetailsScreen* show(const QString& status, bool withVendor = false)
    {
        record = QJsonObject{{"id", 7}, {"title", "Leaking kitchen sink"}, {"status", status}, {"priority", "high"}};
        if (withVendor) {
            record.insert("assigned_vendor_id", 8);
            record.insert("vendor_name", "Juma Plumbing");
        }
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        page = new MaintenanceDetailsScreen("7");
        col->addWidget(page);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can't be used in a
        // function that returns a value. The same holds in openDrawer() and press(). On a timeout
        // the recorded error messages are printed.
        EXPECT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record && !controller->isLoading(); }))
            << ui.messages("error").join("|").toStdString();
        return page;
    }
    QWidget* drawer() const { return window.findChild<QWidget*>("maintenanceActionsDrawer"); }
    QWidget* openDrawer()
    {
        // The click only starts the opening; callers need the panel to report itself open before
        // they look for tiles, hence the wait.
        page->moreActionsButton()->click();
        EXPECT_TRUE(spinUntil([&] {
            auto* panel = window.findChild<SlideUpPanel*>("maintenanceActionsPanel");
            return panel && panel->isOpen();
        }));
        return drawer();
    }
    // Gives an empty list both when there is no drawer and when the drawer has no tile box, which
    // is how the loading state is recognised. The order counts too, since the tile test compares
    // whole lists.
    QList<QPushButton*> tiles() const
    {
        QList<QPushButton*> out;
        if (QWidget* d = drawer())
            if (QWidget* box = d->findChild<QWidget*>("drawerTiles"))
                out = box->findChildren<QPushButton*>();
        return out;
    }
    QStringList tileKeys() const
    {
        QStringList keys;
        for (QPushButton* b : tiles())
            keys << b->objectName();
        return keys;
    }
    template <class Dialog>
    Dialog* press(const QString& key)
    {
        // Opens the drawer, clicks the tile whose object name is `key`, then waits for the topmost
        // modal to hold a `Dialog`. As qobject_cast accepts subclasses, a caller may ask for a
        // common base type. The result is null when the tile is missing or the expected dialog
        // never appears, so callers assert on it before use.
        openDrawer();
        QPushButton* tile = drawer() ? drawer()->findChild<QPushButton*>(key) : nullptr;
        EXPECT_TRUE(tile) << key.toStdString();
        if (!tile)
            return nullptr;
        tile->click();
        Dialog* dialog = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            ModalHost* host = ModalHost::topDialog(&window);
            return host && (dialog = qobject_cast<Dialog*>(host->content())) != nullptr;
        })) << key.toStdString();
        return dialog;
    }
    // Everything but GET counts as a change, upload steps included. Page loads and refetches are
    // thereby ignored, and a test can demand exactly one entry.
    QList<RecordedRequest> changes() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method != "GET")
                out << r;
        return out;
    }
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        // Each comparison yields a bool that is added as 0 or 1. The path must match in full, so
        // ".../7" does not count ".../7/status".
        for (const RecordedRequest& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Members are destroyed in reverse order, so declaring the override first keeps the short
    // timings in force until the window, bridge and server are gone.
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    QJsonObject record;
    // Borrowed from the registry, not owned here; not to be used after the destructor resets the
    // registry.
    MaintenanceController* controller = nullptr;
    MaintenanceDetailsScreen* page = nullptr;
};

// The name must belong to an existing field, as the found pointer is used directly. setText()
// replaces the whole text and emits textChanged but not textEdited, unlike real typing.
void typeLine(QWidget* dialog, const char* name, const QString& text) { dialog->findChild<QLineEdit*>(name)->setText(text); }
void typeArea(QWidget* dialog, const char* name, const QString& text)
{
    dialog->findChild<QPlainTextEdit*>(name)->setPlainText(text);
}
// Selects by the item's stored data, not its visible label. An unknown value makes findData()
// return -1, which clears the selection instead of failing here.
void chooseData(QWidget* dialog, const char* name, const QString& value)
{
    auto* box = dialog->findChild<QComboBox*>(name);
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// Runs one fixture per status and compares the drawer's tiles, in order, with the full list less
// those the status rules out.
TEST(MaintenanceActionsDrawer, TilesFollowTheStatusAsWritten)
{
    const QStringList all{"assignVendor", "editRequest", "approveCost", "markResolved", "rejectCost",
                          "overrideSla",  "escalate",    "addWatcher",  "addDocument"};
    struct Case {
        const char* status;
        bool assign;
        bool resolve;
    };
    // "cancelled" loses only the assign tile, leaving eight; "completed" and "closed" lose both,
    // leaving seven. The capitalised "Completed" keeps all nine, which pins the comparison as
    // case-sensitive.
    for (const Case& c : {Case{"pending", true, true}, Case{"cancelled", false, true}, Case{"completed", false, false},
                          Case{"closed", false, false}, Case{"Completed", true, true}}) {
        ActionsPageFixture f;
        f.show(c.status);
        EXPECT_TRUE(f.page->moreActionsButton()->isVisible());
        EXPECT_EQ(f.page->moreActionsButton()->toolTip(), QString("More Actions"));
        f.openDrawer();
        QStringList expected = all;
        if (!c.assign)
            expected.removeAll("assignVendor");
        if (!c.resolve)
            expected.removeAll("markResolved");
        EXPECT_EQ(f.tileKeys(), expected) << c.status;
        EXPECT_EQ(f.window.findChild<SlideUpPanel*>("maintenanceActionsPanel")->restingGeometry().width(), 320);
        if (c.resolve) {
            EXPECT_EQ(f.drawer()->findChild<QPushButton*>("markResolved")->accessibleName(), QString("Mark as Resolved"));
        }
    }
}

// Follows one open drawer through three states: disabled during a change, rebuilt from the
// refetched record, and replaced by an indicator during a reload.
TEST(MaintenanceActionsDrawer, TilesAreOffWhileAChangeRunsAndFollowTheRefetchedRequest)
{
    ActionsPageFixture f;
    f.server.on("POST", "/api/agent/maintenance/7/escalate", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true})"));
        // Long enough to open the drawer, whose slide is cut to 10 ms, and inspect the tiles
        // before the reply arrives.
        r.delayMs = 300;
        return r;
    });
    f.show("pending");
    bool done = false;
    // The controller and flag are passed as parameters because a coroutine keeps its parameters in
    // its frame, whereas captures would live in the temporary lambda and be gone after this
    // statement. `done` is held by reference, so it must outlast the task.
    fireAndForget([](MaintenanceController* c, bool& flag) -> QCoro::Task<void> {
        co_await c->escalateMaintenanceRequest("7", "landlord", QString());
        flag = true;
    }(f.controller, done), "test");
    // No event loop has run since the call, so this also requires the loading flag to be raised
    // before the task first suspends.
    ASSERT_TRUE(f.controller->isLoading());
    f.openDrawer();
    ASSERT_FALSE(f.tiles().isEmpty());
    for (QPushButton* b : f.tiles())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    f.drawer()->findChild<QPushButton*>("markResolved")->click(); // refused while the change runs
    // The back end now holds a completed request: the open drawer follows it.
    f.record.insert("status", "completed");
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // The emptiness test must come first, since first() on an empty list is invalid, and the list
    // is empty while the drawer reloads.
    ASSERT_TRUE(spinUntil([&] { return !f.tiles().isEmpty() && f.tiles().first()->isEnabled(); }));
    EXPECT_FALSE(f.tileKeys().contains("markResolved"));
    EXPECT_FALSE(f.tileKeys().contains("assignVendor"));
    EXPECT_EQ(f.count("PATCH", "/api/agent/maintenance/7/status"), 0);

    // While the request loads again the drawer shows only its progress indicator.
    fireAndForget(f.controller->fetchMaintenanceDetails("7"), "test");
    // Checked straight after the fetch is started, without spinning, so the drawer has to drop its
    // tiles as soon as loading begins.
    EXPECT_TRUE(f.tiles().isEmpty());
    EXPECT_TRUE(f.drawer()->findChild<QWidget*>("drawerLoading"));
    // Seven is the nine tiles less assignVendor and markResolved, because the record is still
    // "completed".
    ASSERT_TRUE(spinUntil([&] { return f.tiles().size() == 7; }));
    EXPECT_FALSE(f.drawer()->findChild<QWidget*>("drawerLoading"));
}

// Covers success without a vendor, refusal with one, and success with one; only the last may lead
// to the rating dialog.
TEST(MaintenanceActionsDrawer, MarkAsResolvedSendsOneStatusChangeThenTheRatingOnlyWithAVendor)
{
    struct Case {
        int status;
        QString error;
        bool vendor;
    };
    for (const Case& c : {Case{200, QString(), false}, Case{422, QString("Request is already closed"), true},
                          Case{200, QString(), true}}) {
        ActionsPageFixture f;
        f.server.on("PATCH", "/api/agent/maintenance/7/status",
                    FixtureResponse::json(c.status, QJsonObject{{"success", c.status == 200}, {"message", c.error}}));
        f.show("in_progress", c.vendor);
        f.openDrawer();
        f.drawer()->findChild<QPushButton*>("markResolved")->click();
        // Waits for the request, exactly one message of either kind, and both loading flags down.
        // Stopping at the request alone would let the checks below run before the outcome is
        // known.
        ASSERT_TRUE(spinUntil([&] {
            return f.count("PATCH", "/api/agent/maintenance/7/status") == 1 && f.ui.count("success") + f.ui.count("error") == 1 &&
                   !f.controller->isLoading() && !f.controller->isLoadingDetails();
        }));
        const QList<RecordedRequest> sent = f.changes();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].jsonBody(), QJsonObject({{"status", "completed"}}));
        if (c.status == 200)
            EXPECT_EQ(f.ui.messages("success"), QStringList({"Maintenance request updated successfully"}));
        else
            EXPECT_TRUE(f.ui.messages("error").contains(c.error));
        const bool rating = c.status == 200 && c.vendor;
        if (rating) {
            // The rating follows the success message, for the request's vendor.
            JobRatingDialog* dialog = nullptr;
            // The dialog opens after the ratingAfterResolve delay, which the fixture cuts to 5 ms,
            // so it has to be waited for.
            ASSERT_TRUE(spinUntil([&] {
                ModalHost* host = ModalHost::topDialog(&f.window);
                return host && (dialog = qobject_cast<JobRatingDialog*>(host->content())) != nullptr;
            }));
            EXPECT_EQ(dialog->rating(), 3.0);
        } else {
            // An absence can't be waited for, so the loop runs for 40 ms, eight times the
            // shortened rating delay, before checking that nothing opened.
            spinFor(40);
            EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
        }
    }
}

// Each row opens a tile, fills the dialog and submits. Rows with a red text expect the dialog to
// stay open with nothing sent; the others expect one change with exactly the given method, path
// and body.
TEST(MaintenanceActionDialogs, InputsAgainstWhatIsSentOrTheRedText)
{
    // Rows with `red` set leave method, path and body empty, as those are not looked at for them.
    struct Case {
        const char* name;
        const char* tile;
        std::function<void(QWidget*)> fill;
        QString method;
        QString path;
        QJsonObject body;
        QString red; // set: nothing is sent and the dialog shows it
    };
    const QString base = "/api/agent/maintenance/7";
    // Bodies are compared whole, so a stray key fails a row. Text is trimmed and blank text leaves
    // its key out: notes of "   " send no `notes` at all. Hours are sent as a number, " 48 "
    // becoming 48, while "12.5", "two days" and "0" are refused. Untouched drop-downs send their
    // defaults, agent_manager and agent_staff.
    const QList<Case> cases{
        {"escalation without notes", "escalate", [](QWidget* d) { typeArea(d, "notesField", "   "); }, "POST", base + "/escalate",
         QJsonObject{{"escalation_level", "agent_manager"}}, {}},
        {"escalation to the landlord", "escalate",
         [](QWidget* d) {
             chooseData(d, "escalationLevelField", "landlord");
             typeArea(d, "notesField", "  Tenant has called twice \n");
         },
         "POST", base + "/escalate", QJsonObject{{"escalation_level", "landlord"}, {"notes", "Tenant has called twice"}}, {}},
        {"SLA hours with blanks", "overrideSla", [](QWidget* d) { typeLine(d, "slaHoursField", " 48 "); }, "POST", base + "/sla",
         QJsonObject{{"sla_hours", 48}}, {}},
        {"SLA notes only", "overrideSla", [](QWidget* d) { typeArea(d, "notesField", " weekend "); }, "POST", base + "/sla",
         QJsonObject{{"notes", "weekend"}}, {}},
        {"SLA hours 12.5", "overrideSla", [](QWidget* d) { typeLine(d, "slaHoursField", "12.5"); }, {}, {}, {},
         "SLA hours must be a whole number above 0."},
        {"SLA hours in letters", "overrideSla", [](QWidget* d) { typeLine(d, "slaHoursField", "two days"); }, {}, {}, {},
         "SLA hours must be a whole number above 0."},
        {"SLA hours 0", "overrideSla", [](QWidget* d) { typeLine(d, "slaHoursField", "0"); }, {}, {}, {},
         "SLA hours must be a whole number above 0."},
        {"approval with notes", "approveCost", [](QWidget* d) { typeArea(d, "notesField", " Within budget "); }, "PATCH",
         base + "/approval", QJsonObject{{"approve", true}, {"notes", "Within budget"}}, {}},
        {"rejection without notes", "rejectCost", [](QWidget*) {}, "PATCH", base + "/approval", QJsonObject{{"approve", false}}, {}},
        {"watcher with only a phone", "addWatcher", [](QWidget* d) { typeLine(d, "phoneField", " 254712000111 "); }, "POST",
         base + "/watchers", QJsonObject{{"watcher_type", "agent_staff"}, {"phone", "254712000111"}}, {}},
        {"vendor watcher with only an e-mail", "addWatcher",
         [](QWidget* d) {
             // Replaces the default watcher type. The e-mail loses its trailing blank, and the
             // blank phone must not appear in the body.
             chooseData(d, "watcherTypeField", "vendor");
             typeLine(d, "emailField", "juma@example.com ");
             typeLine(d, "phoneField", "  ");
         },
         "POST", base + "/watchers", QJsonObject{{"watcher_type", "vendor"}, {"email", "juma@example.com"}}, {}},
        {"watcher without a contact", "addWatcher", [](QWidget* d) { typeLine(d, "emailField", "   "); }, {}, {}, {},
         "Provide at least one contact: email or phone."},
        {"documents without files", "addDocument", [](QWidget*) {}, {}, {}, {}, "Please select at least one attachment."},
        {"documents without visibility", "addDocument",
         [](QWidget* d) { runTask(static_cast<AddMaintenanceDocumentsDialog*>(d)->pickAttachments()); }, {}, {}, {},
         "Please select attachment visibility."},
    };
    for (const Case& c : cases) {
        ActionsPageFixture f;
        f.show("pending");
        // Asks for the shared base type because the rows open different dialogs.
        auto* dialog = f.press<MaintenanceActionDialog>(QString::fromLatin1(c.tile));
        ASSERT_TRUE(dialog) << c.name;
        // Becomes null when the dialog is destroyed, which lets the test detect closing without
        // touching a deleted object.
        QPointer<MaintenanceActionDialog> alive(dialog);
        c.fill(dialog);
        dialog->submitButton()->click();
        if (!c.red.isEmpty()) {
            // Gives an unwanted request or an unwanted close time to happen before both are ruled
            // out.
            spinFor(50);
            ASSERT_TRUE(alive) << c.name;
            EXPECT_EQ(dialog->errorText(), c.red) << c.name;
            EXPECT_TRUE(f.changes().isEmpty()) << c.name;
            EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), 0) << c.name;
            continue;
        }
        // On success the dialog closes itself, so its destruction marks the end of the exchange;
        // from here on `dialog` must not be used.
        ASSERT_TRUE(spinUntil([&] { return !alive; })) << c.name;
        const QList<RecordedRequest> sent = f.changes();
        ASSERT_EQ(sent.size(), 1) << c.name;
        EXPECT_EQ(sent[0].method, c.method) << c.name;
        EXPECT_EQ(sent[0].path, c.path) << c.name;
        EXPECT_EQ(sent[0].jsonBody(), c.body) << c.name;
        EXPECT_EQ(f.ui.count("success"), 1) << c.name;
    }
}

// One dialog class backs two tiles; the direction shows in approves(), the accessible name and the
// submit label. Cancelling must send nothing.
TEST(MaintenanceActionDialogs, TheCostDialogServesBothTiles)
{
    for (const bool approve : {true, false}) {
        ActionsPageFixture f;
        f.show("pending");
        auto* dialog = f.press<MaintenanceCostApprovalDialog>(approve ? "approveCost" : "rejectCost");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->approves(), approve);
        EXPECT_EQ(dialog->accessibleName(), approve ? QString("Approve Cost") : QString("Reject/Flag Cost"));
        EXPECT_EQ(dialog->submitButton()->text(), approve ? QString("Approve") : QString("Reject"));
        dialog->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
        EXPECT_TRUE(f.changes().isEmpty());
    }
    // An empty request id opens nothing.
    ActionsPageFixture f;
    // Called directly, without a page. runTask() has to return on its own here, as nobody is there
    // to answer a dialog.
    runTask(MaintenanceActionDialogs::showEscalationDialog(&f.window, f.controller, QString()));
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
}

TEST(MaintenanceActionsDrawer, AssignAndEditOpenTheirDialogsForTheShownRequest)
{
    for (const char* tile : {"assignVendor", "editRequest"}) {
        ActionsPageFixture f;
        // The fixture does not register this route, so an empty property list is supplied before
        // either dialog opens.
        f.server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QByteArray(R"({"data":{"data":[]}})")));
        f.show("pending", true);
        FormDialog* dialog = f.press<FormDialog>(QString::fromLatin1(tile));
        ASSERT_TRUE(dialog) << tile;
        // press() only proved that some FormDialog opened; the exact class shows that the tile led
        // to the right one.
        if (QString(tile) == "assignVendor")
            EXPECT_TRUE(qobject_cast<AssignVendorDialog*>(dialog));
        else
            EXPECT_TRUE(qobject_cast<EditMaintenanceRequestDialog*>(dialog));
        dialog->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; })) << tile;
        EXPECT_TRUE(f.changes().isEmpty()) << tile;
    }
}

// Holds a failing request open for 300 ms to check the locked state, then checks that the refusal
// unlocks the dialog with its input intact.
TEST(MaintenanceActionDialogs, BusyRefusesOutsideClicksAndAFailureKeepsTheValues)
{
    ActionsPageFixture f;
    f.server.on("POST", "/api/agent/maintenance/7/escalate", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Already escalated to our team"})"));
        r.delayMs = 300;
        return r;
    });
    f.show("pending");
    auto* dialog = f.press<EscalateMaintenanceDialog>("escalate");
    ASSERT_TRUE(dialog);
    QPointer<EscalateMaintenanceDialog> alive(dialog);
    chooseData(dialog, "escalationLevelField", "our_team");
    typeArea(dialog, "notesField", "Roof leak spreading");
    dialog->submitButton()->click();
    // Checked right after the click, with no event loop in between: the lock must be set
    // synchronously, or a quick second press could send twice.
    ASSERT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->findChild<QComboBox*>("escalationLevelField")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPlainTextEdit*>("notesField")->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->submitButton()->isBusy());
    // An outside click, Esc and a second press change nothing.
    QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->submitButton()->click();
    // The loop ends only if the dialog survives and becomes idle; had Esc or the outside click
    // closed it, `alive` would be null and the wait would time out.
    ASSERT_TRUE(spinUntil([&] { return alive && !alive->isBusy(); }));
    ASSERT_TRUE(alive);
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/7/escalate"), 1);
    // The failure is reported in two places: a general sentence in the dialog and the server's own
    // message through the bridge.
    EXPECT_EQ(dialog->errorText(), QString("Escalation failed. Please correct the issue and try again."));
    EXPECT_TRUE(f.ui.messages("error").contains("Already escalated to our team"));
    EXPECT_EQ(dialog->findChild<QComboBox*>("escalationLevelField")->currentData().toString(), QString("our_team"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("notesField")->toPlainText(), QString("Roof leak spreading"));
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>("notesField")->isEnabled());
    // A tap outside an idle dialog closes it, sending nothing more.
    QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(spinUntil([&] { return !alive; }));
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/7/escalate"), 1);
}

// Exercises the attachment list by itself first, then submits four files and checks that each gets
// its own upload and document request.
TEST(MaintenanceActionDialogs, DocumentsListTwiceVisibilityOnlyWithFilesAndOneUploadPerFile)
{
    ActionsPageFixture f;
    f.show("pending");
    auto* dialog = f.press<AddMaintenanceDocumentsDialog>("addDocument");
    ASSERT_TRUE(dialog);
    QPointer<AddMaintenanceDocumentsDialog> alive(dialog);
    EXPECT_FALSE(dialog->fileList()->isVisible());
    EXPECT_FALSE(dialog->visibilityBox()->isVisible());
    runTask(dialog->pickAttachments());
    EXPECT_TRUE(dialog->visibilityBox()->isVisible());
    // Sizes are shown in units of 1024 bytes with one decimal: the 1536-byte file gives 1536 /
    // 1024 = 1.5.
    QStringList sizes;
    for (auto* l : dialog->findChildren<PlainLabel*>("attachmentSize"))
        sizes << l->text();
    EXPECT_EQ(sizes, QStringList({"0.0 KB", "1.5 KB"}));
    chooseData(dialog, "visibilityField", "landlord");
    // Removing every file hides the drop-down and forgets the choice.
    dialog->removeAttachment(1);
    dialog->removeAttachment(0);
    EXPECT_FALSE(dialog->visibilityBox()->isVisible());
    EXPECT_EQ(dialog->visibilityBox()->currentIndex(), -1);
    // The same files picked again are listed twice; the list stops growing at 200 px.
    for (int i = 0; i < 4; ++i)
        runTask(dialog->pickAttachments());
    // Four picks of two files make eight entries, so equal names are not merged.
    EXPECT_EQ(dialog->pickedFiles().size(), 8);
    EXPECT_LE(dialog->fileList()->height(), 200);
    // Counts down so the remaining indexes stay valid, leaving entries 0 and 1. The next pick adds
    // two more, giving the four files that are submitted.
    for (int i = 7; i >= 2; --i)
        dialog->removeAttachment(i);
    runTask(dialog->pickAttachments());
    ASSERT_EQ(dialog->pickedFiles().size(), 4);
    chooseData(dialog, "visibilityField", "tenant");
    typeArea(dialog, "descriptionField", "   ");
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !alive; }));
    // Four uploads for two distinct names: repeated files are uploaded again rather than shared.
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), 4);
    QList<QJsonObject> documents;
    for (const RecordedRequest& r : f.server.requests())
        if (r.method == "POST" && r.path == "/api/agent/maintenance/7/documents")
            documents << r.jsonBody();
    ASSERT_EQ(documents.size(), 4);
    // The chosen visibility is repeated in each document's body, and the blank description is left
    // out instead of being sent empty.
    for (const QJsonObject& d : documents) {
        EXPECT_EQ(d.value("visibility").toString(), QString("tenant"));
        EXPECT_FALSE(d.contains("description"));
    }
    // Four documents still produce a single success message.
    EXPECT_EQ(f.ui.messages("success"), QStringList({"Documents added successfully."}));
}
