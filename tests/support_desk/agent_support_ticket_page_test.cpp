/*
 * Drives the staff ticket page and its two dialogs as real Qt widgets over a fixture server, then
 * checks row texts, chips, visibility and the recorded requests. A test registers its answers
 * first, since opening the page starts the load and waits for it to finish; an answer registered
 * later for the same path is what the next load reads. Tasks are either run to their end or fired
 * off and observed while a delayed answer is on its way. The registry is one shared instance, so
 * tests that loop over cases reset it at the end of a pass, before the next page is built.
 */
#include "support_desk_fixture.h"

#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "support/screens/agent_support_ticket_details_screen.h"
#include "support/screens/staff_assignment_dialog.h"
#include "support/screens/support_thread_view.h"
#include "support/screens/update_support_request_status_dialog.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace supportdesk;

namespace {
// The ticket page of `id` at `width`, over the fixture's answers.
struct TicketPage {
    // Declared before the window, so it is built first and destroyed last: the server and the
    // controller are there for as long as the window and the page in it.
    Fixture f;
    PageWindow w;
    AgentSupportTicketDetailsScreen* page = nullptr;
    QString id;
    // The id goes unchecked into both the route and the page, which lets a test open the page with
    // an empty or malformed id.
    TicketPage(const QString& ticketId, int width) : w(QStringLiteral("/agent/tenant-support/") + ticketId, width, 900, true), id(ticketId) {}
    AgentSupportTicketDetailsScreen* open()
    {
        page = w.put(new AgentSupportTicketDetailsScreen(id));
        // Waits for two flags, since the page and the controller each track their own loading and
        // the tests read from both. It is EXPECT rather than ASSERT because a fatal gtest
        // assertion cannot stand in a function that returns a value; after a timeout the failure
        // is recorded and the page is still returned.
        EXPECT_TRUE(spinUntil([&] { return !page->state()->isLoading() && !f.controller().isLoadingDetails(); }));
        return page;
    }
    AgentSupportController& c() { return f.controller(); }
    int ticketRequests() const { return int(f.requests("GET", "/api/agent/tenant-support/" + id).size()); }
};

// Starts from the fixture's plain ticket and overwrites or adds keys, so a test can still change
// or remove single fields afterwards. The status is stored exactly as passed, which lets a test
// send odd capitals.
QJsonObject fullTicket(int id, const QString& status)
{
    QJsonObject t = ticket(id, "Deposit deduction dispute");
    t.insert("status", status);
    t.insert("priority", "high");
    t.insert("description", "KES 45,000 was deducted");
    // Two messages, the second from "STAFF" in capitals. The tests below count on exactly two,
    // both in the "Messages" row and as the starting length of the thread.
    t.insert("messages", QJsonArray{message(1, "Hello"), message(2, "On it", "STAFF")});
    t.insert("assignment_history", QJsonArray{QJsonObject{{"to_staff_name", "Brian Otieno"}, {"assigned_by_staff_name", "Amina Wanjiru"}},
                                              QJsonObject{{"from_staff_name", "Brian Otieno"}, {"to_staff_name", "Amina Wanjiru"}}});
    // Id and name are set together here. They steer different parts of the page, which the test
    // with an id but no name pulls apart.
    t.insert("assigned_to_staff_id", 5);
    t.insert("assigned_to_staff_name", "Amina Wanjiru");
    return t;
}
// The assignment card's chip: its words, its colour family and an icon, not a row.
void expectAssignmentChip(AgentSupportTicketDetailsScreen* page, const char* text, const char* family)
{
    QWidget* chip = page->findChild<QWidget*>("supportAssignmentChip");
    // Guards the dereferences below. A fatal assertion returns from this helper alone, so the
    // calling test carries on with its next line.
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->findChild<QLabel*>("supportAssignmentChipText")->text(), QString(text));
    EXPECT_EQ(chip->property("family").toString(), QString(family));
    EXPECT_NE(chip->findChild<QLabel*>("supportAssignmentChipIcon"), nullptr);
    // The result converts to false when the page has no row under that label, so this fails if the
    // assignment is listed as a row besides the chip.
    EXPECT_FALSE(page->rowText("Assignment"));
}
} // namespace

TEST(AgentSupportTicketPage, ShowsTheTicketAndHidesTheComposerOnceResolved)
{
    // Two widths one pixel apart have to give the same rows, chip, thread and actions.
    for (const int width : {1024, 1025}) {
        TicketPage p("7", width);
        // The mixed capitals test two things at once: the row shows the status as received, while
        // the check that hides the composer has to recognise it as resolved regardless of case.
        p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(fullTicket(7, "ReSoLvEd")));
        p.open();
        ASSERT_EQ(p.page->scaffold()->body(), DetailPageScaffold::Body::Record) << width;
        EXPECT_EQ(p.page->rowText("Ticket Code"), "#7");
        EXPECT_EQ(p.page->rowText("Status"), "ReSoLvEd");
        EXPECT_EQ(p.page->rowText("Messages"), "2");
        EXPECT_EQ(p.page->rowText("Created At"), "04/03/2026 09:15");
        EXPECT_EQ(p.page->rowText("Assigned To"), "Amina Wanjiru");
        expectAssignmentChip(p.page, "Assigned", "green");
        EXPECT_FALSE(p.page->rowText("Landlord"));
        // isVisibleTo asks whether the widget would show if the page did, so the result does not
        // depend on the window really being on screen.
        EXPECT_FALSE(p.page->composer()->isVisibleTo(p.page));
        EXPECT_EQ(p.page->thread()->model()->rowCount(), 2);
        // The order counts as well as the content. "reassign" stands first because fullTicket
        // carries an assigned staff id.
        EXPECT_EQ(p.page->actionKeys(), (QStringList{"reassign", "status", "refresh"}));
        Registry::instance().reset();
    }
}

// Status, request type and priority each show as a chip in its own colours;
// a ticket without a status reads "N/A" in grey, without a priority shows none.
TEST(AgentSupportTicketPage, ChipsTellStatusTypeAndPriorityApart)
{
    // An empty `status` or `priority` means that the key is missing from the answer, not that it
    // is blank. Without a priority no family is compared, which is why that case can hold a null
    // pointer.
    struct Case {
        std::optional<QString> status;
        const char* statusText;
        const char* statusFamily;
        std::optional<QString> priority;
        const char* priorityFamily;
    };
    // Besides the listed values the table covers the fallbacks: "on_hold" is turned into "On Hold"
    // but gets grey, and the priority "someday" gets grey too. "Resolved" with a capital still
    // gets green, so the colour lookup ignores case.
    const QList<Case> cases{
        {QString("in_progress"), "In Progress", "blue", QString("urgent"), "red"},
        {QString("Resolved"), "Resolved", "green", QString("high"), "orange"},
        {QString("closed"), "Closed", "darkgrey", QString("medium"), "yellow"},
        {QString("rejected"), "Rejected", "red", QString("low"), "green"},
        {QString("open"), "Open", "orange", QString("someday"), "grey"},
        {QString("on_hold"), "On Hold", "grey", std::nullopt, nullptr},
        {std::nullopt, "N/A", "grey", QString("high"), "orange"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.statusText);
        TicketPage p("7", 1280);
        // Without a status this first writes an empty one, which the next step removes again, so
        // the answer has no such key at all.
        QJsonObject t = fullTicket(7, k.status.value_or(QString()));
        if (!k.status)
            t.remove("status");
        if (k.priority)
            t.insert("priority", *k.priority);
        else
            t.remove("priority");
        t.insert("request_type", "maintenance_issue");
        p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t));
        p.open();
        ASSERT_EQ(p.page->scaffold()->body(), DetailPageScaffold::Body::Record);
        // Checked with ASSERT because the lines after it dereference the result; a missing chip
        // would otherwise be read through. The first part of a chip is its words, the second its
        // colour family.
        ASSERT_TRUE(p.page->chip("status"));
        EXPECT_EQ(p.page->chip("status")->first, k.statusText);
        EXPECT_EQ(p.page->chip("status")->second, k.statusFamily);
        ASSERT_TRUE(p.page->chip("type"));
        EXPECT_EQ(p.page->chip("type")->first, "Maintenance Issue");
        EXPECT_EQ(p.page->chip("type")->second, "neutral");
        if (k.priority) {
            ASSERT_TRUE(p.page->chip("priority"));
            // The expected words come from valueInWords, so the table needs no label for
            // priorities. The colour family is compared with a literal from the table.
            EXPECT_EQ(p.page->chip("priority")->first, valueInWords(*k.priority));
            EXPECT_EQ(p.page->chip("priority")->second, k.priorityFamily);
        } else {
            EXPECT_FALSE(p.page->chip("priority"));
        }
        Registry::instance().reset();
    }
}

TEST(AgentSupportTicketPage, AnAssigneeIdWithoutANameIsUnassignedButReassigned)
{
    TicketPage p("8", 1280);
    QJsonObject t = ticket(8);
    // An id and no name: the row and the chip go by the name and read "Unassigned", while the
    // action goes by the id and stays "reassign".
    t.insert("assigned_to_staff_id", 3);
    // An empty thread swaps the message list for the "no messages" widget, but the composer stays,
    // since the ticket can still be answered.
    t.insert("messages", QJsonArray{});
    p.f.server.on("GET", "/api/agent/tenant-support/8", ticketAnswer(t));
    p.open();
    EXPECT_EQ(p.page->rowText("Assigned To"), "Unassigned");
    expectAssignmentChip(p.page, "Unassigned", "orange");
    EXPECT_EQ(p.page->actionKeys().first(), "reassign");
    EXPECT_TRUE(p.page->composer()->isVisibleTo(p.page));
    EXPECT_FALSE(p.page->thread()->isVisibleTo(p.page));
    EXPECT_TRUE(p.page->findChild<QWidget*>("supportNoMessages")->isVisibleTo(p.page));
    t.remove("assigned_to_staff_id");
    p.f.server.on("GET", "/api/agent/tenant-support/8", ticketAnswer(t));
    // Loads again in the same page, which shows that the first action is worked out anew from each
    // answer: with the id gone, "reassign" becomes "assign".
    runTask(p.page->load());
    EXPECT_EQ(p.page->actionKeys().first(), "assign");
}

TEST(AgentSupportTicketPage, ARouteIdThatIsNoWholeNumberSendsNothing)
{
    // An empty id, letters, and a number that is not whole. "7.5" would pass a check that accepts
    // decimals, so it tells the two kinds of check apart.
    for (const char* id : {"", "abc", "7.5"}) {
        TicketPage p(QString::fromLatin1(id), 1280);
        p.open();
        ASSERT_TRUE(spinUntil([&] { return p.page->scaffold()->body() == DetailPageScaffold::Body::NotFound; })) << id;
        // Counts by path prefix rather than by full path, so a request built from a malformed id
        // is caught too, while unrelated requests do not matter.
        int tickets = 0;
        for (const RecordedRequest& r : p.f.server.requests())
            tickets += r.path.startsWith("/api/agent/tenant-support/") ? 1 : 0;
        EXPECT_EQ(tickets, 0) << id;
        Registry::instance().reset();
    }
}

TEST(AgentSupportTicketPage, RepliesAreShownAtOnceAndMarkedWhenTheyReturn)
{
    TicketPage p("7", 1280);
    QJsonObject t = fullTicket(7, "in_review");
    p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t));
    p.open();
    AgentSupportController& c = p.c();
    // The baseline is the two messages of fullTicket. From here the thread grows to 3 with the
    // refused reply and to 4 with the slow one, and stays at 4 when the server's copy replaces the
    // local row.
    const int rows = int(c.ticketMessages().size());

    // Blank text sends nothing and says why; 5001 characters are refused and kept.
    runTask(p.page->sendReply(" \n "));
    EXPECT_EQ(c.ticketMessages().size(), rows);
    EXPECT_EQ(p.f.ui.messages("snackBar"), QStringList{"Type a reply before sending."});
    // The text is put into the composer as well as sent, because the check is that a refused text
    // stays there for the user to shorten.
    p.page->composer()->field()->setPlainText(QString(5001, 'a'));
    runTask(p.page->sendReply(p.page->composer()->field()->toPlainText()));
    EXPECT_EQ(p.f.ui.messages("error"), QStringList{"Message must not exceed 5000 characters"});
    EXPECT_EQ(p.page->composer()->field()->toPlainText().size(), 5001);
    EXPECT_TRUE(p.f.requests("POST", "/api/agent/tenant-support/7/reply").isEmpty());

    // Refused: the red mark and one dialog; a retry shows one tick, then the red mark without a dialog.
    p.f.server.on("POST", "/api/agent/tenant-support/7/reply", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    // Exactly 5000 characters are within the limit, so this reply gets past the length check and
    // is refused by the server. The HTTP code is 200; it is `success: false` in the body that
    // makes it a failure.
    runTask(p.page->sendReply(QString(5000, 'b')));
    ASSERT_EQ(c.ticketMessages().size(), rows + 1);
    EXPECT_EQ(SupportBubbleDelegate::markOf(c.ticketMessages().last()), "failed");
    // The dialog log is cumulative: one error from the 5001 characters and one from this refusal.
    // The retry below has to leave it at 2.
    EXPECT_EQ(p.f.ui.count("error"), 2);
    EXPECT_EQ(p.f.ui.messages("error").last(), "Message not sent. Tap retry on the message.");
    FixtureResponse slowRefusal = FixtureResponse::json(200, QByteArray(R"({"success":false})"));
    // Holds the answer back so that the "sending" mark can be seen before the refusal turns it to
    // "failed" again.
    slowRefusal.delayMs = 300;
    p.f.server.on("POST", "/api/agent/tenant-support/7/reply", slowRefusal);
    // The retry works on the failed row itself and adds none, which the later count of `rows + 2`
    // confirms: one row for this reply and one for the next.
    fireAndForget(p.page->retry(c.ticketMessages().last()), "test");
    EXPECT_EQ(SupportBubbleDelegate::markOf(c.ticketMessages().last()), "sending");
    ASSERT_TRUE(spinUntil([&] { return SupportBubbleDelegate::markOf(c.ticketMessages().last()) == "failed"; }));
    EXPECT_EQ(p.f.ui.count("error"), 2);

    // A refresh during a slow send keeps the row in flight and it is marked afterwards; the failed one stays too.
    FixtureResponse slowOk = FixtureResponse::json(200, QByteArray(R"({"success":true})"));
    slowOk.delayMs = 400;
    p.f.server.on("POST", "/api/agent/tenant-support/7/reply", slowOk);
    // The spaces around the text are there to show that it is trimmed before it becomes a row.
    fireAndForget(p.page->sendReply("  Checking now  "), "test");
    ASSERT_EQ(c.ticketMessages().last().value("message").toString(), "Checking now");
    // Finishes while the reply is still waiting for its delayed answer. The server still lists two
    // messages, so the expected four are those two plus the failed and the sending row, both kept
    // from the local thread.
    runTask(c.fetchSupportRequestDetailsWithMode("7", false));
    ASSERT_EQ(c.ticketMessages().size(), rows + 2);
    EXPECT_EQ(SupportBubbleDelegate::markOf(c.ticketMessages().last()), "sending");
    ASSERT_TRUE(spinUntil([&] { return SupportBubbleDelegate::markOf(c.ticketMessages().last()) == "sent"; }));
    // Its silent refresh brings the back end's copy: the sent row gives way, the failed one stays.
    QJsonArray withReply = t.value("messages").toArray();
    // The server's copy has its own id and the same text as the local row, which still stands in
    // the thread until this refresh.
    withReply.append(message(3, "Checking now", "staff"));
    t.insert("messages", withReply);
    p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t));
    runTask(c.fetchSupportRequestDetailsWithMode("7", false));
    ASSERT_EQ(c.ticketMessages().size(), rows + 2);
    // The server's three messages come first and the failed local row follows. Index 2 therefore
    // holds id 3, and index 3, the last, is the failed reply.
    EXPECT_EQ(c.ticketMessages()[rows].value("id").toInt(), 3);
    EXPECT_EQ(SupportBubbleDelegate::markOf(c.ticketMessages().last()), "failed");
}

TEST(AgentSupportTicketPage, BubblesTellTheSides)
{
    const QJsonObject staff{{"sender_type", "STAFF"}, {"message", "Hi"}, {"created_at", "2026-03-04T09:15:00Z"}};
    EXPECT_EQ(SupportBubbleDelegate::roleTag(staff), "Agent Staff");
    EXPECT_EQ(SupportBubbleDelegate::markOf(staff), "sent");
    // QRect::right() is left plus width minus one, so this row ends at 599. Comparing the bubble
    // with `row.right()` avoids being one pixel off.
    const QRect row(0, 0, 600, 80);
    EXPECT_EQ(SupportBubbleDelegate::bubbleRect(row, staff, 600, 1280).right(), row.right());
    const QJsonObject other{{"sender_type", "caretaker"}, {"message", "Hi"}, {"created_at", "2026-03-04T09:15:00Z"}};
    // A sender type other than the staff one gets an empty tag and sits on the left.
    EXPECT_EQ(SupportBubbleDelegate::roleTag(other), "");
    EXPECT_EQ(SupportBubbleDelegate::bubbleRect(row, other, 600, 1280).left(), row.left());
    EXPECT_EQ(SupportBubbleDelegate::markOf(QJsonObject{{"sender_type", "agent"}}), ""); // no time, no mark
    // In a row 1200 wide, with 1000 as the last argument, the bubble may be at most 650 wide, so a
    // long row does not stretch it from edge to edge.
    EXPECT_LE(SupportBubbleDelegate::bubbleRect(QRect(0, 0, 1200, 80), staff, 1200, 1000).width(), 650);
}

TEST(AgentSupportTicketPage, TheStatusDialogAsksForNotesOnlyWhenResolving)
{
    // `sent` is the status expected in the PATCH body and is not read when `sends` is false.
    struct Case {
        const char* name;
        QString status;
        QString choose; // empty: keep what it opens with
        QString notes;
        bool sends;
        QString sent;
    };
    // Notes of three spaces count as none. The last two cases leave the box alone, so they show
    // what the dialog opens with: an empty status becomes "pending", while "closed", which is not
    // among the choices, is kept instead of falling back to the first entry.
    const Case cases[] = {
        {"resolved without notes", "pending", "resolved", "   ", false, {}},
        {"rejected without notes", "pending", "rejected", "", true, "rejected"},
        {"an empty status starts at pending", "", "", "", true, "pending"},
        {"an unlisted status is sent unchanged", "closed", "", "", true, "closed"},
    };
    for (const Case& k : cases) {
        TicketPage p("7", 1280);
        p.f.server.on("PATCH", "/api/agent/tenant-support/7", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":7}})")));
        p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(ticket(7)));
        p.open();
        std::optional<bool> result;
        // The lambda takes its values as parameters and captures nothing. The closure is a
        // temporary that is gone after this statement, while the parameters live in the
        // coroutine's frame and remain usable after it is suspended.
        fireAndForget([](QWidget* page, QString status, std::optional<bool>& out) -> QCoro::Task<void> {
            out = co_await UpdateSupportRequestStatusDialog::open(page, "7", status);
        }(p.page, k.status, result), "test");
        FormDialog* dialog = nullptr;
        // The dialog opens from within the coroutine, so it may not be there yet. The condition
        // stores the pointer as it tests it, which leaves `dialog` set once the wait succeeds.
        ASSERT_TRUE(spinUntil([&] { return (dialog = p.w.top<FormDialog>()) != nullptr; })) << k.name;
        auto* box = dialog->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        if (!k.choose.isEmpty()) {
            box->setCurrentIndex(box->findData(k.choose));
            // QComboBox emits `activated` for a choice by the user, not for setCurrentIndex, so
            // the test emits it to have the dialog react as if someone had picked the entry.
            Q_EMIT box->activated(box->currentIndex());
        }
        dialog->findChild<QPlainTextEdit*>()->setPlainText(k.notes);
        dialog->submitButton()->click();
        if (!k.sends) {
            // A request that must not happen cannot be waited for, so the test gives it 100 ms to
            // appear before checking that none did.
            spinFor(100);
            EXPECT_TRUE(p.f.requests("PATCH", "/api/agent/tenant-support/7").isEmpty()) << k.name;
            // The text is read as a property, so the test need not know which label class shows
            // the error.
            EXPECT_EQ(dialog->findChild<QWidget*>("supportResolutionNotesError")->property("text").toString(),
                      "Please add resolution notes when resolving a request.");
        } else {
            // `result` is filled when the dialog's open() completes, so a value here means that
            // the dialog has finished and reported back.
            ASSERT_TRUE(spinUntil([&] { return result.has_value(); })) << k.name;
            EXPECT_TRUE(*result);
            EXPECT_EQ(p.f.requests("PATCH", "/api/agent/tenant-support/7").last().jsonBody().value("status").toString(), k.sent) << k.name;
            EXPECT_EQ(p.f.ui.messages("success"), QStringList{"Support request updated successfully"});
        }
        Registry::instance().reset();
    }
}

TEST(AgentSupportTicketPage, TheStaffDialogSearchesOnceAndSendsOnce)
{
    Durations d = Durations::current();
    // The pause has to be longer than the gap between two simulated keystrokes and short enough to
    // wait out. It is set before the page and the dialog exist, and the guard is a named local so
    // that it lives until the test ends.
    d.kit.pickListDebounce = std::chrono::milliseconds(120);
    auto guard = Durations::overrideForTesting(d);
    TicketPage p("7", 1280);
    p.f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(ticket(7)));
    // The second person has an email but no name, which makes the list entry start with the email
    // instead.
    p.f.server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[
        {"id":5,"first_name":"Brian","last_name":"Otieno","email":"brian.otieno@makaohomes.co.ke","phone":"254723456789"},
        {"id":6,"email":"info.desk@makaohomes.co.ke"}]})")));
    FixtureResponse refused = FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Staff member is not active"})"));
    // Keeps the dialog busy for 200 ms, so the second press falls while the first request is still
    // waiting.
    refused.delayMs = 200;
    p.f.server.on("POST", "/api/agent/tenant-support/7/assign", refused);
    p.open();
    std::optional<bool> result;
    fireAndForget([](QWidget* page, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await StaffAssignmentDialog::open(page, "7", false);
    }(p.page, result), "test");
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = p.w.top<FormDialog>()) != nullptr; }));
    EXPECT_EQ(p.f.requests("GET", "/api/agent/staff").size(), 1); // loaded before it opened
    auto* staff = dialog->findChild<QListWidget*>("staffList");
    ASSERT_EQ(staff->count(), 2);
    EXPECT_TRUE(staff->item(1)->text().startsWith("info.desk@makaohomes.co.ke"));
    // Nobody is chosen yet, and the button stays disabled until an entry is clicked.
    EXPECT_FALSE(dialog->submitButton()->isEnabled());

    // Two keystrokes within the pause: one search, for both; its load shows
    // a mark at the field's end, and one over the list while it is empty.
    QWidget* searchMark = dialog->findChild<QWidget*>("staffSearchSpinner");
    QWidget* listSpinner = dialog->findChild<QWidget*>("staffListSpinner");
    ASSERT_TRUE(searchMark && listSpinner);
    EXPECT_FALSE(searchMark->isVisibleTo(dialog));
    EXPECT_FALSE(listSpinner->isVisibleTo(dialog));
    FixtureResponse slowStaff = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[
        {"id":5,"first_name":"Brian","last_name":"Otieno","email":"brian.otieno@makaohomes.co.ke","phone":"254723456789"}]})"));
    // The delay makes the load last long enough for the marks to be seen. The answer has one entry
    // instead of two, so the drop from 2 to 1 tells the test that it has arrived.
    slowStaff.delayMs = 150;
    p.f.server.on("GET", "/api/agent/staff", slowStaff);
    auto* search = dialog->findChild<DelayedSearchField*>("staffSearchField");
    QTest::keyClicks(search, "Br");
    // Two requests in total: the load before the dialog opened and one search.
    ASSERT_TRUE(spinUntil([&] { return p.f.requests("GET", "/api/agent/staff").size() == 2; }));
    EXPECT_TRUE(searchMark->isVisibleTo(dialog));
    // Ties the spinner to the list being empty without settling whether the old entries stay
    // during a search; either is accepted as long as the two agree.
    EXPECT_EQ(listSpinner->isVisibleTo(dialog), staff->count() == 0);
    ASSERT_TRUE(spinUntil([&] { return staff->count() == 1; }));
    EXPECT_FALSE(searchMark->isVisibleTo(dialog));
    EXPECT_FALSE(listSpinner->isVisibleTo(dialog));
    // Longer than the 120 ms pause, so a second search still waiting on the timer would have been
    // sent by now and would raise the count.
    spinFor(200);
    EXPECT_EQ(p.f.requests("GET", "/api/agent/staff").size(), 2);
    EXPECT_EQ(p.f.requests("GET", "/api/agent/staff").last().queryValue("search"), "Br");

    // A double press sends once; a refusal keeps the choice and the notes.
    Q_EMIT staff->itemClicked(staff->item(0));
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    dialog->findChild<QPlainTextEdit*>()->setPlainText("Call her today");
    dialog->submitButton()->click();
    dialog->submitButton()->click();
    // Both conditions are needed: the dialog may be idle before the refusal is shown, and the
    // checks below read the error and the request count together.
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy() && p.f.ui.count("error") == 1; }));
    EXPECT_EQ(p.f.requests("POST", "/api/agent/tenant-support/7/assign").size(), 1);
    EXPECT_EQ(p.f.ui.messages("error"), QStringList{"Staff member is not active"});
    // The same dialog is still on top, so a refusal does not close it and the user can choose
    // someone else or try again.
    EXPECT_EQ(p.w.top<FormDialog>(), dialog);
    EXPECT_TRUE(staff->item(0)->text().contains("Selected"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>()->toPlainText(), "Call her today");

    // Leaving with a choice asks first; "Keep Editing" keeps it open.
    p.f.ui.confirmAnswer = false;
    dialog->cancel();
    ASSERT_TRUE(spinUntil([&] { return p.f.ui.count("confirm") == 1; }));
    EXPECT_EQ(p.f.ui.shown.last().title, "Discard changes?");
    // The caller is still waiting: answering the question with "no" does not complete open().
    EXPECT_FALSE(result.has_value());

    // Discarding closes it with no assignment; the wait above writes into
    // this test's `result`, so it must end before the test does.
    p.f.ui.confirmAnswer = true;
    dialog->cancel();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    // Leaving without an assignment is reported as false, not as an empty result, so the caller
    // can tell that the dialog has ended.
    EXPECT_FALSE(*result);
}
