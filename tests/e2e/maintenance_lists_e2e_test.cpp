/*
 * Drives the maintenance screens in one signed-in window: pages are opened by route, actions go
 * through widgets, model signals or the controller, and results are read from the screens, the
 * recorded messages or the API service. The steps form one chain, so their order matters: the
 * vendor added through the form is looked up for its id, and that id opens the page where it is
 * edited, suspended, reinstated and archived. Loads finish asynchronously, so spinUntil waits for
 * a condition before the next step relies on it. Page pointers are assigned inside those
 * conditions.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_screen.h"
#include "maintenance/screens/maintenance_vendor_detail_screen.h"
#include "maintenance/screens/maintenance_vendors_screen.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Presses the confirm button of the question on top (its text is `confirm`).
bool confirmTop(QWidget* window, const QString& confirm)
{
    // Only the top dialog is searched, so a button with the same text on the page behind is left
    // alone. With no dialog open the result is false, which lets callers poll this function until
    // one appears.
    ModalHost* host = ModalHost::topDialog(window);
    if (!host)
        return false;
    for (auto* b : host->findChildren<QPushButton*>())
        if (b->text() == confirm && b->isVisibleTo(host)) {
            // Returns straight after the click, because the click may close the dialog and the
            // remaining button pointers could then be stale.
            b->click();
            return true;
        }
    return false;
}

} // namespace

// The demo administrator lists, filters and pages the requests, adds a vendor, edits it, opens its page, then
// suspends, reinstates and archives it; on the vendor with many jobs a job is marked finished and a finished one rated.
TEST(MaintenanceListsE2e, RequestsAndVendorsThroughTheWindow)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    auto& c = Registry::instance().find<MaintenanceController>();

    // Requests: the list, a filter, the next page, then a request's page.
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance"));
    MaintenanceScreen* list = nullptr;
    // The page pointer is assigned within the condition, and && keeps model() from being called
    // while it is still null. Waiting for a row means the first load has arrived.
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<MaintenanceScreen>(window)) && list->model()->rowCount() > 0; }, 10000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(list->isWide());
    MaintenanceRequestList* requests = c.requests();
    // The paging step needs a second page, so seed data that fits on one page stops the test here.
    ASSERT_GT(requests->state()->totalPages(), 1);
    runTask(requests->showPage(2));
    EXPECT_EQ(requests->state()->page(), 2);
    auto* status = list->findChild<QComboBox*>("statusBox");
    const int pending = status->findData(QStringLiteral("pending"));
    status->setCurrentIndex(pending);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    Q_EMIT status->activated(pending);
    // Idle alone could also be true before the filtered load starts, so the query must carry the
    // new status as well.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && requests->query().status == QString("pending"); }, 10000));
    for (const MaintenanceListItem& r : requests->rows())
        EXPECT_EQ(r.status, QString("pending"));
    // The loop above passes on an empty list; this makes sure at least one request was checked and
    // that row 0 exists for the next lines.
    ASSERT_GT(list->model()->rowCount(), 0);
    const qint64 firstId = *list->model()->row(0).id;
    Q_EMIT list->model()->rowActionRequested(0, QStringLiteral("open"));
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/agent/maintenance/%1").arg(firstId)); }, 10000));
    // The status filter sits in the controller's request list rather than in the page, so it is
    // cleared before moving on.
    runTask(c.resetFiltersAndSearch());

    // Vendors: add one through the form.
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/vendors"));
    MaintenanceVendorsScreen* vendors = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (vendors = e2e::shownPage<MaintenanceVendorsScreen>(window)) && vendors->model()->rowCount() > 0; },
                          10000));
    // Started without waiting for its result, since the lines below have to fill in and submit the
    // form it opens.
    fireAndForget(vendors->openForm(std::nullopt), "e2e");
    VendorFormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        return h && (form = qobject_cast<VendorFormDialog*>(h->content()));
    }));
    form->findChild<QLineEdit*>("vendorName")->setText("Kilifi Roof Menders");
    form->findChild<QLineEdit*>("contactEmail")->setText("roofs@kilifi.co.ke");
    // The chips share one object name, so the "trade" property picks the right one.
    for (auto* chip : form->findChildren<QPushButton*>("tradeChip"))
        if (chip->property("trade").toString() == "Carpentry")
            chip->click();
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Vendor created successfully"); }, 10000))
        << app.shownErrors().toStdString();
    // The form hands no id back, so the vendor is searched through the API. Exactly one match is
    // required, which ties the id to the vendor just added.
    std::optional<qint64> newVendor;
    {
        MaintenanceVendorQuery q;
        q.search = QStringLiteral("Kilifi Roof");
        const MaintenanceVendorPage page = runTask(Registry::instance().find<AgentMaintenanceApiService>().getMaintenanceVendorsPaginated(q));
        ASSERT_EQ(page.vendors.size(), 1);
        newVendor = page.vendors.first().id;
    }

    // Its page; an edit, then suspend, reinstate and archive from the drawer.
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/vendors/%1").arg(*newVendor));
    MaintenanceVendorDetailScreen* detail = nullptr;
    // Each call looks the page up again and stores it in detail, so after a successful wait detail
    // points at the page now shown. The vendor and the Record body are both required, which rules
    // out a page still loading.
    auto recordShown = [&] {
        return (detail = e2e::shownPage<MaintenanceVendorDetailScreen>(window)) && detail->shownVendor() &&
               detail->scaffold()->body() == DetailPageScaffold::Body::Record;
    };
    ASSERT_TRUE(spinUntil(recordShown, 10000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(runTask(c.updateVendor(*newVendor, QJsonObject{{"name", "Kilifi Roof Menders"}, {"notes", "Makuti roofs"},
                                                             {"services", QJsonArray{"Carpentry", "Masonry"}}})));
    // The edit went through the controller and not a form on the page, so the vendor is fetched
    // again before its notes are read.
    runTask(c.fetchVendorDetails(QString::number(*newVendor)));
    ASSERT_TRUE(spinUntil(recordShown, 10000));
    EXPECT_EQ(detail->shownVendor()->notes, QString("Makuti roofs"));
    struct Step {
        const char* tile;
        const char* confirm;
        QString statusAfter;
    };
    // The second step undoes the first: the status goes to "inactive" and back to "active", and
    // the vendor is active when it is archived.
    for (const Step& step : {Step{"suspendVendor", "Suspend", "inactive"}, Step{"reinstateVendor", "Reinstate", "active"}}) {
        SCOPED_TRACE(step.tile);
        detail->openActionsDrawer();
        QPushButton* tile = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (tile = window->findChild<QPushButton*>(step.tile)) && tile->isVisible(); }));
        tile->click();
        // This condition acts as well as tests: it clicks once the button is there, and returning
        // true ends the wait, so the question is confirmed once.
        ASSERT_TRUE(spinUntil([&] { return confirmTop(window, step.confirm); }, 5000));
        ASSERT_TRUE(spinUntil([&] { return recordShown() && detail->shownVendor()->status == step.statusAfter; }, 10000))
            << app.shownErrors().toStdString();
    }
    detail->openActionsDrawer();
    QPushButton* archive = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (archive = window->findChild<QPushButton*>("archiveVendor")) && archive->isVisible(); }));
    archive->click();
    ASSERT_TRUE(spinUntil([&] { return confirmTop(window, "Archive"); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/agent/maintenance/vendors")); }, 10000))
        << app.shownErrors().toStdString();

    // The vendor with many jobs: one finished, one rated.
    std::optional<qint64> busyVendor;
    {
        MaintenanceVendorQuery q;
        q.limit = 100;
        const MaintenanceVendorPage page = runTask(Registry::instance().find<AgentMaintenanceApiService>().getMaintenanceVendorsPaginated(q));
        // Starting at -1 lets even a vendor without jobs be picked, as 0 > -1. A vendor with 3
        // open and 4 completed jobs counts 7, and on a tie the earlier one stays.
        qint64 most = -1;
        for (const MaintenanceVendor& v : page.vendors) {
            const qint64 jobs = v.openJobsCount.value_or(0) + v.completedJobsTotal.value_or(0);
            if (jobs > most)
                most = jobs, busyVendor = v.id;
        }
    }
    ASSERT_TRUE(busyVendor);
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/vendors/%1").arg(*busyVendor));
    ASSERT_TRUE(spinUntil([&] { return recordShown() && detail->jobs()->rowCount() > 0 && !c.isLoadingVendorJobs(); }, 10000));
    EXPECT_EQ(detail->jobsHeading()->text(), QStringLiteral("Assigned Jobs (%1)").arg(detail->jobs()->rowCount()));
    // Takes the first job of each kind. A missing status becomes an empty string and matches
    // neither, and a missing rating counts as 0, meaning unrated.
    std::optional<qint64> open, finished;
    for (const MaintenanceListItem& j : detail->jobs()->rows()) {
        const QString s = j.status.value_or(QString()).toLower();
        if (!open && (s == "pending" || s == "in_progress"))
            open = j.id;
        if (!finished && (s == "completed" || s == "closed") && j.rating.value_or(0) == 0)
            finished = j.id;
    }
    ASSERT_TRUE(open && finished) << "the seeded vendor has open and unrated finished jobs";
    runTask(detail->handleJobAction(*open, QStringLiteral("finish")));
    // The row is found by id on each poll, because a reload may replace or reorder the rows.
    ASSERT_TRUE(spinUntil([&] {
        for (const MaintenanceListItem& j : detail->jobs()->rows())
            if (j.id == open)
                return j.status == QString("completed");
        return false;
    }, 10000)) << app.shownErrors().toStdString();
    // Unlike "finish", which is run to its end above, "rate" needs the dialog filled in first, so
    // it is started without waiting.
    fireAndForget(detail->handleJobAction(*finished, QStringLiteral("rate")), "e2e");
    JobRatingDialog* rating = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        return h && (rating = qobject_cast<JobRatingDialog*>(h->content()));
    }));
    rating->slider()->setValue(5);
    rating->submit();
    ASSERT_TRUE(spinUntil([&] {
        for (const MaintenanceListItem& j : detail->jobs()->rows())
            if (j.id == finished)
                return j.rating == 5.0;
        return false;
    }, 10000)) << app.shownErrors().toStdString();
}
