/*
 * Walks the application through its own widgets, once as a landlord and once as a tenant, and
 * compares what the controllers hold with what the labels show. Each test requires a clean start,
 * opens the shell for its account and looks pages up from the one window. After that the steps
 * alternate: click or type, wait with spinUntil until the page or controller has reached the
 * expected state, then compare. The order matters, because a step works on the page, period,
 * search or dialog left by the one before it. Both tests end by requiring that no error was shown
 * on the way.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "foundation/router/router_delegate.h"
#include "landlord_portal/controllers/landlord_dashboard_controller.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "landlord_portal/screens/landlord_dashboard.h"
#include "landlord_portal/screens/landlord_properties_screen.h"
#include "landlord_portal/screens/landlord_property_details_screen.h"
#include "property_files/screens/read_only_property_files_dialog.h"
#include "property_files/screens/tenant_property_files_screen.h"
#include "support/test_app.h"
#include "tenant_portal/screens/tenant_dashboard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/dashboard_pill.h"
#include "ui/widgets/plain_label.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// googletest messages go to a standard stream, so a QString is converted to std::string before it
// follows a <<.
std::string llText(const QString& s) { return s.toStdString(); }

// Searches the whole tree below root and takes the first label of that name not hidden within
// root, so a hidden duplicate is passed over. When nothing matches it returns a readable marker
// instead of failing on null, and the caller's comparison then reports that marker.
QString labelText(QWidget* root, const QString& name)
{
    for (auto* l : root->findChildren<PlainLabel*>(name))
        if (l->isVisibleTo(root))
            return l->text();
    return QStringLiteral("(none)");
}

} // namespace

// Peter Kamau: his dashboard with a period chosen from a pill, his properties
// from the side bar, and one property's page with its units and files.
TEST(LandlordPortalE2e, PeterWalksHisDashboardPropertiesAndOneProperty)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << llText(app.startError());
    // openShell reports a problem as text, so an empty string means success. This has to be fatal,
    // as the later steps need the shell's window.
    ASSERT_EQ(app.openShell(e2e::landlord(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    LandlordDashboard* dashboard = nullptr;
    // The lambda assigns and tests at once: when the wait succeeds the pointer is set, and when it
    // times out the assertion leaves the test before the null pointer is used.
    ASSERT_TRUE(spinUntil([&] { return (dashboard = e2e::shownPage<LandlordDashboard>(window)) != nullptr; }, 8000))
        << llText(app.shownRoutes());
    LandlordDashboardController* dc = dashboard->controller();
    // Both halves are needed. A controller that has not begun its load is not loading either, and
    // one that already has data may be refreshing it.
    ASSERT_TRUE(spinUntil([&] { return dc->dashboard().has_value() && !dc->isLoading(); }, 8000)) << llText(app.shownErrors());
    ASSERT_TRUE(dc->summary().has_value());
    EXPECT_GE(dc->summary()->totalProperties.value_or(0), 11);
    // One set of properties in every figure: each of their units is occupied or vacant, and the banner says so.
    const qint64 units = dc->summary()->totalUnits.value_or(0);
    EXPECT_EQ(dc->summary()->occupiedUnits.value_or(0) + dc->summary()->vacantUnits.value_or(0), units);
    // The expected ending is built from the summary's own total: with 40 units the banner must end
    // in " out of 40 total." The test therefore does not depend on a fixed number of units.
    EXPECT_TRUE(labelText(dashboard, "heroText").endsWith(QStringLiteral(" out of %1 total.").arg(units))) << llText(labelText(dashboard, "heroText"));
    EXPECT_TRUE(labelText(dashboard, "heroText").startsWith("You have ")) << llText(labelText(dashboard, "heroText"));
    // Both amounts are copied before the period changes, because the same summary is filled again
    // by the reload and they are the baseline for the comparisons below.
    const Money month = dc->summary()->totalCollectedMonth.value_or(Money());
    const Money owed = dc->summary()->outstandingBalance.value_or(Money());

    // "This Month" from the settlement period pill: the top-properties period follows.
    auto* pill = dashboard->findChild<DashboardPill*>("settlementPeriodPill");
    ASSERT_NE(pill, nullptr);
    pill->click();
    QMenu* menu = nullptr;
    // The menu is found as a child of the pill and may not exist until the click has been handled,
    // so it is polled for.
    ASSERT_TRUE(spinUntil([&] { return (menu = pill->findChild<QMenu*>("rangeMenu")) != nullptr; }));
    QAction* thisMonth = menu->findChild<QAction*>("this_month");
    ASSERT_NE(thisMonth, nullptr);
    // Triggering the action runs its handler without a mouse click, which leaves the popup open.
    // It is closed by hand so that it does not stay over the window.
    thisMonth->trigger();
    menu->close();
    // The new period alone would not be enough, since it can be set while the old figures are
    // still in place. The comparisons need the finished reload.
    ASSERT_TRUE(spinUntil([&] { return dc->settlementPeriod() == "this_month" && !dc->isLoading(); }, 8000));
    EXPECT_EQ(dc->topPropertiesPeriod(), "this_month");
    // "This month" stays the month; the period narrows the settlements still to pay.
    EXPECT_EQ(dc->summary()->totalCollectedMonth.value_or(Money()), month);
    // The comparison is strict, so the test data must hold an unpaid settlement outside this
    // month. Otherwise both balances would be equal.
    EXPECT_LT(dc->summary()->outstandingBalance.value_or(Money()), owed);
    // The page is looked up afresh on each poll, so the label is read from whichever dashboard is
    // showing. The lookup comes first in the condition to keep a null page away from labelText.
    ASSERT_TRUE(spinUntil([&] { return e2e::shownPage<LandlordDashboard>(window) &&
                                       labelText(e2e::shownPage<LandlordDashboard>(window), "topPropertiesPeriod") == "Period: This Month"; }));

    // Properties from the side bar: the first page of five.
    ASSERT_TRUE(e2e::clickSideBar(window, "/landlord/properties"));
    LandlordPropertiesScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<LandlordPropertiesScreen>(window)) != nullptr; }, 8000));
    LandlordPropertiesController* pc = list->controller();
    ASSERT_TRUE(spinUntil([&] { return !pc->list()->state()->isBusy() && pc->list()->rows().size() == 5; }, 8000)) << llText(app.shownErrors());
    // At five rows to a page, 12 properties already fill three pages (5 + 5 + 2), so the two lower
    // bounds belong together and should change together.
    EXPECT_GE(pc->list()->state()->total(), 12);
    EXPECT_GE(pc->list()->state()->totalPages(), 3);
    EXPECT_EQ(labelText(list, "propertiesCount"), QString::number(pc->list()->state()->total()) + " properties");

    // Westlands Court, which has files and units, comes last by name (page 3 of
    // Peter's portfolio): he searches for it, then opens it through its eye button.
    QTest::keyClicks(list->searchField(), "Westlands Court");
    // Keys arrive one at a time, so the wait checks that the controller holds the whole search
    // text, that no load is running and that one row is left.
    ASSERT_TRUE(spinUntil([&] { return !pc->list()->state()->isBusy() && pc->searchQuery() == "Westlands Court" && pc->list()->rows().size() == 1; }, 8000))
        << llText(app.shownErrors());
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->row(i).propertyName == QStringLiteral("Westlands Court"))
            row = i;
    ASSERT_GE(row, 0);
    // The button's name carries the row's index, for example "property_0_view" for the first row.
    // That is why the row is looked up in the model first; -1 survives if no name matches and
    // stops the test above.
    auto* eye = list->findChild<QAbstractButton*>("property_" + QString::number(row) + "_view");
    ASSERT_NE(eye, nullptr);
    eye->click();
    LandlordPropertyDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = e2e::shownPage<LandlordPropertyDetailsScreen>(window)) != nullptr; }, 8000));
    // The details page works through the same controller as the list but has its own loading flag.
    // The units table is awaited too, as proof that the content has been built.
    ASSERT_TRUE(spinUntil([&] { return !pc->isLoadingDetails() && details->findChild<QWidget*>("unitsTable") != nullptr; }, 8000))
        << llText(app.shownErrors());
    EXPECT_EQ(details->title(), "Westlands Court");
    EXPECT_EQ(pc->unitsOf(details->propertyId()).size(), 18);
    auto* filesButton = details->findChild<QPushButton*>("viewPropertyFilesButton");
    ASSERT_NE(filesButton, nullptr);
    EXPECT_TRUE(filesButton->text().startsWith("View Property Files ("));
    filesButton->click();
    ReadOnlyPropertyFilesDialog* files = nullptr;
    // A dialog is the content of a ModalHost. The cast gives null while no dialog is open or
    // another kind is on top, so the wait goes on until the files dialog is there and has loaded.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* top = ModalHost::topDialog(window);
        files = top ? qobject_cast<ReadOnlyPropertyFilesDialog*>(top->content()) : nullptr;
        return files && !files->isLoading();
    }, 8000));
    EXPECT_FALSE(files->files().isEmpty());
    // A file without a unit id belongs to the property as a whole. That is the level the dialog
    // opens at, before it is switched to units below.
    for (const PropertyFile& f : files->files())
        EXPECT_EQ(f.unitId, std::nullopt);
    files->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !files->isLoading(); }, 8000));
    EXPECT_TRUE(files->error() == std::nullopt) << llText(files->error().value_or(QString()));
    files->close();
    // The host is waited for, as it may outlive the call to close().
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }));
    EXPECT_TRUE(app.shownErrors().isEmpty()) << llText(app.shownErrors());
}

// Grace Achieng: her property files from the dashboard's "View property files".
TEST(LandlordPortalE2e, GraceOpensHerPropertyFilesFromTheDashboard)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << llText(app.startError());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    TenantDashboard* dashboard = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dashboard = e2e::shownPage<TenantDashboard>(window)) != nullptr; }, 8000));
    QToolButton* open = nullptr;
    // The button can exist before it is enabled, and a click on a disabled Qt button does nothing,
    // so both are awaited.
    ASSERT_TRUE(spinUntil([&] {
        open = dashboard->findChild<QToolButton*>("viewPropertyFilesButton");
        return open && open->isEnabled();
    }, 8000));
    open->click();
    TenantPropertyFilesScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<TenantPropertyFilesScreen>(window)) != nullptr; }, 8000));
    // The page loads its properties and its files separately, and the checks below read both.
    ASSERT_TRUE(spinUntil([&] { return !page->isLoadingProperties() && !page->isLoadingFiles(); }, 8000));
    // Fatal because first() on the next line must not be called on an empty list.
    ASSERT_FALSE(page->properties().isEmpty()) << llText(page->error().value_or(QString()));
    EXPECT_EQ(page->properties().first().value("property_name").toString(), "Westlands Court");
    // The property's public pictures first.
    int images = 0;
    for (const PropertyFile& f : page->files()) {
        EXPECT_EQ(f.unitId, std::nullopt);
        EXPECT_TRUE(f.isPublic);
        images += f.isImage() ? 1 : 0;
    }
    EXPECT_EQ(images, 2);
    // The label must agree with the list just counted: three files, for example, must read "Files
    // (3)".
    EXPECT_EQ(labelText(page, "filesCount"), "Files (" + QString::number(page->files().size()) + ")");
    // Then C7's own, with its lease scan.
    page->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !page->isLoadingFiles(); }, 8000));
    // One matching name is enough, since a unit may have other files as well. A file without a
    // name counts as empty text and does not match.
    bool scan = false;
    for (const PropertyFile& f : page->files())
        scan = scan || f.fileName.value_or(QString()).startsWith("lease-scan-");
    EXPECT_TRUE(scan);
    EXPECT_TRUE(app.shownErrors().isEmpty()) << llText(app.shownErrors());
}
