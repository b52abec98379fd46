/*
 * Plays one long tenant scenario against a started E2eApp, in which each stage builds on the state
 * the stage before it left. The list screen's controller does the loading, and the test compares
 * its rows, page and totals with the labels the screen shows. Loads are asynchronous, so a step
 * either runs the returned task to its end or spins until a condition holds, usually one that
 * includes the controller being idle. Screens and their controller are looked up again after
 * navigation. The attachment picker is set through a static call before the form opens and is
 * reset at the end.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "portal_maintenance/screens/tenant_add_maintenance_request_dialog.h"
#include "portal_maintenance/screens/tenant_maintenance_details_screen.h"
#include "portal_maintenance/screens/tenant_maintenance_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using e2e::E2eApp;

namespace {

// Kept in the source so the upload needs no file on disk. The picked file takes its size from this
// array, so the stated size and the content cannot disagree.
const QByteArray kTmPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");

std::string tmText(const QString& s) { return s.toStdString(); }

// Gives null while no details page is showing, so callers can poll it. isVisibleTo(window) ignores
// whether the window itself is on screen and skips pages hidden inside it.
TenantMaintenanceDetailsScreen* tmShownDetails(QWidget* window)
{
    for (auto* p : window->findChildren<TenantMaintenanceDetailsScreen*>())
        if (p->isVisibleTo(window))
            return p;
    return nullptr;
}

// A load of the request list runs.
bool tmLoading(const TenantMaintenanceController* c) { return c->requests()->state()->isBusy(); }

} // namespace

// Grace opens Maintenance from her side bar, pages through her requests,
// filters and searches them, reads one with its attachments and raises a new
// request with a photo for her unit at Westlands Court (the form offers her
// shop at Ruaka Apartments 4 too), which heads page 1.
TEST(TenantMaintenanceE2e, TheTenantPagesReadsAndRaisesHerRequests)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << tmText(app.startError());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/maintenance")) << tmText(app.shownRoutes());
    TenantMaintenanceScreen* list = nullptr;
    // The checks run left to right: the model and controller are touched only once the page has
    // been found. The idle check keeps the assertions below from reading a load in progress.
    ASSERT_TRUE(spinUntil([&] {
        return (list = e2e::shownPage<TenantMaintenanceScreen>(window)) && list->model()->rowCount() == 5 &&
               !tmLoading(list->controller());
    }, 10000)) << tmText(app.shownErrors());
    TenantMaintenanceController* c = list->controller();
    // At five rows a page, 23 requests need 5 pages: four full ones hold 20, and the last starts
    // at entry 21 and holds 3.
    EXPECT_EQ(c->requests()->state()->total(), 23);
    EXPECT_EQ(c->requests()->state()->totalPages(), 5);
    EXPECT_EQ(list->countLabel()->text(), "5 of 23 requests");
    EXPECT_EQ(list->pager()->summaryText(), "Showing 1 to 5 of 23 entries");

    // Five pages of five, the last of three.
    for (int page = 2; page <= 5; ++page) {
        runTask(c->goToPage(page));
        ASSERT_EQ(c->requests()->state()->page(), page);
    }
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->pager()->summaryText(), "Showing 21 to 23 of 23 entries");

    // The status filter, then a search typed into the field.
    list->statusBox()->setCurrentIndex(list->statusBox()->findData("in_progress"));
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to set off the filter.
    Q_EMIT list->statusBox()->activated(list->statusBox()->currentIndex());
    // The list stood on page 5, so being back on page 1 shows that filtering restarts the paging.
    // Idleness alone could also hold before the filter took effect.
    ASSERT_TRUE(spinUntil([&] { return !tmLoading(c) && c->requests()->state()->page() == 1 && c->selectedStatus(); }, 10000));
    // Without a row the loop below would check nothing and still pass.
    ASSERT_GT(list->model()->rowCount(), 0);
    for (const MaintenanceListItem& r : c->requests()->rows())
        EXPECT_EQ(r.status.value_or(QString()), QString("in_progress"));
    runTask(c->clearFilters());
    list->wideSearch()->setFocus();
    QTest::keyClicks(list->wideSearch(), "Shower");
    // Not being busy is also true before the search has begun; isSearching and the single row tell
    // its result from the earlier list.
    ASSERT_TRUE(spinUntil([&] { return c->isSearching() && !tmLoading(c) && c->requests()->rows().size() == 1; }, 10000));
    const MaintenanceListItem shower = c->requests()->rows().first();
    EXPECT_EQ(shower.title.value_or(QString()), QString("Shower mixer leaking"));

    // Its page: the ten cards and the photo among the attachments.
    list->model()->requestRowAction(0, QStringLiteral("view"));
    TenantMaintenanceDetailsScreen* details = nullptr;
    // The page can be visible before its record is there, so both are awaited.
    ASSERT_TRUE(spinUntil([&] { return (details = tmShownDetails(window)) && details->shown(); }, 10000)) << tmText(app.shownErrors());
    for (const char* card : {"basicInfoCard", "statusInfoCard", "vendorInfoCard", "slaApprovalCard", "costInfoCard",
                             "referenceInfoCard", "descriptionCard", "notesCard", "attachmentsCard", "relatedDataCard"})
        EXPECT_TRUE(details->findChild<QWidget*>(card)) << card;
    QStringList attachments;
    // An elided label may paint a shortened name; fullText gives the whole one to compare.
    for (auto* l : details->findChildren<ElidedLabel*>("documentName"))
        attachments << l->fullText();
    EXPECT_TRUE(attachments.contains("invoice.pdf")) << tmText(attachments.join(", "));
    EXPECT_NE(details->findChild<QWidget*>("documentThumbnail"), nullptr) << "the photo's thumbnail";
    EXPECT_EQ(details->titleLabel()->text(), "Shower mixer leaking");
    runTask(details->goBack());
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<TenantMaintenanceScreen>(window)) != nullptr; }, 10000));
    // Back made the list anew, and with it the controller that route had made.
    c = list->controller();

    // A new request for C7 with a photo.
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"dripping-tap.png", kTmPng.size(), kTmPng, true}};
    });
    // Empty while the dialog is open, then true or false, so "still open" and "closed without
    // success" stay distinct. The coroutine shares ownership, so its target outlives an early
    // return from the test.
    auto result = std::make_shared<std::optional<bool>>();
    // Started without waiting, because open() finishes only when the dialog closes and the test
    // has to work the form meanwhile. The window and result are parameters, not captures: a
    // coroutine keeps its parameters in its own frame, while captures would die with this
    // temporary lambda.
    fireAndForget([](QWidget* w, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        *out = co_await tenant::AddMaintenanceRequestDialog::open(w);
    }(window, result), "e2e");
    tenant::AddMaintenanceRequestDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        return h && (dialog = qobject_cast<tenant::AddMaintenanceRequestDialog*>(h->content())) && !dialog->isLoadingProperties();
    }, 10000));
    ASSERT_FALSE(dialog->properties().isEmpty()) << tmText(app.shownErrors());
    // Her two places: the flat she has held longest, preselected, and the shop she took this month.
    QStringList entries;
    for (int i = 0; i < dialog->propertyBox()->count(); ++i)
        entries << dialog->propertyBox()->itemText(i);
    EXPECT_EQ(entries, QStringList({"Westlands Court", "Ruaka Apartments 4"}));
    EXPECT_EQ(dialog->propertyBox()->currentText(), "Westlands Court");
    EXPECT_EQ(dialog->unitBox()->currentText(), "C7");
    const int shop = dialog->propertyBox()->findText("Ruaka Apartments 4");
    ASSERT_GE(shop, 0);
    // The box is moved first and the dialog is then told of the choice; the unit box follows.
    // Choosing the shop must replace C7 with D1, not add to it.
    dialog->propertyBox()->setCurrentIndex(shop);
    dialog->chooseProperty(shop);
    EXPECT_EQ(dialog->unitBox()->count(), 1);
    EXPECT_EQ(dialog->unitBox()->currentText(), "D1");
    const int westlands = dialog->propertyBox()->findText("Westlands Court");
    ASSERT_GE(westlands, 0);
    dialog->propertyBox()->setCurrentIndex(westlands);
    dialog->chooseProperty(westlands);
    // The request is meant for C7, so the switch back must have restored that unit before the form
    // is filled.
    ASSERT_EQ(dialog->unitBox()->currentText(), "C7");
    dialog->titleField()->setText("Dripping kitchen tap");
    dialog->descriptionField()->setText("The kitchen tap drips all night.");
    // Run to its end, so that picking is over before the form is submitted.
    runTask(dialog->_pickAttachments());
    dialog->visibilityBox()->setCurrentIndex(dialog->visibilityBox()->findData("tenant"));
    ASSERT_TRUE(dialog->submitButton()->isEnabled());
    dialog->submit();
    // The first star reaches through the shared pointer and the second through the optional, hence
    // the wait for a value before the result is read.
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }, 20000)) << tmText(app.shownErrors());
    EXPECT_TRUE(**result) << tmText(app.shownErrors());
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request created successfully"));
    ASSERT_TRUE(spinUntil([&] { return !tmLoading(c) && !c->requests()->rows().isEmpty(); }, 10000));
    c = &Registry::instance().find<TenantMaintenanceController>();
    // The new request can only be expected at the top, and the total can only be the full count,
    // when no search or filter narrows the list.
    runTask(c->clearSearchAndFilters());
    ASSERT_FALSE(c->requests()->rows().isEmpty());
    EXPECT_EQ(c->requests()->rows().first().title.value_or(QString()), QString("Dripping kitchen tap"));
    // 23 requests before plus the one raised makes 24; a request stored twice would give 25.
    EXPECT_EQ(c->requests()->state()->total(), 24);
    // The picker is not tied to this test's objects, so a later user in the same process would
    // otherwise still receive the canned photo.
    MaintenanceAttachments::setPicker({});
}
