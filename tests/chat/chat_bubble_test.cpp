#include "chat/screens/chat_message_bubble.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"

#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace chattest;

namespace {


QJsonObject own(const QJsonValue& id, const QJsonObject& extra = {})
{
    QJsonObject m = message(id, 12, "agent_staff", extra);
    m.insert("message", m.value("message_text"));
    return m;
}

// A list view of the bubble over the controller's history, in a shown window.
struct BubbleView {
    DialogWindow w;
    QListView* view = nullptr;
    ChatMessageBubble* bubble = nullptr;
    BubbleView(ChatController& chat, QSize size = QSize(1280, 800)) : w(size)
    {
        view = new QListView(w.window.get());
        view->setGeometry(0, 0, size.width(), size.height());
        bubble = ChatMessageBubble::install(view, chat);
        view->show();
    }
    QRect rowRect(int row) const { return view->visualRect(view->model()->index(row, 0)); }
    ChatMessageBubble::Layout layoutOf(int row) const
    {
        const QModelIndex index = view->model()->index(row, 0);
        const QJsonObject r = index.data(JsonRowsModel::RowRole).toJsonObject();
        return bubble->layoutOf(ChatMessageBubble::lookOf(r, ChatController::me(), false, false), rowRect(row));
    }
};

} // namespace

// The delivery mark: a failed row retries even when read; a sending row
// shows the clock; a direct message is read only with the recipient's key, a
// group message with any reader; nobody's mark on another's message.
TEST(ChatMessageBubble, DeliveryMarks)
{
    using Mark = ChatMessageBubble::Mark;
    const QJsonObject direct{{"chat_type", "direct"}, {"recipient_type", "tenant"}, {"recipient_id", 5}};
    const auto with = [](QJsonObject row, const QJsonObject& extra) {
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    };
    const struct {
        const char* name;
        QJsonObject row;
        Mark mark;
    } cases[] = {
        {"failed beats read", with(own(1, direct), {{"delivery_status", "failed"}, {"read_by", QJsonObject{{"tenant_5", "x"}}}}),
         Mark::Retry},
        {"sending", with(own(1, direct), {{"delivery_status", "sending"}}), Mark::Sending},
        {"no status is sent", own(1, direct), Mark::Sent},
        {"only the sender's key", with(own(1, direct), {{"read_by", QJsonObject{{"agent_staff_12", "x"}}}}), Mark::Sent},
        {"the recipient's key", with(own(1, direct), {{"read_by", QJsonObject{{"tenant_5", "x"}}}}), Mark::Read},
        {"a group with any reader", own(1, {{"chat_type", "group"}, {"read_by", QJsonObject{{"landlord_3", "x"}}}}),
         Mark::Read},
        {"another's message", with(message(2, 5, "tenant"), {{"delivery_status", "failed"}}), Mark::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatMessageBubble::lookOf(c.row, kMe, false, false).mark, c.mark);
    }
}

// The sender block only on others' messages in a group ("User" without a
// name, the role pill only with a type), the colours by theme and sender,
// the widths by window, and the accessible text.
TEST(ChatMessageBubble, WhatARowShows)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject theirs = message(7, 5, "tenant",
                                       {{"message", "Rent paid"}, {"sender_name", "Grace Achieng"},
                                        {"sender_email", "grace@example.com"}, {"created_at", now.toUTC().toString(Qt::ISODate)}});
    const auto group = ChatMessageBubble::lookOf(theirs, kMe, true, false, now);
    EXPECT_TRUE(group.showSender);
    EXPECT_EQ(group.senderName, "Grace Achieng");
    EXPECT_EQ(group.rolePill, "Tenant");
    EXPECT_EQ(group.senderEmail, "grace@example.com");
    EXPECT_EQ(group.accent, QColor(0x38, 0x8E, 0x3C));
    EXPECT_EQ(group.bubble, QColor(Qt::white));
    EXPECT_EQ(group.accessibleText, "Grace Achieng, Today, " + now.toString("HH:mm") + ", Rent paid");
    EXPECT_FALSE(ChatMessageBubble::lookOf(theirs, kMe, false, false).showSender) << "a direct chat";

    QJsonObject anonymous = theirs;
    anonymous.remove("sender_name");
    anonymous.remove("sender_type");
    const auto noName = ChatMessageBubble::lookOf(anonymous, kMe, true, true, now);
    EXPECT_EQ(noName.senderName, "User");
    EXPECT_EQ(noName.rolePill, "");
    EXPECT_EQ(noName.accent, QColor(0x90, 0xCA, 0xF9));
    EXPECT_EQ(noName.bubble, QColor(0x1E, 0x29, 0x3B));

    const auto mine = ChatMessageBubble::lookOf(own(8, {{"chat_type", "group"}, {"attachment_url", "https://s.example/a/lease.pdf"}}),
                                                kMe, true, true, now);
    EXPECT_FALSE(mine.showSender);
    EXPECT_EQ(mine.bubble, QColor(0x1E, 0x88, 0xE5));
    EXPECT_EQ(ChatMessageBubble::lookOf(own(8), kMe, false, false, now).bubble, QColor(0x21, 0x96, 0xF3));
    EXPECT_TRUE(mine.hasAttachment);
    EXPECT_EQ(mine.file.name, "lease.pdf");
    EXPECT_TRUE(mine.accessibleText.startsWith("You, ")) << mine.accessibleText.toStdString();
    EXPECT_TRUE(mine.accessibleText.contains(", sent, attachment lease.pdf, Message 8")) << mine.accessibleText.toStdString();

    EXPECT_EQ(ChatMessageBubble::maxWidthFor(599), int(599 * 0.85));
    EXPECT_EQ(ChatMessageBubble::maxWidthFor(600), 360);
    EXPECT_EQ(ChatMessageBubble::maxWidthFor(1280), 768);
}

class ChatBubbleGestures : public ChatFixture {
protected:
    void openDirect(const QList<QJsonObject>& rows)
    {
        server.on("GET", C + "/history", okData(page({}, false)));
        runTask(chat->openChat("Grace", "direct", {.partnerId = 5, .partnerType = "tenant"}));
        chat->currentChatHistory()->setRows(rows);
    }
};

// Own messages sit on the right, others' on the left, none wider than the
// window's share; a double click opens message info only on a stored own
// message; the retry mark and Enter send a failed row again; a click on the
// attachment and Enter on it open the preview.
TEST_F(ChatBubbleGestures, ClicksAndKeys)
{
    QJsonObject failed = own("local_1", {{"delivery_status", "failed"}, {"client_id", "local_1"}});
    openDirect({own(71), message(70, 5, "tenant", {{"message", "Hello there"}}), failed,
                own(72, {{"attachment_url", "https://s.example/chat/lease.pdf"}, {"file_type", "document"}})});
    server.on("GET", C + "/message/71/read-receipts", okData(QJsonArray{}));
    server.on("POST", C + "/send", okData(QJsonObject{{"id", 99}}));
    BubbleView v(*chat, QSize(1280, 800));
    ASSERT_TRUE(spinUntil([&] { return v.view->model()->rowCount() == 4; }));

    const auto mine = v.layoutOf(0);
    const auto theirs = v.layoutOf(1);
    EXPECT_GT(mine.bubble.center().x(), v.rowRect(0).center().x());
    EXPECT_LT(theirs.bubble.center().x(), v.rowRect(1).center().x());
    EXPECT_LE(mine.bubble.width(), 768);
    EXPECT_EQ(v.view->model()->index(1, 0).data(Qt::AccessibleTextRole).toString().endsWith("Hello there"), true);

    // Another's direct message and an unsent row open nothing.
    QTest::mouseDClick(v.view->viewport(), Qt::LeftButton, {}, theirs.bubble.center());
    QTest::mouseDClick(v.view->viewport(), Qt::LeftButton, {}, v.layoutOf(2).bubble.center());
    spinFor(30);
    EXPECT_EQ(v.w.top(), nullptr);
    EXPECT_TRUE(v.bubble->offersMessageInfo(chat->currentChatHistory()->at(0)));
    EXPECT_FALSE(v.bubble->offersMessageInfo(chat->currentChatHistory()->at(2))) << "not sent yet";
    QTest::mouseDClick(v.view->viewport(), Qt::LeftButton, {}, mine.bubble.center());
    ASSERT_TRUE(spinUntil([&] { return v.w.top() != nullptr; }));
    v.w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return v.w.top() == nullptr; }));

    // The retry mark sends the failed row again.
    QTest::mouseClick(v.view->viewport(), Qt::LeftButton, {}, v.layoutOf(2).mark.center());
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/send") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));

    // Enter on a failed row retries, on an attachment opens its preview.
    chat->currentChatHistory()->replace(2, failed);
    v.view->setFocus();
    v.view->setCurrentIndex(v.view->model()->index(2, 0));
    QTest::keyClick(v.view, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/send") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    v.view->setCurrentIndex(v.view->model()->index(3, 0));
    QTest::keyClick(v.view, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return v.w.top() != nullptr; }));
    EXPECT_EQ(v.w.top()->content()->objectName(), "ChatMediaPreviewDialog");
    v.w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return v.w.top() == nullptr; }));
    QTest::mouseClick(v.view->viewport(), Qt::LeftButton, {}, v.layoutOf(3).attachment.center());
    ASSERT_TRUE(spinUntil([&] { return v.w.top() != nullptr; }));
    v.w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return v.w.top() == nullptr; }));

    // The context-menu key opens message info on a stored own message.
    v.view->setCurrentIndex(v.view->model()->index(0, 0));
    QTest::keyClick(v.view, Qt::Key_Menu);
    ASSERT_TRUE(spinUntil([&] { return v.w.top() != nullptr; }));
    v.w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return v.w.top() == nullptr; }));
}

// An image the storage rule refuses shows the broken picture and loads nothing.
TEST_F(ChatBubbleGestures, AnImageOutsideTheStorageRuleIsNotLoaded)
{
    openDirect({message(70, 5, "tenant", {{"attachment_url", "http://elsewhere.example/p.png"}, {"file_type", "image"}})});
    BubbleView v(*chat);
    ASSERT_TRUE(spinUntil([&] {
        return v.bubble->pictureOf("http://elsewhere.example/p.png") == ChatMessageBubble::Picture::Failed;
    }));
}

