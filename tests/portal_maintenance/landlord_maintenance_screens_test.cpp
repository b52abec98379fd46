/*
 * Runs the landlord's maintenance list, details page and add, edit and delete dialogs against a
 * fixture HTTP server, then checks what the widgets show and which requests were sent. Tests that
 * need a window build a LandlordScreenFixture first, since it registers the API service that
 * points at that server. Loads are asynchronous, so the tests spin the event loop until a state is
 * reached before they read anything. A dialog's open call returns a task, which is held while the
 * test drives the dialog and run to its end once the dialog has been closed. The registry, the
 * dialog root window and the file picker are reached through static calls, so tests set them up
 * themselves rather than rely on an earlier test.
 */
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/landlord_maintenance_delete_dialog.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/list/delayed_search_field.h"
#include "ui/widgets/unified_table_pagination.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "support/language_for_test.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Makes one list row in the server's JSON shape. A default QJsonValue is null and not undefined,
// so lsRow(QJsonValue()) sends "id": null; the key is left out only for an undefined value.
QJsonObject lsRow(const QJsonValue& id, const QJsonObject& extra = {})
{
    QJsonObject r{{"title", "Leaking tap"}, {"status", "in_progress"}, {"priority", "urgent"}, {"property_name", "Westlands Court"},
                  {"requested_at", "2026-03-05T10:00:00Z"}};
    if (!id.isUndefined())
        r.insert("id", id);
    // Runs last because insert replaces an existing key: {"status", "archived"} in extra wins over
    // the "in_progress" set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Sets up the server, the recording bridge and the window that screens and dialogs need. The
// members exist before the constructor body runs, so the server's address can be used there.
struct LandlordScreenFixture {
    explicit LandlordScreenFixture(QSize size = QSize(1280, 900))
    {
        // Has to happen before a test creates a page or controller, so that requests go to this
        // fixture's own server and not to an address left from another one.
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        // The four rows cover the cost and text cases: an actual cost alone, an estimate alone, no
        // cost with a null id and title, and both costs with a status the app has no option for.
        QJsonArray rows{lsRow(7, {{"actual_cost", 12500.4}, {"vendor_name", "Westlands Plumbing Works"}}),
                        lsRow(8, {{"cost_estimate", 1500}, {"status", "archived"}, {"priority", "low"}}),
                        lsRow(QJsonValue(), {{"title", QJsonValue()}}),
                        lsRow(9, {{"actual_cost", 800}, {"cost_estimate", 1500}, {"status", "on_hold"}})};
        // The default answer for the list. A test that needs other rows registers the same method
        // and path again, and the later answer is then used.
        server.on("GET", "/api/landlord/maintenance",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"data", rows},
                                                                              {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 23}}}}}}));
        // Sized before it is shown, so a page added later meets the width under test from the
        // start.
        window.resize(size);
        window.show();
        DialogUtils::setRootWindow(&window);
    }
    // The body of a destructor runs before the members are destroyed, so the root window is
    // cleared while the window still exists and no pointer to a dead widget stays behind.
    ~LandlordScreenFixture() { DialogUtils::setRootWindow(nullptr); }
    // Puts the page into the window and hands the same pointer back, so a test can create and keep
    // it in one expression. The layout gives the page the window as its parent, which then deletes
    // it.
    template <class Page>
    Page* show(Page* page)
    {
        // A widget takes a single layout, so a second call has to reuse the first one. The test
        // that shows several pages in a row depends on this.
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        col->addWidget(page);
        return page;
    }
    // Looks the controller up on each call, so it must be registered by then: list tests create
    // the screen first, dialog tests call lazyPut themselves.
    LandlordMaintenanceController& controller() { return Registry::instance().find<LandlordMaintenanceController>(); }

    // Members are destroyed in reverse order: the window with its pages goes first, then the
    // bridge, then the server, so no page outlives the server it talks to.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
};

// Reads the display text of a table cell. An index outside the model gives an empty string instead
// of a crash, so a wrong row or column shows up as a failed comparison.
QString cell(LandlordMaintenanceScreen* page, int row, int column)
{
    return page->model()->index(row, column).data().toString();
}

} // namespace

// Checks how raw JSON values become cell texts. The columns used here are 0 id, 1 title, 3
// priority, 4 status, 6 cost and 7 date.
TEST(LandlordMaintenanceListPage, TableCellsFromTheRows)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4; }));
    EXPECT_EQ(page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("REQUEST ID"));
    EXPECT_EQ(cell(page, 0, 0), QString("#7"));
    EXPECT_EQ(cell(page, 0, 3), QString("Urgent"));
    EXPECT_EQ(cell(page, 0, 4), QString("In Progress"));
    // 12500.4 gets a thousands separator and two decimals. An actual cost stands without a prefix.
    EXPECT_EQ(cell(page, 0, 6), QString("KSh 12,500.40"));
    // The day comes first: 2026-03-05 is the fifth of March. The time of 10:00 UTC keeps the date
    // the same in most time zones.
    EXPECT_EQ(cell(page, 0, 7), QString("05/03/2026"));
    EXPECT_EQ(cell(page, 1, 4), QString("Archived"));
    // Row 1 has an estimate and no actual cost, so the amount is marked as an estimate.
    EXPECT_EQ(cell(page, 1, 6), QString("Est: KSh 1,500.00"));
    // Null values must give a placeholder, with the "#" kept in front of the missing id.
    EXPECT_EQ(cell(page, 2, 0), QString("#N/A"));
    EXPECT_EQ(cell(page, 2, 1), QString("N/A"));
    EXPECT_EQ(cell(page, 2, 6), QString("N/A"));
    // Both costs: the actual one; a status outside the options: blanks for "_" on a grey chip.
    EXPECT_EQ(cell(page, 3, 6), QString("KSh 800.00"));
    EXPECT_EQ(cell(page, 3, 4), QString("On Hold"));
    EXPECT_EQ(page->model()->index(3, 4).data(Qt::ForegroundRole).value<QColor>(), PortalChips::greyShades().text);
    EXPECT_EQ(page->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), PortalChips::statusShades(QString("in_progress")).text);
    // A row without an id offers no action that would send anything.
    for (const RowAction& a : LandlordMaintenanceScreen::actionsOf(page->model()->row(2)))
        EXPECT_FALSE(a.enabled) << a.key.toStdString();
    // The number comes from the pagination total of 23, not from the four rows that were sent.
    EXPECT_EQ(page->findChild<PlainLabel*>("requestsFound")->text(), QString("23 requests found"));
}

// Takes the two widths on either side of the breakpoint: 1024 is still narrow with the floating
// button, 1025 is wide without it.
TEST(LandlordMaintenanceListPage, WideFrom1025NarrowBelowWithTheFloatingButton)
{
    for (int width : {1024, 1025}) {
        // Built anew for each width, so the page is created at that size and not resized into it.
        LandlordScreenFixture f(QSize(width, 900));
        auto* page = f.show(new LandlordMaintenanceScreen);
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4; }));
        EXPECT_EQ(page->scaffold()->isWide(), width == 1025);
        // isVisibleTo asks whether the button would show if the window did, so the result does not
        // depend on the window system having mapped the window yet.
        EXPECT_EQ(page->scaffold()->floatingButton()->isVisibleTo(&f.window), width == 1024);
        // The registry outlives the loop body. Emptying it keeps the next width from finding the
        // service or controller of this one, whose server is about to go away.
        Registry::instance().reset();
    }
}

// Reads a set of texts in English, switches the language under the open page and reads the same
// widgets again, without recreating the page.
TEST(LandlordMaintenanceListPage, AnOpenPageFollowsASwitchToSwahili)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    // Waits for the controller to be idle as well, so that no load is still changing the page
    // while the texts are compared.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4 && !f.controller().list()->state()->isBusy(); }));
    // The text is held as a function and not as a string, so it can be read again from the live
    // widget after the switch.
    struct Shown {
        const char* what;
        std::function<QString()> text;
        QString key; // the text is this key's, in capitals when `upper`
        bool upper = false;
    };
    auto label = [page](const char* name) { return [page, name] { return page->findChild<PlainLabel*>(name)->text(); }; };
    // Finds the caption through the box's parent and takes the first PlainLabel there, so it works
    // only while each filter box shares a parent with its own caption.
    auto fieldLabel = [page](QComboBox* box) {
        return [box] { return box->parentWidget()->findChild<PlainLabel*>()->text(); };
    };
    // Covers a table heading, buttons, a hint, box entries, captions and a cell. The last entry
    // reads row 2, whose null title shows a translated placeholder, so cell texts have to follow
    // the language too.
    const Shown shown[] = {
        {"actions heading", [page] { return page->model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(); },
         "actions", true},
        {"title", label("maintenanceTitle"), "maintenance_requests"},
        {"add button", [page] { return page->scaffold()->primaryButton()->text(); }, "add_request"},
        {"search hint", [page] { return page->searchField()->placeholderText(); }, "search_maintenance"},
        {"all statuses", [page] { return page->statusBox()->itemText(0); }, "all_statuses"},
        {"all priorities", [page] { return page->priorityBox()->itemText(0); }, "all_priorities"},
        {"status label", fieldLabel(page->statusBox()), "status"},
        {"priority label", fieldLabel(page->priorityBox()), "priority"},
        {"missing title", [page] { return cell(page, 2, 1); }, "not_available"},
    };
    // Filled in the order of the table above, so index i names the same text in both loops.
    QStringList english;
    for (const Shown& s : shown) {
        english << s.text();
        EXPECT_EQ(english.last(), s.upper ? trKey(s.key).toUpper() : trKey(s.key)) << s.what;
    }
    const QString countBefore = page->findChild<PlainLabel*>("requestsFound")->text();
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before the second round of reads.
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    for (qsizetype i = 0; i < english.size(); ++i) {
        const Shown& s = shown[i];
        const QString now = s.text();
        EXPECT_EQ(now, s.upper ? trKey(s.key).toUpper() : trKey(s.key)) << s.what;
        // Needed next to the check above: for a key whose text was the same in both languages,
        // that one would pass even if the page had not been updated.
        EXPECT_NE(now, english.at(i)) << s.what;
    }
    // The count text has a parameter, so it is checked on its own. It must keep the total of 23 in
    // the new language.
    EXPECT_EQ(page->findChild<PlainLabel*>("requestsFound")->text(), trParams("requests_found", {{"count", "23"}}));
    EXPECT_NE(page->findChild<PlainLabel*>("requestsFound")->text(), countBefore);
}

// Follows one filter through its whole cycle: not set, chosen, sent to the server, and taken away
// by the reset button.
TEST(LandlordMaintenanceListPage, FiltersApplyAndResetShowsOnlyWhileOneIsSet)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4 && !f.controller().list()->state()->isBusy(); }));
    EXPECT_FALSE(page->resetButton()->isVisibleTo(&f.window));
    EXPECT_EQ(page->statusBox()->itemText(0), QString("All Statuses"));
    page->statusBox()->setCurrentIndex(page->statusBox()->findData("archived"));
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the test has to
    // send it for the page to react.
    Q_EMIT page->statusBox()->activated(page->statusBox()->currentIndex());
    // Idle alone could be true before the new load has begun, so the wait also asks for a last
    // request that carries the filter.
    ASSERT_TRUE(spinUntil([&] {
        const auto& reqs = f.server.requests();
        return !reqs.isEmpty() && reqs.last().queryValue("status") == "archived" && !f.controller().list()->state()->isBusy();
    }));
    EXPECT_TRUE(page->resetButton()->isVisibleTo(&f.window));
    page->resetButton()->click();
    // After a reset the status key is missing from the query altogether, rather than sent with an
    // empty value.
    ASSERT_TRUE(spinUntil([&] { return !f.server.requests().last().hasQueryKey("status") && !f.controller().list()->state()->isBusy(); }));
    EXPECT_FALSE(page->resetButton()->isVisibleTo(&f.window));
}

// Takes the add form through its field checks, the body it builds and the final create. No file is
// attached, so the upload steps stay out of it.
TEST(LandlordAddMaintenanceRequest, ChecksAndTheBodyInTheFormsOrder)
{
    LandlordScreenFixture f;
    // No list screen is shown here to bring the controller along, so the test registers it before
    // the first lookup.
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    auto* dialog = new landlord::AddMaintenanceRequestDialog(&f.window);
    // The task stays pending while the dialog is open and gives the modal result at the end, where
    // it is compared with Accepted.
    auto opened = FormDialog::open(dialog, &f.window);
    auto line = [&](const char* name) { return dialog->findChild<QLineEdit*>(name); };
    struct Case {
        const char* field;
        QString text;
        bool passes;
    };
    // The cost must be a finite number that is not negative and has no separators: "1e999" is
    // beyond the range of a double and "nan" is no number, while 0 is allowed. The id fields let
    // any text through, because bad ids are dealt with when the body is built.
    const QList<Case> cases{
        {"costEstimateField", "-5", false}, {"costEstimateField", "nan", false}, {"costEstimateField", "1e999", false},
        {"costEstimateField", "12,500", false}, {"costEstimateField", "0", true},  {"propertyIdField", "12a", true},
        {"propertyIdField", "0", true},          {"propertyIdField", "12", true},  {"unitIdField", "", true},
        {"unitIdField", "unit 4", true},
    };
    // A valid title is in place for the whole loop, so the result of validate depends on the one
    // field under test.
    line("titleField")->setText("  Water heater  ");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.field, c.text).toStdString());
        line(c.field)->setText(c.text);
        EXPECT_EQ(dialog->validate(), c.passes);
        // Cleared after each case, since a refused cost left behind would also fail the cases that
        // follow.
        line(c.field)->clear();
    }
    // One character over the limit of 190. The next title is 194 characters as typed but 190
    // without the blanks around it, and passes, so the length is measured after trimming.
    line("titleField")->setText(QString(191, 'x'));
    EXPECT_FALSE(dialog->validate());
    line("titleField")->setText("  " + QString(190, 'y') + "  ");
    line("propertyIdField")->setText("12");
    line("costEstimateField")->setText("0");
    EXPECT_TRUE(dialog->validate());
    const QJsonObject body = dialog->requestBody();
    // QJsonObject keeps its keys sorted and so loses the order of the form. That order is read
    // from requestKeys instead.
    EXPECT_EQ(dialog->requestKeys(), QStringList({"title", "description", "priority", "status", "property_id", "unit_id",
                                                  "cost_estimate", "vendor_name", "vendor_phone"}));
    EXPECT_EQ(body.value("title").toString(), QString(190, 'y'));
    // A field left empty is still present in the body, as null. Priority and status were not
    // touched either and go out with their defaults.
    EXPECT_TRUE(body.value("description").isNull());
    EXPECT_EQ(body.value("priority").toString(), QString("medium"));
    EXPECT_EQ(body.value("status").toString(), QString("pending"));
    EXPECT_EQ(body.value("property_id").toInteger(), 12);
    EXPECT_TRUE(body.value("unit_id").isNull());
    EXPECT_EQ(body.value("cost_estimate").toDouble(), 0.0);
    // Without attachments the key is left out, unlike the empty fields above, which are sent as
    // null.
    EXPECT_FALSE(body.contains("documents"));
    // An id that is no integer is taken and sent as null, with no message.
    line("propertyIdField")->setText("12a");
    line("unitIdField")->setText("0");
    EXPECT_TRUE(dialog->validate());
    EXPECT_TRUE(dialog->requestBody().value("property_id").isNull());
    // The default of -1 tells the cases apart: a null would come back as -1, so 0 proves that the
    // typed "0" went out as a number.
    EXPECT_EQ(dialog->requestBody().value("unit_id").toInteger(-1), 0);
    line("propertyIdField")->setText("12");
    line("unitIdField")->clear();

    // Without files nothing is uploaded and the create goes out once.
    f.server.on("POST", "/api/landlord/maintenance", FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    dialog->submit();
    // No event loop runs between the two calls, so this one comes while the first create is still
    // unanswered, like a double click. The count below must still be 1.
    dialog->submit();
    EXPECT_EQ(runTask(std::move(opened)), ModalHost::Accepted);
    int creates = 0, uploads = 0;
    // The comparisons add 0 or 1 to the counters. The path is compared whole, because the upload
    // paths begin with the same text as the create.
    for (const auto& r : f.server.requests()) {
        creates += r.method == "POST" && r.path == "/api/landlord/maintenance";
        uploads += r.path.endsWith("generate-upload-url");
    }
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(uploads, 0);
}

// The upload succeeds and the create is refused. The form must then stay open with its input, and
// a second submit must repeat the create without uploading the file again.
TEST(LandlordAddMaintenanceRequest, AFailedCreateKeepsEverythingAndTheRetryUploadsNothingAgain)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    // Uploading a file takes three requests: ask for a link, PUT the bytes to it, confirm. The
    // link leads back to the fixture server, so the PUT arrives at the handler below.
    f.server.on("POST", "/api/landlord/maintenance/generate-upload-url", [&f](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"signed_url", f.server.baseUrl() + "/storage/a.png"},
                                                                           {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", "u1"}}}}}});
    });
    f.server.on("PUT", "/storage/a.png", FixtureResponse::json(200, QByteArray("{}")));
    f.server.on("POST", "/api/landlord/maintenance/confirm-upload",
                FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{{"upload_id", "u1"}}}}}}));
    f.server.on("POST", "/api/landlord/maintenance", FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Property not found"}}));
    // Stands in for the file chooser, so no system dialog opens and blocks the test. The size of
    // 12800 matches the number of bytes handed over.
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"a.png", 12800, QByteArray(12800, 'p'), true}};
    });
    auto* dialog = new landlord::AddMaintenanceRequestDialog(&f.window);
    auto opened = FormDialog::open(dialog, &f.window);
    dialog->findChild<QLineEdit*>("titleField")->setText("Gate motor");
    // Runs the pick to its end first, so the file is already in the list when the form is
    // validated.
    runTask(dialog->attachments()->pick());
    EXPECT_FALSE(dialog->validate()); // the visibility is asked for
    // Entry 1 stands for "landlord", as the check on visibility() further down shows.
    dialog->attachments()->visibilityBox()->setCurrentIndex(1);
    dialog->submit();
    // The dialog is busy through the upload and the create, so once it is idle the refusal has
    // arrived and its message can be read.
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }, 8000));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Property not found"));
    EXPECT_EQ(dialog->attachments()->files().size(), 1);
    EXPECT_EQ(dialog->attachments()->visibility(), QString("landlord"));
    // Submitted again with nothing changed, to see what the form kept from the first attempt.
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }, 8000));
    int creates = 0, uploads = 0;
    QJsonObject last;
    for (const auto& r : f.server.requests()) {
        if (r.method == "POST" && r.path == "/api/landlord/maintenance") {
            ++creates;
            last = r.jsonBody();
        }
        uploads += r.path.endsWith("generate-upload-url");
    }
    EXPECT_EQ(creates, 2);
    // Two creates but one upload: the second create still names the document, so the result of the
    // first upload was reused.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(last.value("documents").toArray().size(), 1);
    // The second create was refused as well, so the dialog is still open. It has to be closed
    // here, or the task from open would never finish.
    dialog->closePressed();
    runTask(std::move(opened));
}

// Opens the edit form on a record that has gaps and a status outside the form's choices, then
// looks at the body it would send without any input.
TEST(LandlordEditMaintenanceRequest, FillsFromTheRecordAndSendsAnUnofferedStatusBack)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    // Filled by hand with no priority and no description, to see what the form does with missing
    // values.
    Maintenance m;
    m.id = 9;
    m.title = QString("Roof leak");
    m.status = QString("closed");
    m.costEstimate = Money::fromWhole(1500);
    m.propertyId = 2;
    m.vendorPhone = QString("254722410036");
    auto* dialog = new landlord::EditMaintenanceRequestDialog(&f.window, m, false);
    auto opened = FormDialog::open(dialog, &f.window);
    // The field holds the bare number, not the "KSh 1,500.00" of the list, since separators and
    // currency belong to display and not to input.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("costEstimateField")->text(), QString("1500.0"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("propertyIdField")->text(), QString("2"));
    const QJsonObject body = dialog->requestBody();
    // The stored status has to survive an edit. Falling back to an offered one would change the
    // request without the user having asked for it.
    EXPECT_EQ(body.value("status").toString(), QString("closed"));
    // The record has no priority, so the form's default is sent, whereas the missing description
    // stays null.
    EXPECT_EQ(body.value("priority").toString(), QString("medium"));
    EXPECT_EQ(body.value("vendor_phone").toString(), QString("254722410036"));
    EXPECT_TRUE(body.value("description").isNull());
    dialog->closePressed();
    runTask(std::move(opened));
}

// Opens the delete dialog on a list row, checks the summary, confirms, and follows the order of
// events: the dialog closes first, the success message comes later.
TEST(LandlordDeleteMaintenanceRequest, SummaryRowsAndConfirmClosesThenDeletes)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    f.server.on("DELETE", "/api/landlord/maintenance/8", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    MaintenanceListItem row;
    row.id = 8;
    row.status = QString("in_progress");
    row.priority = QString("high");
    auto opened = landlord::DeleteMaintenanceRequestDialog::open(&f.window, row);
    ModalHost* host = nullptr;
    // The dialog may appear only after some turns of the event loop, so the test waits for it. The
    // assignment inside the condition keeps the pointer for later use.
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    QStringList values;
    // The accessible name of a value label holds the caption of its row, so caption and value can
    // be compared as one text. Comparing the whole list also fixes the number and order of rows.
    for (auto* v : host->content()->findChildren<QLabel*>("summaryValue"))
        values << v->accessibleName() + "=" + v->text();
    // A missing title still gets a row, with a placeholder.
    EXPECT_EQ(values, QStringList({"Request ID=#8", "Title=N/A", "Status=In Progress", "Priority=High"}));
    host->content()->findChild<QPushButton*>("deleteConfirmButton")->click();
    runTask(std::move(opened));
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
    // Closing does not wait for the server's answer, so the message needs a wait of its own.
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("success").contains("Maintenance request deleted successfully"); }, 8000));
}

// "7x" starts with a digit but is not a number as a whole. It must not be read as 7, and the page
// must decide this before it sends anything.
TEST(LandlordMaintenanceDetailsPage, ARouteIdThatIsNoNumberIsNotFoundWithoutARequest)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7x"));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::NotFound; }));
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.path.startsWith("/api/landlord/maintenance/")) << r.path.toStdString();
}

// Builds the page from one record with some fields empty or missing, and checks which cards, rows
// and chips appear and which are left out.
TEST(LandlordMaintenanceDetailsPage, CardsAndRowsFromOneRecord)
{
    LandlordScreenFixture f;
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"id", 7}, {"title", "Roof leak"}, {"status", "in_progress"},
                                                                            {"request_source", "landlord_portal"}, {"actual_cost", 12500},
                                                                            {"description", ""}, {"notes", "Call first"},
                                                                            {"documents", QJsonArray()}}}}));
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7"));
    // No event loop has run since the page was created, so the answer cannot have been handled yet
    // and the page must still be loading.
    EXPECT_EQ(page->body(), LandlordMaintenanceDetailsScreen::Body::Loading);
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::Record; }));
    EXPECT_EQ(page->titleText(), QString("Roof leak"));
    QStringList rows;
    for (auto* v : page->findChildren<PlainLabel*>("infoValue"))
        rows << v->accessibleName() + "=" + v->text();
    EXPECT_TRUE(rows.contains("Request Type=Landlord Portal"));
    EXPECT_TRUE(rows.contains("Status=In Progress"));
    // A missing priority keeps its row with a placeholder, but gets no chip, as checked below.
    EXPECT_TRUE(rows.contains("Priority=N/A"));
    EXPECT_TRUE(rows.contains("Actual Cost=KSh 12,500.00")) << rows.join('|').toStdString();
    EXPECT_FALSE(rows.contains("Cost=Not specified"));
    // An empty description counts as none, so the whole card is left out. The notes have text and
    // get theirs.
    EXPECT_FALSE(page->findChild<QWidget*>("descriptionCard"));
    EXPECT_TRUE(page->findChild<QWidget*>("notesCard"));
    EXPECT_EQ(page->findChild<PlainLabel*>("statusChip")->accessibleName(), QString("In Progress"));
    EXPECT_FALSE(page->findChild<PlainLabel*>("priorityChip"));
    EXPECT_EQ(page->findChild<PlainLabel*>("requestTypeChip")->accessibleName(), QString("Landlord Portal"));
    EXPECT_EQ(page->findChild<PlainLabel*>("noAttachments")->text(), QString("No attachments available for this request."));
    // sizesFor depends on the width passed in alone, so breakpoints can be checked without
    // resizing the window.
    const auto s = LandlordMaintenanceDetailsScreen::sizesFor(374);
    EXPECT_EQ(s.title, 15);
    EXPECT_TRUE(LandlordMaintenanceDetailsScreen::sizesFor(1025).sideBySide);
}

namespace {

// Gives the body of a list answer with a fixed limit of 5. The total is passed separately from the
// rows, so a test can claim more rows on the server than this page holds.
QByteArray onePage(const QJsonArray& rows, int page, int total)
{
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Makes rows with consecutive ids: rowsFrom(6, 5) gives 6 to 10, so an id tells which page a row
// came from.
QJsonArray rowsFrom(int first, int count)
{
    QJsonArray rows;
    for (int id = first; id < first + count; ++id)
        rows.append(lsRow(id));
    return rows;
}

// Counts loads of the list. The path must match exactly, so loads of a single request, which have
// an id after it, are not counted.
int listLoads(const FixtureHttpServer& server)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.method == "GET" && r.path == "/api/landlord/maintenance";
    return n;
}

} // namespace

// Three rows of three fit on one page of five, so there is nothing to page through. Then compares
// a search of blanks with an empty one, which lead to different messages.
TEST(LandlordMaintenanceListPage, OnePageShowsNoPagerAndBlanksAreNoFilter)
{
    LandlordScreenFixture f;
    f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(200, onePage(rowsFrom(1, 3), 1, 3)));
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 3 && !f.controller().list()->state()->isBusy(); }));
    EXPECT_FALSE(page->scaffold()->pager()->isVisibleTo(&f.window));

    // A search of blanks is sent as typed but counts as no filter; nothing matches it.
    f.server.on("GET", "/api/landlord/maintenance", FixtureResponse::json(200, onePage(QJsonArray(), 1, 0)));
    auto* search = page->findChild<DelayedSearchField*>("maintenanceSearch");
    ASSERT_NE(search, nullptr);
    search->setText("   ");
    // Sent by hand, so the test does not depend on when the field itself would send it.
    Q_EMIT search->searchRequested(search->text());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 0 && !f.controller().list()->state()->isBusy(); }));
    EXPECT_EQ(f.server.requests().last().queryValue("search"), QString("   "));
    EXPECT_FALSE(page->resetButton()->isVisibleTo(&f.window));
    // The two rules differ: blanks do not count as an active filter, yet the empty panel below
    // still speaks of a search, because something was typed and sent.
    EXPECT_FALSE(page->scaffold()->filtersActive());
    // Collects the panel's visible, non-empty labels, because a hidden label with the other
    // message must not count. It reads the widgets anew at each call.
    auto shownEmpty = [&] {
        QStringList texts;
        for (auto* l : page->scaffold()->emptyPanel()->findChildren<QLabel*>())
            if (l->isVisibleTo(&f.window) && !l->text().isEmpty())
                texts << l->text();
        return texts;
    };
    EXPECT_TRUE(shownEmpty().contains("No maintenance requests match search")) << shownEmpty().join("|").toStdString();

    // An empty field: the other message.
    search->setText(QString());
    Q_EMIT search->searchRequested(QString());
    // An empty search leaves the key out of the query, while the blanks before were sent as a
    // value.
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy() && !f.server.requests().last().hasQueryKey("search"); }));
    EXPECT_TRUE(shownEmpty().contains("No maintenance requests found")) << shownEmpty().join("|").toStdString();
}

// Narrow windows stack pages in one growing list, wide ones show a single page with a pager. The
// test grows the list, widens the window and expects the wide table to show the last page loaded.
TEST(LandlordMaintenanceListPage, NarrowCardsAppendTheNextPageAndWideningReloadsThePagerPage)
{
    LandlordScreenFixture f(QSize(800, 900));
    // Answers according to the page asked for, so the order of the rows can be checked by id: page
    // 2 gives ids 6 to 10.
    f.server.on("GET", "/api/landlord/maintenance", [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, onePage(rowsFrom((page - 1) * 5 + 1, 5), page, 23));
    });
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() >= 5 && !f.controller().list()->state()->isBusy(); }));
    EXPECT_FALSE(page->scaffold()->isWide());
    // The end of the cards in view loads the next page below them (the window may show it at once).
    if (page->model()->rowCount() == 5)
        Q_EMIT page->scaffold()->cards()->nearEnd();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() >= 10 && !f.controller().list()->state()->isBusy(); }));
    // The layout may have loaded more than two pages by itself, so the numbers below are worked
    // out from the page actually reached.
    const int shownPage = f.controller().list()->state()->page();
    ASSERT_GE(shownPage, 2);
    EXPECT_EQ(page->model()->rowCount(), std::min(23, shownPage * 5));
    // Ids start at 1 and follow each other, so row 5, the first of page 2, must have id 6. A page
    // appended twice or out of order breaks this.
    for (int row = 0; row < page->model()->rowCount(); ++row)
        EXPECT_EQ(page->model()->row(row).id, row + 1) << "the pages in order, each once";

    // Taken before the resize, so the wait below can ask for exactly one further load.
    const int before = listLoads(f.server);
    f.window.resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->isWide() && listLoads(f.server) == before + 1 && !f.controller().list()->state()->isBusy(); }));
    EXPECT_EQ(f.server.requests().last().queryValue("page"), QString::number(shownPage));
    // With page 2 reached, 18 rows remain from its start, so the table holds five of them,
    // beginning with id 6. The rows of page 1 must be gone.
    EXPECT_EQ(page->model()->rowCount(), std::min(5, 23 - (shownPage - 1) * 5));
    EXPECT_EQ(page->model()->row(0).id, (shownPage - 1) * 5 + 1);
}

// List rows carry no description or vendor phone, and the form sends empty fields as null. Editing
// straight from the row would therefore erase them, so the full record has to be fetched first.
TEST(LandlordMaintenanceListPage, TheRowsEditLoadsTheWholeRequestFirstSoNothingIsWiped)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4 && !f.controller().list()->state()->isBusy(); }));
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"id", 7}, {"title", "Leaking tap"}, {"status", "in_progress"},
                                                                            {"priority", "urgent"}, {"description", "Under the sink"},
                                                                            {"vendor_phone", "254722410036"}}}}));
    f.server.on("PUT", "/api/landlord/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    page->runAction(0, "edit");
    landlord::EditMaintenanceRequestDialog* edit = nullptr;
    // The cast gives null for any other dialog that may be on top, so the wait ends only when the
    // edit form itself is there.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(&f.window);
        return h && (edit = qobject_cast<landlord::EditMaintenanceRequestDialog*>(h->content())) != nullptr;
    }));
    EXPECT_EQ(f.ui.messages("loading").size(), 1);
    // Submitted without a change, so the PUT shows exactly what the form was filled with.
    edit->submit();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }, 8000));
    QJsonObject put;
    for (const auto& r : f.server.requests())
        if (r.method == "PUT")
            put = r.jsonBody();
    EXPECT_EQ(put.value("description").toString(), QString("Under the sink"));
    EXPECT_EQ(put.value("vendor_phone").toString(), QString("254722410036"));
    EXPECT_EQ(put.value("status").toString(), QString("in_progress"));
    // A cost the record never had goes out as null, and without new files there is no documents
    // key.
    EXPECT_TRUE(put.value("cost_estimate").isNull());
    EXPECT_FALSE(put.contains("documents"));
    // A failed load opens nothing.
    f.server.on("GET", "/api/landlord/maintenance/8", FixtureResponse::json(404, QJsonObject{{"message", "Maintenance request not found"}}));
    // Row 1 has id 8, whose record answers with 404.
    page->runAction(1, "edit");
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("error").contains("Maintenance request not found"); }));
    // The error message alone does not prove that no form follows, so the loop runs a little
    // longer to give one the chance to appear.
    spinFor(50);
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
}

// The link request succeeds but its answer holds no link, so the upload stops at its first step.
// The create must not be sent, as the request would lack its file.
TEST(LandlordAddMaintenanceRequest, AFailedUploadKeepsEverythingAndCreatesNothing)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    f.server.on("POST", "/api/landlord/maintenance/generate-upload-url", FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{}}}));
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"quote.pdf", 4, QByteArray("%PDF"), true}};
    });
    auto* dialog = new landlord::AddMaintenanceRequestDialog(&f.window);
    auto opened = FormDialog::open(dialog, &f.window);
    dialog->findChild<QLineEdit*>("titleField")->setText("Gate motor");
    runTask(dialog->attachments()->pick());
    // Entry 2 stands for "tenant", which has to survive the failed submit along with the title and
    // the file.
    dialog->attachments()->visibilityBox()->setCurrentIndex(2);
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }, 8000));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Upload URL was not returned for quote.pdf."));
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.method == "POST" && r.path == "/api/landlord/maintenance") << "nothing is created";
    EXPECT_EQ(dialog->findChild<QLineEdit*>("titleField")->text(), QString("Gate motor"));
    EXPECT_EQ(dialog->attachments()->files().size(), 1);
    EXPECT_EQ(dialog->attachments()->visibility(), QString("tenant"));
    EXPECT_TRUE(dialog->attachments()->pickButton()->isEnabled());

    // The last file removed: the visibility goes with it and no check asks for it.
    dialog->attachments()->remove(0);
    EXPECT_TRUE(dialog->attachments()->visibility().isEmpty());
    EXPECT_TRUE(dialog->validate());

    // "Yes, Cancel" closes the form and sends nothing.
    const int sent = int(f.server.requests().size());
    // Has to be set before cancel, which asks for confirmation and gets this answer from the
    // bridge.
    f.ui.confirmAnswer = true;
    dialog->cancel();
    EXPECT_NE(runTask(std::move(opened)), ModalHost::Accepted);
    EXPECT_EQ(f.server.requests().size(), sent);
}

// Has no status and no priority, so their rows are left out of the summary. Then tries the ways
// out of the dialog that must not delete anything.
TEST(LandlordDeleteMaintenanceRequest, ASparseRowShowsIdAndTitleAndAnOutsideClickIsIgnored)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
    MaintenanceListItem row;
    row.id = 5;
    row.title = QString("Gate motor");
    auto opened = landlord::DeleteMaintenanceRequestDialog::open(&f.window, row);
    ModalHost* host = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    QStringList values;
    for (auto* v : host->content()->findChildren<QLabel*>("summaryValue"))
        values << v->accessibleName() + "=" + v->text();
    EXPECT_EQ(values, QStringList({"Request ID=#5", "Title=Gate motor"}));
    // A point near the corner of the host is outside the dialog's content, where a user would
    // click to dismiss it.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
    // Nothing is expected to happen, so there is no condition to wait for. The loop runs for a
    // while to let a wrong close take effect.
    spinFor(50);
    EXPECT_EQ(ModalHost::topDialog(&f.window), host) << "an outside click does not close it";
    host->content()->findChild<QPushButton*>("deleteCancelButton")->click();
    runTask(std::move(opened));
    // Leaving through the cancel button must not have sent a delete.
    for (const auto& r : f.server.requests())
        EXPECT_NE(r.method, QString("DELETE"));
}

// The server refuses the delete with 409. The page shows the server's reason and still goes back
// to the list.
TEST(LandlordMaintenanceDetailsPage, AFailedDeleteStillEndsOnTheList)
{
    LandlordScreenFixture f;
    RouterDelegate router;
    RouterDelegate::setRoot(&router);
    // Starts on the address of the record, so the list address at the end proves that a navigation
    // took place.
    router.toNamed("/landlord/maintenance/7");
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 7}, {"title", "Roof leak"}}}}));
    f.server.on("DELETE", "/api/landlord/maintenance/7",
                FixtureResponse::json(409, QJsonObject{{"success", false}, {"message", "This request is in progress with a vendor"}}));
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7"));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::Record; }));
    // The task waits for the user's answer, so it is kept here and run to its end after the click.
    auto deleting = page->confirmDelete();
    ModalHost* confirm = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (confirm = ModalHost::topDialog(&f.window)) != nullptr; }));
    QPushButton* yes = nullptr;
    // The button is found by its English caption, so this part works only while the app's language
    // is English.
    for (auto* b : confirm->content()->findChildren<QPushButton*>())
        if (b->text() == "Delete")
            yes = b;
    ASSERT_NE(yes, nullptr);
    yes->click();
    runTask(std::move(deleting));
    EXPECT_EQ(f.ui.messages("error").last(), QString("This request is in progress with a vendor"));
    EXPECT_EQ(router.currentLocation(), QString("/landlord/maintenance"));
}

// Uses a record without title and request source, and with documents of different kinds. Then
// checks the fallbacks, the document rows and the change of layout on a resize.
TEST(LandlordMaintenanceDetailsPage, ChipsSizesAndDocumentsOfOneRecord)
{
    LandlordScreenFixture f(QSize(1280, 900));
    // The first is an image by its upper-case extension alone, with a link to the fixture server.
    // The second is a PDF with only a download link. The third is an image without a link, and the
    // fourth is an image whose link leads to another host, which counts as no link.
    const QJsonArray documents{
        QJsonObject{{"file_name", "LEAK.JPG"}, {"view_url", f.server.baseUrl() + "/files/leak.jpg"}},
        QJsonObject{{"file_name", "quote.pdf"}, {"file_type", "application/pdf"}, {"download_url", f.server.baseUrl() + "/files/quote.pdf"}},
        QJsonObject{{"file_name", "lost.png"}, {"file_type", "image/png"}},
        QJsonObject{{"file_name", "far.png"}, {"file_type", "image/png"}, {"view_url", "http://files.example.com/far.png"}},
    };
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"id", 7}, {"status", "archived"}, {"priority", "urgent"},
                                                                            {"cost_estimate", 1500}, {"documents", documents}}}}));
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7"));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::Record; }));
    // Without a title of its own the record gets the general page title.
    EXPECT_EQ(page->titleText(), QString("Maintenance Details"));
    EXPECT_EQ(page->findChild<QLabel*>("statusChip")->accessibleName(), QString("Archived"));
    EXPECT_EQ(page->findChild<QLabel*>("priorityChip")->accessibleName(), QString("Urgent"));
    EXPECT_FALSE(page->findChild<QLabel*>("requestTypeChip"));
    QStringList rows;
    for (auto* v : page->findChildren<QLabel*>("infoValue"))
        rows << v->accessibleName() + "=" + v->text();
    // With only an estimate the row takes the estimate's caption, so the amount is not mistaken
    // for the final cost.
    EXPECT_TRUE(rows.contains("Estimated Cost=KSh 1,500.00"));
    EXPECT_FALSE(rows.contains("Actual Cost=KSh 1,500.00"));
    EXPECT_FALSE(rows.join("|").contains("Not specified"));
    EXPECT_FALSE(rows.join("|").contains("Request Type="));
    EXPECT_TRUE(page->findChild<QWidget*>("desktopLayout"));
    // Thumbnails for the two images with a usable link or none; rows for all four, two of them openable.
    EXPECT_EQ(page->findChildren<QWidget*>("documentThumbnail").size(), 1);
    EXPECT_EQ(page->findChildren<QWidget*>("documentThumbnailNoLink").size(), 2);
    int openable = 0;
    // Counts the buttons that are enabled: the first image and the PDF, whose links lead to the
    // fixture server.
    for (auto* b : page->findChildren<QAbstractButton*>("documentViewButton"))
        openable += b->isEnabled();
    EXPECT_EQ(page->findChildren<QWidget*>("documentRow").size(), 4);
    EXPECT_EQ(openable, 2);
    // Narrowed across the breakpoint: the same record in the stacked layout.
    f.window.resize(800, 900);
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("narrowLayout") != nullptr; }));
    // The new layout is built from the record already held, so the page must not fall back to its
    // loading state.
    EXPECT_EQ(page->body(), LandlordMaintenanceDetailsScreen::Body::Record);

    struct SizeCase {
        int width;
        qreal title;
        int thumbnail;
        bool sideBySide;
    };
    // The widths lie on both sides of each step: the title grows from 15 to 17 at 375, and at 1025
    // title and thumbnail grow and the columns move side by side. Beyond that, 1920 changes
    // nothing more.
    for (const SizeCase& k : {SizeCase{374, 15, 130, false}, SizeCase{375, 17, 130, false}, SizeCase{1024, 17, 130, false},
                              SizeCase{1025, 24, 150, true}, SizeCase{1920, 24, 150, true}}) {
        SCOPED_TRACE(k.width);
        const auto s = LandlordMaintenanceDetailsScreen::sizesFor(k.width);
        EXPECT_EQ(s.title, k.title);
        EXPECT_EQ(s.thumbnail, k.thumbnail);
        EXPECT_EQ(s.sideBySide, k.sideBySide);
    }
}

// The answer is well formed but carries id 8 where 7 was asked for. The page has to compare the
// ids and treat a mismatch as not found.
TEST(LandlordMaintenanceDetailsPage, ARecordOfAnotherIdIsNotShown)
{
    LandlordScreenFixture f;
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 8}, {"title", "Someone else's"}}}}));
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7"));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::NotFound; }));
    EXPECT_NE(page->titleText(), QString("Someone else's"));
    // Accepts both ways of offering no actions: no button at all, or one that is hidden.
    EXPECT_FALSE(page->scaffold()->actionsButton() && page->scaffold()->actionsButton()->isVisibleTo(&f.window));
}

// actionsOf works on the row alone, so no window or server is needed. Delete depends on who made
// the request and on its status, while view and edit are offered in all the cases here.
TEST(LandlordMaintenanceListPage, OffersDeleteOnlyForHisOwnRequestsTheAgencyHasNotTakenUp)
{
    struct Case {
        std::optional<QString> requestedBy, status;
        bool deletable;
    };
    // The requester is compared without regard to case, and a row that does not name one is
    // treated as not his. Pending, cancelled and archived requests can be deleted, those in
    // progress or completed cannot.
    const QList<Case> cases{
        {QString("landlord"), QString("pending"), true},     {QString("landlord"), QString("cancelled"), true},
        {QString("Landlord"), QString("archived"), true},    {QString("landlord"), QString("in_progress"), false},
        {QString("landlord"), QString("completed"), false},  {QString("tenant"), QString("pending"), false},
        {QString("agent"), QString("pending"), false},       {std::nullopt, QString("pending"), false},
    };
    for (const Case& c : cases) {
        MaintenanceListItem row;
        row.id = 4;
        row.requestedBy = c.requestedBy;
        row.status = c.status;
        QStringList keys;
        for (const RowAction& a : LandlordMaintenanceScreen::actionsOf(row))
            keys << a.key;
        // The status is dereferenced without a check, so a new case has to set one. The requester
        // may be missing.
        const std::string name = c.requestedBy.value_or("none").toStdString() + " " + c.status->toStdString();
        EXPECT_EQ(keys.contains("delete"), c.deletable) << name;
        EXPECT_TRUE(keys.contains("view") && keys.contains("edit")) << name;
    }
}

// The full record tells more than a list row: an assigned vendor or an approval also rules out
// delete, even while the request is still pending.
TEST(LandlordMaintenanceDetailsPage, TheMenuOffersDeleteOnlyWhereTheBackEndTakesIt)
{
    struct Case {
        QJsonObject record;
        bool deletable;
    };
    const QList<Case> cases{
        {{{"requested_by", "landlord"}, {"status", "pending"}}, true},
        {{{"requested_by", "tenant"}, {"status", "pending"}}, false},
        {{{"requested_by", "landlord"}, {"status", "pending"}, {"assigned_vendor_id", 3}}, false},
        {{{"requested_by", "landlord"}, {"status", "pending"}, {"approved_by", 1}}, false},
        {{{"requested_by", "landlord"}, {"status", "in_progress"}}, false},
    };
    // Shared by all the cases, so their pages go into the same window one after another.
    LandlordScreenFixture f;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE(QJsonDocument(c.record).toJson(QJsonDocument::Compact).toStdString());
        // One id each: the record of the case before is never the one shown.
        const QString id = QString::number(20 + i);
        QJsonObject record = c.record;
        record.insert("id", 20 + i);
        record.insert("title", "Roof leak");
        f.server.on("GET", "/api/landlord/maintenance/" + id, FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", record}}));
        auto* page = f.show(new LandlordMaintenanceDetailsScreen(id));
        ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::Record; }));
        page->scaffold()->openActions();
        QMenu* menu = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (menu = page->findChild<QMenu*>("detailActionsMenu")) != nullptr; }));
        QStringList keys;
        // The key of an action is held in its object name, so the check does not depend on the
        // translated caption.
        for (QAction* a : menu->actions())
            keys << a->objectName();
        EXPECT_EQ(keys.contains("delete"), c.deletable);
        EXPECT_TRUE(keys.contains("edit"));
        // Closed before the page is deleted, since the menu belongs to the page and would be
        // destroyed while still open.
        menu->close();
        // Deleting the page also takes it out of the window's layout, so the next case has the
        // window to itself.
        delete page;
    }
}
