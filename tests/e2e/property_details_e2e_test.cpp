/*
 * Follows an administrator from the property list into one property and on to its units. The first
 * test checks the gallery and the units table, then adds, edits, opens and archives a unit, and
 * ends with the unit count it started from. The second opens a unit that is already occupied and
 * checks the parts of its page. Both enter through detailsOpenKilimani, which needs a signed-in
 * app. The units section is looked up again through the page after changes, and the helpers accept
 * a null page or section so they can be polled while screens are being replaced.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/properties_screen.h"
#include "ui/list/delayed_search_field.h"
#include "properties/screens/property_details_screen.h"
#include "properties/screens/property_units_section.h"
#include "properties/screens/unit_details_screen.h"
#include "properties/screens/unit_dialogs.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/cached_image_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Hidden widgets of the same type are passed over, so a page lying beneath the current one is not
// picked up. Null means none is showing yet, which suits polling.
template <class T>
T* detailsShown(QWidget* window, const QString& name = {})
{
    for (auto* w : window->findChildren<T*>(name))
        if (w->isVisibleTo(window))
            return w;
    return nullptr;
}

// Null stands both for no dialog and for a top dialog with other content, so waiting for null
// after a submit means waiting for that form to close.
template <class T>
T* detailsLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<T*>(h->content()) : nullptr;
}

// Null at any stage, whether no page, no content or no section, gives null and not a crash, so it
// can be called in the middle of a page change.
PropertyUnitsSection* detailsUnits(PropertyDetailsScreen* page)
{
    return page && page->content() ? page->content()->findChild<PropertyUnitsSection*>() : nullptr;
}

// Compares the text of column 0, the unit's label. The result -1 covers a missing section or model
// as well as a missing label, so a caller that needs to know the unit is gone must check the
// section too.
int detailsUnitRow(PropertyUnitsSection* s, const QString& label)
{
    if (!s || !s->model())
        return -1;
    for (int r = 0; r < s->model()->rowCount(); ++r)
        if (s->model()->data(s->model()->index(r, 0)).toString() == label)
            return r;
    return -1;
}

// Signed in as the demo administrator, from the side bar's list to Kilimani Heights.
PropertyDetailsScreen* detailsOpenKilimani(e2e::E2eApp& app)
{
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    auto& c = Registry::instance().find<PropertyController>();
    // ASSERT macros need a function that returns void, so failures in this helper come back as
    // null and the tests assert on the result.
    if (!spinUntil([&] { return detailsShown<SideBar>(window) != nullptr; }, 8000))
        return nullptr;
    QTest::mouseClick(detailsShown<SideBar>(window)->rowFor("Properties"), Qt::LeftButton);
    PropertiesScreen* list = nullptr;
    if (!spinUntil([&] { return (list = detailsShown<PropertiesScreen>(window)) && list->model()->rowCount() == 5; }, 8000))
        return nullptr;
    QTest::keyClicks(list->searchField(), "Kilimani Heights");
    int row = -1;
    // Keeps the last matching row in row, which the view action below uses.
    auto findRow = [&] {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->row(r).propertyName == QStringLiteral("Kilimani Heights"))
                row = r;
        return row >= 0;
    };
    // The list showed five rows before the search, so two or fewer means the search has taken
    // effect, while leaving room for one other match. findRow comes last in the condition, so row
    // is read from the narrowed list and not from the old one.
    if (!spinUntil([&] { return !c.isLoading() && list->model()->rowCount() <= 2 && findRow(); }, 8000)) {
        ADD_FAILURE() << "no Kilimani Heights row";
        return nullptr;
    }
    list->model()->requestRowAction(row, "view");
    PropertyDetailsScreen* page = nullptr;
    // Waits for the units section and the pictures together, since the tests read both straight
    // away. On a timeout the failure is recorded with what was found, where -1 images means there
    // was no page, and page is returned as it stands.
    if (!spinUntil([&] { return (page = detailsShown<PropertyDetailsScreen>(window)) && detailsUnits(page) && !page->isLoadingImages() &&
                                   !page->propertyImages().isEmpty(); }, 8000))
        ADD_FAILURE() << "page " << (page != nullptr) << " units " << (page && detailsUnits(page)) << " images "
                      << (page ? page->propertyImages().size() : -1) << " at " << app.shownRoutes().toStdString();
    return page;
}

// The demo administrator opens a property, adds, edits, opens and archives a unit, against the sandbox.
TEST(PropertyDetailsE2e, GalleryUnitsAndAUnitsWholeLife)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();

    // 1. From the list to Kilimani Heights: the sandbox's pictures and the units.
    PropertyDetailsScreen* page = detailsOpenKilimani(app);
    ASSERT_NE(page, nullptr) << app.shownErrors().toStdString();
    ASSERT_EQ(page->propertyImages().size(), 7);
    auto* firstTile = page->content()->findChild<QWidget*>("galleryTile0");
    ASSERT_NE(firstTile, nullptr);
    // The picture's address must lie under the sandbox's own storage path, which shows that the
    // gallery uses the server's data.
    EXPECT_TRUE(firstTile->property("imageUrl").toString().startsWith(app.sandbox().baseUrl() + "/storage/"));
    auto* picture = firstTile->findChild<CachedImageWidget*>();
    // The tile is there before its picture has arrived, so the phase is polled instead of read
    // once.
    ASSERT_TRUE(spinUntil([&] { return picture->phase() == CachedImageWidget::Phase::Loaded; }, 8000));
    PropertyUnitsSection* units = detailsUnits(page);
    ASSERT_NE(units, nullptr);
    // Kept as the base for the later counts: 25 after the unit is added, 24 again after it is
    // archived.
    const int shownUnits = units->model()->rowCount();
    EXPECT_EQ(shownUnits, 24);
    // An occupied unit cannot be archived from its menu.
    bool sawOccupied = false;
    for (int r = 0; r < shownUnits; ++r) {
        // Column 2 carries the unit's status as shown text.
        if (units->model()->data(units->model()->index(r, 2)).toString() != "Occupied")
            continue;
        sawOccupied = true;
        for (const RowAction& a : units->model()->rowActions(r))
            if (a.key == "delete") {
                EXPECT_FALSE(a.enabled);
            }
    }
    EXPECT_TRUE(sawOccupied);

    // 2. Add a unit, then edit it.
    page->content()->findChild<QPushButton*>("addUnitButton")->click();
    AddUnitDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = detailsLayer<AddUnitDialog>(window)) != nullptr; }));
    add->form().label->setText("E2E-9");
    add->form().typeBox->setCurrentIndex(add->form().typeBox->findData("apartment"));
    add->form().rent->setText("42000");
    add->form().bedrooms->setText("2");
    add->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return detailsLayer<AddUnitDialog>(window) == nullptr; }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Unit created successfully"));
    // The dialog closing does not show that the table has reloaded, so the new label is awaited
    // before the rows are counted.
    ASSERT_TRUE(spinUntil([&] { return detailsUnitRow(detailsUnits(page), "E2E-9") >= 0; }, 8000));
    EXPECT_EQ(detailsUnits(page)->model()->rowCount(), shownUnits + 1);

    detailsUnits(page)->model()->requestRowAction(detailsUnitRow(detailsUnits(page), "E2E-9"), "edit");
    UpdateUnitDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = detailsLayer<UpdateUnitDialog>(window)) != nullptr; }, 8000));
    // The rent was typed as "42000" and comes back into the form as a number with one decimal.
    EXPECT_EQ(edit->form().rent->text(), "42000.0");
    edit->form().label->setText("E2E-10");
    edit->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return detailsLayer<UpdateUnitDialog>(window) == nullptr; }, 8000)) << app.shownErrors().toStdString();
    // The label is the handle for all later steps, so the new one must be in the table before its
    // row is looked up.
    ASSERT_TRUE(spinUntil([&] { return detailsUnitRow(detailsUnits(page), "E2E-10") >= 0; }, 8000));

    // 3. Its own page.
    detailsUnits(page)->model()->requestRowAction(detailsUnitRow(detailsUnits(page), "E2E-10"), "view");
    UnitDetailsScreen* unitPage = nullptr;
    // The details and the files load separately. Both must be done, or the labels read below might
    // not be filled in yet.
    ASSERT_TRUE(spinUntil([&] { return (unitPage = detailsShown<UnitDetailsScreen>(window)) && unitPage->detailState()->isShowing() &&
                                       !unitPage->isLoadingFiles(); }, 8000)) << app.shownErrors().toStdString();
    EXPECT_EQ(unitPage->findChild<QLabel*>("unitHeaderLabel")->text(), "E2E-10");
    EXPECT_EQ(unitPage->findChild<QLabel*>("unitFilesEmptyText")->text(), "No files uploaded for this unit yet");

    // 4. Back to the property, archive it.
    Q_EMIT unitPage->scaffold()->backRequested();
    // page is looked up afresh, as the property screen shown after going back need not be the one
    // opened before. While none is showing, the null-tolerant helpers give -1 and the wait goes
    // on.
    ASSERT_TRUE(spinUntil([&] { return (page = detailsShown<PropertyDetailsScreen>(window)) && detailsUnitRow(detailsUnits(page), "E2E-10") >= 0; },
                          8000)) << app.shownRoutes().toStdString();
    detailsUnits(page)->model()->requestRowAction(detailsUnitRow(detailsUnits(page), "E2E-10"), "delete");
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Unit archived successfully"); }, 8000))
        << app.shownErrors().toStdString();
    // The section is checked first because detailsUnitRow also gives -1 without one, which would
    // pass for an archived unit while the page is rebuilding.
    ASSERT_TRUE(spinUntil([&] { return detailsUnits(page) && detailsUnitRow(detailsUnits(page), "E2E-10") < 0; }, 8000));
    EXPECT_EQ(detailsUnits(page)->model()->rowCount(), shownUnits);
    EXPECT_EQ(app.shownErrors(), QString());
}

// Reads an existing unit and changes nothing. The checks lean on the demo data of the first unit
// in the table, so a different first row would break them.
TEST(PropertyDetailsE2e, AUnitPageShowsItsOccupantFilesTenanciesAndMaintenance)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    PropertyDetailsScreen* page = detailsOpenKilimani(app);
    ASSERT_NE(page, nullptr) << app.shownErrors().toStdString();
    // The first unit has a tenant, a past lease, a picture and a lease scan.
    detailsUnits(page)->model()->requestRowAction(0, "view");
    UnitDetailsScreen* unitPage = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (unitPage = detailsShown<UnitDetailsScreen>(window)) && unitPage->detailState()->isShowing() &&
                                       !unitPage->isLoadingFiles(); }, 8000)) << app.shownErrors().toStdString();
    EXPECT_NE(unitPage->findChild<QWidget*>("currentOccupantCard"), nullptr);
    EXPECT_TRUE(unitPage->findChild<QPushButton*>("viewTenantButton")->isEnabled());
    // The picture and the lease scan make the two files, and the picture gives the thumbnail
    // checked next.
    EXPECT_EQ(unitPage->unitFiles().size(), 2);
    EXPECT_NE(unitPage->findChild<QWidget*>("unitThumb0"), nullptr);
    EXPECT_NE(unitPage->findChild<QAbstractItemView*>("tenancyTable"), nullptr);
    // Its requests come from the maintenance desk's demo data: cards, or the empty text.
    EXPECT_TRUE(unitPage->findChild<QWidget*>("maintenanceCard0") || unitPage->findChild<QLabel*>("noMaintenanceText"));
    // Shown errors are checked at the end, so a section that failed to load along the way fails
    // the test even if its widgets exist.
    EXPECT_EQ(app.shownErrors(), QString());
}

} // namespace
