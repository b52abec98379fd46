/*
 * Checks the header of an open conversation at two levels. The first two tests call the name,
 * status and menu rules directly with hand-made input, with no window or server. The others open a
 * chat through the real controller, build the header on it, and click through its menu and
 * dialogs. The flows are coroutines started without waiting, so a test spins the event loop until
 * the next dialog appears, answers it, and finally waits for a flag that the flow has ended. The
 * chat has to be opened before the header is examined, since the header shows the controller's
 * state.
 */
#include "chat/models/chat_details.h"
#include "chat/screens/chat_conversation_header.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/elided_label.h"

#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace chattest;

// The name, the status line and typing for a direct chat, a blocked one and a group.
TEST(ChatDetails, NamesAndStatusLines)
{
    // Taken once and passed to every resolve below, so the age cannot drift while the cases run.
    // ISODate drops the milliseconds, which makes 300 seconds at most a second longer: still "5
    // mins ago".
    const QDateTime now = QDateTime::currentDateTime();
    const QString minutesAgo = now.addSecs(-300).toUTC().toString(Qt::ISODate);
    const QJsonObject graceRow{{"chat_type", "direct"}, {"partner_type", "tenant"}, {"partner_id", 5}, {"name", "Grace Achieng"},
                               {"is_online", false}, {"last_seen", minutesAgo}};
    // The starting input the cases vary. Presence and typing are keyed by type and id, so this
    // partner's key is "tenant_5".
    ChatDetails::Input direct;
    direct.chatType = "direct";
    direct.partnerType = "tenant";
    direct.partnerId = 5;
    direct.chatList = {graceRow};

    const struct {
        const char* name;
        std::function<void(ChatDetails::Input&)> change;
        QString shownName;
        QString status;
        bool typing;
    } cases[] = {
        {"the row's last seen", [](ChatDetails::Input&) {}, "Grace Achieng", "last seen 5 mins ago", false},
        {"online from the row", [](ChatDetails::Input& in) { in.chatList[0]["is_online"] = true; }, "Grace Achieng", "Online",
         false},
        {"neither entry nor last seen",
         [](ChatDetails::Input& in) {
             // With is_online false and no time to show, the status falls back to "Offline".
             in.chatList[0].remove("last_seen");
         },
         "Grace Achieng", "Offline", false},
        {"an entry not online without lastSeen reads the row",
         [](ChatDetails::Input& in) {
             // The row says online and the presence entry says offline: the entry wins, and the
             // row still supplies the time for "last seen".
             in.chatList[0]["is_online"] = true;
             in.userPresence = {{"tenant_5", QJsonObject{{"status", "offline"}}}};
         },
         "Grace Achieng", "last seen 5 mins ago", false},
        {"an online entry", [](ChatDetails::Input& in) { in.userPresence = {{"tenant_5", QJsonObject{{"status", "online"}}}}; },
         "Grace Achieng", "Online", false},
        {"typing", [](ChatDetails::Input& in) { in.typingStatus = {{"tenant_5", "typing..."}}; }, "Grace Achieng", "typing...",
         true},
        {"blocked: no status, no typing",
         [](ChatDetails::Input& in) {
             // blockedByMe is false here, so a block made by the other side is enough to hide the
             // status. The typing text is set to show that the block outranks it.
             in.typingStatus = {{"tenant_5", "typing..."}};
             in.blockInfo = QJsonObject{{"isBlocked", true}, {"blockedByMe", false}};
         },
         "Grace Achieng", "", false},
        {"no row: the open chat's name",
         [](ChatDetails::Input& in) {
             // With the row gone there is no last seen either, hence "Offline" beside the fallback
             // name.
             in.chatList.clear();
             in.activeChatName = "Grace";
         },
         "Grace", "Offline", false},
        {"nothing known yet", [](ChatDetails::Input& in) { in.chatList.clear(); }, "Loading...", "Offline", false},
        {"a group from the list",
         [](ChatDetails::Input& in) {
             // For a group the members text takes the place of the online status.
             in.chatType = "group";
             in.groupId = 9;
             in.chatList = {QJsonObject{{"chat_type", "group"}, {"group_id", 9}, {"name", "Caretakers"}}};
             in.groupMembersText = "Grace, Peter";
         },
         "Caretakers", "Grace, Peter", false},
        {"a group without members text",
         [](ChatDetails::Input& in) {
             // The list still holds the direct row for Grace, which must not be matched to group
             // 9; the name therefore comes from activeChatName.
             in.chatType = "group";
             in.groupId = 9;
             in.activeChatName = "Caretakers";
         },
         "Caretakers", "Group Chat", false},
        {"a group typing",
         [](ChatDetails::Input& in) {
             // Groups use the key "group_9". Typing replaces the "Group Chat" line even though no
             // name is known yet.
             in.chatType = "group";
             in.groupId = 9;
             in.typingStatus = {{"group_9", "Peter is typing..."}};
         },
         "Loading...", "Peter is typing...", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one case's change cannot leak into the next.
        ChatDetails::Input in = direct;
        c.change(in);
        const ChatDetails::Record r = ChatDetails::_resolveChatDetails(in, now);
        EXPECT_EQ(r.name, c.shownName);
        EXPECT_EQ(r.statusText, c.status);
        EXPECT_EQ(r.isTyping, c.typing);
    }
}

// The menu's entries by chat type, block state, media, members and the admin test.
TEST(ChatConversationHeader, MenuEntries)
{
    // Joins the keys into one string, so a single comparison checks the order of the entries as
    // well as their presence.
    const auto keys = [](const QString& type, ChatConversationHeader::MenuState s) {
        ChatDetails::Record r;
        r.chatType = type;
        QStringList out;
        for (const RowAction& a : ChatConversationHeader::menuEntries(r, s))
            out << a.key;
        return out.join(' ');
    };
    EXPECT_EQ(keys("direct", {}), "view_more clear_chat block_user report_user");
    EXPECT_EQ(keys("direct", {.blockedByMe = true, .mediaTotal = 3}),
              "view_more view_media clear_chat unblock_user report_user");
    // Leaving and deleting are offered even with the default state, where isAdmin has not been
    // set.
    EXPECT_EQ(keys("group", {}), "view_more exit_group delete_group");
    EXPECT_EQ(keys("group", {.mediaTotal = 1, .totalMembers = 4, .isAdmin = true}),
              "view_more view_media view_members add_member exit_group delete_group");
}

// Adds a tenant conversation that can be opened blocked or not, and a wait for a dialog by its
// content's name. Set blocked before calling openGrace(), which reads it while building the
// history answer.
class ChatHeaderTest : public ChatFixture {
protected:
    void openGrace()
    {
        QJsonObject history = page({}, false);
        // The block state travels inside the history data, beside the rows. Both branches are
        // wrapped in QJsonValue because the conditional needs one common type.
        history.insert("blockInfo", blocked ? QJsonValue(QJsonObject{{"isBlocked", true}, {"blockedByMe", true}})
                                            : QJsonValue(QJsonValue::Null));
        // Registered before the chat is opened, so that the history load meets this answer and not
        // the fallback's empty page.
        server.on("GET", C + "/history", okData(history));
        runTask(chat->openChat("Grace Achieng", "direct", {.partnerId = 5, .partnerType = "tenant"}));
    }
    // Spins the event loop until the top dialog's content carries the name. It returns null if the
    // wait runs out on another dialog or on none, so callers assert the result before they use it.
    ModalHost* waitDialog(DialogWindow& w, const QString& name)
    {
        ModalHost* found = nullptr;
        spinUntil([&] {
            found = w.top();
            return found && found->content() && found->content()->objectName() == name;
        });
        return found && found->content()->objectName() == name ? found : nullptr;
    }
    bool blocked = false;
};

// The widget: the avatar letter or glyph, the back arrow only in a narrow
// window (it empties the chat type only), the details view with its first
// media page of 5.
TEST_F(ChatHeaderTest, TheRowFollowsTheController)
{
    DialogWindow w(QSize(1280, 800));
    openGrace();
    // The window is the parent and deletes the header.
    auto* header = new ChatConversationHeader(*chat, w.window.get());
    header->show();
    // The label may shorten what it paints, so the full text is compared.
    EXPECT_EQ(header->nameLabel()->fullText(), "Grace Achieng");
    EXPECT_EQ(header->avatar()->letter(), "G");
    EXPECT_TRUE(header->backButton()->isHidden());
    EXPECT_EQ(header->menuButton()->accessibleName(), "More actions");

    QTest::mouseClick(header->findChild<QWidget*>("chatHeaderIdentity"), Qt::LeftButton);
    EXPECT_TRUE(chat->showDetails());
    // Other media requests may be recorded too; one with limit 5 is enough.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& r : requestsTo(C + "/media"))
            if (r.queryValue("limit") == "5")
                return true;
        return false;
    }));

    // The same header goes from 1280 to 500 wide, which shows that the arrow follows a resize and
    // is not fixed at construction.
    w.window->resize(500, 800);
    ASSERT_TRUE(spinUntil([&] { return !header->backButton()->isHidden(); }));
    header->backButton()->click();
    EXPECT_EQ(chat->activeChatType(), "");
    EXPECT_EQ(chat->activePartnerId(), 5);
    EXPECT_EQ(chat->activeChatName(), "Grace Achieng");
}

TEST_F(ChatHeaderTest, ABlockedPartnerShowsThePersonAndOffersTheUnblock)
{
    DialogWindow w(QSize(1280, 800));
    blocked = true;
    openGrace();
    // On the stack and declared after the window, so it is destroyed first and leaves its parent.
    // In the other order the window would try to delete a stack object.
    ChatConversationHeader header(*chat, w.window.get());
    EXPECT_EQ(header.avatar()->glyph(), "user");
    EXPECT_EQ(header.statusLabel()->fullText(), "");
    QMenu* menu = header.openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    // Separators are actions as well and are skipped; the object names of the rest are the menu
    // keys.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_TRUE(names.contains("unblock_user"));
    EXPECT_FALSE(names.contains("block_user"));
    menu->close();
}

// Block with the box ticked still clears when the block is refused; the
// report sends the category alone or with its detail; cancelling any step
// calls nothing.
TEST_F(ChatHeaderTest, BlockAndReportFlows)
{
    DialogWindow w(QSize(1280, 800));
    openGrace();
    // The block is refused while the clear succeeds, so a clear that arrives shows that the flow
    // went on past the refusal.
    server.on("POST", C + "/direct/block", refused("Not allowed"));
    server.on("DELETE", C + "/direct/clear", okData(QJsonObject{}));
    server.on("POST", C + "/direct/report", okData(QJsonObject{}));
    ChatConversationHeader header(*chat, w.window.get());

    // Cancelled at the second step: nothing is sent.
    fireAndForget(header.handleAction("block_user"), "test");
    ASSERT_NE(waitDialog(w, "chatBlockFirst"), nullptr);
    w.button("confirmButton")->click();
    ASSERT_NE(waitDialog(w, "chatBlockConfirm"), nullptr);
    w.tapOutside();
    // The dialog has to be gone before the requests are counted.
    ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    EXPECT_EQ(count("POST", C + "/direct/block"), 0);

    // Set after the awaited action returns, so it marks the end of the whole flow, the clear
    // included.
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine's frame, whereas captures would live in the temporary lambda, which is gone once
    // the coroutine has suspended. The header and the flag must outlive the coroutine, so the test
    // waits for the flag.
    fireAndForget([](ChatConversationHeader* h, bool* d) -> QCoro::Task<void> {
        co_await h->handleAction("block_user");
        *d = true;
    }(&header, &done), "test");
    ASSERT_NE(waitDialog(w, "chatBlockFirst"), nullptr);
    w.button("confirmButton")->click();
    ModalHost* second = waitDialog(w, "chatBlockConfirm");
    ASSERT_NE(second, nullptr);
    // Ticked before the confirm button is pressed, as that click ends the dialog.
    second->findChild<QCheckBox*>("confirmCheck")->setChecked(true);
    w.button("confirmButton")->click();
    // The refusal's dialog, then the clear.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000));
    // One in total: the cancelled attempt above added none.
    EXPECT_EQ(count("POST", C + "/direct/block"), 1);
    EXPECT_EQ(count("DELETE", C + "/direct/clear"), 1);

    // A cleared chat closes: the partner is opened again for the reports.
    openGrace();
    // No category is picked in the form, so both reasons start with the one it already holds. An
    // empty detail adds nothing; the second is trimmed and joined with " - ".
    const struct {
        QString detail;
        QString reason;
    } reports[] = {{"", "Vulgar Language"}, {"  keeps sending links  ", "Vulgar Language - keeps sending links"}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.reason.toStdString());
        // Recorded requests pile up over the loop, so each pass compares with its own starting
        // number: 0 to 1, then 1 to 2.
        const int before = count("POST", C + "/direct/report");
        bool reported = false;
        fireAndForget([](ChatConversationHeader* h, bool* d) -> QCoro::Task<void> {
            co_await h->handleAction("report_user");
            *d = true;
        }(&header, &reported), "test");
        ModalHost* form = waitDialog(w, "reportUserForm");
        ASSERT_NE(form, nullptr);
        form->findChild<QPlainTextEdit*>()->setPlainText(r.detail);
        w.button("submitButton")->click();
        ASSERT_NE(waitDialog(w, "chatReportConfirm"), nullptr);
        w.button("confirmButton")->click();
        ASSERT_TRUE(spinUntil([&] { return reported; }, 8000));
        ASSERT_EQ(count("POST", C + "/direct/report"), before + 1);
        // The newest request is the one this pass sent.
        const auto sent = requestsTo(C + "/direct/report").last();
        EXPECT_EQ(sent.jsonBody().value("reason").toString(), r.reason);
        // Lets the last dialog go before the next pass looks for the form.
        spinUntil([&] { return w.top() == nullptr; });
    }
}

