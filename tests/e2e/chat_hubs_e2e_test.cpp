/*
 * Plays both sides of one conversation through the Communications pages, with side bar clicks, row
 * clicks and typed keys. The administrator opens a direct chat, writes in it and opens a group;
 * after the logout the same application and window serve the tenant, who must find that message.
 * One ChatController feeds the pages in both halves, so the test waits for its loading flags
 * before it reads rows. The sent text and the administrator's id are kept from the first half for
 * the checks in the second.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_detail_widget.h"
#include "chat/screens/chat_list_widget.h"
#include "chat/screens/communications_hubs.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "realtime/services/socket_service.h"
#include "support/test_app.h"
#include "ui/widgets/pill_strip.h"

#include "chat/screens/chat_conversation_header.h"

#include <QJsonDocument>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


// The shown row of `list` whose line has `name`, -1 when none.
int rowNamed(ChatRowsList* list, const QString& name)
{
    // Stops at the first match, so of two rows with the same name the upper one is used.
    for (int i = 0; i < list->rows()->rowCount(); ++i)
        if (list->lineAt(i).name == name)
            return i;
    return -1;
}

// The row is scrolled into view first, since a click outside the visible area would miss it. The
// click goes to the viewport because visualRect is given in its coordinates.
void clickRow(ChatRowsList* list, int row)
{
    const QModelIndex index = list->list()->model()->index(row, 0);
    list->list()->scrollTo(index);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualRect(index).center());
}

} // namespace

// The administrator opens Communications from the side bar, opens Grace's
// conversation from the People list, sends a message that the sandbox
// confirms, and opens a group from the Groups tab. Grace then signs in,
// opens her Chats, finds the message, and sees the next one arrive over the
// socket, with the typing text first.
TEST(ChatHubsE2e, ConversationsThroughTheHubs)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    // The socket is fetched again at each poll and may still be null at first.
    ASSERT_TRUE(spinUntil([&] { return app.socket() && app.socket()->isConnected(); }, 8000));
    auto& chat = Registry::instance().find<ChatController>();
    // Read now because after the logout the session no longer holds this id, which the typing key
    // needs later.
    const qint64 adminId = app.auth().getCurrentUserId().value_or(0);

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/communications/chats"));
    IndividualChatsScreen* hub = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (hub = e2e::shownPage<IndividualChatsScreen>(window)) != nullptr; }))
        << text(app.shownRoutes());
    ASSERT_NE(hub->listPart(), nullptr);
    ASSERT_NE(hub->emptyPanel(), nullptr);
    ChatRowsList* people = hub->listPart()->current();
    // Both parts are needed: the loading flag can be down before a load has begun, and rows alone
    // do not show that it has ended.
    ASSERT_TRUE(spinUntil([&] { return !chat.isLoadingChats() && people->rows()->rowCount() > 0; }, 10000))
        << text(app.shownErrors());
    const int graceRow = rowNamed(people, "Grace Achieng");
    ASSERT_GE(graceRow, 0);
    clickRow(people, graceRow);
    ASSERT_TRUE(spinUntil([&] { return hub->pane() != nullptr && !chat.isLoadingHistory() && !chat.currentChatHistory()->isEmpty(); },
                          10000));
    EXPECT_EQ(chat.activeChatName(), "Grace Achieng");
    // The row is looked up by name again, as its position may have changed since the click.
    EXPECT_TRUE(people->lineAt(rowNamed(people, "Grace Achieng")).selected);
    ChatDetailWidget* pane = hub->pane();
    EXPECT_EQ(pane->messagesState(), "list");

    const QString sent = QStringLiteral("The caretaker will fix the tap at 10 am.");
    pane->field()->setFocus();
    QTest::keyClicks(pane->field(), sent);
    QTest::keyClick(pane->field(), Qt::Key_Return);
    // The field empties as soon as Return is pressed, before the sandbox has confirmed the
    // message.
    EXPECT_TRUE(pane->field()->toPlainText().isEmpty());
    // The wait asks for the "sent" status as well as the text, so a message that is shown but not
    // yet confirmed does not end it.
    ASSERT_TRUE(spinUntil([&] {
        const QJsonObject row = chat.currentChatHistory()->at(0);
        return row.value("message").toString() == sent && row.value("delivery_status").toString() == "sent";
    }, 10000)) << text(app.shownErrors());
    EXPECT_GT(chat.currentChatHistory()->at(0).value("id").toInteger(), 0);

    // The Groups tab: the conversation closes, a group opens from the list.
    auto* strip = hub->listPart()->header()->findChild<PillStrip*>();
    ASSERT_NE(strip, nullptr);
    strip->pill("Groups")->click();
    ASSERT_TRUE(spinUntil([&] { return hub->emptyPanel() != nullptr; }));
    ChatRowsList* groups = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        groups = hub->listPart()->current();
        // The list is fetched again at each poll and its type checked. Without the cast the People
        // list, which has rows already, could pass for the groups.
        return qobject_cast<GroupListWidget*>(groups) && !chat.isLoadingGroups() && groups->rows()->rowCount() > 0;
    }, 10000)) << text(app.shownErrors());
    // Kept before the click, so the name of the opened chat is compared with what the list showed.
    const QString groupName = groups->lineAt(0).name;
    clickRow(groups, 0);
    ASSERT_TRUE(spinUntil([&] { return hub->pane() != nullptr && chat.activeChatType() == "group"; }, 10000));
    EXPECT_EQ(chat.activeChatName(), groupName);
    ASSERT_TRUE(spinUntil([&] { return !chat.isLoadingHistory(); }, 10000));
    EXPECT_TRUE(app.shownErrors().isEmpty()) << text(app.shownErrors());

    // Grace signs in and opens her Chats: the message is there.
    runTask(app.auth().logout());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1400, 900)), QString());
    ASSERT_TRUE(spinUntil([&] { return app.socket() && app.socket()->isConnected(); }, 8000));
    // Read after the second sign-in, so this is the tenant's id and can address the messages
    // pushed below.
    const qint64 graceId = app.auth().getCurrentUserId().value_or(0);
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/communications/chats"));
    TenantCommunications* mine = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (mine = e2e::shownPage<TenantCommunications>(window)) != nullptr; }))
        << text(app.shownRoutes());
    ChatRowsList* list = mine->listPart()->current();
    int adminRow = -1;
    ASSERT_TRUE(spinUntil([&] {
        if (chat.isLoadingChats())
            return false;
        // The row is found by its last message instead of a name, which also proves that the
        // administrator's text reached the tenant's list.
        for (int i = 0; i < list->rows()->rowCount() && adminRow < 0; ++i)
            if (list->lineAt(i).lastMessage == sent)
                adminRow = i;
        return adminRow >= 0;
    }, 10000)) << text(app.shownErrors());
    // Checked before the click, because opening a conversation marks it read.
    EXPECT_GT(list->lineAt(adminRow).unread, 0);
    clickRow(list, adminRow);
    ASSERT_TRUE(spinUntil([&] { return mine->pane() != nullptr && !chat.isLoadingHistory() && !chat.currentChatHistory()->isEmpty(); },
                          10000));
    EXPECT_EQ(chat.currentChatHistory()->at(0).value("message").toString(), sent);

    // The administrator types, then writes: both reach Grace's open conversation live.
    const QJsonObject from{{"fromEmail", "amina.wanjiru@makaohomes.co.ke"},
                           {"to", QJsonObject{{"type", "tenant"}, {"id", graceId}}}};
    // A copy, so the added field stays out of the shared sender and recipient, from which the
    // reply is built as well.
    QJsonObject typing = from;
    typing.insert("isTyping", true);
    ASSERT_EQ(app.sandbox().request("POST", "/__sandbox/chat/typing", typing).status, 200);
    // The key names the person typing by type and id: an administrator with id 5 would be
    // "agent_staff_5".
    const QString typingKey = QStringLiteral("agent_staff_%1").arg(adminId);
    ASSERT_TRUE(spinUntil([&] { return !chat.typingStatus().value(typingKey).toString().isEmpty(); }, 5000))
        << text(QString::fromUtf8(QJsonDocument(chat.typingStatus()).toJson())) << " for " << text(typingKey);
    // Typing is checked before the message is sent, while the header still has a typing text to
    // show.
    EXPECT_EQ(mine->pane()->header()->details().statusText, chat.typingStatus().value(typingKey).toString());
    QJsonObject reply = from;
    reply.insert("text", "And the water meter on Friday.");
    const auto pushed = app.sandbox().request("POST", "/__sandbox/chat/send", reply);
    ASSERT_EQ(pushed.status, 201);
    ASSERT_TRUE(spinUntil([&] {
        return chat.currentChatHistory()->at(0).value("message").toString() == "And the water meter on Friday.";
    }, 5000));
    EXPECT_EQ(mine->pane()->messagesState(), "list");
    EXPECT_TRUE(app.shownErrors().isEmpty()) << text(app.shownErrors());
}
