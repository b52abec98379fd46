/*
 * Takes two seeded vendors through status changes from the actions drawer, starting at the side
 * bar and checking the exact wording of each question. For each vendor, openVendor narrows the
 * directory to one row and opens it, pressTile raises the question, and the two helpers below read
 * it and then confirm it. The directory pointer is shared with openVendor by reference, so it must
 * be refreshed after returning to the directory and before the next search. The last checks query
 * the API directly to see where the archived vendor went.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/registry.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_vendor_detail_screen.h"
#include "maintenance/screens/maintenance_vendors_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The question on top: its message, and a press of its confirm button.
QString vendorActionsQuestion(QWidget* window)
{
    // Gives an empty string while no dialog or message label exists, so a caller can poll for the
    // exact text.
    ModalHost* host = ModalHost::topDialog(window);
    QLabel* message = host ? host->findChild<QLabel*>("dialogMessage") : nullptr;
    return message ? message->text() : QString();
}

// Presses the button only when its text equals the label; otherwise it returns false and leaves
// the dialog untouched.
bool vendorActionsConfirm(QWidget* window, const QString& label)
{
    ModalHost* host = ModalHost::topDialog(window);
    QPushButton* confirm = host ? host->findChild<QPushButton*>("confirmButton") : nullptr;
    if (!confirm || confirm->text() != label)
        return false;
    confirm->click();
    return true;
}

} // namespace

// The demo administrator opens the directory from the side bar, finds the vendor an
// older import stored as "ACTIVE", suspends and reinstates it from its page's drawer,
// then archives the seeded spare vendor and lands back on the directory.
TEST(MaintenanceVendorActionsE2e, SuspendReinstateAndArchiveFromTheVendorDrawer)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    auto& c = Registry::instance().find<MaintenanceController>();
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/maintenance/vendors")));
    MaintenanceVendorsScreen* directory = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (directory = e2e::shownPage<MaintenanceVendorsScreen>(window)) &&
                                       directory->model()->rowCount() > 0 && !c.isLoadingVendors(); },
                          10000))
        << app.shownErrors().toStdString();

    // Needs the directory to be the page on show. It waits until the search leaves a single row
    // with exactly this name, so that row 0 is surely the wanted vendor, and returns null if that
    // does not happen in time.
    auto openVendor = [&](const QString& name) -> MaintenanceVendorDetailScreen* {
        runTask(c.vendors()->search(name));
        if (!spinUntil([&] { return !c.isLoadingVendors() && directory->model()->rowCount() == 1 &&
                                    directory->model()->row(0).name == name; },
                       10000))
            return nullptr;
        Q_EMIT directory->model()->rowActionRequested(0, QStringLiteral("open"));
        MaintenanceVendorDetailScreen* page = nullptr;
        spinUntil([&] {
            return (page = e2e::shownPage<MaintenanceVendorDetailScreen>(window)) && page->shownVendor() &&
                   page->scaffold()->body() == DetailPageScaffold::Body::Record;
        }, 10000);
        return page;
    };
    // Returns false if the tile does not become visible in time. It only raises the question;
    // confirming is left to the caller.
    auto pressTile = [&](MaintenanceVendorDetailScreen* page, const char* tile) {
        page->openActionsDrawer();
        QPushButton* button = nullptr;
        if (!spinUntil([&] { return (button = window->findChild<QPushButton*>(tile)) && button->isVisible(); }))
            return false;
        button->click();
        return true;
    };

    MaintenanceVendorDetailScreen* page = openVendor(QStringLiteral("Kisumu Lakeside Fundi"));
    ASSERT_TRUE(page) << app.shownErrors().toStdString();
    // The status is compared as stored, capitals included. The steps below then expect lower case:
    // "ACTIVE" becomes "inactive", then "active".
    EXPECT_EQ(page->shownVendor()->status, QString("ACTIVE"));
    struct Step {
        const char* tile;
        const char* confirm;
        const char* question;
        QString statusAfter;
    };
    const Step steps[] = {
        {"suspendVendor", "Suspend", "Are you sure you want to suspend Kisumu Lakeside Fundi? They will be marked as inactive.", "inactive"},
        {"reinstateVendor", "Reinstate", "Are you sure you want to reinstate Kisumu Lakeside Fundi? They will be marked as active.", "active"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tile);
        ASSERT_TRUE(pressTile(page, step.tile));
        // Waiting for the full question first means the dialog is already up, so the confirm press
        // below needs no polling of its own.
        ASSERT_TRUE(spinUntil([&] { return vendorActionsQuestion(window) == step.question; }));
        ASSERT_TRUE(vendorActionsConfirm(window, step.confirm));
        // The same page object serves both steps, and its vendor is checked for null before the
        // status is read.
        ASSERT_TRUE(spinUntil([&] { return page->shownVendor() && page->shownVendor()->status == step.statusAfter; }, 10000))
            << app.shownErrors().toStdString();
    }
    EXPECT_TRUE(app.ui().messages("success").contains("Vendor suspended successfully"));
    EXPECT_TRUE(app.ui().messages("success").contains("Vendor reinstated successfully"));

    // The spare: archived from its page, which leads back to the directory, where it is gone.
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/maintenance/vendors")));
    // The visit's own first load (search term cleared) settles before the search.
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/agent/maintenance/vendors")) &&
                                       (directory = e2e::shownPage<MaintenanceVendorsScreen>(window)) &&
                                       !c.isLoadingVendors() && c.vendors()->searchText().isEmpty() &&
                                       directory->model()->rowCount() > 1; },
                          10000));
    // openVendor captured directory by reference, so it now searches on the page found by the wait
    // above.
    page = openVendor(QStringLiteral("Ruaka Spare Hands"));
    ASSERT_TRUE(page) << app.shownErrors().toStdString();
    ASSERT_TRUE(pressTile(page, "archiveVendor"));
    ASSERT_TRUE(spinUntil([&] { return vendorActionsQuestion(window) == "Are you sure you want to archive Ruaka Spare Hands?"; }));
    ASSERT_TRUE(vendorActionsConfirm(window, "Archive"));
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/agent/maintenance/vendors")); }, 10000))
        << app.shownErrors().toStdString();
    // One query is used twice. Without a status the archived vendor must be missing; with
    // "archived" the same search must find exactly one, which shows that it was kept under a new
    // status and not deleted.
    MaintenanceVendorQuery q;
    q.search = QStringLiteral("Ruaka Spare Hands");
    EXPECT_TRUE(runTask(Registry::instance().find<AgentMaintenanceApiService>().getMaintenanceVendorsPaginated(q)).vendors.isEmpty());
    q.status = QStringLiteral("archived");
    EXPECT_EQ(runTask(Registry::instance().find<AgentMaintenanceApiService>().getMaintenanceVendorsPaginated(q)).vendors.size(), 1);
}
