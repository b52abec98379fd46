/*
 * Takes one landlord's maintenance request through its whole life in the real window: listed,
 * raised, read, edited and deleted. Clicks and typing go through the screens,
 * LandlordMaintenanceController shows when the list has settled, and direct calls to
 * LandlordApiService confirm what the back end really stored. The steps depend on each other: the
 * title search set after raising the request stays in force to the end, so the list is expected to
 * hold one row until the deletion and none after it.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The photo attached below. It has to be a picture that can be decoded, because the test later
// waits for its thumbnail and its preview to load.
const QByteArray kLandlordPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");
// A very small PDF text that serves as the attached quote.
const QByteArray kLandlordPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");

// Gives the content of the topmost dialog if it is of the asked type. Null means either that no
// dialog is open or that another kind lies on top, so a wait for null ends in both cases.
template <class Dialog>
Dialog* topDialogOf(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<Dialog*>(h->content()) : nullptr;
}

// Finds a row's action button by its object name: row 0 with key "delete" is
// "maintenanceAction_0_delete". Null means that the row does not offer the action, which the test
// uses as a result in itself.
QAbstractButton* rowButton(LandlordMaintenanceScreen* list, int row, const QString& key)
{
    return list->findChild<QAbstractButton*>(QStringLiteral("maintenanceAction_%1_%2").arg(row).arg(key));
}

} // namespace

// Peter Kamau opens Maintenance from the side bar, pages, filters and searches
// his requests, raises one with a photo and a PDF through the pre-signed
// upload, reads it with its thumbnail, edits it from the list (the description
// stays) and deletes it from the list.
TEST(LandlordMaintenanceE2e, PageFilterSearchThenRaiseReadEditAndDeleteARequest)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    // openShell signs in and sizes the window in one step; an empty string means that it
    // succeeded.
    ASSERT_EQ(app.openShell(e2e::landlord(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();

    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/landlord/maintenance")));
    LandlordMaintenanceScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<LandlordMaintenanceScreen>(window)) && list->model()->rowCount() == 5; },
                          15000))
        << app.shownErrors().toStdString();
    auto& c = Registry::instance().find<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy(); }, 15000));
    // The two limits agree at five rows a page: 44 requests fill eight pages and leave four for a
    // ninth.
    EXPECT_GE(c.list()->state()->total(), 44);
    EXPECT_GE(c.list()->state()->totalPages(), 9);
    EXPECT_TRUE(list->scaffold()->isWide());
    EXPECT_EQ(list->findChild<QLabel*>("requestsFound")->text(), QStringLiteral("%1 requests found").arg(c.list()->state()->total()));

    // Page 2 through the pager.
    QAbstractButton* next = nullptr;
    // The pager's button may be missing or disabled while the first page settles, and a click on a
    // disabled button does nothing.
    ASSERT_TRUE(spinUntil([&] { return (next = list->scaffold()->pager()->findChild<QAbstractButton*>("nextPage")) && next->isEnabled(); }));
    next->click();
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->page() == 2 && !c.list()->state()->isBusy(); }, 15000)) << app.shownErrors().toStdString();
    EXPECT_EQ(list->model()->rowCount(), 5);

    // Pending only, then a search within them.
    QComboBox* status = list->statusBox();
    // The entry is found by its stored value rather than its label, so the wording can change.
    // activated is emitted by hand because Qt sends it only for a user's choice.
    status->setCurrentIndex(status->findData(QStringLiteral("pending")));
    Q_EMIT status->activated(status->currentIndex());
    ASSERT_TRUE(spinUntil([&] { return c.selectedStatus() == QStringLiteral("pending") && !c.list()->state()->isBusy(); }, 15000));
    ASSERT_GT(list->model()->rowCount(), 0);
    for (int row = 0; row < list->model()->rowCount(); ++row)
        EXPECT_EQ(list->model()->row(row).status, QStringLiteral("pending"));
    // The filter was set on page 2, and it must bring the list back to page 1.
    EXPECT_EQ(c.list()->state()->page(), 1);

    // Delete shows only on a request he asked for; a tenant's is refused with the back end's reason.
    ASSERT_TRUE(spinUntil([&] { return rowButton(list, 0, "view") != nullptr; }));
    // Two booleans are compared, so the check works both ways: a landlord's own request must have
    // the button, and a request from anyone else must not.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        EXPECT_EQ(rowButton(list, row, "delete") != nullptr, list->model()->row(row).requestedBy == QStringLiteral("landlord")) << row;
    auto& landlordApi = Registry::instance().find<LandlordApiService>();
    // Up to 100 pending requests are fetched from the service directly, since a tenant's request
    // need not be among the five rows on screen. The loop below keeps the first one it meets.
    const MaintenanceListResponse pending = runTask(landlordApi.getMaintenanceRequests(1, 100, QStringLiteral("pending")));
    ASSERT_TRUE(pending.data && pending.data->data);
    std::optional<qint64> tenants;
    for (const MaintenanceListItem& r : *pending.data->data)
        if (r.requestedBy == QStringLiteral("tenant") && !tenants)
            tenants = r.id;
    ASSERT_TRUE(tenants);
    // The controller is called directly because the row offers no delete button for such a
    // request. The refusal is expected as an error message in the interface, not as an exception
    // out of runTask.
    runTask(c.deleteMaintenanceRequest(QString::number(*tenants)));
    ASSERT_TRUE(spinUntil([&] { return !app.ui().messages("error").isEmpty(); }, 15000));
    EXPECT_EQ(app.ui().messages("error").last(), QStringLiteral("You can delete only a request you raised yourself."));
    EXPECT_TRUE(runTask(landlordApi.getMaintenanceById(QString::number(*tenants))).data.has_value()) << "still there";
    auto* search = list->findChild<DelayedSearchField*>("maintenanceSearch");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Westlands"));
    // The field passes its text on after a delay, so the test waits until the controller holds the
    // whole word and the load it started has ended.
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == QStringLiteral("Westlands") && !c.list()->state()->isBusy(); }, 15000));
    // The search must narrow the pending requests, not replace the status filter.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        EXPECT_EQ(list->model()->row(row).status, QStringLiteral("pending"));
    EXPECT_TRUE(list->resetButton()->isVisible());
    list->resetButton()->click();
    // Reset has to drop both the status and the search, and the full first page of five must be
    // back. The empty search field matters later, as the title is typed into it.
    ASSERT_TRUE(spinUntil([&] { return !c.hasFiltersApplied() && !c.list()->state()->isBusy() && list->model()->rowCount() == 5; }, 15000));
    EXPECT_TRUE(search->text().isEmpty());

    // A property of his for the new request.
    std::optional<qint64> propertyId;
    // Stops at the first row that has a property, since the field is optional and some rows may
    // lack one.
    for (int row = 0; row < list->model()->rowCount() && !propertyId; ++row)
        propertyId = list->model()->row(row).propertyId;
    ASSERT_TRUE(propertyId);

    // Raise a request with a photo and a PDF quote.
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        // Takes the place of the file chooser and hands over both files at once. The lambda
        // captures nothing and uses only constants at namespace scope, so they are still there
        // whenever the coroutine runs.
        co_return QList<MaintenancePickedFile>{{"burst-pipe.png", kLandlordPng.size(), kLandlordPng, true},
                                               {"plumber-quote.pdf", kLandlordPdf.size(), kLandlordPdf, true}};
    });
    list->scaffold()->primaryButton()->click();
    landlord::AddMaintenanceRequestDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = topDialogOf<landlord::AddMaintenanceRequestDialog>(window)) != nullptr; }));
    const QString title = QStringLiteral("Burst pipe in the basement");
    add->findChild<QLineEdit*>("titleField")->setText(title);
    add->findChild<QLineEdit*>("propertyIdField")->setText(QString::number(*propertyId));
    add->findChild<QPlainTextEdit*>("descriptionField")->setPlainText(QStringLiteral("Water pooling under the stairs"));
    add->findChild<QLineEdit*>("costEstimateField")->setText("7500");
    add->findChild<QLineEdit*>("vendorNameField")->setText("Westlands Plumbing Works");
    add->attachments()->pickButton()->click();
    // The picker is a coroutine, so the files may reach the form only after the click has
    // returned.
    ASSERT_TRUE(spinUntil([&] { return add->attachments()->files().size() == 2; }));
    add->attachments()->visibilityBox()->setCurrentIndex(1);
    // A click on a disabled button would be lost, so the test waits until the form accepts being
    // submitted.
    ASSERT_TRUE(spinUntil([&] { return add->submitButton()->isEnabled(); }, 15000));
    add->submitButton()->click();
    // The dialog closing is the sign that the request went through. The longer limit leaves time
    // for the two attachments.
    ASSERT_TRUE(spinUntil([&] { return topDialogOf<landlord::AddMaintenanceRequestDialog>(window) == nullptr; }, 20000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request created successfully")) << app.shownErrors().toStdString();

    // Found by its title, and opened from its row.
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy(); }, 15000));
    search->setFocus();
    QTest::keyClicks(search, title);
    // One row is expected, so no other request in the sandbox may match this title.
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == title && !c.list()->state()->isBusy() && list->model()->rowCount() == 1; }, 15000))
        << app.shownErrors().toStdString();
    // The id is kept now because the last checks ask the back end about the request after its row
    // has gone.
    const QString newId = QString::number(*list->model()->row(0).id);
    ASSERT_NE(rowButton(list, 0, "view"), nullptr);
    rowButton(list, 0, "view")->click();
    LandlordMaintenanceDetailsScreen* page = nullptr;
    // The page can be shown before its data is there, so the wait goes on until its body is the
    // record.
    ASSERT_TRUE(spinUntil([&] {
        return (page = e2e::shownPage<LandlordMaintenanceDetailsScreen>(window)) &&
               page->body() == LandlordMaintenanceDetailsScreen::Body::Record;
    }, 15000)) << app.shownErrors().toStdString();
    EXPECT_EQ(page->titleText(), title);
    QStringList names;
    for (auto* l : page->findChildren<QLabel*>("documentName"))
        names << l->text();
    // The names are sorted so that the check does not depend on the order in which the documents
    // are listed.
    names.sort();
    EXPECT_EQ(names, QStringList({"burst-pipe.png", "plumber-quote.pdf"}));
    CachedImageWidget* thumb = nullptr;
    // The Loaded phase shows more than the name in the list does: the attached photo could be
    // fetched and displayed.
    ASSERT_TRUE(spinUntil([&] {
        thumb = page->findChild<CachedImageWidget*>("thumbnailImage");
        return thumb && thumb->phase() == CachedImageWidget::Phase::Loaded;
    }, 15000));
    page->findChild<QAbstractButton*>("documentThumbnail")->click();
    ModalHost* preview = nullptr;
    // The dialog may open before its picture is ready; the label previewImageLoaded is what marks
    // the picture as shown.
    ASSERT_TRUE(spinUntil([&] { return (preview = ModalHost::topDialog(window)) && preview->content()->findChild<QLabel*>("previewImageLoaded"); },
                          15000));
    preview->content()->findChild<QPushButton*>("previewCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }));

    // Back to the list (its search still in force); the row's edit keeps the description.
    page->scaffold()->backButton()->click();
    // The list screen is looked up again, as the old pointer may not have outlived the visit to
    // the details page. The single row shows that the title search is still applied.
    ASSERT_TRUE(spinUntil([&] {
        return (list = e2e::shownPage<LandlordMaintenanceScreen>(window)) && !c.list()->state()->isBusy() && list->model()->rowCount() == 1;
    }, 15000)) << app.shownErrors().toStdString() << " rows " << (list ? list->model()->rowCount() : -1) << " at "
               << app.shownRoutes().toStdString();
    ASSERT_TRUE(spinUntil([&] { return rowButton(list, 0, "edit") != nullptr; }));
    rowButton(list, 0, "edit")->click();
    landlord::EditMaintenanceRequestDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = topDialogOf<landlord::EditMaintenanceRequestDialog>(window)) != nullptr; }, 15000));
    // The estimate was typed as "7500" and comes back as a decimal number, which the form shows
    // with one decimal place.
    EXPECT_EQ(edit->findChild<QLineEdit*>("costEstimateField")->text(), QString("7500.0"));
    // Only the title is changed, so the checks below can show that saving leaves the other fields
    // alone. The new title still contains the searched text, which keeps the row in the list for
    // the deletion.
    edit->findChild<QLineEdit*>("titleField")->setText(title + " (fixed)");
    ASSERT_TRUE(spinUntil([&] { return edit->submitButton()->isEnabled(); }, 15000));
    edit->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topDialogOf<landlord::EditMaintenanceRequestDialog>(window) == nullptr; }, 20000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request updated successfully"));
    auto& api = Registry::instance().find<LandlordApiService>();
    // The request is read from the back end itself, so the checks do not rest on what the list or
    // the dialog displays.
    const MaintenanceResponse stored = runTask(api.getMaintenanceById(newId));
    ASSERT_TRUE(stored.data);
    EXPECT_EQ(stored.data->title, title + " (fixed)");
    EXPECT_EQ(stored.data->description, QStringLiteral("Water pooling under the stairs"));
    EXPECT_EQ(stored.data->vendorName, QStringLiteral("Westlands Plumbing Works"));
    ASSERT_TRUE(stored.data->documents);
    // Both attachments must survive an edit that did not touch them.
    EXPECT_EQ(stored.data->documents->size(), 2);

    // Delete it from the list: the request is gone.
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && list->model()->rowCount() == 1; }, 15000));
    // The row's buttons may appear after the rows themselves, so the button is awaited on its own
    // before it is clicked.
    ASSERT_TRUE(spinUntil([&] { return rowButton(list, 0, "delete") != nullptr; }));
    rowButton(list, 0, "delete")->click();
    ModalHost* confirm = nullptr;
    // The row's button only opens a confirmation. The wait asks for the confirm button and not
    // just for a dialog, so that the right one is answered.
    ASSERT_TRUE(spinUntil([&] {
        return (confirm = ModalHost::topDialog(window)) && confirm->content()->findChild<QPushButton*>("deleteConfirmButton");
    }));
    confirm->content()->findChild<QPushButton*>("deleteConfirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Maintenance request deleted successfully"); }, 20000))
        << app.shownErrors().toStdString();
    // The title search still applies and its only match is gone, so the list must be empty rather
    // than filled up with other requests.
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && list->model()->rowCount() == 0; }, 15000));
    // An empty list alone could be an effect of the search. Asking for the id directly must fail,
    // which shows that the request itself was deleted.
    EXPECT_THROW(runTask(api.getMaintenanceById(newId)), std::exception);
}
