/*
 * Checks the chat side panels (member list, contact and group info, media gallery) as live widgets
 * against a scripted HTTP server. A test puts its answers on the server, opens a chat through the
 * controller, then builds a panel on the test window and finds its parts by object name. The
 * controller is the shared state: its lists and flags feed the panels, and clicks in the panels
 * are checked by reading it back. Answers have to be registered before the call that requests
 * them, and work that arrives over the network or the event loop is waited for with spinUntil.
 */
#include "chat/screens/chat_info_panels.h"
#include "chat/screens/chat_media_gallery_screen.h"
#include "chat/screens/group_members_widget.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace chattest;

namespace {


} // namespace

// Lines and menus by row (own, the creator's, an admin's, another) and by
// user (an administrator or a plain member).
TEST(GroupMembersWidget, LinesAndMenus)
{
    // One fixed time serves both for building the rows and for reading them, so the relative text
    // is exact: a join 90 seconds earlier holds one whole minute and reads "joined 1 mins ago".
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject self{{"user_id", 12}, {"user_type", "agent_staff"}, {"name", "Wanjiku Mwangi"}, {"is_admin", 1}};
    // The creator flag alone earns the "Creator & Admin" badge; is_admin is 0 here to prove that
    // the badge does not depend on it.
    const QJsonObject creator{{"user_id", 3}, {"user_type", "agent_staff"}, {"name", "Brian Otieno"}, {"is_creator", 1},
                              {"is_admin", 0}, {"email", "brian@example.com"}};
    // The admin flag is accepted as a boolean here and as the number 1 in the user's own row.
    const QJsonObject admin{{"user_id", 5}, {"user_type", "tenant"}, {"name", "Grace Achieng"}, {"is_admin", true},
                            {"created_at", now.addSecs(-90).toUTC().toString(Qt::ISODate)}};
    // A join time that cannot be parsed leaves the joined text empty instead of showing a wrong
    // age.
    const QJsonObject textAdmin{{"user_id", 6}, {"user_type", "landlord"}, {"name", "Peter Kamau"}, {"is_admin", "1"},
                                {"created_at", "not a time"}};
    // Shares the id 12 with the user but not the type. People are told apart by type and id
    // together, so this row must not get "(You)".
    const QJsonObject bare{{"user_id", 12}, {"user_type", "tenant"}};

    const auto line = [&](const QJsonObject& row) { return GroupMembersWidget::lineOf(row, kMe, now); };
    EXPECT_EQ(line(self).title, "Wanjiku Mwangi (You)");
    EXPECT_EQ(line(creator).badge, "Creator & Admin");
    EXPECT_EQ(line(creator).subtitle, "Agent staff • brian@example.com");
    EXPECT_EQ(line(admin).badge, "Admin");
    EXPECT_EQ(line(admin).joined, "joined 1 mins ago");
    EXPECT_EQ(line(textAdmin).badge, "") << "the text \"1\" is no admin";
    EXPECT_EQ(line(textAdmin).joined, "");
    EXPECT_EQ(line(bare).title, "Unknown") << "the same id of another type is not the user";
    EXPECT_EQ(line(bare).letter, "U");
    // With neither a type nor an e-mail the subtitle falls back to "User", and no bullet is left
    // behind.
    EXPECT_EQ(line(QJsonObject{{"user_id", 9}}).subtitle, "User");

    // Joins the action texts into one string, so a single comparison covers which actions are
    // offered and in what order. An empty string means the row has no menu at all.
    const auto menu = [&](const QJsonObject& row, bool userIsAdmin) {
        QStringList out;
        for (const RowAction& a : GroupMembersWidget::menuOf(row, kMe, userIsAdmin))
            out << a.text;
        return out.join('|');
    };
    // Even an administrator gets only "Message" on the creator's row, so the creator can be
    // neither demoted nor removed from here. The row with the text "1" is offered "Make Admin",
    // which keeps the menu in step with its missing badge.
    const struct {
        const char* name;
        QJsonObject row;
        QString asAdmin;
        QString asMember;
    } cases[] = {
        {"own row", self, "", ""},
        {"the creator's row", creator, "Message Brian Otieno", "Message Brian Otieno"},
        {"an admin's row", admin, "Message Grace Achieng|Dismiss as Admin|Remove from Group", "Message Grace Achieng"},
        {"another row", textAdmin, "Message Peter Kamau|Make Admin|Remove from Group", "Message Peter Kamau"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menu(c.row, true), c.asAdmin);
        EXPECT_EQ(menu(c.row, false), c.asMember);
    }
}

// Common ground for the panel tests: a group with scripted member pages, generated member rows,
// and a wait for a named dialog on the test window.
class ChatPanelsTest : public ChatFixture {
protected:
    // Opens group 9 with `members` (the user an admin when `admin`), `total` members reported and more pages when `more`.
    void openGroup(QJsonArray members, int total, bool more)
    {
        // The server keeps this handler and runs it for later page requests, after openGroup has
        // returned, so the arguments are captured by copy. Page 2 holds one fixed row and ends the
        // paging; any other page returns `members`. With three members on page 1 the full list is
        // therefore 3 + 1 = 4.
        server.on("GET", C + "/groups/9/members", [this, members, total, more](const RecordedRequest& r) {
            if (r.queryValue("page") == "2")
                return okData(QJsonObject{{"data", QJsonArray{QJsonObject{{"user_id", 40}, {"user_type", "tenant"}, {"name", "Page Two"}}}},
                                          {"hasMore", false}, {"total", total}});
            return okData(QJsonObject{{"data", members}, {"hasMore", more}, {"total", total}});
        });
        runTask(chat->openChat("Caretakers", "group", {.groupId = 9}));
    }
    // The user is row 0, and the others follow with ids from 101: people(3, true) gives 12, 101
    // and 102. `n` counts the user's own row, and the tests rely on these positions when they pick
    // a row by index.
    static QJsonArray people(int n, bool userIsAdmin)
    {
        QJsonArray out{QJsonObject{{"user_id", 12}, {"user_type", "agent_staff"}, {"name", "Me"}, {"is_admin", userIsAdmin ? 1 : 0}}};
        for (int i = 1; i < n; ++i)
            out.append(QJsonObject{{"user_id", 100 + i}, {"user_type", "tenant"}, {"name", QStringLiteral("Tenant %1").arg(i)}});
        return out;
    }
    ModalHost* waitDialog(DialogWindow& w, const QString& name)
    {
        // The window may have no dialog yet, or one without content, so each pointer is checked on
        // every poll.
        spinUntil([&] { return w.top() && w.top()->content() && w.top()->content()->objectName() == name; });
        // The wait can also end by running out of time, so the condition is tested again and
        // nullptr tells the caller that the dialog never came.
        return w.top() && w.top()->content() && w.top()->content()->objectName() == name ? w.top() : nullptr;
    }
};

// The footer: blank while more pages come, the spinner while one loads,
// "All members loaded" after the last; an empty list stays blank. The "Add
// Member" bar only for an administrator; the back arrow leaves the panel.
TEST_F(ChatPanelsTest, MembersPanelPagesAndFooter)
{
    DialogWindow w(QSize(1280, 800));
    openGroup(people(3, true), 4, true);
    // Both flags are raised by hand because the panel is built directly here; the back arrow at
    // the end needs showAllMembers to be true to have something to lower.
    chat->setShowDetails(true);
    chat->setShowAllMembers(true);
    GroupMembersWidget panel(*chat, w.window.get());
    // Three rows leave room in a list this tall, which is what makes the panel ask for page 2
    // without any scrolling.
    panel.resize(400, 700);
    panel.show();
    // Read before the event loop has delivered page 2. The title counts the loaded rows, 3, and
    // not the reported total of 4.
    EXPECT_EQ(panel.findChild<QLabel*>("groupMembersTitle")->text(), "All Members (3)");
    EXPECT_FALSE(panel.findChild<QPushButton*>("groupMembersAdd")->isHidden());
    // The rows do not fill the list: the next page follows at once.
    ASSERT_TRUE(spinUntil([&] { return chat->groupMembers()->size() == 4; }));
    // The footer gets its own wait, since the rows may arrive before the loading state has ended.
    ASSERT_TRUE(spinUntil([&] { return panel.footerState() == "done"; }));
    EXPECT_EQ(panel.findChild<QLabel*>("groupMembersTitle")->text(), "All Members (4)");
    EXPECT_EQ(panel.findChild<QToolButton*>("memberMenu_0"), nullptr) << "no menu on the user's own row";
    ASSERT_NE(panel.findChild<QToolButton*>("memberMenu_1"), nullptr);
    EXPECT_EQ(panel.findChild<QToolButton*>("memberMenu_1")->accessibleName(), "More actions for Tenant 1");

    // Make admin at once; remove asks first.
    server.on("POST", C + "/groups/members/toggle-admin", okData(QJsonObject{}));
    server.on("DELETE", C + "/groups/members", okData(QJsonObject{}));
    // Nobody would answer a dialog while runTask waits, so this task can only finish if changing
    // the admin state asks no question.
    runTask(panel.choose(chat->groupMembers()->at(1), "toggle_admin"));
    EXPECT_EQ(count("POST", C + "/groups/members/toggle-admin"), 1);
    bool removed = false;
    // Removing stops at a confirmation that the test has to click, so the task is started without
    // waiting for it. The lambda takes parameters and captures nothing: the closure is destroyed
    // at the end of this statement, while the coroutine keeps its own copies of the parameters,
    // including the row.
    fireAndForget([](GroupMembersWidget* p, QJsonObject row, bool* d) -> QCoro::Task<void> {
        co_await p->choose(row, "remove");
        *d = true;
    }(&panel, chat->groupMembers()->at(2), &removed), "test");
    ModalHost* ask = waitDialog(w, "chatRemoveMember");
    ASSERT_NE(ask, nullptr);
    w.button("confirmButton")->click();
    // The flag is set only after choose() has returned, so the DELETE count below is taken when
    // the whole flow is over.
    ASSERT_TRUE(spinUntil([&] { return removed; }, 8000));
    EXPECT_EQ(count("DELETE", C + "/groups/members"), 1);

    panel.findChild<QToolButton*>("groupMembersBack")->click();
    EXPECT_FALSE(chat->showAllMembers());
}

// The add bar follows the is_admin value in the user's own member row, here 0. The second half
// empties the controller's list under a living panel and reads the footer and title straight away,
// so the panel has to follow that list without a reload.
TEST_F(ChatPanelsTest, APlainMemberSeesNoAddBarAndAnEmptyListStaysBlank)
{
    DialogWindow w(QSize(1280, 800));
    openGroup(people(2, false), 2, false);
    GroupMembersWidget panel(*chat, w.window.get());
    panel.show();
    EXPECT_TRUE(panel.findChild<QPushButton*>("groupMembersAdd")->isHidden());
    EXPECT_EQ(panel.footerState(), "done");
    // No further page is due here either, yet the footer turns from "done" to "blank": an empty
    // list must not claim that all members are loaded.
    chat->groupMembers()->clear();
    EXPECT_EQ(panel.footerState(), "blank");
    EXPECT_EQ(panel.findChild<QLabel*>("groupMembersTitle")->text(), "All Members (0)");
}

// --- the info panels -----------------------------------------------------------------

// The contact panel by partner type: a landlord's properties, a tenant's
// units, only role and e-mail for staff; "Not available" without a chat
// row; the media link at 5 and 6.
TEST_F(ChatPanelsTest, ContactPanelSections)
{
    DialogWindow w(QSize(1280, 800));
    // The partner's e-mail is found only in this chat list row, not in the contact details below.
    // The list has to be fetched before the panel can show it.
    server.on("GET", C + "/list",
              okData(page({QJsonObject{{"chat_type", "direct"}, {"sender_id", 7}, {"sender_type", "landlord"}, {"recipient_id", 12},
                                       {"recipient_type", "agent_staff"}, {"name", "Peter Kamau"}, {"partner_email", "peter@example.com"}}},
                          false)));
    runTask(chat->fetchChatList());
    const QString contactPath = C + "/contact-details/landlord/7";
    // The second property carries nothing but a name, to show that a missing unit count reads "0
    // Units". "APARTMENT" in the first one is shown as "Apartment".
    server.on("GET", contactPath,
              okData(QJsonObject{{"properties", QJsonArray{QJsonObject{{"property_name", "Westlands Court"}, {"city", "Nairobi"},
                                                                      {"property_type", "APARTMENT"}, {"total_units", 12}},
                                                          QJsonObject{{"property_name", "Kilimani Heights"}}}},
                                 {"units", QJsonArray{}}}));
    // Five files with a total of five is the last case in which the card shows everything and
    // needs no "View all" link.
    QJsonArray media;
    for (int i = 0; i < 5; ++i)
        media.append(message(300 + i, 7, "landlord", {{"attachment_url", QStringLiteral("https://s.example/m/%1.pdf").arg(i)},
                                                       {"file_type", "application/pdf"}}));
    server.on("GET", C + "/media", okData(media, {{"total", 5}}));
    runTask(chat->openChat("Peter Kamau", "direct", {.partnerId = 7, .partnerType = "landlord"}));
    ChatController::MediaOptions five;
    five.limit = 5;
    runTask(chat->fetchChatMedia(five));

    ContactInfoWidget panel(*chat, w.window.get());
    panel.show();
    EXPECT_EQ(panel.width(), 350);
    EXPECT_EQ(panel.findChild<QLabel*>("contactRole")->text(), "Landlord");
    EXPECT_EQ(panel.findChild<QLabel*>("contactEmail")->text(), "peter@example.com");
    // Role and e-mail are known from the open chat and its list row and are read at once; the
    // property cards depend on the contact details and are waited for.
    ASSERT_TRUE(spinUntil([&] { return panel.findChild<QWidget*>("propertyCard_1") != nullptr; }));
    EXPECT_EQ(panel.findChild<QLabel*>("propertyCard_0Chip")->text(), "12 Units");
    EXPECT_EQ(panel.findChild<QLabel*>("propertyCard_1Chip")->text(), "0 Units");
    EXPECT_EQ(panel.findChild<QLabel*>("propertyCard_0Type")->text(), "Apartment");
    auto* card = panel.findChild<ChatMediaCard*>();
    EXPECT_EQ(card->thumbnails().size(), 5);
    EXPECT_EQ(panel.findChild<QLabel*>("mediaCardCount")->text(), "5 Media");
    EXPECT_TRUE(panel.findChild<QPushButton*>("mediaCardViewAll")->isHidden());

    // A sixth file crosses the limit. The route is registered again with the longer answer, and
    // the same panel has to pick up the refetched media without being rebuilt.
    media.append(message(305, 7, "landlord", {{"attachment_url", "https://s.example/m/5.png"}, {"file_type", "image/png"}}));
    server.on("GET", C + "/media", okData(media, {{"total", 6}}));
    runTask(chat->fetchChatMedia(five));
    EXPECT_FALSE(panel.findChild<QPushButton*>("mediaCardViewAll")->isHidden());
    EXPECT_EQ(panel.findChild<QPushButton*>("mediaCardViewAll")->text(), "View all 6 media");
    panel.findChild<QPushButton*>("mediaCardViewAll")->click();
    EXPECT_TRUE(chat->showAllMedia());

    // A staff partner without a chat row: role and e-mail only.
    runTask(chat->openChat("Brian", "direct", {.partnerId = 3, .partnerType = "agent_staff"}));
    // Only the first letter is raised in this panel and the underscore stays, unlike the member
    // list, where the same type reads "Agent staff".
    EXPECT_EQ(panel.findChild<QLabel*>("contactRole")->text(), "Agent_staff");
    EXPECT_EQ(panel.findChild<QLabel*>("contactEmail")->text(), "Not available");
    // The landlord's cards must not survive the change of partner. Their removal may need a turn
    // of the event loop, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return panel.findChild<QWidget*>("propertyCard_0") == nullptr; }));

    // Narrow windows: the full pane.
    w.window->resize(500, 800);
    // In the wide window the panel was 350 wide; at a window width of 500 that cap has to be
    // lifted so the panel can take the whole pane.
    ASSERT_TRUE(spinUntil([&] { return panel.maximumWidth() > 350; }));
}

// The unit cards' texts, and the flows with no partner open do nothing.
TEST_F(ChatPanelsTest, ContactCardsAndNoPartner)
{
    // unitCard needs no panel or open chat, so the texts are checked on bare rows: a known status
    // is capitalised, and an empty row gives the placeholders "Status" and "N/A".
    const auto unit = ContactInfoWidget::unitCard(QJsonObject{{"property_name", "Ruaka Gardens"}, {"unit_label", "A4"},
                                                               {"unit_type", "two_bedroom"}, {"status", "occupied"}});
    EXPECT_EQ(unit.status, "Occupied");
    EXPECT_EQ(ContactInfoWidget::unitCard(QJsonObject{}).status, "Status");
    EXPECT_EQ(ContactInfoWidget::unitCard(QJsonObject{}).unit, "N/A");

    DialogWindow w(QSize(1280, 800));
    ContactInfoWidget panel(*chat, w.window.get());
    // An action that waited for an answer would keep runTask from finishing, so getting past it,
    // with no dialog on top, shows that the flow ended early.
    for (const char* action : {"clear", "block", "unblock", "report"}) {
        runTask(panel.act(action));
        EXPECT_EQ(w.top(), nullptr) << action;
    }
}

// Clear in the panel: the cards, then the panel closes before the call.
TEST_F(ChatPanelsTest, ContactPanelClearClosesThePanelFirst)
{
    DialogWindow w(QSize(1280, 800));
    runTask(chat->openChat("Grace", "direct", {.partnerId = 5, .partnerType = "tenant"}));
    chat->setShowDetails(true);
    ContactInfoWidget panel(*chat, w.window.get());
    panel.show();
    // Starts as true so that the last check also fails if the request never reaches the handler.
    // The handler records the flag at the moment the call arrives, which is how the order of
    // closing and sending is seen.
    bool detailsWhenSent = true;
    server.on("DELETE", C + "/direct/clear", [&](const RecordedRequest&) {
        detailsWhenSent = chat->showDetails();
        return okData(QJsonObject{});
    });
    bool done = false;
    // Two dialogs have to be clicked before this task can end, so it runs beside the test and
    // reports through `done`.
    fireAndForget([](ContactInfoWidget* p, bool* d) -> QCoro::Task<void> {
        co_await p->act("clear");
        *d = true;
    }(&panel, &done), "test");
    ASSERT_NE(waitDialog(w, "chatWarning"), nullptr);
    EXPECT_EQ(w.top()->content()->width(), 560);
    w.button("confirmButton")->click();
    // Waiting for the second dialog by name keeps the next click from landing on the first one,
    // whose button has the same object name.
    ASSERT_NE(waitDialog(w, "chatFinalConfirm"), nullptr);
    w.button("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000));
    EXPECT_EQ(count("DELETE", C + "/direct/clear"), 1);
    EXPECT_FALSE(detailsWhenSent);
}

// The group panel at 3 and 4 members ("View all" counts the loaded rows),
// its name fallback, and adding without a group doing nothing.
TEST_F(ChatPanelsTest, GroupPanel)
{
    DialogWindow w(QSize(1280, 800));
    // Three rows are loaded while the server reports 25. The count label uses the reported total,
    // but the "View all" button is still absent at three loaded rows.
    openGroup(people(3, false), 25, true);
    GroupInfoWidget panel(*chat, w.window.get());
    panel.show();
    EXPECT_EQ(panel.findChild<QLabel*>("groupName")->text(), "Caretakers");
    EXPECT_EQ(panel.findChild<QLabel*>("groupMemberCount")->text(), "25 members");
    EXPECT_EQ(panel.findChild<QPushButton*>("groupViewAllMembers"), nullptr);
    EXPECT_EQ(panel.findChild<QToolButton*>("groupMemberMenu_0"), nullptr) << "the user's own line";
    QJsonArray four = people(4, false);
    // Puts the fourth row straight into the controller's list, with no request, to cross the limit
    // at which the button appears.
    chat->groupMembers()->setRows({four[0].toObject(), four[1].toObject(), four[2].toObject(), four[3].toObject()});
    ASSERT_TRUE(spinUntil([&] { return panel.findChild<QPushButton*>("groupViewAllMembers") != nullptr; }));
    EXPECT_EQ(panel.findChild<QPushButton*>("groupViewAllMembers")->text(), "View all 4 members");
    panel.findChild<QPushButton*>("groupViewAllMembers")->click();
    EXPECT_TRUE(chat->showAllMembers());

    // "Message <name>" opens the direct chat.
    server.on("GET", C + "/history", okData(page({}, false)));
    // Row 1 is the first generated tenant, so the partner of the new direct chat has to be 100 + 1
    // = 101.
    runTask(panel.chooseForMember(chat->groupMembers()->at(1), "message"));
    EXPECT_EQ(chat->activeChatType(), "direct");
    EXPECT_EQ(chat->activePartnerId(), 101);

    // With no group open, adding does nothing and the name falls back.
    chat->clearActiveChat();
    runTask(panel.act("add"));
    EXPECT_EQ(w.top(), nullptr);
}

// --- the media gallery ---------------------------------------------------------------

TEST_F(ChatPanelsTest, GalleryColumnsPagesAndEmpty)
{
    DialogWindow w(QSize(1280, 800));
    // Twenty messages with falling ids, 500 to 481, split 15 and 5, so the second page is a short
    // last one.
    QJsonArray firstPage, secondPage;
    for (int i = 0; i < 15; ++i)
        firstPage.append(message(500 - i, 5, "tenant", {{"attachment_url", QStringLiteral("https://s.example/g/%1.pdf").arg(i)},
                                                         {"file_type", "document"}}));
    for (int i = 15; i < 20; ++i)
        secondPage.append(message(500 - i, 5, "tenant", {{"attachment_url", QStringLiteral("https://s.example/g/%1.pdf").arg(i)},
                                                          {"file_type", "document"}}));
    // Captures by reference, which works because both arrays live in the test body for as long as
    // requests are made. Only page 1 reports more to come.
    server.on("GET", C + "/media", [&](const RecordedRequest& r) {
        const bool second = r.queryValue("page") == "2";
        return okData(second ? secondPage : firstPage, {{"total", 20}, {"hasMore", !second}});
    });
    server.on("GET", C + "/history", okData(page({}, false)));
    runTask(chat->openChat("Grace", "direct", {.partnerId = 5, .partnerType = "tenant"}));

    ChatMediaGalleryScreen gallery(*chat, w.window.get());
    gallery.resize(801, 300);
    gallery.show();
    // The first display loads 15; the grid is near its end at once, so the next 15 are asked for.
    ASSERT_TRUE(spinUntil([&] { return chat->chatMedia()->size() == 20; }, 8000)) << count("GET", C + "/media");
    const auto asked = requestsTo(C + "/media");
    // Exactly two requests: hasMore is false on page 2, so the gallery has to stop asking even
    // though the grid is still near its end. The assertion also guards the indexing below.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].queryValue("page"), "1");
    EXPECT_EQ(asked[0].queryValue("limit"), "15");
    EXPECT_EQ(asked[1].queryValue("page"), "2");
    EXPECT_EQ(asked[1].queryValue("limit"), "15");
    EXPECT_EQ(gallery.findChild<QLabel*>("mediaGallerySubtitle")->text(), "20 Media");
    EXPECT_EQ(gallery.bodyState(), "grid");
    // Each pair of widths sits on either side of a limit: above 800 gives 6 columns, above 600
    // gives 5, above 400 gives 4, and 400 itself falls to 3.
    const struct {
        int width;
        int columns;
    } widths[] = {{801, 6}, {800, 5}, {601, 5}, {600, 4}, {401, 4}, {400, 3}};
    for (const auto& c : widths) {
        gallery.resize(c.width, 300);
        ASSERT_TRUE(spinUntil([&] { return gallery.columns() == c.columns; })) << c.width;
    }
    // The text for screen readers ends in the file name taken from the attachment URL, so g/0.pdf
    // becomes "Document 0.pdf".
    EXPECT_EQ(gallery.grid()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Document 0.pdf");

    // Opening by keyboard needs both the focus and a current item; without an index the Return key
    // would have nothing to act on. The opened viewer sits on the window as a dialog and closes on
    // a tap outside it.
    gallery.grid()->setFocus();
    gallery.grid()->setCurrentIndex(gallery.grid()->model()->index(0, 0));
    QTest::keyClick(gallery.grid(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));

    // Nothing is waited for here: the body has to switch to its empty state as soon as the list is
    // cleared.
    chat->chatMedia()->clear();
    EXPECT_EQ(gallery.bodyState(), "empty");
    gallery.findChild<QToolButton*>("mediaGalleryBack")->click();
    EXPECT_FALSE(chat->showAllMedia());
}
