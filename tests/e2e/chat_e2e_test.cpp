/*
 * Runs the administrator's chat through ChatController and the live socket, with the sandbox
 * acting as the other people. A step either runs a controller task to its end, or posts to a
 * /__sandbox route and then spins until the pushed event shows in the controller. The socket must
 * be connected before the first push, and Grace's conversation must stay open for her reply to
 * land in it. Signing out comes last because it empties the state that the earlier checks read.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "chat/controllers/chat_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/services/socket_service.h"
#include "shell/screens/custom_notification_popup.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


QByteArray tokenOf(E2eApp& app) { return app.auth().accessToken().value_or(QString()).toUtf8(); }

// The sandbox's own view of the administrator's conversation with Grace.
QJsonObject sandboxGraceRow(E2eApp& app)
{
    // Asks the server again on each call, so the result does not rest on the controller's copy.
    // The server's rows carry partner_name where the controller's carry name. With no match the
    // object is empty and its unread_count reads as 0.
    const auto reply = app.sandbox().request("GET", "/api/global/communications/chats/list?page=1&limit=100", {}, tokenOf(app));
    for (const QJsonValue& v : reply.body.value("data").toObject().value("data").toArray())
        if (v.toObject().value("partner_name").toString() == QLatin1String("Grace Achieng"))
            return v.toObject();
    return {};
}

// The file has 208 bytes: the 8 of the PNG signature and 200 of filler. It can be recognised by
// its head but not decoded as an image.
QString writePng(const QString& name)
{
    const QString path = testDataDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x11'));
    return path;
}

} // namespace

// The administrator's chat against the sandbox: the list and Grace's
// conversation load, opening it marks it read, a text is confirmed with the
// sandbox's id, Grace's reply arrives live, an attachment goes through the
// signed upload into the history and the media, a support reply shows its
// toast in the window and raises the bell, and signing out empties the chat.
TEST(ChatE2e, TheAdministratorsChatAgainstTheSandbox)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(spinUntil([&] { return socket->isConnected(); }, 8000)) << text(socket->connectionStatus());
    auto& chat = Registry::instance().find<ChatController>();

    runTask(chat.fetchChatList());
    // One page holds 20 chats, so Grace must be among the first 20 to be found below, and loading
    // more brings the list to 40.
    ASSERT_EQ(chat.chatList()->size(), 20) << text(app.shownErrors());
    EXPECT_TRUE(chat.hasMoreChats());
    const qsizetype at = chat.chatList()->indexWhere([](const QJsonObject& r) { return r.value("name") == "Grace Achieng"; });
    ASSERT_GE(at, 0);
    const QJsonObject graceRow = chat.chatList()->at(at);
    EXPECT_EQ(graceRow.value("partner_type").toString(), "tenant");
    const qint64 grace = graceRow.value("partner_id").toInteger();
    // Unread messages must exist before the conversation is opened, or the later wait for zero
    // would prove nothing. It also shows that the sandbox's row was found.
    ASSERT_GT(sandboxGraceRow(app).value("unread_count").toInt(), 0);
    runTask(chat.loadMoreChats());
    EXPECT_EQ(chat.chatList()->size(), 40);

    // Opening the conversation loads it and marks it read in the sandbox.
    runTask(chat.openChat(QString(), "direct", {.partnerId = grace, .partnerType = "tenant"}));
    EXPECT_EQ(chat.activeChatName(), "Grace Achieng");
    EXPECT_EQ(chat.currentChatHistory()->size(), 20);
    EXPECT_TRUE(chat.hasMoreHistory());
    EXPECT_TRUE(chat.blockInfo().isObject());
    // Presence is keyed by partner type and id, so partner 7 would be "tenant_7".
    EXPECT_TRUE(chat.userPresence().contains(QStringLiteral("tenant_%1").arg(grace)));
    // The mark reaches the sandbox independently of the finished openChat, so it is polled for.
    ASSERT_TRUE(spinUntil([&] { return sandboxGraceRow(app).value("unread_count").toInt() == 0; }, 5000));
    runTask(chat.loadMoreHistory());
    EXPECT_EQ(chat.currentChatHistory()->size(), 40);

    // A text comes back confirmed with the sandbox's id.
    runTask(chat.sendMessage("Thank you Grace, the plumber comes on Thursday."));
    // The history is newest first, so the message just sent is row 0, ahead of the 40 loaded ones.
    const QJsonObject mine = chat.currentChatHistory()->at(0);
    EXPECT_EQ(mine.value("delivery_status").toString(), "sent");
    const qint64 sentId = mine.value("id").toInteger();
    ASSERT_GT(sentId, 0) << text(app.shownErrors());
    EXPECT_EQ(sandboxGraceRow(app).value("message_id").toInteger(), sentId);

    // Grace answers: live into the open history, and the list reloads.
    const auto reply = app.sandbox().request(
        "POST", "/__sandbox/chat/send",
        {{"fromEmail", "grace.achieng@makaohomes.co.ke"}, {"to", QJsonObject{{"type", "agent_staff"}, {"id", app.auth().getCurrentUserId().value_or(0)}}},
         {"text", "Asante, I will be home."}});
    ASSERT_EQ(reply.status, 201);
    const qint64 pushedId = reply.body.value("data").toObject().value("messageId").toInteger();
    // Compared by the id from the sandbox's answer, which tells this message apart from another
    // with the same text.
    ASSERT_TRUE(spinUntil([&] { return chat.currentChatHistory()->at(0).value("id").toInteger() == pushedId; }, 5000));
    EXPECT_EQ(chat.currentChatHistory()->at(0).value("message").toString(), "Asante, I will be home.");
    ASSERT_TRUE(spinUntil([&] {
        // The list held 40 rows after loading more, so a size of 20 shows that it was reloaded
        // from its first page, now with Grace's chat on top.
        return chat.chatList()->size() == 20 && chat.chatList()->at(0).value("last_message") == "Asante, I will be home.";
    }, 5000));
    ASSERT_TRUE(spinUntil([&] { return sandboxGraceRow(app).value("unread_count").toInt() == 0; }, 5000))
        << "the open conversation is marked read again";

    // An attachment through the real signed flow, into the history and the media.
    runTask(chat.fetchChatMedia({}));
    // The baseline of 18 is taken before the upload, so that the media total must be 19 after it.
    const int mediaBefore = chat.mediaTotal();
    EXPECT_EQ(mediaBefore, 18);
    const QString path = writePng("meter-reading.png");
    // The picker and the preview stand in for the dialogs a person would use. They are static and
    // belong to no single controller, so both are cleared right after the upload to keep them out
    // of later tests.
    ChatController::setAttachmentPicker([path]() -> QCoro::Task<std::optional<ChatController::PickedFile>> {
        co_return ChatController::PickedFile{QStringLiteral("meter-reading.png"), path};
    });
    ChatController::setAttachmentPreview([](ChatController::PreviewRequest) -> QCoro::Task<std::optional<QString>> {
        // The text returned by the preview becomes the message of the sent attachment.
        co_return QStringLiteral("The meter reading");
    });
    runTask(chat.pickAndSendAttachment());
    ChatController::setAttachmentPicker({});
    ChatController::setAttachmentPreview({});
    const QJsonObject sent = chat.currentChatHistory()->at(0);
    EXPECT_EQ(sent.value("message").toString(), "The meter reading") << text(app.shownErrors());
    EXPECT_EQ(sent.value("file_type").toString(), "image");
    EXPECT_TRUE(sent.value("attachment_url").toString().startsWith(app.sandbox().baseUrl() + "/storage/chat/"));
    runTask(chat.fetchChatMedia({}));
    EXPECT_EQ(chat.mediaTotal(), mediaBefore + 1);
    // The media list is newest first too, and its first entry must be the very message in the
    // history.
    EXPECT_EQ(chat.chatMedia()->at(0).value("id"), sent.value("id"));
    EXPECT_FALSE(chat.isSending());

    EXPECT_TRUE(app.shownErrors().isEmpty()) << text(app.shownErrors());

    // A support reply as a notification: the toast in the window, the bell up, the click to the ticket.
    UiBridge::install(DialogUtils::bridge());
    auto& inbox = Registry::instance().find<NotificationController>();
    // The count is read once the inbox has finished loading; a load still under way could change
    // it and spoil the comparison with one more.
    ASSERT_TRUE(spinUntil([&] { return !inbox.inbox()->state()->isBusy(); }, 5000));
    const int unread = inbox.unreadCount();
    const auto note = app.sandbox().request("POST", "/__sandbox/support-reply",
                                            {{"email", "amina.wanjiru@makaohomes.co.ke"}, {"ticketId", 42},
                                             {"senderName", "Zandrell Help Desk"}, {"senderType", "support"},
                                             {"message", "Payment integration is on."}, {"asNotification", true}});
    ASSERT_EQ(note.status, 201);
    CustomNotificationPopup* popup = nullptr;
    // The assignment inside the condition keeps the popup that ended the wait.
    ASSERT_TRUE(spinUntil([&] { return (popup = NotificationPopupQueue::instance().current()) != nullptr; }, 5000));
    EXPECT_EQ(popup->title(), "New support reply from Zandrell Help Desk");
    EXPECT_EQ(popup->message(), "support: Payment integration is on.");
    EXPECT_EQ(popup->window(), app.app().window());
    ASSERT_TRUE(spinUntil([&] { return inbox.unreadCount() == unread + 1; }, 5000));
    EXPECT_GE(inbox.recentIncrease(), 1);
    QTest::mouseClick(popup, Qt::LeftButton);
    // The 42 in the route is the ticketId posted above, so the click must have carried it through
    // the notification.
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/agent/tenant-support/42"; }, 5000))
        << text(app.shownRoutes());
    UiBridge::install(&app.ui());

    // Signing out empties the chat controller.
    runTask(app.auth().logout());
    // The reference taken at the start is still used after signing out: the controller is emptied,
    // not replaced.
    EXPECT_TRUE(chat.chatList()->isEmpty());
    EXPECT_TRUE(chat.currentChatHistory()->isEmpty());
    EXPECT_TRUE(chat.chatMedia()->isEmpty());
    EXPECT_EQ(chat.activeChatType(), "");
    EXPECT_TRUE(chat.userPresence().isEmpty());
}
