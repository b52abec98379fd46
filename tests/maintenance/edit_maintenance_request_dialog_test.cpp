/*
 * Tests the dialog that edits a maintenance request, from its first filling to the calls a save
 * sends. EditDialogFixture sets up a fixture server, the registered services, a controller and a
 * visible window, then opens the dialog in a coroutine whose outcome lands in result. Properties,
 * units and vendors arrive after opening, so tests either check at once what the request itself
 * supplies or wait until start-up is done. Saves are checked through the server's record of
 * requests other than GET, in order and with their bodies.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/edit_maintenance_request_dialog.h"
#include "maintenance/screens/request_form_parts.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives an empty object for text that does not parse, so a typo in a fixture shows up as missing
// fields.
QJsonObject edfJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Request 7 as the details page holds it: vendor 8 assigned with a quote of 1500.
QJsonObject edfRequest(std::function<void(QJsonObject&)> change = {})
{
    // The stored property name differs on purpose from the one the property list gives for id 3,
    // and the unit label "A2" from the list's "A2 list", so a test can tell which source a text
    // came from.
    QJsonObject r = edfJson(R"({"id":7,"title":"Leaking sink","description":"Kitchen","priority":"high",
        "status":"in_progress","property_id":3,"property_name":"Kilimani old name","unit_id":32,"unit_label":"A2",
        "cost_estimate":1500,"assigned_vendor_id":8,"vendor_name":"Juma Plumbing","vendor_assignment_status":"in_progress",
        "vendor_quote_amount":1500,"notes":""})");
    // An empty std::function means no change; calling it unchecked would throw.
    if (change)
        change(r);
    return r;
}

struct EditDialogFixture {
    // Everything the dialog may ask for is registered before a test opens it: services first, then
    // the server's replies, the window and the controller.
    EditDialogFixture() : timings(Durations::overrideForTesting(shortTimings()))
    {
        // Each case of a table starts with a controller of its own.
        Registry::instance().reset();
        // Both services talk to this fixture's server, so the requests of the controller and of
        // the pick-lists end up in one log.
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // One property is named by property_name and the other by name, as with unit_label and
        // name in the units below, so both spellings are read.
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QByteArray(
            R"({"success":true,"data":{"data":[{"id":3,"property_name":"Kilimani Heights"},{"id":5,"name":"Westlands Court"}]}})")));
        server.on("GET", "/api/agent/properties/3/units",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":31,"unit_label":"A1"},{"id":32,"name":"A2 list"}]}})")));
        server.on("GET", "/api/agent/properties/5/units",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":51,"name":"W1"}]}})")));
        server.on("GET", "/api/agent/maintenance/vendors", FixtureResponse::json(200, QByteArray(
            R"({"success":true,"data":{"data":[{"id":8,"name":"Juma","contact_phone":"254712000111","rating":4.5},{"id":9,"name":"Otieno Electric"}]}})")));
        server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        // Always the unedited request, whatever was patched before. What a save did has to be read
        // from the recorded calls, not from a reload.
        server.on("GET", "/api/agent/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", edfRequest()}}));
        // Accepts the PATCH and POST calls of a save, which have no reply of their own unless a
        // test registers one.
        server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
        window.resize(1280, 900);
        // Needed for the visibility checks: a widget counts as visible only when its window is
        // shown.
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<MaintenanceController>();
        controller = &Registry::instance().find<MaintenanceController>();
    }
    // Runs before the members are destroyed, so DialogUtils never points at a window that is gone.
    ~EditDialogFixture() { DialogUtils::setRootWindow(nullptr); }
    // Static because it is called while the first member is being initialised, before the rest of
    // the fixture exists. It changes the pick-list's debounce to 30 ms and leaves the other
    // durations as they are.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.kit.pickListDebounce = std::chrono::milliseconds(30);
        return d;
    }
    EditMaintenanceRequestDialog* open(const QJsonObject& request)
    {
        dialog = new EditMaintenanceRequestDialog(Maintenance::fromJson(request), controller, &window);
        // A fresh, empty optional for every opening: as long as it holds no value the dialog has
        // not been answered.
        result = std::make_shared<std::optional<int>>();
        // The coroutine gets its pointers as parameters and not as captures. Parameters are copied
        // into the coroutine's frame, while the lambda object is gone at the end of this
        // statement, long before the dialog closes. The shared result likewise stays valid for as
        // long as the coroutine may write to it.
        fireAndForget([](EditMaintenanceRequestDialog* d, QWidget* w, std::shared_ptr<std::optional<int>> out) -> QCoro::Task<void> {
            *out = co_await FormDialog::open(d, w);
        }(dialog, &window, result), "test");
        return dialog;
    }
    EditMaintenanceRequestDialog* openSettled(const QJsonObject& request)
    {
        open(request);
        // The vendor list loads on its own, so the end of start-up alone would not mean that it
        // has arrived. EXPECT is used because ASSERT macros cannot return from a function that has
        // a return value.
        EXPECT_TRUE(spinUntil([&] { return dialog->startUpDone() && !controller->isLoadingVendorsForDropdown(); }));
        return dialog;
    }
    // The calls that change something, in the order received, each as method, path and compact
    // body. QJsonObject keeps its keys sorted, so the expected texts list them alphabetically
    // however the body was put together.
    QStringList changeCalls() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.method != "GET")
                out << r.method + " " + r.path + " " + QString::fromUtf8(QJsonDocument(r.jsonBody()).toJson(QJsonDocument::Compact));
        return out;
    }
    // Matches the whole path, so /maintenance/7 does not count /maintenance/7/status.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    QLineEdit* line(const char* name) const { return dialog->findChild<QLineEdit*>(name); }
    QPlainTextEdit* area(const char* name) const { return dialog->findChild<QPlainTextEdit*>(name); }
    // A label that is hidden or missing gives an empty text, so an old message left in a hidden
    // label does not count as an error.
    QString message(const char* name) const
    {
        auto* l = dialog->findChild<PlainLabel*>(name);
        return l && l->isVisible() ? l->text() : QString();
    }
    // For a save expected to succeed: it waits for the dialog to close. A refused one keeps it
    // open and makes the wait run out.
    void save()
    {
        dialog->submit();
        ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    }

    // Declared first, so the short debounce is in force before the other members are made and
    // until after they are destroyed.
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Declared after the server, so it is destroyed before it.
    QWidget window;
    MaintenanceController* controller = nullptr;
    EditMaintenanceRequestDialog* dialog = nullptr;
    std::shared_ptr<std::optional<int>> result;
};

TEST(EditMaintenanceRequest, PreFillReadsTheRequestAndNormalisesItsChoices)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        QString priority, status, assignment, estimate, actual;
        bool ratingShown;
    };
    // Values outside the choices fall back: "critical" becomes medium and "open" becomes pending,
    // but the assignment "rejected" maps to declined. Missing values get the same defaults, with
    // "assigned" for the vendor. Amounts are shown with at least one decimal, so 1500 reads
    // "1500.0" and 0 reads "0.0", while a missing amount leaves the field empty.
    const QList<Case> cases{
        {"as stored", {}, "high", "in_progress", "in_progress", "1500.0", "", false},
        {"unknown values",
         [](QJsonObject& r) {
             r["priority"] = "critical";
             r["status"] = "open";
             r["vendor_assignment_status"] = "rejected";
             r["cost_estimate"] = 250.75;
             r["actual_cost"] = 0;
         },
         "medium", "pending", "declined", "250.75", "0.0", false},
        {"missing values",
         [](QJsonObject& r) {
             r.remove("priority");
             r.remove("status");
             r.remove("vendor_assignment_status");
             r.remove("cost_estimate");
         },
         "medium", "pending", "assigned", "", "", false},
        // The choices are matched exactly: a capitalised status is not one of them.
        {"capitalised",
         [](QJsonObject& r) {
             r["status"] = "Completed";
             r["priority"] = "URGENT";
             // Completed for the vendor's assignment shows the rating section, even though the
             // request's own status has fallen back to pending.
             r["vendor_assignment_status"] = "completed";
             r["actual_cost"] = 1200.5;
         },
         "medium", "pending", "completed", "1500.0", "1200.5", true},
    };
    for (const Case& c : cases) {
        EditDialogFixture f;
        // Opened without waiting: the choices and amounts come from the request, not from the
        // lists still loading.
        auto* d = f.open(edfRequest(c.change));
        EXPECT_EQ(d->priorityBox()->currentData().toString(), c.priority) << c.name;
        EXPECT_EQ(d->statusBox()->currentData().toString(), c.status) << c.name;
        EXPECT_EQ(d->assignmentBox()->currentData().toString(), c.assignment) << c.name;
        EXPECT_EQ(f.line("costEstimateField")->text(), c.estimate) << c.name;
        EXPECT_EQ(f.line("actualCostField")->text(), c.actual) << c.name;
        EXPECT_EQ(d->ratingSection()->isVisible(), c.ratingShown) << c.name;
        // No rating exists until the slider has been moved, also where the section is shown.
        EXPECT_FALSE(d->vendorRating().has_value()) << c.name;
        // A save sends the choice on display, so a stored "critical" would go back as medium.
        const QJsonObject body = d->requestBody();
        EXPECT_EQ(body.value("priority").toString(), c.priority) << c.name;
        EXPECT_EQ(body.value("status").toString(), c.status) << c.name;
        EXPECT_EQ(body.value("vendor_assignment_status").toString(), c.assignment) << c.name;
    }

    EditDialogFixture f;
    auto* d = f.open(edfRequest());
    EXPECT_EQ(f.line("titleField")->text(), QString("Leaking sink"));
    EXPECT_EQ(f.area("descriptionField")->toPlainText(), QString("Kitchen"));
    QStringList texts;
    for (auto* l : d->findChildren<PlainLabel*>())
        texts << l->text();
    for (const char* t : {"Edit Request #7", "Modify maintenance request details", "Unit", "Actual Cost",
                          "Vendor Assignment Status", "Notes", "Title *"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(texts.contains("unit"));
    EXPECT_EQ(d->submitButton()->text(), QString("Save"));
    // Unchanged, the stored estimate goes back as the number it was.
    EXPECT_EQ(d->requestBody().value("cost_estimate"), QJsonValue(1500));
}

TEST(EditMaintenanceRequest, BothLayoutsAndTheRatingSection)
{
    // One width on each side of the limit at 1025: below it the dialog fills the screen, from
    // there on it is a box at most 560 wide.
    for (int width : {800, 1280}) {
        EditDialogFixture f;
        f.window.resize(width, 900);
        auto* d = f.openSettled(edfRequest());
        EXPECT_EQ(d->isFullScreen(), width < 1025) << width;
        if (width >= 1025) {
            EXPECT_LE(d->width(), 560);
        }

        EXPECT_FALSE(d->ratingSection()->isVisible());
        // Chosen by position in the box, here and in the cases further down; a new order of the
        // choices would need new numbers in all of them.
        d->assignmentBox()->setCurrentIndex(3); // completed
        ASSERT_TRUE(d->ratingSection()->isVisible());
        EXPECT_EQ(d->ratingSlider()->minimum(), 0);
        EXPECT_EQ(d->ratingSlider()->maximum(), 5);
        EXPECT_EQ(d->ratingSlider()->value(), 0);
        // Looked up afresh each time, since the stars may be replaced when the rating changes; a
        // stored pointer could then be stale.
        auto stars = [&] { return d->findChild<RatingStars*>("vendorRatingStars"); };
        ASSERT_TRUE(spinUntil([&] { return d->findChildren<RatingStars*>("vendorRatingStars").size() == 1; }));
        EXPECT_EQ(stars()->rating(), 0.0);
        d->ratingSlider()->setValue(4);
        // Two sets of stars may exist for a moment after the change. Waiting for exactly one makes
        // sure that the lookup below finds the current set.
        ASSERT_TRUE(spinUntil([&] { return d->findChildren<RatingStars*>("vendorRatingStars").size() == 1; }));
        EXPECT_EQ(stars()->rating(), 4.0);
        EXPECT_EQ(d->ratingSlider()->toolTip(), QString("4.0"));
        d->assignmentBox()->setCurrentIndex(4); // declined
        EXPECT_FALSE(d->ratingSection()->isVisible());
        // Leaving completed drops the 4 chosen above and does not merely hide it.
        EXPECT_FALSE(d->vendorRating().has_value());
    }
}

TEST(EditMaintenanceRequest, FieldChecks)
{
    struct Case {
        QString title, estimate, actual;
        QString titleMessage, estimateMessage, actualMessage;
    };
    // One text at the limit and one just over it. With a blank on either side the first has 192
    // characters, yet it passes, so the length is measured after trimming.
    const QString t190 = QString(190, 'a'), t191 = QString(191, 'a');
    // Each row gives the three entries and then the message expected under each, empty where the
    // entry is fine. Both costs may be left empty, but three blanks in the actual cost are refused
    // as no number. "1e3" is accepted, 0 is not negative, and 999999999999.99 is the largest
    // amount allowed.
    for (const Case& c : QList<Case>{
             {" " + t190 + " ", "", "", "", "", ""},
             {t191, "0", "0", "Must not exceed 190 characters", "", ""},
             {"  ", "-1", "-1", "Title is required", "Cannot be negative", "Cannot be negative"},
             {"T", "abc", "abc", "", "Please enter a valid cost estimate", "Please enter a valid actual cost"},
             {"T", "1e3", "   ", "", "", "Please enter a valid actual cost"},
             {"T", "999999999999.99", "1000000000000", "", "", "Must not exceed 999999999999.99"},
         }) {
        EditDialogFixture f;
        auto* d = f.openSettled(edfRequest());
        f.line("titleField")->setText(c.title);
        f.line("costEstimateField")->setText(c.estimate);
        f.line("actualCostField")->setText(c.actual);
        // All fields are checked in one go and not up to the first mistake: the row with the blank
        // title and two times -1 expects three messages at once.
        const bool valid = d->validate();
        EXPECT_EQ(f.message("titleError"), c.titleMessage) << c.title.size();
        EXPECT_EQ(f.message("costEstimateError"), c.estimateMessage) << c.estimate.toStdString();
        EXPECT_EQ(f.message("actualCostError"), c.actualMessage) << c.actual.toStdString();
        // The verdict must agree with the messages: valid exactly when none of the three is shown.
        EXPECT_EQ(valid, c.titleMessage.isEmpty() && c.estimateMessage.isEmpty() && c.actualMessage.isEmpty());
    }
}

TEST(EditMaintenanceRequest, StartUpMatchesThePropertyThenTheUnit)
{
    EditDialogFixture f;
    auto* d = f.open(edfRequest());
    // At once: the request's own property and unit.
    EXPECT_EQ(d->pickers()->propertyPick()->text(), QString("Kilimani old name"));
    EXPECT_EQ(d->pickers()->unitBox()->currentText(), QString("A2"));
    ASSERT_TRUE(spinUntil([&] { return d->startUpDone(); }));
    // The list's name replaces the one stored with the request once property 3 has been found in
    // it.
    EXPECT_EQ(d->pickers()->propertyPick()->text(), QString("Kilimani Heights"));
    EXPECT_EQ(d->pickers()->unitId(), 32);
    EXPECT_EQ(d->pickers()->unitBox()->currentText(), QString("A2 list"));
    // The "No unit" entry and the two units of property 3.
    EXPECT_EQ(d->pickers()->unitBox()->count(), 3);
    // Matching the property and then the unit must not load the same units twice.
    EXPECT_EQ(f.count("GET", "/api/agent/properties/3/units"), 1);
}

TEST(EditMaintenanceRequest, APlaceChosenBeforeTheLookUpEndsStays)
{
    {
        EditDialogFixture f;
        f.server.on("GET", "/api/agent/properties", [](const RecordedRequest&) {
            FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":3,"property_name":"Kilimani Heights"}]}})"));
            // Holds the property list back, so the choice below is made while the look-up for the
            // request's own property is still open.
            r.delayMs = 150;
            return r;
        });
        auto* d = f.open(edfRequest());
        d->pickers()->chooseProperty(QVariant::fromValue<qint64>(5), "Westlands Court");
        ASSERT_TRUE(spinUntil([&] { return d->startUpDone(); }));
        // Start-up being done does not mean that the units of the new property have arrived. Two
        // entries are "No unit" and W1.
        ASSERT_TRUE(spinUntil([&] { return d->pickers()->unitBox()->count() == 2; }));
        EXPECT_EQ(d->pickers()->propertyId(), 5);
        EXPECT_EQ(d->pickers()->propertyPick()->text(), QString("Westlands Court"));
        EXPECT_FALSE(d->pickers()->unitId().has_value());
        // The late list must not bring property 3 back, not even by asking for its units.
        EXPECT_EQ(f.count("GET", "/api/agent/properties/3/units"), 0);
    }
    {
        // A unit chosen while the unit list loads stays too.
        EditDialogFixture f;
        f.server.on("GET", "/api/agent/properties/3/units", [](const RecordedRequest&) {
            FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":31,"unit_label":"A1"},{"id":32,"name":"A2"}]}})"));
            r.delayMs = 150;
            return r;
        });
        auto* d = f.open(edfRequest());
        // Waits until the server has the request. Its reply is still 150 ms away, so the next
        // choice falls inside the loading time.
        ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/properties/3/units") == 1; }));
        d->pickers()->unitBox()->setCurrentIndex(0); // "No unit"
        ASSERT_TRUE(spinUntil([&] { return d->startUpDone(); }));
        // The list itself is filled in as usual; only the match with the stored unit 32 is given
        // up.
        EXPECT_EQ(d->pickers()->unitBox()->count(), 3);
        EXPECT_FALSE(d->pickers()->unitId().has_value());
        EXPECT_EQ(d->pickers()->propertyId(), 3);
    }
}

TEST(EditMaintenanceRequest, ClosingBeforeThePickListArrivesLooksNothingUp)
{
    EditDialogFixture f;
    f.server.on("GET", "/api/agent/properties", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":3,"property_name":"Kilimani Heights"}]}})"));
        r.delayMs = 100;
        return r;
    });
    f.open(edfRequest());
    // Makes sure that the list is really on its way before the dialog is closed.
    ASSERT_TRUE(spinUntil([&] { return f.controller->isLoadingProperties(); }));
    f.dialog->cancel();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    // The reply reaches the controller although the dialog is closed. Without this wait the checks
    // below would pass simply because nothing had happened yet.
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoadingProperties() && !f.controller->propertiesForDropdown().isEmpty(); }));
    // No property's units were taken up, which is what matching property 3 would have led to.
    EXPECT_EQ(f.controller->unitsPropertyId(), QString());
    EXPECT_EQ(f.count("GET", "/api/agent/properties/3/units"), 0);
}

TEST(EditMaintenanceRequest, ARequestPropertyMissingFromThePickListStaysChosenAndIsSaved)
{
    EditDialogFixture f;
    auto* d = f.openSettled(edfRequest([](QJsonObject& r) {
        r["property_id"] = 99;
        r["property_name"] = "Karen Villas";
        r["unit_id"] = 991;
        r["unit_label"] = "B1";
    }));
    EXPECT_EQ(d->pickers()->propertyPick()->text(), QString("Karen Villas"));
    EXPECT_EQ(f.message("propertyError"), QString());
    EXPECT_EQ(d->pickers()->unitBox()->currentText(), QString("B1"));
    EXPECT_TRUE(d->pickers()->unitBox()->isEnabled());
    // The unit comes from the request alone, as no units are asked for a property that the list
    // does not contain.
    EXPECT_EQ(f.count("GET", "/api/agent/properties/99/units"), 0);
    f.save();
    EXPECT_EQ(**f.result, ModalHost::Accepted);
    const QStringList calls = f.changeCalls();
    ASSERT_FALSE(calls.isEmpty());
    // The details call comes first, and it must still carry ids 99 and 991 and not null.
    EXPECT_EQ(calls.first(), QString(R"(PATCH /api/agent/maintenance/7 {"description":"Kitchen","priority":"high","property_id":99,"title":"Leaking sink","unit_id":991})"));
}

TEST(EditMaintenanceRequest, EditsAgainstTheCallsSent)
{
    // The details and status calls as they look when neither was edited. Most cases start with
    // this pair, because a save sends all parts of the request and not just the changed ones.
    const QString details = R"(PATCH /api/agent/maintenance/7 {"description":"Kitchen","priority":"high","property_id":3,"title":"Leaking sink","unit_id":32})";
    const QString status = R"(PATCH /api/agent/maintenance/7/status {"status":"in_progress"})";
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> request;
        std::function<void(EditDialogFixture&)> edit;
        QStringList calls;
    };
    // The calls come in a fixed order: details, status, costing, then the vendor. A vendor not yet
    // assigned gets a POST to assign before the PATCH with its status.
    const QList<Case> cases{
        {"only the title",
         {},
         [](EditDialogFixture& f) { f.line("titleField")->setText(" Burst pipe "); },
         {R"(PATCH /api/agent/maintenance/7 {"description":"Kitchen","priority":"high","property_id":3,"title":"Burst pipe","unit_id":32})",
          status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"status":"in_progress"})"}},
        {"a new vendor and a new estimate",
         {},
         [](EditDialogFixture& f) {
             // With a new estimate the 5000 also goes out as the vendor's quote, in the costing,
             // the assignment and the vendor call. With the estimate unchanged no quote is sent.
             f.dialog->pickers()->chooseVendor(QVariant::fromValue<qint64>(9), "Otieno Electric");
             f.line("costEstimateField")->setText("5000");
         },
         {details, status,
          R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":5000,"vendor_quote_amount":5000})",
          R"(POST /api/agent/maintenance/7/vendor/9/assign {"quote_amount":5000})",
          R"(PATCH /api/agent/maintenance/7/vendor/9 {"quote_amount":5000,"status":"in_progress"})"}},
        {"an actual cost and notes",
         {},
         [](EditDialogFixture& f) {
             // The actual cost doubles as the vendor's final amount, in the costing and in the
             // vendor call. It is trimmed like the notes, which go along with status, costing and
             // vendor.
             f.line("actualCostField")->setText(" 1800 ");
             f.area("notesField")->setPlainText("  Fixed the trap  ");
         },
         {details, R"(PATCH /api/agent/maintenance/7/status {"notes":"Fixed the trap","status":"in_progress"})",
          R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":1800,"cost_estimate":1500,"notes":"Fixed the trap","vendor_final_amount":1800})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"final_amount":1800,"notes":"Fixed the trap","status":"in_progress"})"}},
        {"both costs emptied",
         [](QJsonObject& r) { r["actual_cost"] = 900; },
         [](EditDialogFixture& f) {
             // Emptied costs are sent as null, together with the vendor's two amounts, so that the
             // stored values are cleared. The vendor call simply leaves its amounts out.
             f.line("costEstimateField")->clear();
             f.line("actualCostField")->clear();
         },
         {details, status,
          R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":null,"vendor_final_amount":null,"vendor_quote_amount":null})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"status":"in_progress"})"}},
        {"completed without moving the slider",
         {},
         [](EditDialogFixture& f) { f.dialog->assignmentBox()->setCurrentIndex(3); },
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"status":"completed"})"}},
        {"completed and rated 4",
         {},
         [](EditDialogFixture& f) {
             f.dialog->assignmentBox()->setCurrentIndex(3);
             f.dialog->ratingSlider()->setValue(4);
         },
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"rating":4,"status":"completed"})"}},
        {"a rating moved back to 0",
         {},
         [](EditDialogFixture& f) {
             f.dialog->assignmentBox()->setCurrentIndex(3);
             // The slider starts at 0, so setting 0 straight away would change nothing and give no
             // signal. Going by way of 2 makes 0 a chosen rating, which is then sent as 0 and not
             // left out.
             f.dialog->ratingSlider()->setValue(2);
             f.dialog->ratingSlider()->setValue(0);
         },
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"rating":0,"status":"completed"})"}},
        {"rated, then another status and back",
         {},
         [](EditDialogFixture& f) {
             f.dialog->assignmentBox()->setCurrentIndex(3);
             f.dialog->ratingSlider()->setValue(5);
             // Leaving completed forgets the 5, so coming back sends the status without a rating.
             f.dialog->assignmentBox()->setCurrentIndex(1);
             f.dialog->assignmentBox()->setCurrentIndex(3);
         },
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(PATCH /api/agent/maintenance/7/vendor/8 {"status":"completed"})"}},
        // The details page shows another request with vendor 8; this one has none.
        {"a vendor for a request without one",
         [](QJsonObject& r) {
             // Without a vendor on the request, vendor 8 counts as new and is assigned first. The
             // body is empty because the estimate was not changed, and the status starts at
             // "assigned".
             r.remove("assigned_vendor_id");
             r.remove("vendor_assignment_status");
         },
         [](EditDialogFixture& f) { f.dialog->pickers()->chooseVendor(QVariant::fromValue<qint64>(8), "Juma"); },
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})",
          R"(POST /api/agent/maintenance/7/vendor/8/assign {})", R"(PATCH /api/agent/maintenance/7/vendor/8 {"status":"assigned"})"}},
        {"no vendor for a request without one",
         [](QJsonObject& r) { r.remove("assigned_vendor_id"); },
         [](EditDialogFixture&) {},
         {details, status, R"(PATCH /api/agent/maintenance/7/costing {"actual_cost":null,"cost_estimate":1500})"}},
    };
    for (const Case& c : cases) {
        EditDialogFixture f;
        f.server.on("GET", "/api/agent/maintenance/4", FixtureResponse::json(200, QByteArray(
            R"({"success":true,"data":{"id":4,"title":"Other","assigned_vendor_id":8}})")));
        // Leaves request 4, with vendor 8, as the details the controller holds. Whether a vendor
        // is new must be judged by the request being edited; judged by these details, vendor 8
        // would look assigned already and the POST would be missing.
        runTask(f.controller->fetchMaintenanceDetails("4"));
        f.openSettled(edfRequest(c.request));
        c.edit(f);
        f.server.clear();
        f.save();
        EXPECT_EQ(**f.result, ModalHost::Accepted) << c.name;
        EXPECT_EQ(f.changeCalls(), c.calls) << c.name;
        // One message for the whole save, however many calls it took.
        EXPECT_EQ(f.ui.messages("success"), QStringList({"Maintenance request updated successfully"})) << c.name;
    }
}

TEST(EditMaintenanceRequest, NoVendorIsOfferedOnlyWhileNoVendorIsAssigned)
{
    for (bool assigned : {true, false}) {
        EditDialogFixture f;
        auto* d = f.openSettled(edfRequest([assigned](QJsonObject& r) {
            if (!assigned)
                r.remove("assigned_vendor_id");
        }));
        // The vendor's text is built from the loaded row, with its phone and rating, and not from
        // the stored name "Juma Plumbing".
        EXPECT_EQ(d->pickers()->vendorPick()->text(),
                  assigned ? QString("Juma (254712000111)  \u2605 4.5") : trKey("no_vendor"));
        d->pickers()->vendorPick()->button()->click();
        SearchablePickList* list = nullptr;
        // The list opens outside the dialog's own widgets as far as this search cares: it is
        // looked for from the window down, and used once it is visible and has rows.
        ASSERT_TRUE(spinUntil([&] {
            list = f.window.findChild<SearchablePickList*>("vendorSearch");
            return list && list->isVisible() && list->list()->count() > 0;
        }));
        QStringList rows;
        for (int i = 0; i < list->list()->count(); ++i)
            rows << list->list()->item(i)->text();
        // An assigned vendor can be exchanged for another one but not taken away here, so the
        // empty choice must be missing then.
        EXPECT_EQ(rows.contains(trKey("no_vendor")), !assigned) << rows.join('|').toStdString();
        EXPECT_TRUE(rows.contains("Otieno Electric"));
    }
}

TEST(EditMaintenanceRequest, ADoublePressSendsOneEditAndARefusalKeepsTheEntries)
{
    EditDialogFixture f;
    // Counts the details calls and picks the reply: the first is refused with 422, later ones
    // succeed.
    int details = 0;
    f.server.on("PATCH", "/api/agent/maintenance/7", [&](const RecordedRequest&) {
        FixtureResponse r = ++details == 1 ? FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Title taken"})"))
                                           : FixtureResponse::json(200, QByteArray(R"({"success":true})"));
        // Keeps the first save running while the second press comes in.
        r.delayMs = 50;
        return r;
    });
    auto* d = f.openSettled(edfRequest());
    f.line("titleField")->setText("Burst pipe");
    d->submit();
    // Must be ignored because the dialog is busy; a second call would have raised the count to 2.
    d->submit();
    EXPECT_TRUE(d->isBusy());
    // The message and the end of the busy state need not come at the same moment, so both are
    // waited for.
    ASSERT_TRUE(spinUntil([&] { return !d->isBusy() && !f.ui.messages("error").isEmpty(); }));
    EXPECT_EQ(details, 1);
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Title taken"}));
    EXPECT_FALSE(f.result->has_value());
    EXPECT_EQ(f.line("titleField")->text(), QString("Burst pipe"));
    // The first refusal ends the chain: no status call follows a details call that failed.
    EXPECT_EQ(f.count("PATCH", "/api/agent/maintenance/7/status"), 0);

    f.save();
    EXPECT_EQ(**f.result, ModalHost::Accepted);
    // Saving again starts from the beginning with the details call, then goes on to the status,
    // sent once in all.
    EXPECT_EQ(details, 2);
    EXPECT_EQ(f.count("PATCH", "/api/agent/maintenance/7/status"), 1);
}

TEST(EditMaintenanceRequest, SaveWaitsWhileARequestChangeRunsAndCloseAsksNothing)
{
    EditDialogFixture f;
    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"success":true})"));
    // Long enough to check the Save button and close the dialog while the escalation is still
    // running.
    slow.delayMs = 200;
    f.server.on("POST", "/api/agent/maintenance/7/escalate", slow);
    auto* d = f.openSettled(edfRequest());
    EXPECT_TRUE(d->submitButton()->isEnabled());
    // Started on the controller and not by the dialog, to show that Save also waits for a change
    // made elsewhere.
    fireAndForget(f.controller->escalateMaintenanceRequest("7", "high", ""), "test");
    ASSERT_TRUE(spinUntil([&] { return f.controller->isLoading(); }));
    EXPECT_FALSE(d->submitButton()->isEnabled());
    // An unsaved change is needed here, otherwise closing without a question would prove nothing.
    f.line("titleField")->setText("Changed");
    d->cancel();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(**f.result, ModalHost::Rejected);
    EXPECT_EQ(f.window.findChild<QWidget*>("DiscardChangesDialog"), nullptr);
    // The escalation was started without being awaited, so the test lets it finish before the
    // fixture and its server are destroyed.
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
}

} // namespace
