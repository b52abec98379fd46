/*
 * Drives AgentSupportController against a fixture server and checks both what it sends and what it
 * keeps: the queue with its counts, the open ticket and its thread, realtime payloads, staff lists
 * and the results of changes. A test registers answers, takes the controller from the fixture,
 * runs a task to its end or fires it and spins, then compares the recorded requests with the
 * controller's state. Answers must be registered before the call that fetches them and can be
 * replaced between steps. The current route is shared through the root router and the controller
 * through the registry, so a test that builds several fixtures resets the registry between them.
 * The SupportThread test needs no server: it checks the thread's helper functions on plain JSON
 * rows.
 */
#include "support_desk_fixture.h"

#include "foundation/router/router_delegate.h"
#include "support/controllers/support_thread.h"

#include <QJsonDocument>

using namespace supportdesk;

namespace {
// Lets a fired task be polled: `out` stays empty while the task runs and then holds its result. It
// is written through a reference, so the caller's optional has to outlive the task.
QCoro::Task<void> boolInto(QCoro::Task<bool> task, std::optional<bool>& out) { out = co_await std::move(task); }

// A router whose current location is `location`, as the root for the test.
struct RootRouter {
    // The root is set as a plain pointer to this member. Declare the RootRouter before the
    // Fixture: locals go in reverse order, so the route is still there while the fixture is torn
    // down.
    RouterDelegate router;
    explicit RootRouter(const QString& location) : router(location) { RouterDelegate::setRoot(&router); }
    // Without this the root would go on pointing at a destroyed router in the next test.
    ~RootRouter() { RouterDelegate::setRoot(nullptr); }
};
} // namespace

TEST(AgentSupportController, ReadsTheThreeListForms)
{
    // `total` and `pages` are what the list state ends up with, not what the body says. 12 at five
    // a page makes 3 pages and 9 at two a page makes 5; where the body gives no total, or a total
    // of 0 beside rows, the number of rows counts instead.
    struct Case {
        const char* name;
        QByteArray body;
        int rows, total, pages;
    };
    const Case cases[] = {
        {"nested, 12 at five a page",
         R"({"success":true,"data":{"data":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}],"pagination":{"page":1,"limit":5,"total":12}}})",
         5, 12, 3},
        {"nested, nothing", R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0}}})", 0, 0, 0},
        {"nested, rows but a total of 0", R"({"success":true,"data":{"data":[{"id":1},{"id":2}],"pagination":{"total":0}}})", 2, 2, 1},
        {"items with the envelope's counts", R"({"success":true,"items":[{"id":1},{"id":2}],"total":9,"limit":2,"page":1})", 2, 9, 5},
        {"data.items without counts", R"({"success":true,"data":{"items":[{"id":1},{"id":2},{"id":3}]}})", 3, 3, 1},
        {"neither", R"({"success":true,"total":0})", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Registered before settled(), since the first load is the one that reads it.
        f.server.on("GET", "/api/agent/tenant-support", FixtureResponse::json(200, c.body));
        AgentSupportController& ctl = f.settled();
        EXPECT_EQ(ctl.supportRequests().size(), c.rows) << c.name;
        EXPECT_EQ(ctl.queue()->state()->total(), c.total) << c.name;
        EXPECT_EQ(ctl.queue()->state()->totalPages(), c.pages) << c.name;
        // The filters go to the server as query keys, so the filtered list is the fetched list,
        // row for row.
        EXPECT_EQ(ctl.filteredSupportRequests(), ctl.supportRequests()) << c.name;
        // The controller lives in the registry, not in the fixture: without the reset the next
        // case could start from this one's rows. The listener's own reset comes only after the
        // whole test.
        Registry::instance().reset();
    }
}

TEST(AgentSupportController, OpensOnPageOneUnlessATicketRouteIsCurrent)
{
    {
        // A scope of its own, so that this fixture is gone and the registry empty before the
        // ticket route is set.
        Fixture f;
        f.settled();
        ASSERT_EQ(f.listRequests().size(), 1);
        // The whole query is compared, in order: a filter that is not set must not appear as an
        // empty key.
        EXPECT_EQ(f.listRequests()[0].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
        Registry::instance().reset();
    }
    // Set before the controller exists, because the route is looked at when it decides on its
    // first load.
    RootRouter root(QStringLiteral("/agent/tenant-support/7"));
    Fixture f;
    // Not settled(): the point is that no load starts at all, so there is none to wait for. An
    // idle queue and an empty request list show it together.
    f.controller();
    EXPECT_FALSE(f.controller().queue()->state()->isBusy());
    EXPECT_TRUE(f.listRequests().isEmpty());
}

TEST(AgentSupportController, AListRefusedWithoutRowsEmptiesTheQueueSilently)
{
    Fixture f;
    f.server.on("GET", "/api/agent/tenant-support", queuePage(tickets(1, 3)));
    AgentSupportController& c = f.settled();
    ASSERT_EQ(c.supportRequests().size(), 3);
    // HTTP 200 with "success":false and no rows is a refusal, not a failure: the queue is emptied
    // and no dialog opens, even though the answer carries a message.
    f.server.on("GET", "/api/agent/tenant-support",
                FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"No access"})")));
    runTask(c.refreshSupportRequests());
    EXPECT_TRUE(c.supportRequests().isEmpty());
    EXPECT_EQ(f.ui.count("error"), 0);
    // A failure keeps the rows and says so.
    f.server.on("GET", "/api/agent/tenant-support", queuePage(tickets(1, 3)));
    // Fills the queue again, so that the failed refresh below has three rows to keep.
    runTask(c.refreshSupportRequests());
    f.server.on("GET", "/api/agent/tenant-support", FixtureResponse::json(500, QByteArray(R"({"message":"Database down"})")));
    runTask(c.refreshSupportRequests());
    EXPECT_EQ(c.supportRequests().size(), 3);
    // Exactly one over the whole test: the refusal above added none.
    ASSERT_EQ(f.ui.count("error"), 1);
    EXPECT_TRUE(f.ui.messages("error")[0].startsWith("An error occurred while fetching support requests: "));
}

TEST(AgentSupportController, AppendingSkipsHeldIdsButNotIdlessRows)
{
    Fixture f;
    // Page one holds ids 1 and 2 and a row without an id. Page two repeats 2, brings another row
    // without an id, then 3. Of the six rows only the second 2 is dropped, which leaves five in
    // the order they came.
    QJsonArray first = tickets(1, 2);
    first.append(QJsonObject{{"subject", "No id"}});
    QJsonArray second{ticket(2), QJsonObject{{"subject", "No id either"}}, ticket(3)};
    f.server.on("GET", "/api/agent/tenant-support", [first, second](const RecordedRequest& r) {
        // The arguments after the rows are page, total and limit: 9 at three a page gives the
        // three pages asserted below, so there is a next page to load.
        return r.queryValue("page") == "2" ? queuePage(second, 2, 9, 3) : queuePage(first, 1, 9, 3);
    });
    AgentSupportController& c = f.settled();
    ASSERT_EQ(c.queue()->state()->totalPages(), 3);
    runTask(c.loadNextPage());
    QStringList subjects;
    for (const QJsonObject& o : c.supportRequests())
        subjects << o.value("subject").toString();
    // Two rows without an id are not duplicates of each other: comparing missing ids as equal
    // would lose "No id either".
    EXPECT_EQ(subjects, (QStringList{"Ticket 1", "Ticket 2", "No id", "No id either", "Ticket 3"}));
    EXPECT_EQ(c.queue()->state()->page(), 2);
}

TEST(AgentSupportController, FiltersSearchAndRefreshShapeTheQuery)
{
    Fixture f;
    AgentSupportController& c = f.settled();
    // The setters only store their value; it travels with the next fetch. The empty request type
    // stands for no filter, so its key is left out of the query.
    c.setSelectedStatus(QStringLiteral("in_review"));
    c.setSelectedUserType(QStringLiteral("landlord"));
    c.setSelectedRequestType(QStringLiteral(""));
    EXPECT_EQ(f.listRequests().size(), 1); // stored, not fetched
    runTask(c.searchSupportRequests(QStringLiteral("  ")));
    const RecordedRequest searched = f.listRequests().last();
    EXPECT_EQ(searched.queryValue("search"), "  "); // sent as typed
    EXPECT_EQ(searched.queryValue("status"), "in_review");
    EXPECT_EQ(searched.queryValue("user_type"), "landlord");
    EXPECT_FALSE(searched.hasQueryKey("request_type"));

    // Not awaited, so the test spins for the third request: the first load, the search and this
    // one. Waiting for idle as well lets its answer land before the refresh starts.
    c.changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 3 && !c.queue()->state()->isBusy(); }));
    EXPECT_EQ(f.listRequests().last().queryValue("limit"), "20");
    // A refresh goes back to page one and to five rows, dropping the 20 just chosen, but keeps the
    // filters.
    runTask(c.refreshSupportRequests());
    EXPECT_EQ(f.listRequests().last().queryValue("limit"), "5");
    EXPECT_EQ(f.listRequests().last().queryValue("page"), "1");
    EXPECT_EQ(c.queue()->state()->pageSize(), 5);
    EXPECT_EQ(f.listRequests().last().queryValue("status"), "in_review");

    // Clearing also fetches, so the request it sends shows which keys are gone.
    runTask(c.clearFilters());
    const RecordedRequest cleared = f.listRequests().last();
    EXPECT_FALSE(cleared.hasQueryKey("search"));
    EXPECT_FALSE(cleared.hasQueryKey("status"));
    EXPECT_FALSE(cleared.hasQueryKey("user_type"));
    EXPECT_TRUE(c.searchQuery().isEmpty());
}

TEST(AgentSupportController, OnlyTheNewestQueueAnswerLands)
{
    Fixture f;
    AgentSupportController& c = f.settled();
    // A slow fetch, then a search while it runs: the search goes after it, and its rows stay.
    f.server.on("GET", "/api/agent/tenant-support", [](const RecordedRequest& r) {
        // The handler tells the two loads apart by the search key. Only the plain list is held
        // back, by 300 ms, so its answer is the late one.
        if (r.hasQueryKey("search"))
            return queuePage(tickets(40, 1));
        return queuePage(tickets(1, 5), 1, 5, 5, 300);
    });
    fireAndForget(c.refreshSupportRequests(), "test");
    // Two requests are the first load and this refresh. Waiting until the server has the slow one
    // makes sure that the search really starts while it is running.
    ASSERT_TRUE(f.server.waitForRequests(2));
    fireAndForget(c.searchSupportRequests(QStringLiteral("Westlands")), "test");
    EXPECT_EQ(f.listRequests().size(), 2); // not sent beside the slow one
    // The count alone is not enough: a request is recorded before its answer has landed, so the
    // queue must be idle too.
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 3 && !c.queue()->state()->isBusy(); }, 10000));
    ASSERT_EQ(c.supportRequests().size(), 1);
    EXPECT_EQ(c.supportRequests()[0].value("id").toInt(), 40);

    // A forced refresh started before a search whose answer comes first is dropped when it arrives last.
    f.server.on("GET", "/api/agent/tenant-support", [](const RecordedRequest& r) {
        if (r.hasQueryKey("search"))
            return queuePage(tickets(50, 2));
        return queuePage(tickets(1, 5), 1, 5, 5, 300);
    });
    // Both start back to back, without waiting for the refresh to reach the server. They bring the
    // count from three to five, and the two rows from id 50 must outlast the five of the plain
    // list.
    fireAndForget(c.refreshSupportRequests(), "test");
    fireAndForget(c.searchSupportRequests(QStringLiteral("Kilimani")), "test");
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 5 && !c.queue()->state()->isBusy(); }, 10000));
    ASSERT_EQ(c.supportRequests().size(), 2);
    EXPECT_EQ(c.supportRequests()[0].value("id").toInt(), 50);
}

TEST(AgentSupportController, TicketLoadsAskOnceAndOnlyTheOpenTicketLands)
{
    RootRouter root(QStringLiteral("/agent/tenant-support/42"));
    Fixture f;
    QJsonObject t42 = ticket(42);
    t42.insert("messages", QJsonArray{message(1, "Hello")});
    // The 300 ms keep the first load open while the second call for the same ticket comes in, and
    // later keep the silent refresh running while ticket 7 opens.
    f.server.on("GET", "/api/agent/tenant-support/42", ticketAnswer(t42, 300));
    QJsonObject t7 = ticket(7);
    t7.insert("messages", QJsonArray{});
    f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t7));
    AgentSupportController& c = f.controller();

    // The second call finds the first still loading ticket 42 and sends nothing, hence one request
    // for two calls.
    fireAndForget(c.fetchSupportRequestDetails("42"), "test");
    fireAndForget(c.fetchSupportRequestDetails("42"), "test");
    EXPECT_TRUE(c.isLoadingDetails());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoadingDetails(); }));
    EXPECT_EQ(f.requests("GET", "/api/agent/tenant-support/42").size(), 1);
    ASSERT_TRUE(c.selectedRequest());
    EXPECT_EQ(c.ticketMessages().size(), 1);

    // A silent refresh of 42 still running when ticket 7 opens is not shown.
    c.onRealtimeSupportMessage(QJsonObject{{"ticketId", 42}});
    // These payloads carry no message, so there is nothing to merge and only the silent refresh is
    // left. The second joins the one already running. The ids are held as text, although the
    // payload has a number.
    c.onRealtimeSupportMessage(QJsonObject{{"ticketId", 42}});
    EXPECT_EQ(c.pendingSilentRefreshIds(), QSet<QString>{"42"});
    // The route changes first: it decides which ticket is the open one when the late answer for 42
    // arrives.
    root.router.toNamed(QStringLiteral("/agent/tenant-support/7"));
    runTask(c.fetchSupportRequestDetails("7"));
    // Wait for the refresh of 42 to finish, or the checks below would pass merely because its
    // answer had not come yet.
    ASSERT_TRUE(spinUntil([&] { return c.pendingSilentRefreshIds().isEmpty(); }));
    EXPECT_EQ(f.requests("GET", "/api/agent/tenant-support/42").size(), 2); // two payloads, one silent load
    // 42 has one message and 7 has none, so a late answer that landed would show in the id and in
    // the thread.
    EXPECT_EQ(c.selectedRequest()->value("id").toInt(), 7);
    EXPECT_TRUE(c.ticketMessages().isEmpty());
}

TEST(AgentSupportController, ATicketWithoutAListLeavesTheThread)
{
    RootRouter root(QStringLiteral("/agent/tenant-support/9"));
    Fixture f;
    QJsonObject withList = ticket(9);
    // The list sits under "metadata" here, not at the top of the ticket, and the bare 5 between
    // the messages is skipped: three entries give two rows.
    withList.insert("metadata", QJsonObject{{"messages", QJsonArray{message(1, "One"), 5, message(2, "Two")}}});
    f.server.on("GET", "/api/agent/tenant-support/9", ticketAnswer(withList));
    AgentSupportController& c = f.controller();
    runTask(c.fetchSupportRequestDetails("9"));
    ASSERT_EQ(c.ticketMessages().size(), 2); // objects only
    // This answer has no message list in either place. That means the thread is unknown, not
    // empty, so the two messages already shown stay; a list that is present but empty does clear
    // it.
    f.server.on("GET", "/api/agent/tenant-support/9", ticketAnswer(ticket(9)));
    runTask(c.fetchSupportRequestDetailsWithMode("9", false));
    EXPECT_EQ(c.ticketMessages().size(), 2);
}

TEST(AgentSupportController, RouteIdsThatAreNoWholeNumberSendNothing)
{
    Fixture f;
    AgentSupportController& c = f.settled();
    const int before = f.server.requestCount();
    // Nothing, a trailing letter, a path step, a decimal and a leading blank. The id becomes part
    // of the request path, so anything but digits must stop before a request is built, without a
    // dialog or a loading state left on.
    for (const char* id : {"", "7a", "../7", "7.0", " 7"})
        runTask(c.fetchSupportRequestDetails(QString::fromLatin1(id)));
    EXPECT_EQ(f.server.requestCount(), before);
    EXPECT_FALSE(c.selectedRequest());
    EXPECT_FALSE(c.isLoadingDetails());
    EXPECT_EQ(f.ui.count("error"), 0);
}

TEST(AgentSupportController, MergesARealtimeMessageIntoTheOpenTicket)
{
    RootRouter root(QStringLiteral("/agent/tenant-support/42"));
    Fixture f;
    QJsonObject t = ticket(42);
    t.insert("messages", QJsonArray{message(1, "Hello")});
    t.insert("metadata", QJsonObject{{"messages", QJsonArray{message(1, "Hello")}}});
    // Prepared now and registered only after the first load: the silent refresh then takes 200 ms,
    // and the merged state can be checked before its one-message answer lands.
    FixtureResponse slow = ticketAnswer(t, 200);
    f.server.on("GET", "/api/agent/tenant-support/42", ticketAnswer(t));
    AgentSupportController& c = f.controller();
    runTask(c.fetchSupportRequestDetails("42"));
    f.server.on("GET", "/api/agent/tenant-support/42", slow);

    struct Case {
        const char* name;
        QJsonValue id;
        QString createdAt;
        int thread;
    };
    // The cases build on each other and must keep their order: the thread starts with one message,
    // the first case makes it two, the repeat leaves it there and the last makes it three. Id "2"
    // as text matches the number 2.
    const Case cases[] = {
        {"an absent id is appended", 2, "2026-03-06T08:00:00Z", 2},
        {"the same id again is not", "2", "2026-03-07T08:00:00Z", 2},
        {"a new one without a time", 3, QString(), 3},
    };
    for (const Case& k : cases) {
        c.onRealtimeSupportMessage(QJsonObject{{"ticketId", 42}, {"message", message(k.id, "Any news?", "tenant", k.createdAt)}});
        EXPECT_EQ(c.ticketMessages().size(), k.thread) << k.name;
    }
    // A copy, taken before the event loop turns again: the refresh that is still running replaces
    // the ticket with the server's older one.
    const QJsonObject merged = *c.selectedRequest();
    // The ticket carries its messages twice, at the top and under "metadata". A merge has to write
    // to both, or the two would disagree: one held plus two new is three in each.
    EXPECT_EQ(merged.value("messages").toArray().size(), 3);
    EXPECT_EQ(merged.value("metadata").toObject().value("messages").toArray().size(), 3);
    // The time of the first new message: the repeat changed nothing and the last had none.
    EXPECT_EQ(merged.value("last_replied_at").toString(), "2026-03-06T08:00:00Z");
    EXPECT_EQ(merged.value("metadata").toObject().value("last_replied_at").toString(), "2026-03-06T08:00:00Z");
    // The first load and one silent refresh for all three payloads make the two requests counted
    // below.
    ASSERT_TRUE(spinUntil([&] { return c.pendingSilentRefreshIds().isEmpty(); }));
    EXPECT_EQ(f.requests("GET", "/api/agent/tenant-support/42").size(), 2);
}

TEST(AgentSupportController, DispatchFindsTheControllerAndTheTicket)
{
    RootRouter root(QStringLiteral("/agent/tenant-support/7"));
    Fixture f;
    {
        // Nothing has asked the fixture for a controller yet, so the dispatch finds none and must
        // only log. The capture ends with this scope and the one below starts empty.
        LogCapture log;
        AgentSupportController::dispatchRealtimeSupportMessage(QJsonObject{{"ticketId", 7}});
        EXPECT_TRUE(log.contains("[AgentSupport] Realtime ignored: no initialized detail controller"));
    }
    QJsonObject t7 = ticket(7);
    t7.insert("messages", QJsonArray{message(1, "Hello"), message(9, "Shared")});
    f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t7));
    AgentSupportController& c = f.controller();
    LogCapture log;
    // "requestId" does not count as a ticket id.
    AgentSupportController::dispatchRealtimeSupportMessage(QJsonObject{{"requestId", 7}});
    EXPECT_TRUE(log.contains("[AgentSupport] Realtime ignored: missing ticket id"));
    // Parsed from text to get a fractional id. 7.5 is not rounded to the open ticket 7, and the
    // message's own id 9 is not taken in its place, so the same line is logged a second time.
    AgentSupportController::dispatchRealtimeSupportMessage(
        QJsonDocument::fromJson(R"({"ticketId":7.5,"message":{"id":9}})").object());
    EXPECT_EQ(log.count("[AgentSupport] Realtime ignored: missing ticket id"), 2);
    // Ticket 8 is not the one on the route: its message stays out of the thread, though no ticket
    // is loaded yet that it could be compared with.
    AgentSupportController::dispatchRealtimeSupportMessage(QJsonObject{{"ticketId", 8}, {"message", message(9, "Other")}});
    EXPECT_TRUE(log.contains("[AgentSupport] Realtime ignored: selectedId=null incomingTicketId=8"));
    EXPECT_TRUE(c.ticketMessages().isEmpty());

    // No ticket open yet on ticket 7's route: merged, then loaded silently.
    AgentSupportController::dispatchRealtimeSupportMessage(
        QJsonObject{{"data", QJsonObject{{"ticketId", "7"}}}, {"message", message(9, "Shared")}});
    EXPECT_TRUE(log.contains("[AgentSupport] Realtime no selected request yet; refreshing current route silently: 7"));
    // Message 9 is shown at once, before any ticket is loaded.
    EXPECT_EQ(c.ticketMessages().size(), 1);
    ASSERT_TRUE(spinUntil([&] { return c.selectedRequest().has_value(); }));
    // The answer holds messages 1 and 9. The 9 merged earlier is not doubled, so there are two
    // rows and not three.
    EXPECT_EQ(c.ticketMessages().size(), 2);

    // The open page's controller takes payloads first; the slot empties when it goes.
    c.registerActiveDetailController();
    EXPECT_EQ(AgentSupportController::activeDetailController(), &c);
    c.unregisterActiveDetailController();
    EXPECT_EQ(AgentSupportController::activeDetailController(), nullptr);
    EXPECT_TRUE(log.contains("[AgentSupport] Active detail controller registered"));
    EXPECT_TRUE(log.contains("[AgentSupport] Active detail controller unregistered"));
    // No message text or sender's name reaches the log.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("Shared")) << line.toStdString();
        EXPECT_FALSE(line.contains("Grace")) << line.toStdString();
    }
}

TEST(AgentSupportController, ChangesWordTheirOutcome)
{
    // An empty `dialog` means that no error may be shown; otherwise it is the exact text of the
    // single one expected.
    struct Case {
        const char* name;
        FixtureResponse answer;
        bool result;
        QString dialog;
    };
    const auto ok = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":7}})"));
    const auto refused = FixtureResponse::json(200, QByteArray(R"({"success":false})"));
    const auto refusedWithText = FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Ticket is already assigned"})"));
    const auto broken = FixtureResponse::json(500, QByteArray(R"({"message":"Database down"})"));
    // `refusedText` is used when a refusal brings no message of its own. `failurePrefix` stands
    // before the server's message when the request itself fails.
    struct Op {
        const char* method;
        const char* path;
        std::function<QCoro::Task<bool>(AgentSupportController&)> run;
        const char* refusedText;
        const char* failurePrefix;
    };
    // The notes are padded on purpose: "  Please call  " goes out trimmed, and the blank "   " of
    // the reassignment goes out as null.
    const Op ops[] = {
        {"POST", "/api/agent/tenant-support/7/assign",
         [](AgentSupportController& c) { return c.assignSupportRequest("7", "  Please call  ", 12); },
         "Failed to assign support request", "An error occurred while assigning support request: "},
        {"PATCH", "/api/agent/tenant-support/7/reassign",
         [](AgentSupportController& c) { return c.reassignSupportRequest("7", "   ", 12); },
         "Failed to reassign support request", "An error occurred while reassigning support request: "},
        {"PATCH", "/api/agent/tenant-support/7",
         [](AgentSupportController& c) { return c.updateSupportRequestStatus("7", "resolved", "Refunded"); },
         "Failed to update support request", "An error occurred while updating support request: "},
    };
    for (const Op& op : ops) {
        // Built for each operation, since two of the four dialogs depend on its texts. Three
        // operations with four answers make twelve runs, each on its own fixture.
        const Case cases[] = {
            {"success", ok, true, QString()},
            {"refused", refused, false, QString::fromLatin1(op.refusedText)},
            {"refused with its text", refusedWithText, false, QStringLiteral("Ticket is already assigned")},
            {"failed", broken, false, QString::fromLatin1(op.failurePrefix) + "Database down"},
        };
        for (const Case& k : cases) {
            Fixture f;
            // A change that succeeds loads the ticket again, so that request needs an answer too.
            f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(ticket(7)));
            f.server.on(op.method, op.path, k.answer);
            AgentSupportController& c = f.settled();
            std::optional<bool> result;
            // Fired and polled, not run to its end, so that a task that never finishes fails with
            // the name of its case.
            fireAndForget(boolInto(op.run(c), result), "test");
            ASSERT_TRUE(spinUntil([&] { return result.has_value(); })) << op.path << " " << k.name;
            EXPECT_EQ(*result, k.result) << op.path << " " << k.name;
            if (k.dialog.isEmpty()) {
                EXPECT_EQ(f.ui.count("error"), 0) << op.path;
                // The ticket again and the queue refreshed; answered before the next case's server starts.
                EXPECT_TRUE(spinUntil([&] {
                    return f.listRequests().size() == 2 && !f.requests("GET", "/api/agent/tenant-support/7").isEmpty()
                           && !c.queue()->state()->isBusy();
                }));
            } else {
                ASSERT_EQ(f.ui.messages("error"), QStringList{k.dialog}) << op.path << " " << k.name;
            }
            const QJsonObject body = f.requests(op.method, op.path).last().jsonBody();
            // Matches "/assign" and "/reassign" alike; the status change, whose path ends in the
            // id, takes the other branch.
            if (QString::fromLatin1(op.path).endsWith("assign")) {
                EXPECT_EQ(body.value("assigned_to_staff_id").toInteger(), 12);
                // One check for both operations: trimmed text from the assignment, null from the
                // reassignment. A missing key is undefined in Qt's JSON, not null.
                EXPECT_TRUE(body.value("assignment_notes") == QJsonValue("Please call") || body.value("assignment_notes").isNull());
                EXPECT_TRUE(body.contains("assignment_notes"));
            } else {
                EXPECT_EQ(body, (QJsonObject{{"status", "resolved"}, {"resolution_notes", "Refunded"}}));
            }
            Registry::instance().reset();
        }
    }
}

TEST(AgentSupportController, RepliesSayOnlyWhetherTheyWent)
{
    Fixture f;
    AgentSupportController& c = f.settled();
    f.server.on("POST", "/api/agent/tenant-support/7/reply", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    EXPECT_TRUE(runTask(c.replyToTicket("7", "On it")));
    const QJsonObject body = f.requests("POST", "/api/agent/tenant-support/7/reply").last().jsonBody();
    EXPECT_EQ(body.value("message").toString(), "On it");
    // The key is sent even without attachments, as an explicit null.
    ASSERT_TRUE(body.contains("attachments"));
    EXPECT_TRUE(body.value("attachments").isNull());
    f.server.on("POST", "/api/agent/tenant-support/7/reply", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    EXPECT_FALSE(runTask(c.replyToTicket("7", "On it")));
    f.server.on("POST", "/api/agent/tenant-support/7/reply", FixtureResponse::json(500, QByteArray("{}")));
    EXPECT_FALSE(runTask(c.replyToTicket("7", "On it")));
    // A ticket whose data is a list is an error, not a ticket.
    f.server.on("POST", "/api/agent/tenant-support/7/reply", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
    EXPECT_FALSE(runTask(c.replyToTicket("7", "On it")));
    // Refusal, failure and unreadable data all come back as a plain false; wording the error is
    // left to the caller.
    EXPECT_EQ(f.ui.count("error"), 0);
}

TEST(AgentSupportController, StaffSearchDuringALoadRunsAfterIt)
{
    Fixture f;
    AgentSupportController& c = f.settled();
    // The row's id tells which request it answers: 2 for the search, 1 for the plain list. The
    // plain list takes 300 ms, so the search is asked for while it is still loading.
    f.server.on("GET", "/api/agent/staff", [](const RecordedRequest& r) {
        FixtureResponse out = FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonArray{QJsonObject{{"id", r.hasQueryKey("search") ? 2 : 1}, {"first_name", "Amina"}}}}});
        out.delayMs = r.hasQueryKey("search") ? 0 : 300;
        return out;
    });
    fireAndForget(c.fetchAssignableStaff(), "test");
    EXPECT_TRUE(c.isLoadingStaff());
    // The search must not be dropped because a load is running. It is sent as a second request,
    // and its row is the one that stays.
    fireAndForget(c.fetchAssignableStaff(QStringLiteral("Bri")), "test");
    ASSERT_TRUE(spinUntil([&] { return f.requests("GET", "/api/agent/staff").size() == 2 && !c.isLoadingStaff(); }, 10000));
    ASSERT_EQ(c.assignableStaff().size(), 1);
    EXPECT_EQ(c.assignableStaff()[0].id, 2);
    EXPECT_EQ(f.requests("GET", "/api/agent/staff").last().queryValue("search"), "Bri");
}

TEST(AgentSupportController, SignOutClearsEverything)
{
    RootRouter root(QStringLiteral("/agent/tenant-support/7"));
    Fixture f;
    QJsonObject t7 = ticket(7);
    t7.insert("messages", QJsonArray{message(1, "Hello")});
    f.server.on("GET", "/api/agent/tenant-support/7", ticketAnswer(t7));
    AgentSupportController& c = f.controller();
    // Fill each kind of state first: an open ticket with a message, a filter and the active slot.
    // Otherwise the checks after clear() would hold without it doing anything.
    runTask(c.fetchSupportRequestDetails("7"));
    c.setSelectedStatus(QStringLiteral("resolved"));
    c.registerActiveDetailController();
    c.clear();
    EXPECT_FALSE(c.selectedRequest());
    EXPECT_TRUE(c.ticketMessages().isEmpty());
    EXPECT_FALSE(c.selectedStatus());
    // The slot is static and would outlive the session, so clear() has to empty it as well.
    EXPECT_EQ(AgentSupportController::activeDetailController(), nullptr);
}

TEST(SupportThread, AReplacementKeepsRepliesInFlight)
{
    // One message from the server and four local rows: one still sending, two failed and one
    // marked sent.
    QList<QJsonObject> held{message(1, "Hello")};
    QJsonObject sending = SupportThread::localRow("local_1", "First", "agent");
    QJsonObject failed = SupportThread::localRow("local_2", "Second", "agent");
    failed.insert("delivery_status", "failed");
    QJsonObject failedToo = SupportThread::localRow("local_3", "Third", "agent");
    failedToo.insert("delivery_status", "failed");
    QJsonObject sent = SupportThread::localRow("local_4", "Fourth", "agent");
    sent.insert("delivery_status", "sent");
    held << sending << failed << failedToo << sent;
    const QList<QJsonObject> arrived{message(1, "Hello"), message(5, "Fourth", "staff")};
    // The arrived messages come first, then the held local rows that are not yet sent, in their
    // old order. "Fourth" appears once: its local row is marked sent and gives way to the server's
    // message 5. The failed ones stay, or the user's text would be lost.
    const QList<QJsonObject> out = SupportThread::replaced(held, arrived);
    QStringList texts;
    for (const QJsonObject& o : out)
        texts << o.value("message").toString();
    EXPECT_EQ(texts, (QStringList{"Hello", "Fourth", "First", "Second", "Third"}));

    EXPECT_EQ(sending.value("sender_name").toString(), "You");
    // A local row has no server id yet, so its client id serves as both.
    EXPECT_EQ(sending.value("id"), sending.value("client_id"));
    // No "Z" at the end: the time of a local row is not marked as UTC.
    EXPECT_FALSE(sending.value("created_at").toString().endsWith('Z'));
    EXPECT_NE(SupportThread::newClientId(), SupportThread::newClientId());
    // Text that is blank after trimming gives no value at all, not an empty string, so there is
    // nothing to send.
    EXPECT_FALSE(SupportThread::replyText(" \n\t "));
    EXPECT_EQ(SupportThread::replyText("  Hi  "), "Hi");
    // The limit is inclusive: 5000 characters pass and 5001 do not.
    EXPECT_FALSE(SupportThread::lengthError(QString(5000, 'a')));
    EXPECT_EQ(SupportThread::lengthError(QString(5001, 'a')), "Message must not exceed 5000 characters");
    // The sender type is compared without regard to case, and a row without one does not count as
    // the agency's.
    EXPECT_TRUE(SupportThread::isAgencySide(QJsonObject{{"sender_type", "STAFF"}}));
    EXPECT_FALSE(SupportThread::isAgencySide(QJsonObject{}));
    EXPECT_EQ(SupportThread::deliveryOf(QJsonObject{}), "sent");
    EXPECT_EQ(SupportThread::textOf(QJsonObject{{"content", "From content"}}), "From content");
    EXPECT_EQ(SupportThread::textOf(QJsonObject{}), "N/A");
}

// fetchSupportRequests: a page in place of the rows, or the next one appended.
TEST(AgentSupportController, FetchSupportRequestsReplacesOrAppendsAPage)
{
    Fixture f;
    f.server.on("GET", "/api/agent/tenant-support", [](const RecordedRequest& r) {
        // The ids show the page they came from: page 2 gives 20 and 21, page 3 gives 30 and 31. 15
        // rows at five a page make three pages, so both are in range.
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, QJsonDocument(QJsonObject{
            {"success", true},
            {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", page * 10}}, QJsonObject{{"id", page * 10 + 1}}}},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", 15}}}}}}).toJson());
    });
    AgentSupportController& c = f.settled();
    runTask(c.fetchSupportRequests(2));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "2");
    // Two rows and not four: page 2 took the place of 10 and 11 from the first load.
    ASSERT_EQ(c.supportRequests().size(), 2);
    EXPECT_EQ(c.supportRequests().first().value("id").toInt(), 20);
    // With `true` the rows are added after those held: 20, 21, 30, 31.
    runTask(c.fetchSupportRequests(3, true));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "3");
    EXPECT_EQ(c.supportRequests().size(), 4);
    Registry::instance().reset();
}
