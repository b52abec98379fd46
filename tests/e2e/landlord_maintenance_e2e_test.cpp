#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QByteArray kLandlordPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");

template <class Dialog>
Dialog* topDialogOf(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<Dialog*>(h->content()) : nullptr;
}

std::optional<qint64> requestWithDocuments(LandlordApiService& api)
{
    const MaintenanceListResponse list = runTask(api.getMaintenanceRequests(1, 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    for (const MaintenanceListItem& row : list.rows()) {
        const MaintenanceResponse one = runTask(api.getMaintenanceById(QString::number(*row.id)));
        if (one.data && one.data->documents && one.data->documents->size() >= 2)
            return row.id;
    }
    return std::nullopt;
}

} // namespace

// Peter Kamau opens Maintenance from the side bar, reads his requests as a
// table and as cards, opens a request with its previews, and raises, edits
// and deletes a request with an attachment.
TEST(LandlordMaintenanceE2e, ListRequestPageAndRaiseEditDeleteWithAnAttachment)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::landlord(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();

    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/landlord/maintenance")));
    LandlordMaintenanceScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<LandlordMaintenanceScreen>(window)) && list->model()->rowCount() == 5; },
                          15000))
        << app.shownErrors().toStdString();
    auto& c = Registry::instance().find<LandlordMaintenanceController>();
    EXPECT_GE(c.totalItems(), 44);
    EXPECT_GE(c.totalPages(), 9);
    EXPECT_TRUE(list->scaffold()->isWide());
    EXPECT_EQ(list->findChild<PlainLabel*>("requestsFound")->text(), QStringLiteral("%1 requests found").arg(c.totalItems()));
    EXPECT_TRUE(list->scaffold()->table()->isVisibleTo(window));

    // The cards at a narrow width, then the table again.
    window->resize(900, 900);
    ASSERT_TRUE(spinUntil([&] { return !list->scaffold()->isWide() && list->scaffold()->cards()->isVisibleTo(window); }));
    window->resize(1400, 900);
    ASSERT_TRUE(spinUntil([&] { return list->scaffold()->isWide(); }));

    // A seeded request with a photo and a PDF quote.
    auto& api = Registry::instance().find<LandlordApiService>();
    const auto seeded = requestWithDocuments(api);
    ASSERT_TRUE(seeded);
    c.navigateToMaintenanceDetails(QString::number(*seeded));
    LandlordMaintenanceDetailsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (page = e2e::shownPage<LandlordMaintenanceDetailsScreen>(window)) && page->body() == LandlordMaintenanceDetailsScreen::Body::Record;
    }, 15000)) << app.shownErrors().toStdString();
    for (const char* card : {"basicInfoCard", "statusInfoCard", "costInfoCard", "attachmentsCard"})
        EXPECT_TRUE(page->findChild<QWidget*>(card)) << card;
    CachedImageWidget* thumb = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        thumb = page->findChild<CachedImageWidget*>("thumbnailImage");
        return thumb && thumb->phase() == CachedImageWidget::Phase::Loaded;
    }, 15000));
    page->findChild<QPushButton*>("documentThumbnail")->click();
    ModalHost* preview = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (preview = ModalHost::topDialog(window)) && preview->content()->findChild<QLabel*>("previewImageLoaded"); },
                          15000));
    preview->content()->findChild<QPushButton*>("previewCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }));
    const MaintenanceResponse seededRecord = runTask(api.getMaintenanceById(QString::number(*seeded)));
    const qint64 propertyId = *seededRecord.data->propertyId;

    // Raise a request with a photo from the list page's add button.
    ASSERT_TRUE(spinUntil([&] { return !page->scaffold()->backButton() || page->scaffold()->backButton()->isEnabled(); }));
    page->scaffold()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return (list = e2e::shownPage<LandlordMaintenanceScreen>(window)) != nullptr; }, 15000));
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"burst-pipe.png", kLandlordPng.size(), kLandlordPng, true}};
    });
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }, 15000));
    list->scaffold()->primaryButton()->click();
    landlord::AddMaintenanceRequestDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = topDialogOf<landlord::AddMaintenanceRequestDialog>(window)) != nullptr; }));
    add->findChild<QLineEdit*>("titleField")->setText("Burst pipe in the basement");
    add->findChild<QLineEdit*>("propertyIdField")->setText(QString::number(propertyId));
    add->findChild<QLineEdit*>("costEstimateField")->setText("7500");
    add->findChild<QLineEdit*>("vendorNameField")->setText("Westlands Plumbing Works");
    runTask(add->attachments()->pick());
    add->attachments()->visibilityBox()->setCurrentIndex(1);
    ASSERT_TRUE(spinUntil([&] { return add->submitButton()->isEnabled(); }, 15000));
    add->submit();
    ASSERT_TRUE(spinUntil([&] { return topDialogOf<landlord::AddMaintenanceRequestDialog>(window) == nullptr; }, 20000))
        << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request created successfully")) << app.shownErrors().toStdString();

    const std::optional<QString> search = QStringLiteral("Burst pipe in the basement");
    const MaintenanceListResponse found = runTask(api.getMaintenanceRequests(1, 5, std::nullopt, std::nullopt, std::nullopt, search));
    ASSERT_EQ(found.rows().size(), 1);
    const QString newId = QString::number(*found.rows().first().id);
    c.navigateToMaintenanceDetails(newId);
    ASSERT_TRUE(spinUntil([&] {
        return (page = e2e::shownPage<LandlordMaintenanceDetailsScreen>(window)) && page->body() == LandlordMaintenanceDetailsScreen::Body::Record &&
               page->titleText() == "Burst pipe in the basement";
    }, 15000));
    QStringList names;
    for (auto* l : page->findChildren<PlainLabel*>("documentName"))
        names << l->text();
    EXPECT_EQ(names, QStringList({"burst-pipe.png"}));

    // Edit it from its page.
    Q_EMIT page->scaffold()->actionRequested(QStringLiteral("edit"));
    landlord::EditMaintenanceRequestDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = topDialogOf<landlord::EditMaintenanceRequestDialog>(window)) != nullptr; }));
    EXPECT_EQ(edit->findChild<QLineEdit*>("costEstimateField")->text(), QString("7500.0"));
    edit->findChild<QLineEdit*>("titleField")->setText("Burst pipe in the basement (fixed)");
    ASSERT_TRUE(spinUntil([&] { return edit->submitButton()->isEnabled(); }, 15000));
    edit->submit();
    ASSERT_TRUE(spinUntil([&] {
        return topDialogOf<landlord::EditMaintenanceRequestDialog>(window) == nullptr &&
               page->body() == LandlordMaintenanceDetailsScreen::Body::Record && page->titleText() == "Burst pipe in the basement (fixed)";
    }, 20000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request updated successfully"));

    // Delete it: the list opens, and the request is gone.
    Q_EMIT page->scaffold()->actionRequested(QStringLiteral("delete"));
    ModalHost* confirm = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (confirm = ModalHost::topDialog(window)) && confirm->content()->findChild<QPushButton*>("confirmButton"); }));
    confirm->content()->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/landlord/maintenance")); }, 20000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request deleted successfully"));
    EXPECT_THROW(runTask(api.getMaintenanceById(newId)), std::exception);
}
