/*
 * Drives a single maintenance request through its actions as a user would, against a running app.
 * Each step opens the drawer, clicks a tile, waits for the dialog that tile brings up, fills it,
 * submits, and waits for the dialog to go and the page to settle. Results are then read from two
 * places: the controller's selected request and the text on the page's cards. All steps share one
 * request, one page pointer and one controller, so each starts from the record the step before
 * left, and their order matters.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_action_dialogs.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A label/value row of one card of the request page.
QString requestCardValue(QWidget* page, const char* card, const QString& label)
{
    // A missing card and a missing row give different marker texts instead of a failure here, so
    // the comparison in the test fails with a message that tells which of the two was absent.
    QWidget* box = page->findChild<QWidget*>(card);
    if (!box)
        return QStringLiteral("<no card>");
    for (auto* l : box->findChildren<PlainLabel*>(QStringLiteral("infoValue")))
        if (l->accessibleName() == label)
            return l->text();
    return QStringLiteral("<none>");
}

// The drawer tile on show now (closed drawers may linger until deleted).
QPushButton* requestActionsTile(QWidget* window, const char* key)
{
    // Several drawers can hold a tile with the same object name at once, so the name alone is not
    // enough: a hidden match is passed over and null means no such tile is on show.
    for (auto* b : window->findChildren<QPushButton*>(QString::fromLatin1(key)))
        if (b->isVisible())
            return b;
    return nullptr;
}

// Gives the content of the topmost dialog when it is a Dialog, and null when no dialog is open or
// another type is on top. Callers can therefore poll it while one dialog gives way to the next.
template <class Dialog>
Dialog* requestActionsTop(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<Dialog*>(host->content()) : nullptr;
}

} // namespace

// The demo administrator walks the seeded pending request through the drawer: a vendor with a
// quote, the cost approved, the SLA overridden, a watcher, a document, an escalation to the landlord, then
// resolved and the job rated 4.5; the page follows each change.
TEST(MaintenanceActionsE2e, AssignApproveEscalateResolveAndRateFromTheDrawer)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    auto& api = Registry::instance().find<AgentMaintenanceApiService>();
    auto& c = Registry::instance().find<MaintenanceController>();
    MaintenanceRequestQuery q;
    q.search = QStringLiteral("Water heater not heating");
    const MaintenanceListResponse found = runTask(api.getMaintenanceRequests(q));
    ASSERT_TRUE(found.data && found.data->data && found.data->data->size() == 1);
    const qint64 id = *found.data->data->first().id;

    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/%1").arg(id));
    MaintenanceDetailsScreen* page = nullptr;
    // Looks the page up anew on each call and stores it in `page`, so a page replaced by a reload
    // is not used through an old pointer. The record must be on show and both loading flags down
    // before anything is read from it.
    auto settled = [&] {
        return (page = e2e::shownPage<MaintenanceDetailsScreen>(window)) &&
               page->body() == MaintenanceDetailsScreen::Body::Record && !c.isLoading() && !c.isLoadingDetails();
    };
    ASSERT_TRUE(spinUntil(settled, 10000)) << app.shownErrors().toStdString();
    ASSERT_EQ(c.selectedMaintenance()->status, QString("pending"));
    ASSERT_FALSE(c.selectedMaintenance()->assignedVendorId);

    // The tile may appear later than the click that opens the drawer, or appear disabled, so both
    // are waited for. False means it never became clickable, and the caller's assertion stops the
    // test there.
    auto pressTile = [&](const char* tile) {
        page->moreActionsButton()->click();
        QPushButton* button = nullptr;
        if (!spinUntil([&] { return (button = requestActionsTile(window, tile)) && button->isEnabled(); }))
            return false;
        button->click();
        return true;
    };
    // The QPointer turns null once the dialog is deleted, which is the sign that the submit went
    // through. Only then is `settled` waited for, which also refreshes `page` for the checks that
    // follow. If the dialog stays open, the second wait is skipped and the result is false.
    auto finish = [&](FormDialog* dialog) {
        QPointer<FormDialog> alive(dialog);
        dialog->submitButton()->click();
        return spinUntil([&] { return !alive; }, 10000) && spinUntil(settled, 10000);
    };

    // A vendor with a quote.
    ASSERT_TRUE(pressTile("assignVendor"));
    AssignVendorDialog* assign = nullptr;
    // The vendor list may fill after the dialog opens. Index 0 can be chosen only once the box has
    // a row, so the wait covers both.
    ASSERT_TRUE(spinUntil([&] { return (assign = requestActionsTop<AssignVendorDialog>(window)) && assign->vendorBox()->count() > 0; },
                          10000));
    assign->vendorBox()->setCurrentIndex(0);
    assign->quoteField()->setText("15000");
    ASSERT_TRUE(finish(assign)) << app.shownErrors().toStdString();
    ASSERT_TRUE(c.selectedMaintenance()->assignedVendorId);
    EXPECT_TRUE(page->findChild<QWidget*>("vendorInfoCard"));

    // The cost approved.
    ASSERT_TRUE(pressTile("approveCost"));
    MaintenanceCostApprovalDialog* approval = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (approval = requestActionsTop<MaintenanceCostApprovalDialog>(window)) != nullptr; }));
    // The blanks at both ends are deliberate input: the stored notes are expected without them.
    approval->findChild<QPlainTextEdit*>("notesField")->setPlainText("  Landlord agreed on the phone ");
    ASSERT_TRUE(finish(approval)) << app.shownErrors().toStdString();
    ASSERT_TRUE(c.selectedMaintenance()->approvedAt);
    EXPECT_EQ(c.selectedMaintenance()->approvalNotes, QString("Landlord agreed on the phone"));

    // The SLA overridden and a watcher added.
    ASSERT_TRUE(pressTile("overrideSla"));
    OverrideMaintenanceSlaDialog* sla = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sla = requestActionsTop<OverrideMaintenanceSlaDialog>(window)) != nullptr; }));
    // Typed with blanks around it, " 48 " must still come back on the card as "48 hours".
    sla->findChild<QLineEdit*>("slaHoursField")->setText(" 48 ");
    ASSERT_TRUE(finish(sla)) << app.shownErrors().toStdString();
    EXPECT_EQ(requestCardValue(page, "slaInfoCard", "SLA Hours"), QString("48 hours"));
    EXPECT_EQ(requestCardValue(page, "approvalInfoCard", "Status"), QString("Approved"));
    // Read before the dialog opens, because the check is relative: a card that shows "2" must show
    // "3" afterwards. Text that is not a number converts to 0, so "1" is then expected.
    const QString watchersBefore = requestCardValue(page, "activityCard", "Watchers");
    ASSERT_TRUE(pressTile("addWatcher"));
    AddMaintenanceWatcherDialog* watcher = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (watcher = requestActionsTop<AddMaintenanceWatcherDialog>(window)) != nullptr; }));
    watcher->findChild<QLineEdit*>("emailField")->setText(" caretaker@example.com ");
    ASSERT_TRUE(finish(watcher)) << app.shownErrors().toStdString();
    EXPECT_EQ(requestCardValue(page, "activityCard", "Watchers"), QString::number(watchersBefore.toInt() + 1));

    // A document through the real pre-signed upload.
    agent::AddMaintenanceRequestDialog::setFilePicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        const QByteArray text("Quote: replace the heating element, KSh 15,000\n");
        co_return QList<MaintenancePickedFile>{{"heater-quote.txt", text.size(), text, true}};
    });
    const QString documentsBefore = requestCardValue(page, "activityCard", "Documents");
    ASSERT_TRUE(pressTile("addDocument"));
    AddMaintenanceDocumentsDialog* documents = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (documents = requestActionsTop<AddMaintenanceDocumentsDialog>(window)) != nullptr; }));
    // Runs the picking to its end, so the file is attached before the form is submitted.
    runTask(documents->pickAttachments());
    documents->visibilityBox()->setCurrentIndex(documents->visibilityBox()->findData("landlord"));
    ASSERT_TRUE(finish(documents)) << app.shownErrors().toStdString();
    EXPECT_EQ(requestCardValue(page, "activityCard", "Documents"), QString::number(documentsBefore.toInt() + 1));

    // Escalated to the landlord.
    ASSERT_TRUE(pressTile("escalate"));
    EscalateMaintenanceDialog* escalate = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (escalate = requestActionsTop<EscalateMaintenanceDialog>(window)) != nullptr; }));
    auto* level = escalate->findChild<QComboBox*>("escalationLevelField");
    // The level is found by its stored value rather than its position, so the order of the entries
    // does not matter.
    level->setCurrentIndex(level->findData("landlord"));
    ASSERT_TRUE(finish(escalate)) << app.shownErrors().toStdString();
    EXPECT_EQ(requestCardValue(page, "escalationInfoCard", "Level"), QString("Landlord"));

    // Resolved, then the job rating follows for the new vendor.
    ASSERT_TRUE(pressTile("markResolved"));
    JobRatingDialog* rating = nullptr;
    // No form is submitted for this tile: the next dialog expected is already the rating one. The
    // success message and the completed status are checked while it is still open.
    ASSERT_TRUE(spinUntil([&] { return (rating = requestActionsTop<JobRatingDialog>(window)) != nullptr; }, 10000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request updated successfully"));
    EXPECT_EQ(c.selectedMaintenance()->status, QString("completed"));
    // The slider counts in half points, so position 9 stands for a rating of 4.5.
    rating->slider()->setValue(9);
    EXPECT_EQ(rating->rating(), 4.5);
    ASSERT_TRUE(finish(rating)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Job rated successfully"));
    // The settled page alone does not prove that the rating has arrived, so the record itself is
    // waited for first, and then the page that shows it.
    ASSERT_TRUE(spinUntil([&] { return c.selectedMaintenance() && c.selectedMaintenance()->jobRating == 4.5; }, 10000));
    ASSERT_TRUE(spinUntil(settled, 10000));
    QStringList chips;
    for (auto* l : page->findChildren<PlainLabel*>("statusChip"))
        chips << l->text();
    EXPECT_TRUE(chips.contains(QString::fromUtf8("\u25CF Completed"))) << chips.join("|").toStdString();
    auto* value = page->findChild<PlainLabel*>("ratingValue");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), QString("4.5"));
    // A finished request offers neither the assignment nor the resolve tile.
    page->moreActionsButton()->click();
    // Waiting for a tile that is expected proves the drawer is open. Without it, the two absence
    // checks below would also pass on a drawer not yet built.
    ASSERT_TRUE(spinUntil([&] { return requestActionsTile(window, "editRequest") != nullptr; }));
    EXPECT_FALSE(requestActionsTile(window, "markResolved"));
    EXPECT_FALSE(requestActionsTile(window, "assignVendor"));
}
