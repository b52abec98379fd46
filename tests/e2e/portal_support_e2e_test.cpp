/*
 * Drives a portal user's Support page end to end in a running app, once as a landlord and once as
 * a tenant. Both tests run the same walk with a different account, route and search text. The walk
 * acts on the widgets, then polls with spinUntil until the page or its controller shows the
 * result, so its steps must keep their order: row positions, totals and the open ticket carry over
 * from earlier steps. The agency's side is played by direct requests to the sandbox.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "support/screens/portal_support_screens.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/field_set.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {
std::string portalE2eText(const QString& s) { return s.toStdString(); }

// Gives null both when no dialog is open and when the top one holds something other than a
// FormDialog. The walk uses null after a submit as the sign that the form has closed.
FormDialog* portalE2eDialog(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<FormDialog*>(host->content()) : nullptr;
}

// With stored set, an entry that still carries a client_id key does not count, even if its text
// matches. The text must match exactly, so padding left around a message would make this false.
bool portalE2eHolds(const QList<QJsonObject>& thread, const QString& text, bool stored)
{
    for (const QJsonObject& m : thread)
        if (m.value("message").toString() == text && (!stored || !m.contains("client_id")))
            return true;
    return false;
}

// The portal's Support page from the side bar, searched, filtered, paged wide
// and narrow, a new ticket opened, answered, and the agency's reply seen live.
void walkThePortal(E2eApp& app, const e2e::DemoAccount& account, const QString& route, const QString& search)
{
    const bool landlord = account.userType == QLatin1String("landlord");
    ASSERT_EQ(app.openShell(account, QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    ASSERT_TRUE(e2e::clickSideBar(window, route));
    PortalSupportScreen* page = nullptr;
    // The lambda assigns page on each poll, so once the wait succeeds the pointer is already the
    // page found.
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<PortalSupportScreen>(window)) != nullptr; }));
    PortalSupportController& c = *page->controller();
    // The 14 tickets come five to a page: 5 + 5 + 4 makes the three pages expected below.
    ASSERT_TRUE(spinUntil([&] { return c.supportTickets().size() == 5 && !c.list()->state()->isBusy(); }, 10000)) << portalE2eText(app.shownErrors());
    EXPECT_EQ(c.list()->state()->total(), 14);
    EXPECT_EQ(c.list()->state()->totalPages(), 3);
    ListPageScaffold* list = page->scaffold();
    ASSERT_TRUE(list->isWide());

    // A status from the bar.
    auto* status = page->findChild<QComboBox*>("supportStatusBox");
    ASSERT_NE(status, nullptr);
    // QComboBox sends activated for a user's choice and not for an index set in code, so the
    // signal is sent by hand to stand in for the click.
    Q_EMIT status->activated(status->findData("pending"));
    ASSERT_TRUE(spinUntil([&] { return c.selectedStatus() == QString("pending") && !c.list()->state()->isBusy(); }, 8000));
    // The loop below would pass on an empty list without checking anything, so the list must have
    // rows first.
    ASSERT_FALSE(c.supportTickets().isEmpty());
    for (const QJsonObject& row : c.supportTickets())
        EXPECT_EQ(row.value("status").toString(), "pending");

    // A search, typed; its clear mark drops the filter, then the search.
    QTest::keyClicks(page->searchField(), search);
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == search && !c.list()->state()->isBusy(); }, 8000));
    auto* clear = page->searchField()->findChild<QAction*>("searchClearAction");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery().isEmpty() && !c.selectedStatus() && !c.list()->state()->isBusy(); }, 8000));
    // A full first page of the unfiltered list has to be back before the pager is used, as the
    // next button needs a further page.
    ASSERT_TRUE(spinUntil([&] { return c.supportTickets().size() == 5; }, 8000));

    // Page 2 through the pager.
    ASSERT_TRUE(spinUntil([&] { return list->pager()->isVisible() && list->pager()->nextButton() && list->pager()->nextEnabled(); }));
    list->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->page() == 2 && !c.list()->state()->isBusy(); }, 8000));

    // Narrow: cards, the next page appended.
    window->resize(900, 900);
    ASSERT_TRUE(spinUntil([&] { return !list->isWide(); }));
    runTask(c.refreshSupportTickets());
    runTask(c.loadNextPage());
    // The cards may fill the window before its end, so the view can ask for the page after too.
    ASSERT_TRUE(spinUntil([&] { return c.supportTickets().size() >= 10 && !c.list()->state()->isBusy(); }, 8000))
        << c.supportTickets().size() << " rows, page " << c.list()->state()->page();
    // Index 9 is the tenth row, the last one of the second page, so finding a card there shows
    // that the second page was added to the first. The wait above guarantees the row exists.
    EXPECT_TRUE(list->cards()->model()->index(9, 0).data(Qt::AccessibleDescriptionRole).toString().startsWith("ticket-card-"));

    // A new ticket from the floating "+".
    ASSERT_NE(list->floatingButton(), nullptr);
    list->floatingButton()->click();
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = portalE2eDialog(window)) != nullptr; }, 8000));
    const QString subject = landlord ? QStringLiteral("Gate motor at Kilimani Heights") : QStringLiteral("Balcony door lock stuck");
    // The subject is padded with two spaces on both sides, while the check after saving expects
    // the bare text, so this also covers trimming.
    dialog->fieldSet()->setValues({{"subject", "  " + subject + "  "}, {"description", "It stopped working yesterday."}});
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return portalE2eDialog(window) == nullptr; }, 10000)) << portalE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Support ticket created successfully"); }, 8000));
    ASSERT_FALSE(c.supportTickets().isEmpty());
    EXPECT_EQ(c.supportTickets().first().value("subject").toString(), subject);
    // The 14 tickets from the start plus the new one.
    EXPECT_EQ(c.list()->state()->total(), 15);

    // Opened from its card, answered.
    window->resize(1400, 900);
    ASSERT_TRUE(spinUntil([&] { return list->isWide(); }));
    // The id is taken from the first row before the page changes. The action below opens row 0, so
    // both mean the new ticket, and the route must end in this id.
    const QString id = QString::number(c.supportTickets().first().value("id").toInteger());
    Q_EMIT page->model()->rowActionRequested(0, "view");
    PortalSupportTicketPage* ticket = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (ticket = e2e::shownPage<PortalSupportTicketPage>(window)) && ticket->shown(); }, 10000))
        << portalE2eText(app.shownErrors());
    EXPECT_EQ(router->currentLocation(), route + "/" + id);
    EXPECT_EQ(ticket->chip("status")->first, "Pending");
    // Padded like the subject: the thread must hold the bare "Any news?".
    ticket->composer()->field()->setPlainText("  Any news?  ");
    ticket->composer()->sendButton()->click();
    // The list page's controller also holds the open ticket's messages, which is why c still
    // serves here while the ticket page is showing.
    ASSERT_TRUE(spinUntil([&] { return portalE2eHolds(c.ticketMessages(), "Any news?", true); }, 10000)) << portalE2eText(app.shownErrors());

    // The agency answers through its own API; the reply arrives over the socket.
    const e2e::DemoAccount admin = e2e::primaryAdmin();
    // This login goes straight to the sandbox and yields a token for the administrator, leaving
    // the portal user signed in to the app.
    const auto login = app.sandbox().request("POST", "/api/auth/login", {{"identifier", admin.email}, {"password", admin.password}});
    const QByteArray token = login.body.value("data").toObject().value("accessToken").toString().toUtf8();
    // A missing key anywhere in the reply turns into an empty string through the JSON defaults, so
    // this one check covers a failed login too.
    ASSERT_FALSE(token.isEmpty());
    const auto answered = app.sandbox().request("POST", "/api/agent/tenant-support/" + id + "/reply",
                                                {{"message", "A technician comes tomorrow"}, {"attachments", QJsonValue::Null}}, token);
    ASSERT_EQ(answered.status, 200);
    ASSERT_TRUE(spinUntil([&] { return portalE2eHolds(c.ticketMessages(), "A technician comes tomorrow", true); }, 10000));
    // The message reaches the controller's list and the thread's model separately, so the view is
    // given time to reach the same count.
    ASSERT_TRUE(spinUntil([&] { return ticket->thread()->model()->rowCount() == c.ticketMessages().size(); }));

    // Back to the list, reloaded from page 1.
    // The list page is built again, with a controller of its own.
    ticket->scaffold()->backButton()->click();
    PortalSupportScreen* again = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The route is tested first, so no page is looked up while the ticket's own route is still
        // current.
        again = router->currentLocation() == route ? e2e::shownPage<PortalSupportScreen>(window) : nullptr;
        return again && again->controller() && !again->controller()->list()->state()->isBusy();
    }, 10000));
    EXPECT_EQ(again->controller()->list()->state()->page(), 1);
}
} // namespace

TEST(PortalSupportE2e, PeterWorksHisTicketsFromTheLandlordSideBar)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << portalE2eText(app.startError());
    // A failed ASSERT inside the walk returns from the walk alone, not from the test. It is the
    // last call here, so nothing runs on after a failure.
    walkThePortal(app, e2e::landlord(), QStringLiteral("/landlord/support"), QStringLiteral("Kilimani"));
}

TEST(PortalSupportE2e, GraceWorksHerTicketsFromTheTenantSideBar)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << portalE2eText(app.startError());
    walkThePortal(app, e2e::tenant(), QStringLiteral("/tenant/support"), QStringLiteral("Westlands Court C7"));
}
