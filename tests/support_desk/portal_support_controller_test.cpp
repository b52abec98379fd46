/*
 * Runs the same checks against the landlord's and the tenant's support controllers; forBothPortals
 * passes a flag from which each test builds its fixture, and the few expectations that differ
 * branch on it. A test registers an answer by method and path, runs a controller task to its end
 * or fires it off and spins, then compares rows, messages and recorded queries. Registering again
 * for the same path changes what the next call gets. settled() hands over the controller after its
 * first list load, controller() without waiting, so answers for that first load have to be
 * registered before either is called.
 */
#include "portal_support_fixture.h"

#include "foundation/router/router_delegate.h"
#include "support/api/landlord_support_api_service.h"
#include "support/api/support_envelopes.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace portalsupport;

namespace {
// Makes its router the global root for as long as it lives. The destructor's body runs before the
// member is destroyed, so the global pointer is cleared while the router still exists.
struct RootRouter {
    RouterDelegate router;
    explicit RootRouter(const QString& location) : router(location) { RouterDelegate::setRoot(&router); }
    ~RootRouter() { RouterDelegate::setRoot(nullptr); }
};

// Gives a braced list the type of a recorded query, since a bare one cannot be compared inside
// EXPECT_EQ. Lists compare in order, so the sequence of the parameters is checked along with their
// values.
QList<QPair<QString, QString>> q(std::initializer_list<QPair<QString, QString>> l) { return l; }
} // namespace

TEST(PortalSupportController, ReadsListAnswersIntoPages)
{
    // `rows` is what the answer holds, `total` what the list state reports, and `pages` what
    // follows from the total and the page size.
    struct Case {
        const char* name;
        QByteArray body;
        int rows, total, pages;
    };
    // Pages are the total divided by the page size, rounded up. Seven rows at the default of five
    // give 2, and the outer `total` of 40 is not used; 12 at five give 3. A limit of 0 still gives
    // one page for 3 tickets instead of a division by zero, and an empty list has 0 pages.
    const Case cases[] = {
        {"items: seven rows, no counts", R"({"success":true,"items":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7}],"total":40})", 7, 7, 2},
        {"an empty list", R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0}}})", 0, 0, 0},
        {"a page size of 0", R"({"success":true,"data":{"data":[{"id":1}],"pagination":{"limit":0,"total":3}}})", 1, 3, 1},
        {"rows under data.items", R"({"success":true,"data":{"items":[{"id":1},{"id":2}],"pagination":{"total":12,"limit":5}}})", 2, 12, 3},
        {"refused but with data", R"({"success":false,"data":{"data":[{"id":1}]}})", 1, 1, 1},
    };
    for (const Case& c : cases)
        forBothPortals([&](bool landlord) {
            Fixture f(landlord);
            // Has to come before settled(), whose first load is the one being checked.
            f.server.on("GET", f.base(), FixtureResponse::json(200, c.body));
            PortalSupportController& ctl = f.settled();
            EXPECT_EQ(ctl.supportTickets().size(), c.rows) << c.name;
            EXPECT_EQ(ctl.list()->state()->total(), c.total) << c.name;
            EXPECT_EQ(ctl.list()->state()->totalPages(), c.pages) << c.name;
            EXPECT_EQ(ctl.list()->state()->page(), 1) << c.name;
            // Covers the refused case too: when rows come along with `success: false`, they are
            // shown and no error appears.
            EXPECT_EQ(f.ui.count("error"), 0) << c.name;
        });
}

// The landlord's service hands every element back as sent; only the
// controller, which needs tickets, refuses one that is none.
TEST(LandlordSupportApiService, KeepsDataAndEveryItemAsSent)
{
    Fixture f(true);
    // Looked up in the registry, so the fixture has to exist first.
    auto& api = Registry::instance().find<LandlordSupportApiService>();
    // One element of each kind: object, number, text and array. `data` is a plain text beside
    // `items`, which shows that the two fields are read independently of each other.
    f.server.on("GET", f.base(), FixtureResponse::json(200, QByteArray(R"({"success":true,"items":[{"id":1},7,"x",[2]],"data":"text"})")));
    const ApiResponse<QJsonValue> list = runTask(api.getSupportTickets({}));
    ASSERT_TRUE(list.items.has_value());
    EXPECT_EQ(*list.items, (QList<QJsonValue>{QJsonObject{{"id", 1}}, 7, "x", QJsonArray{2}}));
    EXPECT_EQ(list.data, std::optional<QJsonValue>(QJsonValue("text")));
    // An array where a single ticket would be expected: the service passes that on as well and
    // leaves the judgement to its caller.
    f.server.on("GET", f.base() + "/4", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[1,2]})")));
    EXPECT_EQ(runTask(api.getSupportTicketById("4")).data, std::optional<QJsonValue>(QJsonValue(QJsonArray{1, 2})));
    // Read as tickets, the same answer fails.
    EXPECT_THROW(SupportEnvelopes::objectsOf(list), AppException);
}

TEST(PortalSupportController, RefusedOrMalformedListsKeepTheRowsAndSayWhy)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        f.server.on("GET", f.base(), page(rows(1, 3)));
        PortalSupportController& c = f.settled();
        ASSERT_EQ(c.supportTickets().size(), 3);
        // Refused and without any rows, unlike the refused answer in the test above that had data,
        // so here the message is reported and the three old rows stay.
        f.server.on("GET", f.base(), FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Account locked"})")));
        runTask(c.refreshSupportTickets());
        EXPECT_EQ(c.supportTickets().size(), 3);
        EXPECT_EQ(f.ui.messages("error"), QStringList{"Account locked"});
        // The member is reached through the landlord's own class, so the cast is valid in the
        // landlord's pass alone and the flag has to guard it.
        if (landlord) {
            EXPECT_EQ(static_cast<LandlordSupportController&>(c).errorMessage(), std::optional<QString>("Account locked"));
        }
        // A count that is no number fails the whole answer.
        f.server.on("GET", f.base(), FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":9}],"pagination":{"total":"4"}}})")));
        runTask(c.refreshSupportTickets());
        EXPECT_EQ(c.supportTickets().size(), 3);
        // The log still holds "Account locked", so a second error makes 2. ASSERT, because the
        // next line reads the last message.
        ASSERT_EQ(f.ui.count("error"), 2);
        // Only the beginning is compared; what follows the colon is the detail of the failure.
        EXPECT_TRUE(f.ui.messages("error").last().startsWith("An error occurred while fetching support tickets: "));
        // A good answer clears the landlord's band.
        f.server.on("GET", f.base(), page(rows(1, 2)));
        runTask(c.refreshSupportTickets());
        EXPECT_FALSE(c.listError().has_value());
    });
}

TEST(PortalSupportController, AppendsTheNextPageWithoutRepeatedIds)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        // Five of nine tickets, so the list knows that there is a next page to load.
        f.server.on("GET", f.base(), page(rows(1, 5), 1, 9));
        PortalSupportController& c = f.settled();
        QJsonArray second = rows(5, 3); // 5 again, 6 and 7
        // A row without an id cannot be recognised as a repeat, so it has to be kept.
        second.append(QJsonObject{{"subject", "No id"}});
        f.server.on("GET", f.base(), page(second, 2, 9));
        runTask(c.loadNextPage());
        QList<QJsonValue> ids;
        for (const QJsonObject& r : c.supportTickets())
            ids.append(r.value("id"));
        // From 5 + 4 rows, the repeated 5 is dropped, which leaves eight. The row without an id
        // comes last and reads as Undefined, because that is what QJsonObject::value returns for a
        // missing key.
        EXPECT_EQ(ids, (QList<QJsonValue>{1, 2, 3, 4, 5, 6, 7, QJsonValue::Undefined}));
        EXPECT_EQ(c.filteredSupportTickets(), c.supportTickets());
        EXPECT_EQ(f.listRequests().last().queryValue("page"), "2");
    });
}

TEST(PortalSupportController, SearchesAtFiveAndPagesOnWithTheSearch)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        // Picks a size other than five, so that the search below can be seen to go back to five
        // for its first page.
        c.changePageSize(20);
        // changePageSize is not awaited here, so the test waits for both signs: the second request
        // has been recorded and the list is idle again. The first load made request number one.
        ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy() && f.listRequests().size() == 2; }));
        f.server.on("GET", f.base(), page(rows(1, 5), 1, 12));
        runTask(c.searchSupportTickets("a+b &c"));
        // The text is compared in its decoded form. "+", the space and "&" all have a meaning in a
        // query string, so a slip in the encoding would change or split the value.
        EXPECT_EQ(f.listRequests().last().query, q({{"page", "1"}, {"limit", "5"}, {"search", "a+b &c"}}));
        EXPECT_TRUE(c.isSearching());
        // The delayed call for the same text sends nothing.
        runTask(c.searchSupportTickets("a+b &c"));
        EXPECT_EQ(f.listRequests().size(), 3);
        f.server.on("GET", f.base(), page(rows(21, 5), 2, 12, 20));
        c.goToPage(2);
        ASSERT_TRUE(spinUntil([&] { return f.listRequests().size() == 4 && !c.list()->state()->isBusy(); }));
        // The search itself asked for five, but paging on uses the 20 picked earlier, and the
        // search text goes along to page 2.
        EXPECT_EQ(f.listRequests().last().query, q({{"page", "2"}, {"limit", "20"}, {"search", "a+b &c"}}));
        EXPECT_EQ(c.supportTickets(), c.filteredSupportTickets());
        // The first row is 21, so going to a page replaces the rows, where loadNextPage adds to
        // them.
        EXPECT_EQ(c.supportTickets().first().value("id").toInt(), 21);
        // Emptied: page 1 at five without a search.
        runTask(c.searchSupportTickets(""));
        EXPECT_EQ(f.listRequests().last().query, q({{"page", "1"}, {"limit", "5"}}));
        EXPECT_FALSE(c.isSearching());
        // Emptying the search also drops the 20 picked earlier; the state itself is back at five,
        // not just this one request.
        EXPECT_EQ(c.list()->state()->pageSize(), 5);
    });
}

TEST(PortalSupportController, ATextTypedDuringALoadIsSentAfterIt)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        // The 300 ms keep the first load running while the text is typed. The same answer serves
        // the search, so that takes as long again.
        f.server.on("GET", f.base(), page(rows(1, 5), 1, 5, 5, 300));
        PortalSupportController& c = f.controller();
        // The precondition of the test: if the first load were already over, the search would go
        // out at once and nothing would be held back.
        ASSERT_TRUE(c.list()->state()->isBusy());
        fireAndForget(c.searchSupportTickets("roof"), "test");
        ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isBusy(); }, 8000));
        // Once the list is idle the held text has gone out too: the first load and the search make
        // two requests.
        ASSERT_EQ(f.listRequests().size(), 2);
        EXPECT_EQ(f.listRequests().last().queryValue("search"), "roof");
    });
}

TEST(PortalSupportController, FiltersGoToPageOneAndClearingKeepsTheSearch)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        runTask(c.searchSupportTickets("roof"));
        c.setSelectedStatus(QStringLiteral("in_review"));
        c.setSelectedPriority(QStringLiteral("urgent"));
        // applyFilters takes no arguments and reads what the setters have stored, so they have to
        // be called first. The expected query has filters and search together, on page 1.
        runTask(c.applyFilters());
        EXPECT_EQ(f.listRequests().last().query,
                  q({{"page", "1"}, {"limit", "5"}, {"status", "in_review"}, {"priority", "urgent"}, {"search", "roof"}}));
        c.setSelectedCategory(QStringLiteral("dispute"));
        runTask(c.applyFilters());
        EXPECT_EQ(f.listRequests().last().queryValue("category"), "dispute");
        runTask(c.clearFilters());
        EXPECT_EQ(f.listRequests().last().query, q({{"page", "1"}, {"limit", "5"}, {"search", "roof"}}));
        // Joined with "or" and then negated, so one filter left set is enough to fail this.
        EXPECT_FALSE(c.selectedStatus() || c.selectedPriority() || c.selectedCategory());
    });
}

TEST(PortalSupportController, CreatesThenAwaitsAForcedRefresh)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        const QJsonObject body{{"subject", "Roof"}, {"description", "Leaks"}, {"request_type", "dispute"}, {"priority", "medium"}};
        f.server.on("POST", f.base(), FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", row(99)}}));
        // Registered before the create call, because the refresh runs inside it. An empty or old
        // list afterwards would mean that the call answered without waiting for the refresh.
        f.server.on("GET", f.base(), page(rows(99, 1)));
        std::optional<bool> created;
        created = runTask(c.createSupportTicket(body));
        EXPECT_EQ(created, true);
        // The form's fields reach the server unchanged, with nothing added.
        EXPECT_EQ(f.requests("POST", f.base()).last().jsonBody(), body);
        // The list already holds the new ticket when the call answers.
        ASSERT_EQ(c.supportTickets().size(), 1);
        EXPECT_EQ(c.supportTickets().first().value("id").toInt(), 99);
        // Two ways to fail. A 200 with `success: false` and no message gives the controller's own
        // fixed text; a 422 gives a fixed beginning followed by the server's message. Both return
        // false.
        f.server.on("POST", f.base(), FixtureResponse::json(200, QByteArray(R"({"success":false})")));
        created = runTask(c.createSupportTicket(body));
        EXPECT_EQ(created, false);
        EXPECT_EQ(f.ui.messages("error"), QStringList{"Failed to create support ticket"});
        f.server.on("POST", f.base(), FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Subject is required"})")));
        created = runTask(c.createSupportTicket(body));
        EXPECT_EQ(created, false);
        EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while creating support ticket: Subject is required");
    });
}

TEST(PortalSupportController, LoadsTheOpenTicketVisiblyOrSilently)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        QJsonObject t = row(42);
        t.insert("messages", QJsonArray{QJsonObject{{"id", 1}, {"sender_type", "staff"}, {"message", "Hello"}}});
        f.server.on("GET", f.base() + "/42", ticketAnswer(t));
        runTask(c.fetchSupportTicketDetails("42"));
        ASSERT_TRUE(c.selectedTicket());
        EXPECT_EQ(c.ticketMessages().size(), 1);
        // A silent reload that is refused or fails shows nothing and keeps the ticket.
        f.server.on("GET", f.base() + "/42", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"No"})")));
        // The `false` asks for the silent mode. A refusal and a server error follow one another
        // before the count is read, so a dialog from either would show up in it.
        runTask(c.fetchSupportTicketDetailsWithMode("42", false));
        f.server.on("GET", f.base() + "/42", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
        runTask(c.fetchSupportTicketDetailsWithMode("42", false));
        EXPECT_EQ(f.ui.count("error"), 0);
        EXPECT_TRUE(c.selectedTicket());
        // A ticket without a thread: the landlord's empties it, the tenant's keeps it.
        f.server.on("GET", f.base() + "/42", ticketAnswer(row(42)));
        runTask(c.fetchSupportTicketDetailsWithMode("42", false));
        EXPECT_EQ(c.ticketMessages().size(), landlord ? 0 : 1);
        // The visible load reports a refusal.
        f.server.on("GET", f.base() + "/42", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
        runTask(c.fetchSupportTicketDetails("42"));
        EXPECT_EQ(f.ui.messages("error"), QStringList{"Failed to fetch support ticket details"});
        // Unlike the silent reloads above, a refused visible load lets go of the ticket that was
        // open before.
        EXPECT_FALSE(c.selectedTicket());
        // An id that is no whole number sends nothing.
        const int before = int(f.server.requests().size());
        runTask(c.fetchSupportTicketDetails("4 2"));
        runTask(c.fetchSupportTicketDetails(""));
        EXPECT_EQ(f.server.requests().size(), before);
    });
}

TEST(PortalSupportController, LegacyThreadsAndAnswersForAnotherTicket)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        QJsonObject legacy = row(5);
        // The older shape: the thread sits under `metadata.messages` and the ticket has no
        // `messages` of its own.
        legacy.insert("metadata", QJsonObject{{"messages", QJsonArray{QJsonObject{{"id", 1}, {"message", "Old"}}}}});
        // Ticket 5 answers 200 ms late and ticket 6 at once, so the answers arrive in the opposite
        // order to the requests.
        f.server.on("GET", f.base() + "/5", ticketAnswer(legacy, 200));
        f.server.on("GET", f.base() + "/6", ticketAnswer(row(6)));
        fireAndForget(c.fetchSupportTicketDetails("5"), "test");
        // The page moves on to ticket 6 before ticket 5 answers: 5 never lands.
        runTask(c.fetchSupportTicketDetailsWithMode("6", true));
        ASSERT_TRUE(spinUntil([&] { return f.requests("GET", f.base() + "/5").size() == 1; }));
        // Twice the delay of ticket 5, so its answer has arrived by now and has had its chance to
        // overwrite ticket 6.
        spinFor(400);
        ASSERT_TRUE(c.selectedTicket());
        EXPECT_EQ(c.selectedTicket()->value("id").toInt(), 6);
        // Asks for ticket 5 again, this time without a delay, to show that it was the later
        // request for 6 that kept it out and that its older thread is readable.
        f.server.on("GET", f.base() + "/5", ticketAnswer(legacy));
        runTask(c.fetchSupportTicketDetails("5"));
        ASSERT_EQ(c.ticketMessages().size(), 1);
        EXPECT_EQ(c.ticketMessages().first().value("message").toString(), "Old");
    });
}

TEST(PortalSupportController, RepliesWithLocalRowsOfTheirOwn)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        PortalSupportController& c = f.settled();
        f.server.on("GET", f.base() + "/42", ticketAnswer(row(42)));
        runTask(c.fetchSupportTicketDetails("42"));
        // Writing a local row and sending it are separate steps: addLocalReply puts the row into
        // the thread and returns its id, while replyToTicket below makes the request. Two rows
        // added one right after the other must still get different ids.
        const QString a = c.addLocalReply("one");
        const QString b = c.addLocalReply("two");
        EXPECT_NE(a, b);
        ASSERT_EQ(c.ticketMessages().size(), 2);
        const QJsonObject local = c.ticketMessages().first();
        // The sender comes from the portal, so the person's own reply carries their side before
        // the server has seen it.
        EXPECT_EQ(local.value("sender_type").toString(), landlord ? "landlord" : "tenant");
        EXPECT_TRUE(local.value("is_local").toBool());
        EXPECT_EQ(local.value("delivery_status").toString(), "sending");
        // A silent reload keeps the rows still on their way.
        runTask(c.fetchSupportTicketDetailsWithMode("42", false));
        EXPECT_EQ(c.ticketMessages().size(), landlord ? 2 : 2);
        f.server.on("POST", f.base() + "/42/reply", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
        std::optional<bool> sent;
        // These portals put no 5000 limit on the text, as the staff page does: 20000 characters go
        // out in full. The body also carries `attachments` as an explicit null rather than leaving
        // the key out.
        sent = runTask(c.replyToTicket("42", QString(20000, QLatin1Char('x'))));
        EXPECT_EQ(sent, true);
        EXPECT_EQ(f.requests("POST", f.base() + "/42/reply").last().jsonBody(),
                  (QJsonObject{{"message", QString(20000, QLatin1Char('x'))}, {"attachments", QJsonValue::Null}}));
        f.server.on("POST", f.base() + "/42/reply", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
        sent = runTask(c.replyToTicket("42", "hi"));
        EXPECT_EQ(sent, false);
        f.server.on("POST", f.base() + "/42/reply", FixtureResponse::json(422, QByteArray(R"({"message":"Closed"})")));
        sent = runTask(c.replyToTicket("42", "hi"));
        EXPECT_EQ(sent, false);
        // Neither the refused reply nor the 422 opens a dialog. The controller reports them
        // through the returned false alone, so showing the failure is left to the caller.
        EXPECT_EQ(f.ui.count("error"), 0);
    });
}

TEST(PortalSupportController, LiveRepliesReloadOnlyTheOpenTicket)
{
    forBothPortals([](bool landlord) {
        const QString prefix = landlord ? QStringLiteral("/landlord/support/") : QStringLiteral("/tenant/support/");
        {
            // Nothing made yet: only the log line.
            Fixture f(landlord);
            // A push must not bring the controller into being: after the dispatch the registry
            // still reports it as not made. This fixture has its own block, so it is gone before
            // the route and the second fixture are set up.
            f.dispatch(QJsonObject{{"ticketId", "42"}});
            EXPECT_FALSE(landlord ? Registry::instance().isMade<LandlordSupportController>() : Registry::instance().isMade<TenantSupportController>());
        }
        // Set before the controller is made, since the route decides whether it loads the list.
        // Being declared before the fixture, it also outlives it.
        RootRouter root(prefix + "42");
        Fixture f(landlord);
        PortalSupportController& c = f.controller();
        // On ticket 42's route the controller makes no list load.
        spinFor(50);
        EXPECT_TRUE(f.listRequests().isEmpty());
        f.server.on("GET", f.base() + "/42", ticketAnswer(row(42)));
        f.server.on("GET", f.base() + "/7", ticketAnswer(row(7)));
        // Nothing loaded yet on ticket 42's page: it reloads.
        f.dispatch(QJsonObject{{"ticketId", "42"}});
        ASSERT_TRUE(spinUntil([&] { return f.requests("GET", f.base() + "/42").size() == 1; }));
        // Waits for the ticket itself, not just for the request, so that the pushes below meet a
        // controller with ticket 42 loaded.
        ASSERT_TRUE(spinUntil([&] { return c.selectedTicket().has_value(); }));
        // Ticket 42 open: a push for it reloads, one for 7 is ignored, one with only a requestId too.
        c.registerActiveDetailController();
        // The id is nested under `data` and is a number here, while the push before had it at the
        // top level as text. Both shapes have to match the open ticket.
        f.dispatch(QJsonObject{{"data", QJsonObject{{"ticketId", 42}}}, {"message", QJsonObject{{"message", "hi"}}}});
        ASSERT_TRUE(spinUntil([&] { return f.requests("GET", f.base() + "/42").size() == 2; }));
        f.dispatch(QJsonObject{{"ticketId", 7}});
        f.dispatch(QJsonObject{{"requestId", 42}});
        // Neither push should cause a request, so the test waits a fixed time and then checks that
        // the counts have not moved.
        spinFor(100);
        EXPECT_TRUE(f.requests("GET", f.base() + "/7").isEmpty());
        EXPECT_EQ(f.requests("GET", f.base() + "/42").size(), 2);
        // The message itself never joins the thread: only the reload writes it.
        EXPECT_TRUE(c.ticketMessages().isEmpty());
        c.unregisterActiveDetailController();
        // The casts to the shared base give both branches of the conditional one type; without
        // them the two portal classes would not fit in one expression.
        EXPECT_EQ(landlord ? static_cast<PortalSupportController*>(LandlordSupportController::activeDetailController())
                           : static_cast<PortalSupportController*>(TenantSupportController::activeDetailController()),
                  nullptr);
    });
}

TEST(PortalSupportController, SignOutClearsTicketsAndTheSlot)
{
    forBothPortals([](bool landlord) {
        Fixture f(landlord);
        f.server.on("GET", f.base(), page(rows(1, 3)));
        PortalSupportController& c = f.settled();
        f.server.on("GET", f.base() + "/1", ticketAnswer(row(1)));
        runTask(c.fetchSupportTicketDetails("1"));
        // Fills the slot on purpose, so that its being empty at the end can be put down to
        // clear().
        c.registerActiveDetailController();
        // Called directly, with no unregister call in between: clear() has to empty the list, drop
        // the open ticket and free the slot by itself.
        c.clear();
        EXPECT_TRUE(c.supportTickets().isEmpty());
        EXPECT_FALSE(c.selectedTicket());
        EXPECT_EQ(landlord ? static_cast<PortalSupportController*>(LandlordSupportController::activeDetailController())
                           : static_cast<PortalSupportController*>(TenantSupportController::activeDetailController()),
                  nullptr);
    });
}
