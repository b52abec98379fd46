/*
 * Places the conversation widgets in a pane over the real application window and drives them
 * against the sandbox server. The widgets and the tests share one ChatController from the
 * registry, so a click on a panel can be checked in the controller's flags. A test first opens a
 * chat and then builds the widgets that show it. Actions that ask for confirmation are started
 * without waiting, answered through the topmost dialog, and then awaited through a done flag. The
 * block, unblock and removal are checked with a direct request to the sandbox as well.
 */
#include "auth/controllers/auth_controller.h"
#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_conversation_header.h"
#include "chat/screens/chat_info_panels.h"
#include "chat/screens/chat_media_gallery_screen.h"
#include "chat/screens/chat_message_bubble.h"
#include "chat/screens/group_members_widget.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/list/json_rows_model.h"
#include "foundation/registry.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/elided_label.h"

#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


const QString C = QStringLiteral("/api/global/communications/chats");

// The token is read anew on each call. Without a session it becomes an empty byte array rather
// than an error.
QByteArray tokenOf(E2eApp& app) { return app.auth().accessToken().value_or(QString()).toUtf8(); }

ModalHost* top() { return ModalHost::topDialog(DialogUtils::rootWindow()); }

// Matches the object name of the topmost dialog's content, so a dialog covered by another one is
// not found. The condition is tested again after the wait, which turns a timeout into a null
// result for the caller to assert on.
ModalHost* waitDialog(const QString& name)
{
    spinUntil([&] { return top() && top()->content() && top()->content()->objectName() == name; }, 8000);
    return top() && top()->content() && top()->content()->objectName() == name ? top() : nullptr;
}

// A failed ASSERT leaves this helper but not the test that called it, so callers follow a press
// with a wait of their own.
void press(const QString& name)
{
    ModalHost* host = top();
    ASSERT_NE(host, nullptr);
    auto* button = host->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << text(name);
    button->click();
}

// A pane over the real window, as the conversation pane will hold these pieces.
struct Pane {
    // A child of the window, deleted by the destructor together with the widgets put in it. The
    // Pane must be declared after the E2eApp, so that it goes first, while the window still
    // exists.
    QWidget* host;
    QVBoxLayout* column;
    explicit Pane(QWidget* window) : host(new QWidget(window))
    {
        host->setObjectName(QStringLiteral("testConversationPane"));
        // A plain child widget paints no background of its own, so the page underneath would show
        // through.
        host->setAutoFillBackground(true);
        // The size is taken once and does not follow the window, so the window must be resized
        // before a Pane is made.
        host->setGeometry(window->rect());
        column = new QVBoxLayout(host);
        host->show();
        host->raise();
    }
    ~Pane() { delete host; }
    // The layout makes the widget a child of host, which then owns it. Stretch 1 lets the widgets
    // put here share the free height, and the same pointer comes back with its own type.
    template <class W>
    W* put(W* w)
    {
        column->addWidget(w, 1);
        w->show();
        return w;
    }
};

// Reads the block state from the first history page as the signed-in user. A missing key anywhere
// on the path gives an empty object, whose flags read as false.
QJsonObject blockOf(E2eApp& app, qint64 partner)
{
    return app.sandbox()
        .request("GET", C + QStringLiteral("/history?chatType=direct&page=1&limit=20&partnerType=tenant&partnerId=%1").arg(partner), {},
                 tokenOf(app))
        .body.value("data").toObject().value("blockInfo").toObject();
}

} // namespace

// The demo administrator's conversation with Grace: the header names her,
// the bubbles show the history and message info opens on an own message;
// the details show her units and the media card, the gallery pages past 15;
// the panel's block and unblock reach the sandbox.
TEST(ChatConversationE2e, AConversationItsDetailsAndItsMedia)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    auto& chat = Registry::instance().find<ChatController>();
    QWidget* window = DialogUtils::rootWindow();
    window->resize(1280, 860);

    runTask(chat.fetchChatList());
    // Zero stands for not found and is caught by the assertion. The loop runs on after a match, so
    // of two rows with this name the last would count.
    qint64 grace = 0;
    for (const QJsonObject& row : chat.chatList()->rows())
        if (row.value("name").toString() == "Grace Achieng")
            grace = row.value("partner_id").toInteger();
    ASSERT_GT(grace, 0);
    // The chat is opened with an empty name, so the name expected in the header below has to come
    // from the conversation's own data.
    runTask(chat.openChat(QString(), "direct", {.partnerId = grace, .partnerType = "tenant"}));
    ASSERT_GT(chat.currentChatHistory()->size(), 0) << text(app.shownErrors());

    Pane pane(window);
    auto* header = new ChatConversationHeader(chat);
    pane.column->addWidget(header);
    auto* view = pane.put(new QListView());
    // The view was given no model here; install supplies it, which the row count below depends on.
    ChatMessageBubble* bubble = ChatMessageBubble::install(view, chat);
    EXPECT_EQ(header->nameLabel()->fullText(), "Grace Achieng");
    EXPECT_EQ(view->model()->rowCount(), chat.currentChatHistory()->size());

    // Message info on the newest own message.
    const ChatRows::Me me = ChatController::me();
    // Row 0 is the newest message, so counting up and stopping at the first hit finds the newest
    // own one.
    int ownRow = -1;
    for (int i = 0; i < chat.currentChatHistory()->size() && ownRow < 0; ++i)
        if (ChatRows::isMine(chat.currentChatHistory()->at(i), me))
            ownRow = i;
    ASSERT_GE(ownRow, 0);
    // The row has to be inside the viewport before its rectangle can serve as a click position.
    view->scrollTo(view->model()->index(ownRow, 0));
    const QModelIndex ownIndex = view->model()->index(ownRow, 0);
    // The bubble fills just a part of its row. Computing the same layout again for this message
    // gives the bubble's place, so that the double click lands on it and not beside it.
    const auto look = ChatMessageBubble::lookOf(chat.currentChatHistory()->at(ownRow), me, false, false);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, bubble->layoutOf(look, view->visualRect(ownIndex)).bubble.center());
    ASSERT_TRUE(spinUntil([&] { return top() != nullptr; }, 8000));
    // The first wait makes sure a dialog exists before this one searches it; the text may appear
    // later than the dialog.
    ASSERT_TRUE(spinUntil([&] { return top()->findChild<QLabel*>("messageInfoText") != nullptr; }));
    QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(spinUntil([&] { return top() == nullptr; }));

    // The details: her units and the media card, then the gallery.
    runTask(header->handleAction("view_more"));
    EXPECT_TRUE(chat.showDetails());
    auto* contact = pane.put(new ContactInfoWidget(chat));
    EXPECT_EQ(contact->findChild<QLabel*>("contactRole")->text(), "Tenant");
    // More than 15 items are a precondition for the gallery step, whose wait for a list longer
    // than 15 could otherwise not succeed.
    ASSERT_TRUE(spinUntil([&] { return chat.mediaTotal() > 15 && !chat.isLoadingMedia(); }, 8000));
    // Card names count from zero, so unitCard_1 is the second unit, and the missing unitCard_2
    // below proves there are exactly two.
    ASSERT_TRUE(spinUntil([&] { return contact->findChild<QWidget*>("unitCard_1") != nullptr; }, 8000));
    // By property: her shop at Ruaka Apartments 4, let this month; C7 of Westlands Court, on notice: she asked to vacate it.
    EXPECT_EQ(contact->findChild<QLabel*>("unitCard_0Chip")->text(), "Occupied");
    EXPECT_EQ(contact->findChild<QLabel*>("unitCard_1Chip")->text(), "Notice");
    EXPECT_EQ(contact->findChild<QWidget*>("unitCard_2"), nullptr);
    EXPECT_EQ(contact->findChild<ChatMediaCard*>()->thumbnails().size(), 5);
    auto* viewAll = contact->findChild<QPushButton*>("mediaCardViewAll");
    ASSERT_FALSE(viewAll->isHidden());
    viewAll->click();
    EXPECT_TRUE(chat.showAllMedia());
    // Hidden and not deleted, because the same panel is shown again and then runs the block
    // action.
    contact->hide();
    auto* gallery = pane.put(new ChatMediaGalleryScreen(chat));
    gallery->grid()->scrollToBottom();
    ASSERT_TRUE(spinUntil([&] {
        // A loaded page makes the list longer and moves its end, so the scroll is repeated at each
        // poll.
        gallery->grid()->scrollToBottom();
        return chat.chatMedia()->size() > 15;
    }, 8000)) << chat.chatMedia()->size();
    EXPECT_EQ(gallery->bodyState(), "grid");
    gallery->findChild<QToolButton*>("mediaGalleryBack")->click();
    EXPECT_FALSE(chat.showAllMedia());
    gallery->hide();
    contact->show();

    // Block from the panel (it closes first), then unblock from the header.
    bool done = false;
    // The action waits for dialogs that this test must answer, so awaiting it here would block.
    // The pointers are passed as parameters because a coroutine keeps its parameters, while
    // captures would vanish with the temporary lambda at the first suspension.
    fireAndForget([](ContactInfoWidget* p, bool* d) -> QCoro::Task<void> {
        co_await p->act("block");
        *d = true;
    }(contact, &done), "test");
    // Both dialogs have a confirmButton, so waiting for the content's name is what ties each press
    // to the right dialog.
    ASSERT_NE(waitDialog("chatBlockFirst"), nullptr);
    press("confirmButton");
    ASSERT_NE(waitDialog("chatBlockConfirm"), nullptr);
    press("confirmButton");
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000)) << text(app.shownErrors());
    EXPECT_FALSE(chat.showDetails());
    EXPECT_TRUE(blockOf(app, grace).value("blockedByMe").toBool());
    ASSERT_TRUE(spinUntil([&] { return header->avatar()->glyph() == "user"; }));
    // Clears the loading dialog so that the search for the unblock dialog starts without another
    // one on top.
    DialogUtils::hideLoadingDialog();
    spinUntil([&] { return top() == nullptr; });

    // Reset before reuse; a flag left true would end the next wait at once.
    done = false;
    fireAndForget([](ChatConversationHeader* h, bool* d) -> QCoro::Task<void> {
        co_await h->handleAction("unblock_user");
        *d = true;
    }(header, &done), "test");
    ASSERT_NE(waitDialog("chatUnblock"), nullptr);
    press("confirmButton");
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000)) << text(app.shownErrors());
    EXPECT_FALSE(blockOf(app, grace).value("isBlocked").toBool());
    ASSERT_TRUE(spinUntil([&] { return header->avatar()->letter() == "G"; }));
    EXPECT_EQ(app.shownErrors(), QString());
}

// The 45-member group: the members panel pages to the end with both
// badges, the group panel counts the loaded rows, and a member removed
// from the members panel leaves the sandbox's group.
TEST(ChatConversationE2e, TheMembersOfALargeGroup)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    auto& chat = Registry::instance().find<ChatController>();
    QWidget* window = DialogUtils::rootWindow();
    window->resize(1280, 860);

    const auto groups = app.sandbox().request("GET", C + "/groups/list?page=1&limit=50", {}, tokenOf(app));
    // The id is looked up by name in the sandbox's first page of 50 groups, and zero means it was
    // not there.
    qint64 groupId = 0;
    for (const QJsonValue& g : groups.body.value("data").toObject().value("data").toArray())
        if (g.toObject().value("group_name").toString() == "Agency Announcements")
            groupId = g.toObject().value("group_id").toInteger();
    ASSERT_GT(groupId, 0);
    runTask(chat.openChat("Agency Announcements", "group", {.groupId = groupId}));
    ASSERT_TRUE(spinUntil([&] { return chat.totalMembers() == 45; }, 8000)) << text(app.shownErrors());
    ASSERT_TRUE(chat.isCurrentUserGroupAdmin());

    Pane pane(window);
    auto* info = pane.put(new GroupInfoWidget(chat));
    EXPECT_EQ(info->findChild<QLabel*>("groupMemberCount")->text(), "45 members");
    ASSERT_NE(info->findChild<QPushButton*>("groupViewAllMembers"), nullptr);
    // The button counts loaded rows, not the group's total: with 20 of the 45 loaded it would read
    // "View all 20 members".
    EXPECT_EQ(info->findChild<QPushButton*>("groupViewAllMembers")->text(),
              QStringLiteral("View all %1 members").arg(chat.groupMembers()->size()));
    info->findChild<QPushButton*>("groupViewAllMembers")->click();
    EXPECT_TRUE(chat.showAllMembers());
    info->hide();

    auto* members = pane.put(new GroupMembersWidget(chat));
    // Scrolling at each poll requests page after page until the footer reports the end, hence the
    // longer limit.
    ASSERT_TRUE(spinUntil([&] {
        members->list()->scrollToBottom();
        return members->footerState() == "done";
    }, 15000)) << chat.groupMembers()->size();
    EXPECT_EQ(chat.groupMembers()->size(), 45);
    int creators = 0, admins = 0;
    for (const QJsonObject& row : chat.groupMembers()->rows()) {
        const auto line = GroupMembersWidget::lineOf(row, ChatController::me());
        // A comparison adds 0 or 1, and the badge must match in full, so the creator is not
        // counted among the admins. With 1 and 2 expected, the other 42 rows carry neither badge.
        creators += line.badge == "Creator & Admin";
        admins += line.badge == "Admin";
    }
    EXPECT_EQ(creators, 1);
    EXPECT_EQ(admins, 2);
    EXPECT_FALSE(members->findChild<QPushButton*>("groupMembersAdd")->isHidden());

    // The last member removed through the row's menu.
    const QJsonObject last = chat.groupMembers()->at(chat.groupMembers()->size() - 1);
    bool done = false;
    fireAndForget([](GroupMembersWidget* m, QJsonObject row, bool* d) -> QCoro::Task<void> {
        co_await m->choose(row, "remove");
        *d = true;
    }(members, last, &done), "test");
    ASSERT_NE(waitDialog("chatRemoveMember"), nullptr);
    press("confirmButton");
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000)) << text(app.shownErrors());
    // The controller's total is awaited separately from the action, and must go from 45 to 44.
    ASSERT_TRUE(spinUntil([&] { return chat.totalMembers() == 44; }, 8000));
    // A limit of 100 fits the 44 remaining members on one page, so the array's size is the full
    // count.
    const auto after = app.sandbox().request(
        "GET", C + QStringLiteral("/groups/%1/members?page=1&limit=100").arg(groupId), {}, tokenOf(app));
    EXPECT_EQ(after.body.value("data").toObject().value("data").toArray().size(), 44);
    EXPECT_EQ(app.shownErrors(), QString());
}
