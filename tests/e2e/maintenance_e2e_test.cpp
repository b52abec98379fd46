/*
 * Checks the request page and the add dialog end to end, against a running app. The first half
 * finds a stored request with documents through the API, opens its route and compares the wide and
 * narrow layouts. The second half opens the add dialog, fills it with values taken from the
 * controller's lists, submits it, then finds the new request by title and opens its page. Both
 * halves use the same window, so its width is set back before the dialog opens.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/cached_image_widget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Both file contents live at namespace scope because the file picker lambda further down captures
// nothing and still has to reach them.
const QByteArray kE2ePng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");
const QByteArray kE2ePdf("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");

// Visibility is judged relative to the window, so pages hidden inside it are passed over. Null
// means no such page is on show yet, which lets callers poll it.
MaintenanceDetailsScreen* shownDetails(QWidget* window)
{
    for (auto* p : window->findChildren<MaintenanceDetailsScreen*>())
        if (p->isVisibleTo(window))
            return p;
    return nullptr;
}

// Asks for up to 100 requests and fetches them one by one, in the order the list gave them, until
// one has at least two documents. The result is empty when none of them has.
std::optional<qint64> newestWithDocuments(AgentMaintenanceApiService& api)
{
    MaintenanceRequestQuery q;
    q.limit = 100;
    const MaintenanceListResponse list = runTask(api.getMaintenanceRequests(q));
    for (const MaintenanceListItem& row : list.data->data.value_or(QList<MaintenanceListItem>())) {
        const MaintenanceResponse one = runTask(api.getMaintenanceRequestById(QString::number(*row.id)));
        if (one.data && one.data->documents && one.data->documents->size() >= 2)
            return row.id;
    }
    return std::nullopt;
}

// The demo administrator opens a seeded request with its documents at both widths, then logs a request with a
// PNG and a PDF through the add dialog and the real pre-signed upload, and finds both on its page.
TEST(MaintenanceE2e, SeededRequestPageAndANewRequestWithTwoAttachments)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    // The width is set before the route opens, so the page is first laid out for the desktop.
    window->resize(1400, 900);
    auto& api = Registry::instance().find<AgentMaintenanceApiService>();
    const auto seeded = newestWithDocuments(api);
    ASSERT_TRUE(seeded);

    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/%1").arg(*seeded));
    MaintenanceDetailsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (page = shownDetails(window)) && page->body() == MaintenanceDetailsScreen::Body::Record;
    }, 10000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(page->isDesktopLayout());
    for (const char* card : {"basicInfoCard", "statusInfoCard", "costInfoCard", "slaInfoCard", "ledgerLinksCard", "documentsCard"})
        EXPECT_TRUE(page->findChild<QWidget*>(card)) << card;
    CachedImageWidget* thumb = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each try, since the image widget may not exist when the page first
        // shows. Reaching the loaded phase proves that the picture was really fetched, not just
        // given a place.
        thumb = page->findChild<CachedImageWidget*>("documentImage");
        return thumb && thumb->phase() == CachedImageWidget::Phase::Loaded;
    }, 10000));

    window->resize(900, 900);
    // The flag and the new layout's widget are both required, so the thumbnails below are looked
    // for in a page already rebuilt for the narrow width.
    ASSERT_TRUE(spinUntil([&] { return !page->isDesktopLayout() && page->findChild<QWidget*>("mobileLayout"); }));
    EXPECT_FALSE(page->findChildren<QPushButton*>("documentThumbnail").isEmpty());
    window->resize(1400, 900);

    // A new request with two attachments.
    agent::AddMaintenanceRequestDialog::setFilePicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"leak.png", kE2ePng.size(), kE2ePng, true},
                                               {"quote.pdf", kE2ePdf.size(), kE2ePdf, true}};
    });
    auto& c = Registry::instance().find<MaintenanceController>();
    // Empty while the dialog is open, then holds what it returned. Shared ownership keeps the slot
    // alive for the coroutine even if the test leaves early on a failed assertion.
    auto result = std::make_shared<std::optional<bool>>();
    // The window and the result are passed as arguments, not captured. The lambda object is gone
    // after this statement while the coroutine is still suspended in it; arguments are kept in the
    // coroutine's own frame, captures are not.
    fireAndForget([](QWidget* w, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        *out = co_await agent::AddMaintenanceRequestDialog::open(w);
    }(window, result), "e2e");
    agent::AddMaintenanceRequestDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        return h && (dialog = qobject_cast<agent::AddMaintenanceRequestDialog*>(h->content()));
    }));
    // Both lists must have arrived, because their first entries are taken below and an empty list
    // has none.
    ASSERT_TRUE(spinUntil([&] { return !c.propertiesForDropdown().isEmpty() && !c.vendorsForDropdown().isEmpty(); }, 8000));
    dialog->findChild<QLineEdit*>("titleField")->setText("Broken bathroom tap");
    const QJsonObject property = c.propertiesForDropdown().first();
    dialog->chooseProperty(QVariant::fromValue<qint64>(property.value("id").toInteger()), property.value("property_name").toString());
    // The units follow from the chosen property. Index 1 exists only once the box holds more than
    // one entry.
    ASSERT_TRUE(spinUntil([&] { return dialog->unitBox()->count() > 1; }, 8000));
    dialog->unitBox()->setCurrentIndex(1);
    dialog->chooseVendor(QVariant::fromValue<qint64>(*c.vendorsForDropdown().first().id), "vendor");
    runTask(dialog->_pickAttachments());
    dialog->visibilityBox()->setCurrentIndex(0);
    ASSERT_TRUE(spinUntil([&] { return dialog->submitButton()->isEnabled(); }, 8000));
    dialog->submit();
    // A value appears only when the dialog's coroutine has finished, so this wait covers the
    // uploads and the save as well.
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }, 15000)) << app.shownErrors().toStdString();
    // The first star reaches the optional, the second the dialog's own answer, which must be true.
    EXPECT_TRUE(**result) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Maintenance request created successfully"));

    MaintenanceRequestQuery q;
    q.search = QString("Broken bathroom tap");
    const MaintenanceListResponse found = runTask(api.getMaintenanceRequests(q));
    // Exactly one match is needed for the id below to belong to the request just made, so no other
    // request may match this title.
    ASSERT_EQ(found.data->data->size(), 1);
    const qint64 newId = *found.data->data->first().id;
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/maintenance/%1").arg(newId));
    ASSERT_TRUE(spinUntil([&] {
        // The title is compared as well, because the seeded request's page also shows a record and
        // could satisfy the first two conditions before the route changes.
        return (page = shownDetails(window)) && page->body() == MaintenanceDetailsScreen::Body::Record &&
               page->titleText() == "Broken bathroom tap";
    }, 10000));
    QStringList names;
    for (auto* cell : page->findChildren<QPushButton*>("documentCell"))
        names << cell->accessibleName();
    // The whole list is compared, so a missing, doubled or reordered attachment fails: the files
    // must stand in the order the picker gave them.
    EXPECT_EQ(names, QStringList({"leak.png", "quote.pdf"}));
}

} // namespace
