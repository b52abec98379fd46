/*
 * Checks the shared maintenance portal pieces: chip colours and texts, the rules for picked files,
 * the reuse of finished uploads, the form section that lists attachments, and the card that shows
 * stored documents. Pickers, uploads and file downloads are replaced by in-process fakes, so the
 * results depend on fixed inputs. Coroutines are driven to completion with runTask, while effects
 * that arrive through the event loop are awaited with spinUntil before they are read. The picker
 * is installed through static setters rather than on an object, so it outlives the test that set
 * it.
 */
#include "foundation/async.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "portal_maintenance/screens/maintenance_documents_card.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Must stay a decodable image: the documents card test serves it as photo.png and waits for both
// the thumbnail and the preview to finish loading it.
const QByteArray kSharedPng = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000"
                                                  "1049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");

// Registers its window as the dialog root for the lifetime of one test. The destructor body runs
// before the members are destroyed, so the root is cleared while the window still exists. Members
// go in reverse order, so the bridge outlives the window and the widgets parented to it.
struct SharedWindow {
    SharedWindow()
    {
        window.resize(1280, 900);
        window.show();
        DialogUtils::setRootWindow(&window);
    }
    ~SharedWindow() { DialogUtils::setRootWindow(nullptr); }
    RecordingUiBridge ui;
    QWidget window;
};

} // namespace

TEST(PortalChips, ColourFamiliesAndTexts)
{
    using PortalChips::Shades;
    // One row of the table; the status flag selects the status functions or the priority
    // functions. Colours are written as 0xAARRGGBB, so the comparison with rgba() covers the alpha
    // as well.
    struct Case {
        std::optional<QString> value;
        bool status;
        QRgb fill;
        QRgb border;
        QRgb text;
        QString shown;
    };
    // The lookup ignores case, and an unknown word falls back to the grey family but keeps its own
    // text: "on_hold_x" turns into "On Hold X". A missing value is grey too and reads "N/A".
    const QList<Case> cases{
        {QString("completed"), true, 0xFFE8F5E9, 0xFFA5D6A7, 0xFF2E7D32, "Completed"},
        {QString("Completed"), true, 0xFFE8F5E9, 0xFFA5D6A7, 0xFF2E7D32, "Completed"},
        {QString("in_progress"), true, 0xFFE3F2FD, 0xFF90CAF9, 0xFF1565C0, "In Progress"},
        {QString("pending"), true, 0xFFFFF3E0, 0xFFFFCC80, 0xFFEF6C00, "Pending"},
        {QString("cancelled"), true, 0xFFFFEBEE, 0xFFEF9A9A, 0xFFC62828, "Cancelled"},
        {QString("archived"), true, 0xFFFAFAFA, 0xFFEEEEEE, 0xFF424242, "Archived"},
        {QString("on_hold_x"), true, 0xFFFAFAFA, 0xFFEEEEEE, 0xFF424242, "On Hold X"},
        {std::nullopt, true, 0xFFFAFAFA, 0xFFEEEEEE, 0xFF424242, "N/A"},
        {QString("Urgent"), false, 0xFFFFEBEE, 0xFFEF9A9A, 0xFFC62828, "Urgent"},
        {QString("high"), false, 0xFFFFF3E0, 0xFFFFCC80, 0xFFEF6C00, "High"},
        {QString("medium"), false, 0xFFFFFDE7, 0xFFFFF59D, 0xFFF9A825, "Medium"},
        {QString("low"), false, 0xFFE8F5E9, 0xFFA5D6A7, 0xFF2E7D32, "Low"},
        {QString("very_low"), false, 0xFFFAFAFA, 0xFFEEEEEE, 0xFF424242, "Very Low"},
        {std::nullopt, false, 0xFFFAFAFA, 0xFFEEEEEE, 0xFF424242, "N/A"},
    };
    for (const Case& c : cases) {
        const Shades s = c.status ? PortalChips::statusShades(c.value) : PortalChips::priorityShades(c.value);
        const QString text = c.status ? PortalChips::statusText(c.value) : PortalChips::priorityText(c.value);
        SCOPED_TRACE(c.value.value_or("<none>").toStdString());
        EXPECT_EQ(s.fill.rgba(), c.fill);
        EXPECT_EQ(s.border.rgba(), c.border);
        EXPECT_EQ(s.text.rgba(), c.text);
        EXPECT_EQ(text, c.shown);
    }
    // The second argument replaces the default "N/A" when there is no value.
    EXPECT_EQ(PortalChips::statusText(std::nullopt, "HAKUNA"), QString("HAKUNA"));
    // The table column and the chip widget take the same three shades.
    const QVariantList colours = PortalChips::delegateColours(PortalChips::statusShades(QString("pending"))).toList();
    // The order here is fill, text, border, unlike the table above, which has the border second.
    // Code that reads the list by position depends on it. The size is asserted first because at()
    // must not go past the end.
    ASSERT_EQ(colours.size(), 3);
    EXPECT_EQ(colours.at(0).value<QColor>().rgba(), 0xFFFFF3E0);
    EXPECT_EQ(colours.at(1).value<QColor>().rgba(), 0xFFEF6C00);
    EXPECT_EQ(colours.at(2).value<QColor>().rgba(), 0xFFFFCC80);
    // The chip is created without a parent, so the unique_ptr has to delete it.
    std::unique_ptr<PlainLabel> chip(PortalChips::chip("IN PROGRESS", PortalChips::statusShades(QString("in_progress")), "statusChip"));
    EXPECT_EQ(chip->textFormat(), Qt::PlainText);
    EXPECT_TRUE(chip->text().endsWith("IN PROGRESS"));
    EXPECT_TRUE(chip->styleSheet().contains("#1565c0", Qt::CaseInsensitive));
}

TEST(MaintenanceUploadKeeperTest, ARetryWithTheSameInputsReusesThePayloadsAndAnyChangeUploadsAgain)
{
    MaintenanceUploadKeeper keeper;
    int uploads = 0;
    bool fail = false;
    QStringList lastVisibilities;
    // The fake captures the locals by reference, which works because runTask finishes each call
    // before the test moves on. It takes its arguments by value, since a coroutine's reference
    // parameters can dangle once it suspends.
    MaintenanceUploadKeeper::Upload upload = [&](QList<MaintenancePickedFile> files, QStringList visibilities, QJsonValue,
                                                 QJsonValue) -> QCoro::Task<QList<QJsonObject>> {
        // Counted before the failure check, so a failed attempt uses up a number too. The number
        // also goes into each upload_id, giving "a.png2" on the second call, so a repeated upload
        // would be visible in the payload itself.
        ++uploads;
        lastVisibilities = visibilities;
        if (fail)
            throw std::runtime_error("Failed to upload a.png to storage.");
        QList<QJsonObject> out;
        for (const MaintenancePickedFile& f : files)
            out << QJsonObject{{"upload_id", f.name + QString::number(uploads)}};
        co_return out;
    };
    // Two identical entries on purpose: duplicates are not merged, and each gets its own payload.
    const QList<MaintenancePickedFile> files{{"a.png", 3, "abc", true}, {"a.png", 3, "abc", true}};
    const QJsonValue property(7);
    const QJsonValue noUnit(QJsonValue::Null);

    // A failed upload keeps nothing.
    fail = true;
    EXPECT_THROW(runTask(keeper.payloadsFor(files, "landlord", property, noUnit, upload)), std::runtime_error);
    EXPECT_FALSE(keeper.holds(files, "landlord", property, noUnit));
    fail = false;

    const QList<QJsonObject> first = runTask(keeper.payloadsFor(files, "landlord", property, noUnit, upload));
    EXPECT_EQ(uploads, 2);
    // The single visibility chosen for the form is repeated once per file.
    EXPECT_EQ(lastVisibilities, QStringList({"landlord", "landlord"}));
    EXPECT_EQ(first.size(), 2);
    // Equal payloads and an unchanged counter together show that the callback was not run again; a
    // new upload would have produced "a.png3".
    EXPECT_EQ(runTask(keeper.payloadsFor(files, "landlord", property, noUnit, upload)), first);
    EXPECT_EQ(uploads, 2);

    struct Change {
        const char* what;
        QList<MaintenancePickedFile> files;
        QString visibility;
        QJsonValue property;
        QJsonValue unit;
    };
    // Each row differs from the one before it in a single input, so earlier changes are carried
    // along: the unit row still has property 8. The last row keeps the name and the size of 3 and
    // only turns "abc" into "abd", so comparing names and sizes would not be enough.
    const QList<Change> changes{
        {"visibility", files, "tenant", property, noUnit},
        {"property", files, "tenant", QJsonValue(8), noUnit},
        {"unit", files, "tenant", QJsonValue(8), QJsonValue(81)},
        {"a file removed", {files.first()}, "tenant", QJsonValue(8), QJsonValue(81)},
        {"other bytes", {{"a.png", 3, "abd", true}}, "tenant", QJsonValue(8), QJsonValue(81)},
    };
    // Starts at 2, for the failed attempt and the first success, and reaches 7 after the five
    // changes.
    int expected = 2;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        runTask(keeper.payloadsFor(c.files, c.visibility, c.property, c.unit, upload));
        expected += 1;
        EXPECT_EQ(uploads, expected);
    }
    // The inputs checked next are those of the last successful upload, so only drop() accounts for
    // them no longer being held.
    keeper.drop();
    EXPECT_FALSE(keeper.holds(changes.last().files, "tenant", QJsonValue(8), QJsonValue(81)));
}

TEST(MaintenanceAttachmentsTexts, SizesExtensionsAndVisibilities)
{
    // Sizes are divided by 1024 and keep one decimal: 12800 / 1024 = 12.5, and 2048 is shown as
    // "2.0", not "2".
    EXPECT_EQ(MaintenanceAttachments::sizeText(12800), QString("12.5 KB"));
    EXPECT_EQ(MaintenanceAttachments::sizeText(2048), QString("2.0 KB"));
    EXPECT_EQ(MaintenanceAttachments::extensions().size(), 14);
    QStringList values;
    for (const auto& v : MaintenanceAttachments::visibilities())
        values << v.first;
    // The order matters as well as the content: the section test selects index 1 and expects
    // "landlord".
    EXPECT_EQ(values, QStringList({"agent", "landlord", "tenant", "vendor", "our_team", "public"}));
    // Without any picker installed nothing is picked.
    MaintenanceAttachments::setPicker({});
    MaintenanceAttachments::setNativePicker({});
    EXPECT_TRUE(runTask(MaintenanceAttachments::pick(nullptr)).isEmpty());
}

// The picker keeps the files the back end stores and refuses the others
// at once, in one error box naming each file with its rule.
TEST(MaintenanceAttachmentsTexts, FilesOfAnotherTypeOrTooLargeAreRefusedWhenPicked)
{
    RecordingUiBridge ui;
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        // The size field is set apart from the bytes: scan.pdf claims 30 MB with no content and is
        // still refused, so the limit is judged by the field. limit.pdf sits exactly on the
        // maximum and is kept, the upper-case PNG extension is accepted, and README is refused for
        // having no extension.
        co_return QList<MaintenancePickedFile>{{"setup.exe", 100, QByteArray(100, 'x'), true},
                                               {"photo.PNG", 12800, QByteArray(12800, 'x'), true},
                                               {"scan.pdf", 30 * 1024 * 1024, QByteArray(), true},
                                               {"limit.pdf", MaintenanceAttachments::maxBytes(), QByteArray(), true},
                                               {"README", 10, QByteArray(10, 'x'), true}};
    });
    const QList<MaintenancePickedFile> kept = runTask(MaintenanceAttachments::pick(nullptr));
    QStringList names;
    for (const MaintenancePickedFile& f : kept)
        names << f.name;
    EXPECT_EQ(names, QStringList({"photo.PNG", "limit.pdf"}));
    // Three files are refused but a single box is expected. Waiting for it also guarantees that
    // last() below has an entry to return.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.shown.last().title, "Files Not Attached");
    const QString text = ui.shown.last().message;
    EXPECT_TRUE(text.contains("\"setup.exe\" cannot be attached: only JPG, JPEG, PNG, GIF, WEBP, PDF, DOC, DOCX, XLS, XLSX, PPT, PPTX, TXT, CSV files are accepted."))
        << text.toStdString();
    // The amount is in units of 1024 * 1024 bytes, so 30 * 1024 * 1024 gives "30.0 MB".
    EXPECT_TRUE(text.contains("\"scan.pdf\" cannot be attached: it is 30.0 MB, and a file may be at most 20 MB.")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"README\" cannot be attached")) << text.toStdString();
    MaintenanceAttachments::setPicker({});
}

TEST(MaintenanceAttachmentsSectionTest, PicksListsAndChecksTheVisibility)
{
    SharedWindow w;
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"photo.png", 12800, QByteArray(12800, 'x'), true},
                                               {"<b>quote</b>.pdf", 2048, QByteArray(2048, 'y'), true}};
    });
    FormDialog::Options options;
    options.title = "Form";
    auto* dialog = new FormDialog(options, &w.window);
    auto* section = new MaintenanceAttachmentsSection(dialog, {});
    // The task stays pending while the dialog is open and is awaited at the end, after cancel().
    auto opened = FormDialog::open(dialog, &w.window);

    QPushButton* pick = section->pickButton();
    EXPECT_EQ(pick->text(), QString("Attach files"));
    // isVisibleTo asks whether the field would show if the dialog did, so the answer does not
    // depend on the dialog being on screen. With no files the visibility is not required and the
    // form validates.
    EXPECT_FALSE(section->visibilityField()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->validate());

    runTask(section->pick());
    EXPECT_EQ(pick->text(), QString("Attachments (2)"));
    QStringList sizes;
    for (auto* l : dialog->findChildren<PlainLabel*>("attachmentSize"))
        sizes << l->text();
    EXPECT_EQ(sizes, QStringList({"12.5 KB", "2.0 KB"}));
    // One of the picked names contains markup; plain text format makes it appear literally instead
    // of as bold text.
    for (auto* l : dialog->findChildren<PlainLabel*>("attachmentName"))
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_TRUE(section->visibilityField()->isVisibleTo(dialog));
    // Nothing is preselected, so the form stays invalid until the user makes a choice.
    EXPECT_EQ(section->visibilityBox()->currentIndex(), -1);
    EXPECT_FALSE(dialog->validate());
    EXPECT_TRUE(dialog->findChild<PlainLabel*>()); // the message shows under the field
    bool said = false;
    // The visibility check matters because a label that exists but is hidden would not tell the
    // user anything.
    for (auto* l : dialog->findChildren<PlainLabel*>())
        said = said || (l->text() == "Please select attachment visibility." && l->isVisibleTo(dialog));
    EXPECT_TRUE(said);

    section->visibilityBox()->setCurrentIndex(1);
    EXPECT_EQ(section->visibility(), QString("landlord"));
    EXPECT_TRUE(dialog->validate());

    // A second pick appends; the remove buttons carry the file's name.
    runTask(section->pick());
    // The picker returns the same two files again and they are not merged, hence 2 + 2 = 4.
    EXPECT_EQ(section->files().size(), 4);
    auto removes = dialog->findChildren<QToolButton*>("removeAttachment");
    ASSERT_EQ(removes.size(), 4);
    EXPECT_EQ(removes.first()->accessibleName(), QString("Remove photo.png"));

    section->setSubmitting(true);
    EXPECT_FALSE(pick->isEnabled());
    EXPECT_FALSE(section->visibilityBox()->isEnabled());
    section->setSubmitting(false);

    // Later files move up after each removal, so index 0 is valid every time. Three removals leave
    // one file and the chosen visibility stays; removing the last one clears the choice and hides
    // the field.
    for (int i = 0; i < 3; ++i)
        section->remove(0);
    EXPECT_EQ(section->visibility(), QString("landlord"));
    section->remove(0);
    EXPECT_TRUE(section->files().isEmpty());
    EXPECT_EQ(section->visibility(), QString());
    EXPECT_EQ(pick->text(), QString("Attach files"));
    EXPECT_FALSE(section->visibilityField()->isVisibleTo(dialog));

    // Cancelling ends the open dialog, which lets the task from FormDialog::open finish; it is
    // moved because a task cannot be copied.
    dialog->cancel();
    runTask(std::move(opened));
}

TEST(MaintenanceDocumentsCardTest, StripOfImagesRowsForAllAndLinksOnlyWhereAllowed)
{
    SharedWindow w;
    FixtureHttpServer server;
    server.on("GET", "/files/photo.png", FixtureResponse::text(200, kSharedPng, "image/png"));
    server.on("GET", "/files/broken.png", FixtureResponse::text(404, "missing", "text/plain"));
    const QString base = server.baseUrl();
    // Each entry covers one case: a view link, a download link with no type so that the name
    // decides, a PDF, a link to another host, and an entry with neither name nor link.
    const QList<QJsonObject> documents{
        {{"file_name", "photo.png"}, {"file_type", "image/png"}, {"view_url", base + "/files/photo.png"}},
        {{"file_name", "SITE.JPG"}, {"download_url", base + "/files/broken.png"}},
        {{"file_name", "quote.pdf"}, {"file_type", "application/pdf"}, {"download_url", base + "/files/quote.pdf"}},
        {{"file_name", "elsewhere.png"}, {"view_url", "http://files.example.com/a.png"}},
        {{"file_type", "image/webp"}},
    };
    auto* card = new MaintenanceDocumentsCard(documents, {}, &w.window);
    card->show();

    // Images by type or by name in any case; the PDF only among the rows.
    EXPECT_EQ(card->findChildren<QPushButton*>("documentThumbnail").size(), 2);
    // The image on another host and the webp without any link still get a thumbnail, but not a
    // linked one. With the two above, that makes four images out of five documents.
    EXPECT_EQ(card->findChildren<QPushButton*>("documentThumbnailNoLink").size(), 2);
    QStringList names;
    for (auto* row : card->findChildren<QWidget*>("documentRow"))
        names << row->findChild<PlainLabel*>("documentName")->text();
    // Rows follow the order of the documents, and a missing file name is shown as "Attachment".
    EXPECT_EQ(names, QStringList({"photo.png", "SITE.JPG", "quote.pdf", "elsewhere.png", "Attachment"}));
    QList<bool> viewable;
    for (auto* b : card->findChildren<QToolButton*>("documentViewButton"))
        viewable << b->isEnabled();
    EXPECT_EQ(viewable, QList<bool>({true, true, true, false, false}));
    EXPECT_EQ(card->findChildren<PlainLabel*>("documentType").last()->text(), QString("image/webp"));

    auto images = card->findChildren<CachedImageWidget*>("thumbnailImage");
    // Only the two linked thumbnails contain an image widget.
    ASSERT_EQ(images.size(), 2);
    // Loading is asynchronous, so both outcomes are awaited: the PNG loads, and the 404 must end
    // as failed rather than stay pending.
    ASSERT_TRUE(spinUntil([&] { return images[0]->phase() == CachedImageWidget::Phase::Loaded && images[1]->failed(); }));

    // The PDF's view button opens the preview with its link as plain text.
    card->findChildren<QToolButton*>("documentViewButton").at(2)->click();
    ModalHost* host = nullptr;
    // The lambda stores the dialog while testing for it, so host is valid only once this assertion
    // has passed.
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&w.window)) != nullptr; }));
    EXPECT_EQ(host->content()->findChild<PlainLabel*>("previewNotice")->text(), QString("Preview is not available for this file type."));
    EXPECT_EQ(host->content()->findChild<PlainLabel*>("previewLink")->text(), base + "/files/quote.pdf");
    host->content()->findChild<QPushButton*>("previewCloseButton")->click();
    // The closed preview must be gone before the next step, or topDialog would return it again.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&w.window) == nullptr; }));

    // A thumbnail opens the image preview; one without a link opens nothing.
    card->findChildren<QPushButton*>("documentThumbnailNoLink").first()->click();
    // There is no event to wait for when nothing should happen, so the loop runs for a short fixed
    // time to give a wrongly opened dialog a chance to appear.
    spinFor(50);
    EXPECT_EQ(ModalHost::topDialog(&w.window), nullptr);
    card->findChildren<QPushButton*>("documentThumbnail").first()->click();
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&w.window)) != nullptr; }));
    EXPECT_EQ(host->content()->findChild<PlainLabel*>("previewTitle")->text(), QString("photo.png"));
    // The dialog opens before its image has arrived; the label with this name appears only after
    // loading.
    ASSERT_TRUE(spinUntil([&] { return host->content()->findChild<QLabel*>("previewImageLoaded") != nullptr; }));
    host->content()->findChild<QPushButton*>("previewCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&w.window) == nullptr; }));
}

TEST(MaintenanceDocumentsCardTest, NoDocumentsSaysSo)
{
    SharedWindow w;
    MaintenanceDocumentsCard::Options small;
    small.bodyPixels = 12.5;
    auto* card = new MaintenanceDocumentsCard({}, small, &w.window);
    auto* empty = card->findChild<PlainLabel*>("noAttachments");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QString("No attachments available for this request."));
    // With no documents the strip is not created at all, rather than created and hidden.
    EXPECT_EQ(card->findChild<QWidget*>("documentStrip"), nullptr);
}
