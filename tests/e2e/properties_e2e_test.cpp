/*
 * Takes an administrator through the whole property list in one test: paging, filtering,
 * searching, creating, renaming, exporting and archiving. Actions go through the page's widgets
 * and its table model, while the PropertyController found in the Registry tells when loading has
 * ended and what the query holds. The steps form a chain. The property created in step 3 is the
 * one renamed, exported and archived later, and the search typed to find it stays in the field so
 * that it remains at row 0.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/add_property_dialog.h"
#include "properties/screens/properties_screen.h"
#include "properties/screens/property_form.h"
#include "properties/screens/update_property_dialog.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Takes the first match that would be visible if the window is, so pages and bars that are hidden
// are skipped. An empty name matches any widget of the type.
template <class T>
T* shown(QWidget* window, const QString& name = {})
{
    for (auto* w : window->findChildren<T*>(name))
        if (w->isVisibleTo(window))
            return w;
    return nullptr;
}

// Null means no dialog is on top, or one whose content is of another type, so the same call serves
// to wait for a dialog to open and to close.
template <class T>
T* topLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<T*>(h->content()) : nullptr;
}

// The whole name must match: "E2E Kilimani Court" does not find "E2E Kilimani Court Renamed". That
// lets the test tell the row before the rename from the row after it.
int rowNamed(const PropertyTableModel* m, const QString& name)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->row(r).propertyName == name)
            return r;
    return -1;
}

// The demo administrator's road through the property list, against the sandbox.
TEST(PropertiesE2e, PageFilterSearchCreateEditExportAndArchive)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);

    // 1. Properties from the side bar.
    ASSERT_TRUE(spinUntil([&] { return shown<SideBar>(window) != nullptr; }, 8000));
    QTest::mouseClick(shown<SideBar>(window)->rowFor("Properties"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute("/agent/properties"); }, 8000)) << app.shownRoutes().toStdString();
    PropertiesScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = shown<PropertiesScreen>(window)) && page->model()->rowCount() == 5; }, 8000));
    ASSERT_TRUE(page->isWide());
    auto& c = Registry::instance().find<PropertyController>();
    const PagedListState* state = c.list()->state();
    auto idle = [&] { return !c.isLoading(); };
    EXPECT_EQ(state->total(), 45);

    // 2. Page 2, a status filter and a search.
    page->scaffold()->pager()->state().onPageChanged(2);
    ASSERT_TRUE(spinUntil([&] { return state->page() == 2 && idle(); }, 8000));
    // With five rows a page, page 2 starts at (2 - 1) * 5 + 1 = 6.
    EXPECT_EQ(page->model()->row(0).propertyCode, "PRP-0006");
    QComboBox* status = page->bars()->box("propertyStatus");
    status->setCurrentIndex(status->findData("inactive"));
    // Setting the index in code does not send activated, so it is sent by hand as a user's choice
    // would.
    Q_EMIT status->activated(status->currentIndex());
    // The list stood on page 2, so this also checks that a new filter takes it back to page 1.
    ASSERT_TRUE(spinUntil([&] { return c.list()->query().status == QString("inactive") && idle() && state->page() == 1; }, 8000));
    for (const auto& r : c.list()->rows())
        EXPECT_EQ(r.status, "inactive");
    page->findChild<QPushButton*>("resetFiltersButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !c.list()->query().status && idle() && state->total() == 45; }, 8000));
    QTest::keyClicks(page->searchField(), "Lakeview");
    // idle() can already be true right after typing, before any search has begun, so the row count
    // is what shows that the result is in.
    ASSERT_TRUE(spinUntil([&] { return idle() && page->model()->rowCount() == 1; }, 8000));
    EXPECT_EQ(page->model()->row(0).propertyName, "Kisumu Lakeview");
    page->searchField()->clear();
    ASSERT_TRUE(spinUntil([&] { return idle() && page->model()->rowCount() == 5; }, 8000));

    // 3. Create in Nairobi / Kilimani through the dialog, find it, rename it.
    page->findChild<QPushButton*>("addPropertyButton")->click();
    AddPropertyDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = topLayer<AddPropertyDialog>(window)) != nullptr; }));
    PropertyForm& form = add->form();
    form.name->setText("E2E Kilimani Court");
    // findData gives -1 for a key the box does not hold, and index -1 leaves the box without a
    // choice. A wrong key would therefore show up at the submit, not here.
    form.typeBox->setCurrentIndex(form.typeBox->findData("residential"));
    form.statusBox->setCurrentIndex(form.statusBox->findData("active"));
    form.countyBox->setCurrentIndex(form.countyBox->findData("Nairobi"));
    form.cityBox->setCurrentIndex(form.cityBox->findData("Kilimani"));
    form.latitude->setText("-1.29");
    add->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topLayer<AddPropertyDialog>(window) == nullptr; }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Property created successfully"));
    QTest::keyClicks(page->searchField(), "E2E Kilimani");
    // The later row actions use index 0, so the new property must be at the top and not merely in
    // the list.
    ASSERT_TRUE(spinUntil([&] { return idle() && rowNamed(page->model(), "E2E Kilimani Court") == 0; }, 8000));
    EXPECT_EQ(page->model()->row(0).city, "Kilimani");

    page->model()->requestRowAction(0, "edit");
    UpdatePropertyDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = topLayer<UpdatePropertyDialog>(window)) != nullptr; }, 8000));
    EXPECT_EQ(edit->form().countyText->text(), "Nairobi");
    edit->form().name->setText("E2E Kilimani Court Renamed");
    edit->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topLayer<UpdatePropertyDialog>(window) == nullptr && idle(); }, 8000)) << app.shownErrors().toStdString();
    // The new name still contains the typed search text, so the row stays in the filtered list.
    // Waiting for it here also makes row 0 right for the archive step.
    ASSERT_TRUE(spinUntil([&] { return rowNamed(page->model(), "E2E Kilimani Court Renamed") == 0; }, 8000));

    // 4. Export CSV to a temporary path.
    QTemporaryDir dir;
    app.ui().saveFolder = dir.path();
    // Matches by pattern because the middle of the file name is not fixed here. The result is
    // empty until a file appears.
    auto savedFile = [&dir] {
        const QStringList names = QDir(dir.path()).entryList({"property-units-*.csv"}, QDir::Files);
        return names.isEmpty() ? QString() : dir.filePath(names.first());
    };
    page->downloadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) && ModalHost::topDialog(window)->findChild<QComboBox*>("exportFormatField"); }));
    auto* formats = ModalHost::topDialog(window)->findChild<QComboBox*>("exportFormatField");
    formats->setCurrentIndex(formats->findData("csv"));
    ModalHost::topDialog(window)->findChild<QPushButton*>("downloadNowButton")->click();
    // A file can be listed before all of it is written, so the export must also have ended before
    // the file is read.
    ASSERT_TRUE(spinUntil([&] { return !savedFile().isEmpty() && !c.isExporting(); }, 8000)) << app.shownErrors().toStdString();
    QFile csv(savedFile());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("Property Code,"));
    EXPECT_TRUE(app.ui().messages("save").last().startsWith("property-units-"));

    // 5. Archive it: gone from the list.
    page->model()->requestRowAction(0, "delete");
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Property archived successfully"); }, 8000));
    // An empty list in the middle of a reload would give -1 as well, so the name counts as gone
    // only when nothing is loading.
    ASSERT_TRUE(spinUntil([&] { return idle() && rowNamed(page->model(), "E2E Kilimani Court Renamed") < 0; }, 8000));
    EXPECT_EQ(app.shownErrors(), QString());
}

} // namespace
