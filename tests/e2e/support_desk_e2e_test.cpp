#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/agent_support_controller.h"
#include "support/screens/agent_support_screen.h"
#include "support/test_app.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {
std::string supportE2eText(const QString& s) { return s.toStdString(); }

QCoro::Task<void> supportE2eBool(QCoro::Task<bool> task, std::optional<bool>& out) { out = co_await std::move(task); }

bool supportE2eRun(QCoro::Task<bool> task)
{
    std::optional<bool> out;
    fireAndForget(supportE2eBool(std::move(task), out), "e2e");
    return spinUntil([&] { return out.has_value(); }, 10000) && *out;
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
    auto& c = Registry::instance().find<AgentSupportController>();
    ASSERT_TRUE(spinUntil([&] { return c.supportRequests().size() == 5 && !c.isLoading(); }, 10000)) << supportE2eText(app.shownErrors());
    EXPECT_GE(c.totalItems(), 48);
    ListPageScaffold* list = page->scaffold();
    ASSERT_TRUE(list->isWide());

    // "In Review" from the bar.
    auto* status = page->findChild<QComboBox*>("supportStatusBox");
    ASSERT_NE(status, nullptr);
    Q_EMIT status->activated(status->findData("in_review"));
    ASSERT_TRUE(spinUntil([&] { return c.selectedStatus() == QString("in_review") && !c.isLoading(); }, 8000));
    for (const QJsonObject& row : c.supportRequests())
        EXPECT_EQ(row.value("status").toString(), "in_review");

    // A search, typed; its clear mark drops the search and the filter.
    QTest::keyClicks(page->searchField(), "Westlands");
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == "Westlands" && !c.isLoading(); }, 8000));
    auto* clear = page->searchField()->findChild<QAction*>("searchClearAction");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery().isEmpty() && !c.selectedStatus() && !c.isLoading(); }, 8000));
    EXPECT_TRUE(page->searchField()->text().isEmpty());

    // Page 2 through the pager.
    ASSERT_TRUE(spinUntil([&] { return list->pager()->isVisible() && list->pager()->nextButton() && list->pager()->nextEnabled(); }));
    list->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return c.currentPage() == 2 && !c.isLoading(); }, 8000));

    // Narrow: cards, one more page appended, a landlord filter applied in the sheet.
    window->resize(900, 900);
    ASSERT_TRUE(spinUntil([&] { return !list->isWide(); }));
    runTask(c.refreshSupportRequests());
    Q_EMIT list->loadMoreRequested();
    ASSERT_TRUE(spinUntil([&] { return c.supportRequests().size() == 10 && !c.isLoading(); }, 8000));
    Q_EMIT list->filtersRequested();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QPushButton*>("applyButton") != nullptr; }));
    auto* users = window->findChild<QComboBox*>("sheetSupportUserTypeBox");
    ASSERT_NE(users, nullptr);
    Q_EMIT users->activated(users->findData("tenant"));
    window->findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return c.selectedUserType() == QString("tenant") && !c.isLoading(); }, 8000));
    ASSERT_FALSE(c.supportRequests().isEmpty());
    for (const QJsonObject& row : c.supportRequests())
        EXPECT_EQ(row.value("user_type").toString(), "tenant");

    // A pending, unassigned ticket of Grace's, opened from its card.
    QTest::keyClicks(page->narrowSearchField(), "Grace Achieng");
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == "Grace Achieng" && !c.isLoading(); }, 8000));
    int row = -1;
    for (int i = 0; i < c.supportRequests().size() && row < 0; ++i) {
        const QJsonObject t = c.supportRequests()[i];
        if (t.value("assigned_to_staff_id").isNull() && t.value("status").toString() != "resolved")
            row = i;
    }
    ASSERT_GE(row, 0);
    const QString id = QString::number(c.supportRequests()[row].value("id").toInteger());
    Q_EMIT page->model()->rowActionRequested(row, "view");
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/tenant-support/" + id; }));
    runTask(c.fetchSupportRequestDetails(id));
    ASSERT_TRUE(c.selectedRequest());

    // Assigned to Brian, then back to Amina.
    runTask(c.fetchAssignableStaff());
    std::optional<qint64> brian, amina;
    for (const StaffListItem& s : c.assignableStaff()) {
        if (s.email == QString("brian.otieno@makaohomes.co.ke"))
            brian = s.id;
        if (s.email == QString("amina.wanjiru@makaohomes.co.ke"))
            amina = s.id;
    }
    ASSERT_TRUE(brian && amina);
    ASSERT_TRUE(supportE2eRun(c.assignSupportRequest(id, "Please call her", *brian))) << supportE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return c.selectedRequestModel() && c.selectedRequestModel()->assignedToStaffId == brian; }, 8000));
    ASSERT_TRUE(supportE2eRun(c.reassignSupportRequest(id, "", *amina)));
    ASSERT_TRUE(spinUntil([&] {
        return c.selectedRequestModel() && c.selectedRequestModel()->assignedToStaffId == amina &&
               c.selectedRequestModel()->assignmentHistory && c.selectedRequestModel()->assignmentHistory->size() == 2;
    }, 8000));

    // A reply, then the requester's answer pushed over the socket to the open ticket.
    const int before = int(c.ticketMessages().size());
    ASSERT_TRUE(supportE2eRun(c.replyToTicket(id, "We are on it")));
    const auto pushed = app.sandbox().request("POST", "/__sandbox/support/requester-reply",
                                              QJsonObject{{"ticketId", id.toLongLong()}, {"message", "Thank you, see you Friday"}});
    ASSERT_EQ(pushed.status, 201);
    ASSERT_TRUE(spinUntil([&] {
        const QList<QJsonObject>& thread = c.ticketMessages();
        return !thread.isEmpty() && thread.last().value("message").toString() == "Thank you, see you Friday";
    }, 10000)) << "thread of " << c.ticketMessages().size() << " after " << before;
    ASSERT_TRUE(spinUntil([&] { return c.pendingSilentRefreshIds().isEmpty(); }, 8000));
    bool replied = false;
    for (const QJsonObject& m : c.ticketMessages())
        replied = replied || m.value("message").toString() == "We are on it";
    EXPECT_TRUE(replied);

    // Resolved with notes.
    ASSERT_TRUE(supportE2eRun(c.updateSupportRequestStatus(id, "resolved", "Deposit refunded in full")));
    ASSERT_TRUE(spinUntil([&] { return c.selectedRequestModel() && c.selectedRequestModel()->status == QString("resolved"); }, 8000));
}
