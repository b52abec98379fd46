/*
 * Takes one support ticket from the queue to its resolution through the app's window, while the
 * sandbox plays both the server and the requester. Input goes in through widgets and their
 * signals, and the controller's state is polled to learn when each step has been answered. The
 * queue page and the ticket page work on one registered controller, so the search and filters last
 * from step to step and are still there on the way back. Each step therefore starts from what the
 * one before it left, and moving one changes which rows the next one sees.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/agent_support_controller.h"
#include "support/screens/agent_support_screen.h"
#include "support/screens/agent_support_ticket_details_screen.h"
#include "support/screens/support_thread_view.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/slide_up_panel.h"
#include "support/test_app.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {
std::string supportE2eText(const QString& s) { return s.toStdString(); }

// Null both when no dialog is open and when the top one isn't a T, so it serves to wait for a
// dialog and for its closing.
template <class T>
T* supportE2eLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

// Opens the ticket page's drawer and presses a tile.
bool supportE2ePressTile(QWidget* window, AgentSupportTicketDetailsScreen* page, const QString& key)
{
    // The tile is looked up by its object name once the drawer is open. False means that it never
    // appeared within the wait, and nothing was pressed.
    page->scaffold()->actionsButton()->click();
    QPushButton* tile = nullptr;
    if (!spinUntil([&] {
            // A closed panel can still be a child of the window, so only an open one counts. The
            // pointer kept in tile is the one from the turn that returned true.
            for (auto* panel : window->findChildren<SlideUpPanel*>())
                if (panel->isOpen() && (tile = panel->findChild<QPushButton*>(key)) != nullptr)
                    return true;
            return false;
        }))
        return false;
    tile->click();
    return true;
}
} // namespace

// The administrator opens Support Tickets from the side bar, filters, searches
// and pages the queue wide, loads more and filters in the sheet narrow, opens
// a ticket from its card, assigns it to Brian, reassigns it to herself,
// replies, sees the requester's reply arrive over the real-time channel and
// resolves it with notes.
TEST(SupportDeskE2e, TheQueueAndATicketWorkedThrough)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << supportE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/tenant-support"));
    AgentSupportScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<AgentSupportScreen>(window)) != nullptr; }));
    // This reference is used until the end of the test, across page changes, so the controller
    // must stay registered all that time.
    auto& c = Registry::instance().find<AgentSupportController>();
    ASSERT_TRUE(spinUntil([&] { return c.supportRequests().size() == 5 && !c.queue()->state()->isBusy(); }, 10000)) << supportE2eText(app.shownErrors());
    // A lower bound, so further seeded tickets don't break the test; the five rows above are one
    // page.
    EXPECT_GE(c.queue()->state()->total(), 48);
    ListPageScaffold* list = page->scaffold();
    ASSERT_TRUE(list->isWide());

    // "In Review" from the bar.
    auto* status = page->findChild<QComboBox*>("supportStatusBox");
    ASSERT_NE(status, nullptr);
    // Only the signal is sent, carrying the index of the entry whose stored value is "in_review";
    // the box's own current index isn't set.
    Q_EMIT status->activated(status->findData("in_review"));
    ASSERT_TRUE(spinUntil([&] { return c.selectedStatus() == QString("in_review") && !c.queue()->state()->isBusy(); }, 8000));
    for (const QJsonObject& row : c.supportRequests())
        EXPECT_EQ(row.value("status").toString(), "in_review");

    // A search, typed; its clear mark drops the search and the filter.
    QTest::keyClicks(page->searchField(), "Westlands");
    // The query is compared as well because the queue is also idle while the typed text hasn't
    // reached the controller yet.
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == "Westlands" && !c.queue()->state()->isBusy(); }, 8000));
    auto* clear = page->searchField()->findChild<QAction*>("searchClearAction");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery().isEmpty() && !c.selectedStatus() && !c.queue()->state()->isBusy(); }, 8000));
    EXPECT_TRUE(page->searchField()->text().isEmpty());

    // Page 2 through the pager.
    ASSERT_TRUE(spinUntil([&] { return list->pager()->isVisible() && list->pager()->nextButton() && list->pager()->nextEnabled(); }));
    list->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return c.queue()->state()->page() == 2 && !c.queue()->state()->isBusy(); }, 8000));

    // Narrow: cards, one more page appended, a landlord filter applied in the sheet.
    window->resize(900, 900);
    // The layout changes only as events are handled, so the narrow form is awaited before its
    // cards are used.
    ASSERT_TRUE(spinUntil([&] { return !list->isWide(); }));
    runTask(c.refreshSupportRequests());
    // The cards' end in view asks for the next page (nothing more while one loads).
    runTask(c.loadNextPage());
    // Five rows and the next five make ten. More is accepted, since the cards may ask for further
    // pages by themselves.
    ASSERT_TRUE(spinUntil([&] { return c.supportRequests().size() >= 10 && !c.queue()->state()->isBusy(); }, 8000));
    // Index 9 is the tenth card, which belongs to the appended page, so this shows that appended
    // rows get their description too.
    EXPECT_FALSE(list->cards()->model()->index(9, 0).data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    Q_EMIT list->filtersRequested();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QPushButton*>("applyButton") != nullptr; }));
    auto* users = window->findChild<QComboBox*>("sheetSupportUserTypeBox");
    ASSERT_NE(users, nullptr);
    Q_EMIT users->activated(users->findData("tenant"));
    window->findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return c.selectedUserType() == QString("tenant") && !c.queue()->state()->isBusy(); }, 8000));
    // The loop below would pass on an empty list, so that case is excluded first.
    ASSERT_FALSE(c.supportRequests().isEmpty());
    for (const QJsonObject& row : c.supportRequests())
        EXPECT_EQ(row.value("user_type").toString(), "tenant");

    // A pending, unassigned ticket of Grace's, opened from its card.
    QTest::keyClicks(page->narrowSearchField(), "Grace Achieng");
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == "Grace Achieng" && !c.queue()->state()->isBusy(); }, 8000));
    int row = -1;
    // Stops at the first match, leaving row at -1 if there is none. isNull() is true only for an
    // explicit JSON null: a missing key reads as undefined and wouldn't match.
    for (int i = 0; i < c.supportRequests().size() && row < 0; ++i) {
        const QJsonObject t = c.supportRequests()[i];
        if (t.value("assigned_to_staff_id").isNull() && t.value("status").toString() != "resolved")
            row = i;
    }
    ASSERT_GE(row, 0);
    const QString id = QString::number(c.supportRequests()[row].value("id").toInteger());
    // The index comes from the controller's list but is handed to the page's model, so the two
    // must keep the same order.
    Q_EMIT page->model()->rowActionRequested(row, "view");
    AgentSupportTicketDetailsScreen* ticket = nullptr;
    // The page can be on show before its ticket has loaded; shown() is awaited because the checks
    // below read the ticket.
    ASSERT_TRUE(spinUntil([&] { return (ticket = e2e::shownPage<AgentSupportTicketDetailsScreen>(window)) && ticket->shown(); }, 10000))
        << supportE2eText(app.shownErrors());
    EXPECT_EQ(router->currentLocation(), "/agent/tenant-support/" + id);
    // The first action follows the assignment: "assign" while nobody has the ticket, "reassign" in
    // the same place afterwards.
    EXPECT_EQ(ticket->actionKeys().first(), "assign");

    // Assigned to Brian from the drawer's staff dialog, then back to Amina.
    const auto assignTo = [&](const QString& key, const QString& email) -> bool {
        // Each stage that fails to come about gives false, so the caller's assertion stops the
        // test and prints the errors shown. Success is judged by the dialog closing; the new
        // assignee is checked by the caller.
        if (!supportE2ePressTile(window, ticket, key))
            return false;
        FormDialog* dialog = nullptr;
        if (!spinUntil([&] { return (dialog = supportE2eLayer<FormDialog>(window)) != nullptr; }, 8000))
            return false;
        auto* staff = dialog->findChild<QListWidget*>("staffList");
        // The names may arrive after the dialog opens. A missing list is caught first, before the
        // wait would use it.
        if (!staff || !spinUntil([&] { return staff->count() > 0; }))
            return false;
        // The person is chosen by sending itemClicked for the row whose text contains the email.
        for (int i = 0; i < staff->count(); ++i)
            if (staff->item(i)->text().contains(email))
                Q_EMIT staff->itemClicked(staff->item(i));
        dialog->submitButton()->click();
        return spinUntil([&] { return supportE2eLayer<FormDialog>(window) == nullptr; }, 10000);
    };
    ASSERT_TRUE(assignTo("assign", "brian.otieno@makaohomes.co.ke")) << supportE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return ticket->shown() && ticket->rowText("Assigned To") == QString("Brian Otieno"); }, 10000));
    EXPECT_EQ(ticket->actionKeys().first(), "reassign");
    ASSERT_TRUE(assignTo("reassign", "amina.wanjiru@makaohomes.co.ke")) << supportE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return ticket->shown() && ticket->rowText("Assigned To") == QString("Amina Wanjiru"); }, 10000));
    // Looks through all success messages and not just the last, so a later one can't hide it.
    EXPECT_TRUE(app.ui().messages("success").contains("Support ticket reassigned successfully"));

    // A reply from the composer, then the requester's answer pushed over the real-time channel.
    ticket->composer()->field()->setPlainText("  We are on it  ");
    // The text has spaces at both ends and is expected back without them, as "We are on it".
    ticket->composer()->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] {
        // The right text isn't enough: an entry that still carries client_id doesn't count, so the
        // wait lasts until the thread holds one without it.
        for (const QJsonObject& m : c.ticketMessages())
            if (m.value("message").toString() == "We are on it" && !m.contains("client_id"))
                return true;
        return false;
    }, 10000)) << supportE2eText(app.shownErrors());
    const auto pushed = app.sandbox().request("POST", "/__sandbox/support/requester-reply",
                                              QJsonObject{{"ticketId", id.toLongLong()}, {"message", "Thank you, see you Friday"}});
    ASSERT_EQ(pushed.status, 201);
    // The test asks for no reload here, so the message has to reach the thread by itself. The
    // empty check comes first because last() needs at least one element.
    ASSERT_TRUE(spinUntil([&] {
        const QList<QJsonObject>& thread = c.ticketMessages();
        return !thread.isEmpty() && thread.last().value("message").toString() == "Thank you, see you Friday";
    }, 10000));
    // The view must have one row for each message the controller holds, the pushed one included.
    EXPECT_EQ(ticket->thread()->model()->rowCount(), c.ticketMessages().size());

    // Resolved with notes: the composer goes.
    ASSERT_TRUE(supportE2ePressTile(window, ticket, "status"));
    FormDialog* statusDialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (statusDialog = supportE2eLayer<FormDialog>(window)) != nullptr; }, 8000));
    auto* box = statusDialog->findChild<QComboBox*>();
    box->setCurrentIndex(box->findData("resolved"));
    // Sent by hand, as setting the index doesn't emit it.
    Q_EMIT box->activated(box->currentIndex());
    statusDialog->findChild<QPlainTextEdit*>()->setPlainText("Deposit refunded in full");
    statusDialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ticket->shown() && ticket->rowText("Status") == QString("resolved"); }, 10000))
        << supportE2eText(app.shownErrors());
    // isVisibleTo asks whether the composer would show if the ticket page did, so the result
    // doesn't depend on the window's own state.
    EXPECT_FALSE(ticket->composer()->isVisibleTo(ticket));

    // Back to the same queue (its controller lives on, its search stays),
    // reloaded: the ticket shows as resolved; the ticket page left the history.
    ticket->scaffold()->backButton()->click();
    // The ticket is looked up by id because the reload may have moved it. While it is absent or
    // has another status the wait goes on.
    ASSERT_TRUE(spinUntil([&] {
        if (router->currentLocation() != "/agent/tenant-support" || c.queue()->state()->isBusy())
            return false;
        for (const QJsonObject& t : c.supportRequests())
            if (QString::number(t.value("id").toInteger()) == id)
                return t.value("status").toString() == "resolved";
        return false;
    }, 10000));
    // The same address shows that leaving and returning didn't make a new controller, which the
    // reference c relies on.
    EXPECT_EQ(&Registry::instance().find<AgentSupportController>(), &c);
    EXPECT_EQ(c.searchQuery(), "Grace Achieng");
    // The closing slash matters: the queue's own location lacks it and may stay in the history,
    // while a ticket's location contains it.
    EXPECT_FALSE(router->history().join(' ').contains("/agent/tenant-support/")) << router->history().join(' ').toStdString();
}
