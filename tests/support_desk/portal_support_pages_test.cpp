/*
 * Drives the support list page, the ticket page and the new-ticket dialog of both portals through
 * real widgets, with the fixture's server answering their requests. A test usually registers its
 * answers, opens a page through one of the two helper structs, which spin until loading ends, and
 * then checks widgets, controller state and the recorded requests. Answers must be in place before
 * the page opens, because opening it starts the load. Most bodies loop over both portals, and the
 * expectations that differ between them are chosen by the landlord flag.
 */
#include "portal_support_fixture.h"

#include "foundation/list/detail_state.h"
#include "support/controllers/support_thread.h"
#include "support/screens/add_support_ticket_dialog.h"
#include "support/screens/portal_support_cells.h"
#include "support/screens/portal_support_screens.h"
#include "support/screens/support_thread_view.h"
#include "ui/forms/field_set.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace portalsupport;

namespace {
// The window is declared after the fixture and is therefore destroyed first, so pages are gone
// before the fixture resets the registry that holds their controllers.
struct ListPage {
    Fixture f;
    PageWindow w;
    PortalSupportScreen* page = nullptr;
    ListPage(bool landlord, int width) : f(landlord), w(landlord ? "/landlord/support" : "/tenant/support", width, 900, true) {}
    PortalSupportScreen* open()
    {
        if (f.landlord)
            page = w.put(new LandlordSupportScreen());
        else
            page = w.put(new TenantSupportScreen());
        // The wait is a non-fatal check: after a timeout the page is still returned and the test
        // goes on with an unfinished list.
        EXPECT_TRUE(spinUntil([&] { return !f.controller().list()->state()->isBusy(); }));
        return page;
    }
};

struct TicketPage {
    Fixture f;
    PageWindow w;
    PortalSupportTicketPage* page = nullptr;
    QString id;
    // The route is built from the ticketId parameter and not from the member id, which is declared
    // after the window and so is not yet initialised at that point.
    TicketPage(bool landlord, const QString& ticketId, int width)
        : f(landlord), w((landlord ? "/landlord/support/" : "/tenant/support/") + ticketId, width, 900, true), id(ticketId)
    {
    }
    PortalSupportTicketPage* open()
    {
        if (f.landlord)
            page = w.put(new LandlordSupportTicketDetailsScreen(id));
        else
            page = w.put(new TenantSupportTicketDetailsScreen(id));
        // Two loads have to end here, the page's own state and the controller's details flag;
        // waiting for just one could let checks run on a half-filled page.
        EXPECT_TRUE(spinUntil([&] { return !page->state()->isLoading() && !f.controller().isLoadingDetails(); }));
        return page;
    }
};

// Extends the plain list row with what the ticket page shows: a description, the tenant's name and
// a thread of two messages, one from each side. Tests that count messages start from these two.
QJsonObject fullTicket(int id, const QString& status)
{
    QJsonObject t = row(id, status);
    t.insert("description", "The roof leaks");
    t.insert("user_type", "tenant");
    t.insert("tenant_name", "Grace Achieng");
    t.insert("messages", QJsonArray{QJsonObject{{"id", 1}, {"sender_type", "tenant"}, {"sender_name", "Grace Achieng"}, {"message", "Hello"},
                                                {"created_at", "2026-03-05T10:00:00Z"}},
                                    QJsonObject{{"id", 2}, {"sender_type", "staff"}, {"sender_name", "Amina Wanjiru"}, {"message", "On it"},
                                                {"created_at", "2026-03-05T11:00:00Z"}}});
    return t;
}
} // namespace

TEST(PortalSupportScreen, ListsAsTableOrCardsWithTheListChips)
{
    for (const bool landlord : {true, false})
        for (const int width : {1024, 1025}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(landlord ? "landlord" : "tenant").arg(width).toStdString());
            ListPage p(landlord, width);
            // The third row lacks its status, code and update date, so one list covers both the
            // normal texts and the fallbacks: "N/A" for the status and date, and "#3" built from
            // the id.
            QJsonObject noStatus = row(3);
            noStatus.remove("status");
            noStatus.remove("ticket_code");
            noStatus.remove("updated_at");
            p.f.server.on("GET", p.f.base(), page(QJsonArray{row(1, "rejected"), row(2, "in_review"), noStatus}));
            p.open();
            ListPageScaffold* s = p.page->scaffold();
            EXPECT_EQ(s->isWide(), width == 1025);
            EXPECT_EQ(p.page->countLabel()->text(), "3 tickets");
            auto* m = p.page->model();
            ASSERT_EQ(m->rowCount(), 3);
            EXPECT_EQ(m->index(0, PortalSupportScreen::Status).data().toString(), "Rejected");
            EXPECT_EQ(PortalSupportCells::listStatus(QStringLiteral("rejected")).family, "grey");
            EXPECT_EQ(m->index(1, PortalSupportScreen::Status).data().toString(), "In Review");
            EXPECT_EQ(m->index(2, PortalSupportScreen::Status).data().toString(), "N/A");
            EXPECT_EQ(m->index(2, PortalSupportScreen::TicketId).data().toString(), "#3");
            // Dates are shown day first, so 2026-03-04 becomes 04/03/2026.
            EXPECT_EQ(m->index(0, PortalSupportScreen::Created).data().toString(), "04/03/2026");
            EXPECT_EQ(m->index(2, PortalSupportScreen::Updated).data().toString(), "N/A");
            // A card without a status reads pending.
            auto* cards = qobject_cast<AccentCardDelegate*>(s->cards()->itemDelegate());
            // The cast gives null for any other delegate, and the fatal check keeps the next line
            // from dereferencing it.
            ASSERT_NE(cards, nullptr);
            EXPECT_EQ(cards->card(2).badge, "Pending");
            EXPECT_EQ(m->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), "ticket-card-1");
            if (width == 1024) {
                EXPECT_NE(s->floatingButton(), nullptr);
            }
        }
    // The list and the ticket page colour the same status differently: closed is green in the list
    // but dark grey on the page, and rejected is grey in the list but red on the page. The two
    // mappings must not be merged.
    EXPECT_EQ(PortalSupportCells::pageStatus(QStringLiteral("closed")).family, "darkgrey");
    EXPECT_EQ(PortalSupportCells::pageStatus(QStringLiteral("rejected")).family, "red");
    EXPECT_EQ(PortalSupportCells::listStatus(QStringLiteral("closed")).family, "green");
    // The priority is matched without regard to case, and a missing one still yields a chip text
    // instead of an empty cell.
    EXPECT_EQ(PortalSupportCells::priority(QStringLiteral("MEDIUM")).family, "yellow");
    EXPECT_EQ(PortalSupportCells::priority(std::nullopt).text, "N/A");
}

TEST(PortalSupportScreen, OneTicketAndTheEmptyStates)
{
    for (const bool landlord : {true, false}) {
        {
            ListPage p(landlord, 1280);
            p.f.server.on("GET", p.f.base(), page(rows(1, 1)));
            p.open();
            // The count label has no singular form, so one ticket reads "1 tickets".
            EXPECT_EQ(p.page->countLabel()->text(), "1 tickets");
        }
        ListPage p(landlord, 1280);
        // No answer is registered for this second page, so the fixture's empty default list is
        // what brings up the empty panel.
        p.open();
        EXPECT_EQ(p.page->scaffold()->body(), ListPageScaffold::Body::Empty);
        const QString title = landlord ? "No support requests found" : "No support tickets found";
        bool found = false;
        // The panel's title is looked up by its text among all labels, since the wording is what
        // differs between the portals.
        for (QLabel* l : p.page->scaffold()->emptyPanel()->findChildren<QLabel*>())
            found = found || l->text() == title;
        EXPECT_TRUE(found) << title.toStdString();
    }
}

TEST(PortalSupportScreen, KeepsTheSearchAndRefreshesAtFive)
{
    for (const bool landlord : {true, false}) {
        SCOPED_TRACE(landlord ? "landlord" : "tenant");
        ListPage p(landlord, 1280);
        p.open();
        PortalSupportController& c = p.f.controller();
        QTest::keyClicks(p.page->searchField(), "roof");
        // Waiting for the query alone is not enough: the last letter's request must also have
        // ended, or the count taken below could still grow.
        ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == "roof" && !c.list()->state()->isBusy(); }));
        // Typing searched at once, letter by letter; the pause adds nothing for a text already sent.
        const qsizetype sent = p.f.listRequests().size();
        spinFor(50);
        EXPECT_EQ(p.f.listRequests().last().queryValue("search"), "roof");
        // The count was taken before the 50 ms pause, so a delayed repeat of the search would
        // upset the exact totals awaited from here on: one more for the new page size, two more
        // after the refresh.
        c.changePageSize(20);
        ASSERT_TRUE(spinUntil([&] { return p.f.listRequests().size() == sent + 1 && !c.list()->state()->isBusy(); }));
        EXPECT_EQ(p.f.listRequests().last().queryValue("limit"), "20");
        QToolButton* refresh = p.page->scaffold()->headerButton("refreshButton");
        ASSERT_NE(refresh, nullptr);
        refresh->click();
        ASSERT_TRUE(spinUntil([&] { return p.f.listRequests().size() == sent + 2 && !c.list()->state()->isBusy(); }));
        // The refresh button drops the page size of 20 and goes back to 5, yet the search text
        // stays in the request.
        EXPECT_EQ(p.f.listRequests().last().queryValue("limit"), "5");
        EXPECT_EQ(p.f.listRequests().last().queryValue("search"), "roof");
        // A page made again shows the search in force.
        delete p.page;
        // The helper's pointer is cleared because the page it named has just been deleted; the new
        // page is kept in a local instead.
        p.page = nullptr;
        PortalSupportScreen* again = p.f.landlord ? static_cast<PortalSupportScreen*>(p.w.put(new LandlordSupportScreen()))
                                                   : static_cast<PortalSupportScreen*>(p.w.put(new TenantSupportScreen()));
        // The text can only come from the controller, which outlives the deleted page. Both the
        // wide and the narrow search field have to be filled from it.
        EXPECT_EQ(again->searchField()->text(), "roof");
        EXPECT_EQ(again->narrowSearchField()->text(), "roof");
    }
}

TEST(PortalSupportScreen, TheLandlordBandShowsTheLastFailure)
{
    ListPage p(true, 1280);
    // The HTTP status is 200, so it is the success flag in the body that makes this a failure, and
    // its message becomes the text of the band.
    p.f.server.on("GET", p.f.base(), FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Try later"})")));
    p.open();
    ASSERT_NE(p.page->errorBand(), nullptr);
    EXPECT_TRUE(p.page->errorBand()->isVisibleTo(p.page));
    EXPECT_EQ(p.page->errorBand()->text(), "Try later");
    // Registering the same path again replaces the failing answer, and the next successful refresh
    // hides the band.
    p.f.server.on("GET", p.f.base(), page(rows(1, 2)));
    runTask(p.f.controller().refreshSupportTickets());
    EXPECT_FALSE(p.page->errorBand()->isVisibleTo(p.page));
}

TEST(PortalSupportTicketPage, ChipsRowsAndComposerPerPortal)
{
    struct Case {
        bool landlord;
        const char* status;
        bool composer;
        const char* family;
        const char* chip;
    };
    // Which statuses allow a reply depends on the portal. A closed ticket keeps the composer for
    // the landlord but not for the tenant, while a rejected one does the reverse. "Resolved" with
    // a capital checks that the status is matched without regard to case.
    const Case cases[] = {
        {true, "closed", true, "darkgrey", "Closed"},       {false, "closed", false, "darkgrey", "Closed"},
        {true, "rejected", false, "red", "Rejected"},       {false, "rejected", true, "red", "Rejected"},
        {true, "Resolved", false, "green", "Resolved"},     {false, "in_review", true, "blue", "In Review"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.landlord ? "landlord" : "tenant", k.status).toStdString());
        TicketPage p(k.landlord, "42", 1280);
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(fullTicket(42, k.status)));
        p.open();
        ASSERT_EQ(p.page->scaffold()->body(), DetailPageScaffold::Body::Record);
        // Visibility is asked relative to the page, so the answer does not depend on whether the
        // window itself is on screen.
        EXPECT_EQ(p.page->composer()->isVisibleTo(p.page), k.composer);
        ASSERT_TRUE(p.page->chip("status"));
        EXPECT_EQ(p.page->chip("status")->second, k.family);
        EXPECT_EQ(p.page->chip("status")->first, QString(k.chip));
        EXPECT_EQ(p.page->chip("category")->first, "Dispute");
        EXPECT_EQ(p.page->chip("priority")->second, "yellow");
        EXPECT_EQ(p.page->rowText(k.landlord ? "Ticket Code" : "Ticket ID"), "SUP-1042");
        // The row shows the status exactly as the server sent it, for example "in_review", while
        // the chip above reads "In Review".
        EXPECT_EQ(p.page->rowText("Status"), k.status);
        EXPECT_EQ(p.page->rowText("Created At"), "04/03/2026 09:15");
        // The row lookup returns an optional, and the "Tenant" row has to exist in the tenant
        // portal and be absent in the landlord's.
        EXPECT_EQ(p.page->rowText("Tenant").has_value(), !k.landlord);
        EXPECT_EQ(p.page->thread()->model()->rowCount(), 2);
    }
}

TEST(PortalSupportTicketPage, CodesDatesWidthsAndRouteIds)
{
    {
        TicketPage p(true, "42", 1280);
        // A sparse record with a null status, an unreadable update date and no code or priority
        // must still open. The code falls back to "#42", the status chip reads "N/A", the priority
        // chip is left out and the landlord can still reply.
        QJsonObject t{{"subject", "No code"}, {"id", 42}, {"status", QJsonValue::Null}, {"updated_at", "yesterday"}};
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(t));
        p.open();
        EXPECT_EQ(p.page->rowText("Ticket Code"), "#42");
        EXPECT_EQ(p.page->chip("status")->first, "N/A");
        EXPECT_TRUE(p.page->composer()->isVisibleTo(p.page));
        EXPECT_FALSE(p.page->chip("priority"));
    }
    {
        TicketPage p(false, "42", 1280);
        QJsonObject t{{"subject", "Date"}, {"id", 42}, {"created_at", "not a date"}};
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(t));
        p.open();
        // A date that cannot be parsed is shown as received, not blanked or replaced by "N/A".
        EXPECT_EQ(p.page->rowText("Created At"), "not a date");
    }
    for (const bool landlord : {true, false}) {
        // At 374 pixels the portals part ways: the landlord's page turns compact while the
        // tenant's stays standard.
        TicketPage p(landlord, "42", 374);
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(row(42)));
        p.open();
        EXPECT_EQ(p.page->widthClass(), landlord ? PortalSupportTicketPage::WidthClass::Compact : PortalSupportTicketPage::WidthClass::Standard);
    }
    // An empty or non-numeric route id leads to the not-found body without a request, so the check
    // on the recorded requests matters as much as the one on the body.
    for (const QString& id : {QString(), QStringLiteral("abc")}) {
        TicketPage p(true, id, 1280);
        p.open();
        EXPECT_EQ(p.page->scaffold()->body(), DetailPageScaffold::Body::NotFound);
        EXPECT_TRUE(p.f.requests("GET", p.f.base() + "/" + id).isEmpty());
    }
}

TEST(PortalSupportTicketPage, TheTenantSeesTheAgencyOnTheRight)
{
    // This message carries a delivery status of its own, which the mark repeats; the landlord's
    // message below has none and is marked "sent".
    const QJsonObject tenantMine{{"sender_type", "tenant"}, {"sender_name", "You"}, {"message", "Hi"}, {"created_at", "2026-03-05T10:00:00"},
                                 {"delivery_status", "failed"}, {"client_id", "local_1"}};
    const QJsonObject agency{{"sender_type", "staff"}, {"sender_name", "Amina"}, {"message", "Hello"}, {"created_at", "2026-03-05T10:00:00"}};
    const QJsonObject landlordMine{{"sender_type", "Landlord"}, {"sender_name", "Peter"}, {"message", "Hi"}, {"created_at", "2026-03-05T10:00:00"}};
    const QJsonObject odd{{"sender_type", "agent_staff"}, {"message", "?"}};
    using D = SupportBubbleDelegate;
    // The sides in the tenant portal are fixed by role, not by who is reading: staff stand on the
    // right and the tenant's own messages on the left.
    EXPECT_TRUE(D::onRight(agency, SupportPerspective::Tenant));
    EXPECT_FALSE(D::onRight(tenantMine, SupportPerspective::Tenant));
    EXPECT_EQ(D::markOf(tenantMine, SupportPerspective::Tenant), "failed");
    EXPECT_EQ(D::markOf(agency, SupportPerspective::Tenant), "");
    EXPECT_EQ(D::roleTag(agency, SupportPerspective::Tenant), "Agent Staff");
    EXPECT_EQ(D::roleTag(tenantMine, SupportPerspective::Tenant), "Tenant");
    EXPECT_EQ(D::nameOf(tenantMine, SupportPerspective::Tenant), "You");
    // The landlord's own stand on the right as "You", without a tag, with their marks.
    EXPECT_TRUE(D::onRight(landlordMine, SupportPerspective::Landlord));
    EXPECT_EQ(D::nameOf(landlordMine, SupportPerspective::Landlord), "You");
    EXPECT_EQ(D::roleTag(landlordMine, SupportPerspective::Landlord), "");
    EXPECT_EQ(D::markOf(landlordMine, SupportPerspective::Landlord), "sent");
    EXPECT_FALSE(D::onRight(agency, SupportPerspective::Landlord));
    // The sender type "agent_staff" matches no known role, so the bubble gets no tag and stays on
    // the left.
    EXPECT_EQ(D::roleTag(odd, SupportPerspective::Landlord), "");
    EXPECT_FALSE(D::onRight(odd, SupportPerspective::Landlord));
}

TEST(PortalSupportTicketPage, RepliesShowAtOnceAndAFailureOffersARetry)
{
    for (const bool landlord : {true, false}) {
        SCOPED_TRACE(landlord ? "landlord" : "tenant");
        TicketPage p(landlord, "42", 1280);
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(fullTicket(42, "pending")));
        p.open();
        PortalSupportController& c = p.f.controller();
        // Text made only of white space is not sent, and the field keeps it instead of being
        // cleared.
        p.page->composer()->field()->setPlainText("  \n ");
        p.page->composer()->sendButton()->click();
        EXPECT_EQ(p.page->composer()->field()->toPlainText(), "  \n ");
        EXPECT_TRUE(p.f.requests("POST", p.f.base() + "/42/reply").isEmpty());
        p.f.server.on("POST", p.f.base() + "/42/reply", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
        p.page->composer()->field()->setPlainText("  hello  ");
        p.page->composer()->sendButton()->click();
        EXPECT_TRUE(p.page->composer()->field()->toPlainText().isEmpty());
        // This is checked right after the click, without spinning the event loop, so the reply has
        // to join the two loaded messages before any answer arrives. It is stored trimmed, as
        // "hello".
        ASSERT_EQ(c.ticketMessages().size(), 3);
        EXPECT_EQ(c.ticketMessages().last().value("message").toString(), "hello");
        ASSERT_TRUE(spinUntil([&] { return SupportThread::deliveryOf(c.ticketMessages().last()) == "failed"; }));
        EXPECT_EQ(p.f.ui.messages("error"), QStringList{"Message not sent. Tap retry on the message."});
        // A retry that fails again shows no dialog.
        runTask(p.page->retry(c.ticketMessages().last()));
        // The second POST proves that the retry really went out, while the error count stays at
        // the one from the first attempt.
        EXPECT_EQ(p.f.requests("POST", p.f.base() + "/42/reply").size(), 2);
        EXPECT_EQ(p.f.ui.count("error"), 1);
    }
}

// A reply that fails after its page was left: the landlord is still told, the tenant is not.
TEST(PortalSupportTicketPage, AReplyThatFailsAfterThePageWasLeft)
{
    for (const bool landlord : {true, false}) {
        SCOPED_TRACE(landlord ? "landlord" : "tenant");
        TicketPage p(landlord, "42", 1280);
        p.f.server.on("GET", p.f.base() + "/42", ticketAnswer(fullTicket(42, "pending")));
        p.open();
        PortalSupportController& c = p.f.controller();
        FixtureResponse refused = FixtureResponse::json(200, QByteArray(R"({"success":false})"));
        // The delay keeps the reply in flight long enough for the page to be deleted before the
        // refusal comes back.
        refused.delayMs = 200;
        p.f.server.on("POST", p.f.base() + "/42/reply", refused);
        p.page->composer()->field()->setPlainText("hello");
        p.page->composer()->sendButton()->click();
        // The page may go only once the request has reached the server; deleting it earlier would
        // test a reply that was never sent.
        ASSERT_TRUE(spinUntil([&] { return !p.f.requests("POST", p.f.base() + "/42/reply").isEmpty(); }));
        delete p.page;
        p.page = nullptr;
        // The message lives in the controller, so its failure can still be read after the page is
        // gone.
        ASSERT_TRUE(spinUntil([&] { return SupportThread::deliveryOf(c.ticketMessages().last()) == "failed"; }));
        // The extra wait gives a late error message time to appear; without it the tenant's empty
        // list would prove little.
        spinFor(50);
        EXPECT_EQ(p.f.ui.messages("error"),
                  landlord ? QStringList{"Message not sent. Tap retry on the message."} : QStringList{});
    }
}

TEST(AddSupportTicketDialog, ChecksOnSubmitAndSendsOnce)
{
    for (const bool landlord : {true, false}) {
        SCOPED_TRACE(landlord ? "landlord" : "tenant");
        ListPage p(landlord, 1280);
        p.open();
        // The task is started without waiting for it, since the test has to work the dialog while
        // it is open.
        fireAndForget(p.page->openNewTicket(), "test");
        FormDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = p.w.top<FormDialog>()) != nullptr; }));
        FieldSet* fields = dialog->fieldSet();
        EXPECT_EQ(fields->values().value("request_type").toString(), "dispute");
        EXPECT_EQ(fields->values().value("priority").toString(), "medium");
        EXPECT_EQ(dialog->submitButton()->text(), landlord ? "Submit Ticket" : "Submit");
        // Blank and too long.
        fields->setValues({{"subject", "   "}, {"description", " "}});
        dialog->submit();
        EXPECT_EQ(fields->widget("subject")->message(), "Subject is required");
        EXPECT_EQ(fields->widget("description")->message(), "Description is required");
        // Both texts are one character over their limits of 190 and 5000. The landlord's dialog
        // accepts the long description, so the subject alone stops its submit.
        fields->setValues({{"subject", QString(191, 'a')}, {"description", QString(5001, 'd')}});
        dialog->submit();
        EXPECT_EQ(fields->widget("subject")->message(), "Must not exceed 190 characters");
        EXPECT_EQ(fields->widget("description")->message(), landlord ? "" : "Must not exceed 5000 characters");
        EXPECT_TRUE(p.f.requests("POST", p.f.base()).isEmpty());
        // "No, Continue" keeps everything typed.
        fields->setValues({{"subject", "  " + QString(190, 'a') + "  "}, {"description", "  Leaks  "}});
        p.f.ui.confirmAnswer = false;
        dialog->cancel();
        spinFor(20);
        ASSERT_EQ(p.w.top<FormDialog>(), dialog);
        EXPECT_EQ(fields->values().value("description").toString(), "  Leaks  ");
        // A refusal keeps the dialog; a double press sends one request.
        FixtureResponse refused = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Too many open tickets"})"));
        refused.delayMs = 100;
        p.f.server.on("POST", p.f.base(), refused);
        dialog->submit();
        dialog->submit();
        // The button may be either disabled or marked busy during the request; what is ruled out
        // is a button that looks ready to be pressed.
        EXPECT_FALSE(dialog->submitButton()->isEnabled() && !dialog->submitButton()->isBusy());
        ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }));
        EXPECT_EQ(p.f.requests("POST", p.f.base()).size(), 1);
        EXPECT_EQ(p.w.top<FormDialog>(), dialog);
        EXPECT_EQ(p.f.requests("POST", p.f.base()).first().jsonBody(),
                  (QJsonObject{{"subject", QString(190, 'a')}, {"request_type", "dispute"}, {"priority", "medium"}, {"description", "Leaks"}}));
        // While the list loads Submit is off.
        p.f.server.on("GET", p.f.base(), page(rows(1, 1), 1, 1, 5, 300));
        fireAndForget(p.f.controller().refreshSupportTickets(), "test");
        ASSERT_TRUE(spinUntil([&] { return dialog->submitButton()->isBusy(); }));
        ASSERT_TRUE(spinUntil([&] { return !dialog->submitButton()->isBusy(); }));
        // Success closes and says so.
        p.f.server.on("POST", p.f.base(), FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", row(9)}}));
        dialog->submit();
        // The earlier refusal raised no success message and each portal gets a new fixture, so the
        // count starts from zero and reaches exactly one.
        ASSERT_TRUE(spinUntil([&] { return p.f.ui.count("success") == 1; }));
        EXPECT_EQ(p.f.ui.messages("success"), QStringList{"Support ticket created successfully"});
        EXPECT_EQ(p.w.top<FormDialog>(), nullptr);
    }
}
