/*
 * Follows one push broadcast from the administrator who sends it to the tenant who reads it,
 * within a single run of the application. Direct requests to the sandbox supply the tenant's
 * unread count as a reference, independent of what the window shows. That count is noted before
 * sending, must be one higher afterwards, returns to its start when the broadcast is read, and
 * ends at zero. Between the two sign-ins the administrator's own inbox is paged and one of its
 * rows marked read.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "realtime/controllers/broadcast_controller.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/screens/broadcast_confirm_dialog.h"
#include "realtime/screens/broadcast_recipient_pickers.h"
#include "realtime/screens/broadcast_screen.h"
#include "realtime/screens/notifications_screen.h"
#include "realtime/realtime_timings.h"
#include "ui/list/list_views.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Failure messages are streamed into a standard stream, which accepts std::string but not QString.
std::string broadcastE2eText(const QString& s) { return s.toStdString(); }

// Null means that no dialog is open or that the top one holds another type, so the same call
// serves to wait for a dialog to appear and to go away.
template <class T>
T* broadcastLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

// The tenant's unread count as the sandbox holds it.
int tenantUnread(E2eApp& app)
{
    // Signs in with a request of its own, apart from the window's session, so the count can be
    // read while the administrator is signed in.
    const e2e::DemoAccount tenant = e2e::tenant();
    const auto login = app.sandbox().request("POST", "/api/auth/login",
                                             {{"identifier", tenant.email}, {"password", tenant.password}});
    const QByteArray token = login.body.value("data").toObject().value("accessToken").toString().toUtf8();
    const auto inbox = app.sandbox().request("GET", "/api/tenant/notifications?page=1&limit=5", {}, token);
    // A failed login or an unexpected answer leaves the nested lookups empty and yields -1, which
    // cannot be mistaken for an empty inbox. The caller checks the first reading for this.
    return inbox.body.value("data").toObject().value("metadata").toObject().value("unreadCount").toInt(-1);
}

} // namespace

// The primary administrator opens Communications -> Broadcast from the side
// bar, writes a push message to the tenants of Westlands Court and sends it
// after the confirmation; the sandbox reports how many it reached, and the
// tenant who lives there finds her bell risen when she signs in.
TEST(BroadcastE2e, APushBroadcastToAPropertyReachesItsTenant)
{
    // The bell's poll, shortened so the tenant's bell catches up within the test.
    Durations timings = Durations::current();
    timings.of<NotificationTimings>().pollBase = std::chrono::milliseconds(300);
    timings.of<NotificationTimings>().pollSpreadUnit = std::chrono::milliseconds(0);
    // Set up before the application is built, so start-up already sees the short times. Being
    // declared first, it is also destroyed after the application.
    const Durations::TestOverride shortened = Durations::overrideForTesting(timings);
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << broadcastE2eText(app.startError());
    // The baseline for the later counts. With 3 unread here, the sandbox must report 4 after the
    // broadcast and 3 again once it is read.
    const int unreadBefore = tenantUnread(app);
    ASSERT_GE(unreadBefore, 0);
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/communications/broadcast"));
    BroadcastScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<BroadcastScreen>(window)) != nullptr; }))
        << broadcastE2eText(app.shownRoutes());
    QTest::keyClicks(page->messageField(), "The water supply is off on Saturday from 9 am to noon.");

    QComboBox* target = page->pickers()->targetBox();
    const int index = target->findText("Tenants of a Specific Property");
    target->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the signal
    // that opens the property picker is sent by hand.
    Q_EMIT target->activated(index);
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = broadcastLayer<SearchablePickList>(window)) != nullptr; }));
    // More than one row must be there before typing; otherwise the single row awaited next would
    // not prove that the search narrowed the list.
    ASSERT_TRUE(spinUntil([&] { return !picker->isLoading() && picker->list()->count() > 1; }, 10000));
    QTest::keyClicks(picker->searchField(), "Westlands Court");
    QListWidgetItem* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        if (picker->isLoading() || picker->list()->count() != 1)
            return false;
        // The item is fetched again on each try, since a reload of the list may replace the items
        // and leave an older pointer dangling.
        row = picker->list()->item(0);
        return row->text() == "Westlands Court";
    }, 10000));
    // List rows are not widgets, so the click goes to the viewport at the centre of the row's
    // rectangle.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, picker->list()->visualItemRect(row).center());
    ASSERT_TRUE(spinUntil([&] { return broadcastLayer<SearchablePickList>(window) == nullptr; }));
    EXPECT_EQ(page->pickers()->propertyField()->text(), "Westlands Court");

    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    BroadcastConfirmDialog* confirm = nullptr;
    // Pressing send must first bring up the confirmation; the success message is awaited after its
    // own button is pressed.
    ASSERT_TRUE(spinUntil([&] { return (confirm = broadcastLayer<BroadcastConfirmDialog>(window)) != nullptr; }))
        << broadcastE2eText(app.shownErrors());
    QTest::mouseClick(confirm->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("success") == 1; }, 10000)) << broadcastE2eText(app.shownErrors());
    EXPECT_EQ(app.ui().messages("success"), QStringList{"Broadcast dispatched successfully"});
    // A finished send leaves an empty message field and a button that is no longer busy, ready for
    // another broadcast.
    EXPECT_TRUE(page->messageField()->toPlainText().isEmpty());
    EXPECT_FALSE(page->sendButton()->isBusy());
    // Asks the sandbox itself, so a success message without a delivered notification would fail
    // here.
    EXPECT_EQ(tenantUnread(app), unreadBefore + 1);

    // The admin's bell opens her inbox: a table she pages, marking one row read.
    auto* adminBell = window->findChild<QAbstractButton*>("notificationBell");
    ASSERT_NE(adminBell, nullptr);
    QTest::mouseClick(adminBell, Qt::LeftButton);
    NotificationsScreen* adminInbox = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (adminInbox = e2e::shownPage<NotificationsScreen>(window)) != nullptr; }))
        << broadcastE2eText(app.shownRoutes());
    auto& adminNotes = Registry::instance().find<NotificationController>();
    ASSERT_TRUE(spinUntil([&] { return !adminNotes.inbox()->state()->isBusy() && adminNotes.inbox()->state()->total() >= 48; }, 10000));
    // The next button is clicked in code below, and a click on a disabled button does nothing, so
    // the pager must have enabled it first.
    ASSERT_TRUE(spinUntil([&] { return adminInbox->pager()->nextEnabled(); }));
    adminInbox->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return adminNotes.inbox()->state()->page() == 2 && !adminNotes.inbox()->state()->isBusy(); }, 10000));
    // The loop condition stops at the first unread entry of page 2. If the page has none, -1
    // remains and the test fails before clicking.
    int unreadRow = -1;
    for (int i = 0; i < adminNotes.notifications().size() && unreadRow < 0; ++i)
        if (!adminNotes.notifications().at(i).isRead)
            unreadRow = i;
    ASSERT_GE(unreadRow, 0);
    // Noted before the click, so the check can demand a drop of exactly one.
    const int adminUnread = adminNotes.unreadCount();
    // The position in the notification list is used as the table row, so both must keep the same
    // order.
    const QModelIndex markRead = adminInbox->model()->index(unreadRow, adminInbox->model()->actionsColumn());
    QTest::mouseClick(adminInbox->table()->viewport(), Qt::LeftButton, {}, adminInbox->table()->visualRect(markRead).center());
    ASSERT_TRUE(spinUntil([&] { return adminNotes.unreadCount() == adminUnread - 1; }, 10000));
    // The row's own status text must change too, not just the counter.
    EXPECT_EQ(adminInbox->model()->index(unreadRow, 4).data().toString(), "Read");

    // The tenant signs in: her bell has risen by the broadcast.
    runTask(app.auth().logout());
    // After logout the controller may be gone or still registered; if it is there, it must hold no
    // recipient from the administrator's draft.
    if (auto* draft = Registry::instance().tryFind<BroadcastController>()) {
        EXPECT_TRUE(draft->recipientTarget().isEmpty());
    }
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1400, 900)), QString());
    // Looked up again after the second sign-in; the reference held for the administrator's session
    // is not reused.
    auto& inbox = Registry::instance().find<NotificationController>();
    ASSERT_TRUE(spinUntil([&] { return inbox.unreadCount() == unreadBefore + 1; }, 10000))
        << inbox.unreadCount() << " unread, " << unreadBefore << " before";

    // The bell opens the inbox: the broadcast heads it; one row read, then all.
    auto* bell = window->findChild<QAbstractButton*>("notificationBell");
    ASSERT_NE(bell, nullptr);
    QTest::mouseClick(bell, Qt::LeftButton);
    NotificationsScreen* notices = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (notices = e2e::shownPage<NotificationsScreen>(window)) != nullptr; }))
        << broadcastE2eText(app.shownRoutes());
    ASSERT_TRUE(spinUntil([&] { return !inbox.notifications().isEmpty() && !inbox.inbox()->state()->isBusy(); }, 10000));
    // A copy, so these checks describe the entry as it was before the click, even if the list
    // changes later.
    const AppNotification first = inbox.notifications().first();
    EXPECT_EQ(first.eventType, "system_broadcast");
    EXPECT_EQ(first.title, "Broadcast from Makao Homes Ltd");
    EXPECT_EQ(first.body, "The water supply is off on Saturday from 9 am to noon.");
    EXPECT_FALSE(first.isRead);
    ListTableView* table = notices->table();
    ASSERT_TRUE(spinUntil([&] { return table->isVisible(); }));
    // Row 0 is the broadcast just examined, and its action reads "Mark read" while it is unread.
    const QModelIndex action = notices->model()->index(0, notices->model()->actionsColumn());
    EXPECT_EQ(action.data().toString(), "Mark read");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(action).center());
    ASSERT_TRUE(spinUntil([&] { return inbox.notifications().first().isRead; }, 10000));
    // Reading the broadcast cancels its one addition, so the sandbox is back at the baseline.
    EXPECT_EQ(tenantUnread(app), unreadBefore);
    // With a baseline of 0 nothing is left unread at this point, so there is nothing for the
    // mark-all button to do.
    if (unreadBefore > 0) {
        ASSERT_TRUE(spinUntil([&] { return notices->markAllButton()->isVisible(); }));
        QTest::mouseClick(notices->markAllButton(), Qt::LeftButton);
        // Both the counter and the button must follow: once nothing is unread, the button is
        // hidden.
        ASSERT_TRUE(spinUntil([&] { return inbox.unreadCount() == 0 && !notices->markAllButton()->isVisible(); }, 10000));
        EXPECT_EQ(tenantUnread(app), 0);
    }
    EXPECT_TRUE(app.shownErrors().isEmpty()) << broadcastE2eText(app.shownErrors());
}
