/*
 * Takes one uploaded file through its whole life in the live window, each numbered step starting
 * from the state the step before it left. Clicks and emitted signals start the work, and spinUntil
 * then waits for a widget to show or a controller to settle, because the answers arrive
 * asynchronously. The helpers look at two layers: the controller's list of files and the cards
 * drawn on the page, which need not change at the same moment. The file picker, the save folder
 * and the confirmation answer are set before the step that needs them.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/properties_screen.h"
#include "properties/screens/property_details_screen.h"
#include "property_files/controllers/property_files_controller.h"
#include "property_files/screens/property_file_galleries.h"
#include "property_files/screens/property_files_screen.h"
#include "property_files/screens/upload_property_file_dialog.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/scroll_hint_tab_strip.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Passes over widgets that exist in the tree but are hidden, such as those of a page not in front.
// Without a name, T alone decides. Null means "not there yet", so callers can poll this inside
// spinUntil.
template <class T>
T* filesShown(QWidget* window, const QString& name = {})
{
    for (auto* w : window->findChildren<T*>(name))
        if (w->isVisibleTo(window))
            return w;
    return nullptr;
}

PropertyFileCard* filesCardNamed(PropertyFilesScreen* page, const QString& name)
{
    for (auto* card : page->findChildren<PropertyFileCard*>())
        if (card->isVisibleTo(page) && card->file().originalFileName == name)
            return card;
    return nullptr;
}

// Asks the controller and not the page, so it can be true before a card exists; the upload step
// therefore waits for the card separately.
bool filesListed(PropertyFilesScreen* page, const QString& name)
{
    for (const PropertyFile& f : page->controller()->files()->files())
        if (f.originalFileName == name)
            return true;
    return false;
}

// Fires the menu's action without opening the menu: "delete" looks for the action named
// "menu_delete". The return type must be void for the ASSERT macros, and a failed one leaves only
// this helper, not the calling test.
void filesTrigger(PropertyFileCard* card, const QString& action)
{
    auto* menu = card->findChild<QMenu*>("fileMenu");
    ASSERT_NE(menu, nullptr);
    auto* entry = menu->findChild<QAction*>("menu_" + action);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
}

} // namespace

// The demo administrator opens Kilimani Heights' files from its page, uploads a
// lease to unit A4 through the sandbox's storage, makes it public, downloads and deletes it.
TEST(PropertyFilesE2e, AUnitsDocumentFromUploadToDeletion)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    auto& properties = Registry::instance().find<PropertyController>();

    // 1. Properties from the side bar, then Kilimani Heights.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/properties"));
    PropertiesScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (list = filesShown<PropertiesScreen>(window)) && list->model()->rowCount() > 0; }, 8000));
    QTest::keyClicks(list->searchField(), "Kilimani Heights");
    int row = -1;
    // The row is searched anew on each poll because filtering moves rows. Finding the name is not
    // enough, as the unfiltered list may hold it too; the limit of two rows shows that the search
    // has taken effect.
    ASSERT_TRUE(spinUntil([&] {
        row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->row(r).propertyName == QStringLiteral("Kilimani Heights"))
                row = r;
        return !properties.isLoading() && list->model()->rowCount() <= 2 && row >= 0;
    }, 8000));
    list->model()->requestRowAction(row, "view");
    PropertyDetailsScreen* details = nullptr;
    QPushButton* manage = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (details = filesShown<PropertyDetailsScreen>(window)) && (manage = filesShown<QPushButton>(window, "manageImagesButton"));
    }, 8000)) << app.shownErrors().toStdString();
    const qint64 propertyId = properties.selectedProperty()->id.value();

    // 2. Its files through "Manage Images".
    manage->click();
    PropertyFilesScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = filesShown<PropertyFilesScreen>(window)) && !page->controller()->isLoading(); }, 8000));
    EXPECT_EQ(page->title(), "Kilimani Heights Files");
    EXPECT_TRUE(app.showsRoute("/agent/properties/" + QString::number(propertyId) + "/files"));
    ASSERT_GT(page->controller()->files()->size(), 10);

    // 3. Unit level, unit A4, the documents.
    auto* level = page->findChild<QComboBox*>("levelPicker");
    level->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself. The unit picker below needs the same.
    Q_EMIT level->activated(1);
    auto* unit = page->findChild<QComboBox*>("unitPicker");
    const int a4 = unit->findText("A4");
    ASSERT_GE(a4, 0);
    unit->setCurrentIndex(a4);
    Q_EMIT unit->activated(a4);
    page->findChild<ScrollHintTabStrip*>()->bar()->setCurrentIndex(3);
    // Both conditions count: the tab's file type must have changed and the load for it must have
    // ended before the unit is read.
    ASSERT_TRUE(spinUntil([&] { return page->selectedFileType() == "document" && !page->controller()->isLoading(); }, 8000));
    const qint64 a4Id = page->selectedUnitId().value();

    // 4. Upload a small PDF to the unit.
    const QString name = "e2e-lease-A4.pdf";
    const QString source = QDir(testDataDir()).filePath(name);
    const QByteArray pdf("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
    {
        // The inner scope closes the file, which flushes its bytes to disk before the dialog can
        // pick it.
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
    }
    // Answers the dialog's request for a file at once with this name and path. The picker is set
    // on the class, not on one dialog, so it stays in force until the last line of the test clears
    // it.
    UploadPropertyFileDialog::setFilePicker([source, name](QWidget*) -> QCoro::Task<std::optional<PropertyFilesController::PickedFile>> {
        co_return PropertyFilesController::PickedFile{name, source};
    });
    page->findChild<QPushButton*>("uploadFileButton")->click();
    UploadPropertyFileDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        return h && (dialog = qobject_cast<UploadPropertyFileDialog*>(h->content()));
    }));
    EXPECT_EQ(dialog->selectedUnit(), a4Id);
    dialog->findChild<QPushButton*>("selectFileButton")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->selectedFile().has_value(); }));
    dialog->submitButton()->click();
    // A closed dialog alone would not prove the upload, so the new name must also have reached the
    // controller's list.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr && filesListed(page, name); }, 10000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("File uploaded successfully"));
    PropertyFileCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = filesCardNamed(page, name)) != nullptr; }));
    EXPECT_EQ(card->file().unitId, a4Id);
    EXPECT_EQ(card->file().fileCategory, QString("document"));

    // 5. Public.
    filesTrigger(card, "toggle_public");
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("File is now public"); }, 8000))
        << app.shownErrors().toStdString();
    // The card is looked up again instead of reusing the old pointer, and the poll goes on until
    // the card found carries the new flag. The steps below use this card.
    ASSERT_TRUE(spinUntil([&] { return (card = filesCardNamed(page, name)) && card->file().isPublic; }, 8000));

    // 6. Download into a folder of the test's own.
    const QString folder = QDir(testDataDir()).filePath("downloads");
    QDir().mkpath(folder);
    app.ui().saveFolder = folder;
    card->findChild<QToolButton*>("downloadButton")->click();
    QString saved;
    ASSERT_TRUE(spinUntil([&] {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        if (!files.isEmpty())
            saved = QDir(folder).filePath(files.first());
        return !saved.isEmpty();
    }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith("e2e-lease-A4-"));
    QFile got(saved);
    // A file can appear in the folder before its last byte is written, so the length is awaited
    // before the contents are compared.
    ASSERT_TRUE(spinUntil([&] { return got.size() == pdf.size(); }));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), pdf);

    // 7. Delete it.
    app.ui().confirmAnswer = true;
    // Deletion starts only once the controller has finished its earlier work. The confirmation
    // answer is already set by then, because the action asks for it.
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->isBusy(); }));
    filesTrigger(card, "delete");
    ASSERT_TRUE(spinUntil([&] { return !filesListed(page, name) && !page->controller()->isLoading(); }, 8000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("File deleted successfully"));
    EXPECT_EQ(app.shownErrors(), QString());
    // Clears the picker shared by the class, so that a later test in the same process does not
    // receive this test's file.
    UploadPropertyFileDialog::setFilePicker({});
}
