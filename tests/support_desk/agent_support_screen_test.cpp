/*
 * Puts the support queue page into a test window of a given width and checks what it shows and
 * which requests its controls set off. Queue ties together the fixture server, the window with its
 * router, and the page: a test registers its answers, calls open(), then reads cells, cards and
 * labels or emits the signals that a click would cause. The page's choices end up in the
 * controller, which outlives the page, so most checks compare the recorded list requests before
 * and after a step. Widths matter: above 1024 the queue is a table, at 1024 and below it is cards.
 */
#include "support_desk_fixture.h"

#include "support/screens/agent_support_screen.h"
#include "support/screens/support_ticket_cells.h"
#include "support/support_timings.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace supportdesk;

namespace {
const QString kQueue = QStringLiteral("/agent/tenant-support");

// The queue page at `width`, over the fixture's answers.
struct Queue {
    // The fixture comes before the window, so it is built first and destroyed last: page and
    // window go while the server and the controller's surroundings still exist.
    Fixture f;
    PageWindow w;
    AgentSupportScreen* page = nullptr;
    explicit Queue(int width) : w(kQueue, width, 900, true) {}
    // Register the answers before calling this: putting the page up starts the first load. It
    // returns a value, so it has to use EXPECT, as gtest's ASSERT macros only work in functions
    // that return void.
    AgentSupportScreen* open()
    {
        page = w.put(new AgentSupportScreen());
        EXPECT_TRUE(settled());
        return page;
    }
    // Only waits for a load that has already begun. After a step that starts one later, wait for
    // the request count first.
    bool settled() { return spinUntil([&] { return !f.controller().queue()->state()->isBusy(); }); }
    ListPageScaffold* list() const { return page->scaffold(); }
    // Read from the table's model, not from painted widgets, so a cell is found whether or not it
    // is scrolled into view.
    QString cell(int row, int column) const { return list()->table()->model()->index(row, column).data().toString(); }
    QColor colour(int row, int column) const
    {
        return list()->table()->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
};

// Each row leaves out or bends something else: a landlord without a name, a category in place of
// the request type, a row with hardly more than an id, and an id sent as text.
QJsonArray oddRows()
{
    QJsonObject landlord = ticket(1, "Statement", "landlord");
    landlord.remove("tenant_name");
    landlord.insert("assigned_to_staff_name", "  Brian Otieno ");
    QJsonObject category = ticket(2, "Move");
    category.remove("request_type");
    category.insert("category", "relocation");
    category.insert("status", "closed");
    QJsonObject bare{{"id", 3}, {"created_at", "yesterday"}};
    QJsonObject unreadable = ticket(4, "Text id");
    unreadable.insert("id", "4");
    unreadable.insert("status", "in_review");
    return {landlord, category, bare, unreadable};
}
} // namespace

TEST(AgentSupportScreen, CellsFollowTheRowsAtDesktopWidth)
{
    // One pixel above the widest card layout; the next test opens the same rows at 1024.
    Queue q(1025);
    q.f.server.on("GET", "/api/agent/tenant-support", queuePage(oddRows()));
    q.open();
    ASSERT_TRUE(q.list()->isWide());
    EXPECT_EQ(q.page->countLabel()->text(), "4 tickets");
    // Landlord without a name, the trimmed assignee, the category fallback, an amber "closed".
    EXPECT_EQ(q.cell(0, 0), "#1");
    EXPECT_EQ(q.cell(0, 2), "Landlord");
    EXPECT_EQ(q.colour(0, 2), SupportCells::userTypeColour("landlord"));
    // The name column, where the landlord row has no name to show.
    EXPECT_EQ(q.cell(0, 3), "-");
    EXPECT_EQ(q.cell(0, 4), "Brian Otieno");
    // Day first: the 4th of March.
    EXPECT_EQ(q.cell(0, 7), "04/03/2026");
    EXPECT_EQ(q.cell(1, 5), "Relocation");
    EXPECT_EQ(q.cell(1, 6), "Closed");
    EXPECT_EQ(q.colour(1, 6), QColor(0x92400E));
    EXPECT_EQ(q.cell(1, 4), "Unassigned");
    EXPECT_EQ(q.colour(1, 4), SupportCells::unassignedColour);
    // A row with nothing but an id, and an unparsable date shown as sent.
    EXPECT_EQ(q.cell(2, 1), "-");
    EXPECT_EQ(q.cell(2, 2), "Tenant");
    EXPECT_EQ(q.cell(2, 6), "Pending");
    EXPECT_EQ(q.cell(2, 5), "-");
    // A row that does not read as a record still shows from its keys.
    EXPECT_EQ(q.cell(3, 0), "#4");
    EXPECT_EQ(q.cell(3, 6), "In Review");
    EXPECT_EQ(q.colour(3, 6), QColor(0x0369A1));
    // Five rows or fewer: no pager.
    EXPECT_FALSE(q.list()->pager()->isVisible());
    // Text that is not a date is passed through as it came, and only a missing value becomes
    // "N/A".
    EXPECT_EQ(SupportCells::day(std::optional<QString>("yesterday")), "yesterday");
    EXPECT_EQ(SupportCells::day(std::nullopt), "N/A");
    // 18:05 at +03:00 is 15:05 in UTC, and the UTC time is the one shown.
    EXPECT_EQ(SupportCells::dayAndTime(std::optional<QString>("2026-03-04T18:05:00+03:00")), "04/03/2026 15:05");
}

TEST(AgentSupportScreen, CardsBelowDesktopWidth)
{
    Queue q(1024);
    q.f.server.on("GET", "/api/agent/tenant-support", queuePage(oddRows()));
    q.open();
    ASSERT_FALSE(q.list()->isWide());
    // Cards are built from the same model rows as the table, but they word a gap differently:
    // "Landlord unknown" or "Type unknown" where the table has a dash.
    const AccentCard landlord = AgentSupportRows::card(q.page->model()->row(0));
    EXPECT_TRUE(landlord.subtitle.endsWith("Landlord unknown"));
    const AccentCard category = AgentSupportRows::card(q.page->model()->row(1));
    EXPECT_EQ(category.rows.at(1).first, "Type unknown");
    EXPECT_EQ(category.badge, "Closed");
    const AccentCard bare = AgentSupportRows::card(q.page->model()->row(2));
    EXPECT_EQ(bare.title, "No subject");
    EXPECT_TRUE(bare.subtitle.endsWith("Tenant unknown"));
    // The ticket's id goes into the accessible description, which names each card for assistive
    // tools and for tests.
    EXPECT_EQ(q.list()->cards()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), "agent-support-ticket-1");
    // A card opens its ticket.
    Q_EMIT q.page->model()->rowActionRequested(0, "view");
    EXPECT_EQ(q.w.router.currentLocation(), "/agent/tenant-support/1");
}

TEST(AgentSupportScreen, AnEmptyQueueSaysSoOnCards)
{
    // No answer is registered: without one the fixture's queue is empty.
    Queue q(700);
    q.open();
    EXPECT_EQ(q.list()->body(), ListPageScaffold::Body::Empty);
    bool said = false;
    // Visibility counts as well as text, since a hidden label could hold the sentence while the
    // page shows nothing.
    for (QLabel* l : q.list()->findChildren<QLabel*>())
        said = said || (l->isVisible() && l->text() == "No support tickets found");
    EXPECT_TRUE(said);
}

TEST(AgentSupportScreen, PagesAndFiltersFromTheBar)
{
    Queue q(1280);
    q.f.server.on("GET", "/api/agent/tenant-support", [](const RecordedRequest& r) {
        // Seven tickets at five a page: ids 1 to 5 on the first page, 6 and 7 on the second. That
        // is one more page than fits, so the pager appears.
        const int page = r.queryValue("page").toInt();
        return page == 2 ? queuePage(tickets(6, 2), 2, 7) : queuePage(tickets(1, 5), 1, 7);
    });
    q.open();
    // The rows of the page beside the queue's total, so the count never reads as the whole.
    EXPECT_EQ(q.page->countLabel()->text(), "5 of 7 tickets");
    EXPECT_TRUE(q.list()->pager()->isVisible());
    Q_EMIT q.list()->pageRequested(2);
    ASSERT_TRUE(spinUntil([&] { return q.f.controller().queue()->state()->page() == 2 && !q.f.controller().queue()->state()->isBusy(); }));
    EXPECT_EQ(q.page->countLabel()->text(), "2 of 7 tickets");

    auto* status = q.page->findChild<QComboBox*>("supportStatusBox");
    ASSERT_NE(status, nullptr);
    const int before = q.f.listRequests().size();
    // `activated` is emitted by hand because Qt sends it only for a user's choice, not when code
    // sets the index. The entry is found by its data, so the order of the list may change.
    Q_EMIT status->activated(status->findData("in_review"));
    ASSERT_TRUE(spinUntil([&] { return q.f.listRequests().size() == before + 1; }));
    EXPECT_EQ(q.f.listRequests().last().queryValue("status"), "in_review");
    // The queue stood on page 2. A new filter starts again at page 1, as the filtered list may not
    // have a second page.
    EXPECT_EQ(q.f.listRequests().last().queryValue("page"), "1");
    ASSERT_TRUE(q.settled());
    // The first entry stands for no filter: its key disappears from the query and is not sent
    // empty.
    Q_EMIT status->activated(0);
    ASSERT_TRUE(spinUntil([&] { return q.f.listRequests().size() == before + 2; }));
    EXPECT_FALSE(q.f.listRequests().last().hasQueryKey("status"));
}

TEST(AgentSupportScreen, SearchWaitsAndTheFieldShowsTheSearchInForce)
{
    Durations d = Durations::current();
    d.of<SupportTimings>().searchDelay = std::chrono::milliseconds(80);
    // The guard is declared outside the inner scope, so the short delay stays in force until the
    // page and its timers are gone.
    auto guard = Durations::overrideForTesting(d);
    {
        Queue q(1280);
        q.open();
        const int before = q.f.listRequests().size();
        // Nine keystrokes must end in one request: each key starts the pause again, and only the
        // last one runs out.
        QTest::keyClicks(q.page->searchField(), "Westlands");
        EXPECT_EQ(q.f.listRequests().size(), before); // nothing before the pause
        ASSERT_TRUE(spinUntil([&] { return q.f.listRequests().size() == before + 1; }));
        EXPECT_EQ(q.f.listRequests().last().queryValue("search"), "Westlands");
        ASSERT_TRUE(q.settled());
        // Back on the page: the search in force is in the field, and nothing is fetched again.
        delete q.page;
        // A new page over the same controller. Both search fields, wide and narrow, take their
        // text from the search it still holds.
        q.page = q.w.put(new AgentSupportScreen());
        EXPECT_EQ(q.page->searchField()->text(), "Westlands");
        EXPECT_EQ(q.page->narrowSearchField()->text(), "Westlands");
        // Longer than the 80 ms delay: if filling the field counted as typing, its request would
        // have gone out by now.
        spinFor(150);
        EXPECT_EQ(q.f.listRequests().size(), before + 1);
    }
}

TEST(AgentSupportScreen, TheSheetKeepsItsChoicesUntilApply)
{
    // Narrow enough for cards, where the filters are in a sheet.
    Queue q(900);
    q.open();
    // Finding the apply button is the sign that the sheet is up, as it is not there while the
    // sheet is closed.
    auto openSheet = [&] {
        Q_EMIT q.list()->filtersRequested();
        return spinUntil([&] { return q.w.window->findChild<QPushButton*>("applyButton") != nullptr; });
    };
    ASSERT_TRUE(openSheet());
    auto* status = q.w.window->findChild<QComboBox*>("sheetSupportStatusBox");
    ASSERT_NE(status, nullptr);
    Q_EMIT status->activated(status->findData("resolved"));
    const int before = q.f.listRequests().size();
    q.w.window->findChild<QToolButton*>("sheetCloseButton")->click();
    // Wait until the closed sheet is really gone, or the next lookup by name could find its
    // widgets instead of those of the new one.
    ASSERT_TRUE(spinUntil([&] { return q.w.window->findChild<QPushButton*>("applyButton") == nullptr; }));
    EXPECT_FALSE(q.f.controller().selectedStatus());
    EXPECT_EQ(q.f.listRequests().size(), before);

    ASSERT_TRUE(openSheet());
    // Looked up again: the pointer from before belonged to the first sheet and is no longer valid.
    status = q.w.window->findChild<QComboBox*>("sheetSupportStatusBox");
    Q_EMIT status->activated(status->findData("resolved"));
    QWidget* sheet = q.w.window->findChild<QWidget*>("supportFiltersSheet");
    ASSERT_NE(sheet, nullptr);
    auto* rows = sheet->findChild<QComboBox*>("supportRowsBox");
    ASSERT_NE(rows, nullptr);
    Q_EMIT rows->activated(rows->findData(20));
    q.w.window->findChild<QPushButton*>("applyButton")->click();
    // Status and rows were both changed, yet Apply sends one request that carries the two
    // together.
    ASSERT_TRUE(spinUntil([&] { return q.f.listRequests().size() == before + 1; }));
    EXPECT_EQ(q.f.listRequests().last().queryValue("status"), "resolved");
    EXPECT_EQ(q.f.listRequests().last().queryValue("limit"), "20");
    ASSERT_TRUE(q.settled());
    EXPECT_TRUE(q.list()->filtersActive());
    // Refresh goes back to five rows and keeps the filter.
    Q_EMIT q.list()->refreshRequested();
    // The second request since the count was taken. Waiting for idle too makes sure its answer has
    // landed before the window goes.
    ASSERT_TRUE(spinUntil([&] { return q.f.listRequests().size() == before + 2 && !q.f.controller().queue()->state()->isBusy(); }));
    EXPECT_EQ(q.f.listRequests().last().queryValue("limit"), "5");
}
