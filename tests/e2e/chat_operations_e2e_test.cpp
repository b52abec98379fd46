/*
 * Drives the chat dialogs and the chat controller against a running sandbox back end, then asks
 * that back end over HTTP whether each change arrived. The dialogs run as coroutines beside the
 * test: the test starts one, polls until a layer is on top, fills it in with choose and
 * pickPerson, and waits for a flag that the coroutine sets on its way out. The steps of the long
 * test build on each other: the partner id from the first chat serves the edit, media and block
 * steps, and the group id serves the member steps.
 */
#include "auth/controllers/auth_controller.h"
#include "chat/controllers/chat_controller.h"
#include "chat/controllers/chat_people.h"
#include "chat/screens/chat_people_dialogs.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/searchable_pick_list.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


const QString C = QStringLiteral("/api/global/communications/chats");

// Reads the token at the moment of the call, so requests carry whoever is signed in then. With
// nobody signed in it yields an empty token instead of failing.
QByteArray tokenOf(E2eApp& app) { return app.auth().accessToken().value_or(QString()).toUtf8(); }

ModalHost* top() { return ModalHost::topDialog(DialogUtils::rootWindow()); }

// An ASSERT in this void helper returns from the helper alone, not from the test. The
// HasFatalFailure checks after the pickPerson calls stop the test for a failure here as well,
// since they look at the whole test so far.
void choose(QComboBox* box, const QString& value)
{
    const int i = box->findData(value);
    ASSERT_GE(i, 0) << text(value);
    box->setCurrentIndex(i);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand; code connected to it would otherwise never hear of the choice.
    Q_EMIT box->activated(i);
}

// Opens the user search from `field`, waits for a row labelled `label` and taps it.
void pickPerson(QPushButton* field, const QString& label)
{
    // The layer on top before the click is the reference for both waits: the search has opened
    // when another layer is on top, and has closed when this one is back.
    ModalHost* below = top();
    field->click();
    ASSERT_TRUE(spinUntil([&] { return top() != below && qobject_cast<SearchablePickList*>(top()->content()); }, 8000));
    auto* list = qobject_cast<SearchablePickList*>(top()->content());
    QListWidgetItem* row = nullptr;
    // The row is looked up afresh at each poll, because the items may arrive late or be replaced
    // while loading. The prefix match lets "Brian" find a label that goes on after the first name.
    ASSERT_TRUE(spinUntil([&] {
        const auto hits = list->list()->findItems(label, Qt::MatchStartsWith);
        row = hits.isEmpty() ? nullptr : hits.first();
        return row != nullptr;
    }, 8000)) << text(label);
    // visualItemRect is in viewport coordinates and depends on the scroll position, so a row
    // further down must be brought into view first or the click would land outside the viewport.
    list->list()->scrollToItem(row);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualItemRect(row).center());
    ASSERT_TRUE(spinUntil([&] { return top() == below; }));
}

// Reads the membership straight from the back end, so a count here does not depend on what the
// controller believes. A reply without the nested data arrays gives an empty array, which shows up
// as size 0 in the comparisons.
QJsonArray sandboxMembers(E2eApp& app, qint64 groupId)
{
    const auto reply =
        app.sandbox().request("GET", C + QStringLiteral("/groups/%1/members?page=1&limit=100").arg(groupId), {}, tokenOf(app));
    return reply.body.value("data").toObject().value("data").toArray();
}

} // namespace

// The demo administrator starts a chat with Grace from the new-chat dialog,
// creates a group with a tenant and a staff member, adds a landlord through
// the add-member dialog and removes the staff member, edits an own message,
// pages the media past 15, and blocks and unblocks Grace; the sandbox's data
// shows each outcome.
TEST(ChatOperationsE2e, TheAdministratorsChangesReachTheSandbox)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    auto& chat = Registry::instance().find<ChatController>();
    QWidget* window = DialogUtils::rootWindow();

    // New chat with Grace Achieng.
    bool closed = false;
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension. The flag is passed by pointer and must outlive the coroutine.
    fireAndForget([](QWidget* w, bool* out) -> QCoro::Task<void> {
        co_await NewChatDialog::open(w);
        *out = true;
    }(window, &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return top() != nullptr; }));
    ModalHost* dialog = top();
    choose(dialog->findChild<QComboBox*>("newChatRole"), "tenant");
    pickPerson(dialog->findChild<QPushButton*>("newChatPicker"), "Grace Achieng");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(spinUntil([&] { return dialog->findChild<QPushButton*>("submitButton")->isEnabled(); }));
    EXPECT_EQ(dialog->findChild<QPushButton*>("newChatPicker")->text(), "Grace Achieng");
    dialog->findChild<QPushButton*>("submitButton")->click();
    // Both conditions are needed: the flag tells that the dialog's coroutine has ended, the
    // history size that the new chat's messages have loaded.
    ASSERT_TRUE(spinUntil([&] { return closed && chat.currentChatHistory()->size() > 0; }, 8000)) << text(app.shownErrors());
    EXPECT_EQ(chat.activeChatName(), "Grace Achieng");
    EXPECT_EQ(chat.activePartnerType(), "tenant");
    const qint64 grace = *chat.activePartnerId();

    // An own message edited (the controller's operation), seen in the sandbox.
    const auto sent = app.sandbox().request("POST", C + "/send",
                                            QJsonObject{{"chatType", "direct"}, {"recipientType", "tenant"},
                                                        {"recipientId", grace}, {"messageText", "Draft text"}},
                                            tokenOf(app));
    const qint64 messageId = sent.body.value("data").toObject().value("messageId").toInteger();
    ASSERT_GT(messageId, 0);
    // The blanks around the text are deliberate: the comparison below expects the stored text
    // without them, so the edit passes only if they are trimmed on the way.
    runTask(chat.editMessage(messageId, "  Rent for March received  "));
    const auto history = app.sandbox().request(
        "GET", C + QStringLiteral("/history?chatType=direct&page=1&limit=20&partnerType=tenant&partnerId=%1").arg(grace), {},
        tokenOf(app));
    bool edited = false;
    for (const QJsonValue& m : history.body.value("data").toObject().value("data").toArray())
        edited |= m.toObject().value("id").toInteger() == messageId &&
                  m.toObject().value("message_text").toString() == "Rent for March received";
    EXPECT_TRUE(edited) << text(app.shownErrors());

    // The media pages past 15.
    runTask(chat.fetchChatMedia({.limit = 15}));
    EXPECT_EQ(chat.chatMedia()->size(), 15);
    EXPECT_TRUE(chat.hasMoreMedia());
    // With loadMore the next page is added to the 15 items already held, so the size must exceed
    // 15 rather than stay at one page.
    runTask(chat.fetchChatMedia({.limit = 15, .loadMore = true}));
    EXPECT_GT(chat.chatMedia()->size(), 15);

    // Block, then unblock: the state follows in the controller and the sandbox.
    runTask(chat.blockDirectUser("tenant", grace));
    EXPECT_TRUE(chat.blockInfo().toObject().value("isBlocked").toBool());
    // Sends a new request at each call, so the same lambda shows the state after the block and
    // again after the unblock.
    auto blockOf = [&] {
        return app.sandbox()
            .request("GET", C + QStringLiteral("/history?chatType=direct&page=1&limit=20&partnerType=tenant&partnerId=%1").arg(grace),
                     {}, tokenOf(app))
            .body.value("data").toObject().value("blockInfo").toObject();
    };
    EXPECT_TRUE(blockOf().value("blockedByMe").toBool());
    runTask(chat.unblockDirectUser("tenant", grace));
    EXPECT_TRUE(chat.blockInfo().isNull());
    EXPECT_FALSE(blockOf().value("isBlocked").toBool());
    runTask(chat.fetchChatHistory());
    // A null value turns into an empty object here, and its missing key reads as false, so the
    // check holds whether the reload leaves no block info or one that says not blocked.
    EXPECT_FALSE(chat.blockInfo().toObject().value("isBlocked").toBool());

    // A group with Grace and a staff member.
    closed = false;
    fireAndForget([](QWidget* w, bool* out) -> QCoro::Task<void> {
        co_await NewGroupDialog::open(w);
        *out = true;
    }(window, &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return top() != nullptr; }));
    dialog = top();
    QTest::keyClicks(dialog->findChild<QLineEdit*>("groupName"), "Westlands residents");
    choose(dialog->findChild<QComboBox*>("newGroupRole"), "tenant");
    pickPerson(dialog->findChild<QPushButton*>("newGroupPicker"), "Grace Achieng");
    ASSERT_FALSE(HasFatalFailure());
    // Waiting for the chip before choosing the next role makes sure the first pick has been taken
    // in; the count then goes from 1 to 2.
    ASSERT_TRUE(spinUntil([&] { return dialog->findChildren<QWidget*>("memberChip").size() == 1; }));
    choose(dialog->findChild<QComboBox*>("newGroupRole"), "agent_staff");
    pickPerson(dialog->findChild<QPushButton*>("newGroupPicker"), "Brian");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(spinUntil([&] { return dialog->findChildren<QWidget*>("memberChip").size() == 2; }));
    ASSERT_TRUE(dialog->findChild<QPushButton*>("submitButton")->isEnabled());
    dialog->findChild<QPushButton*>("submitButton")->click();
    ASSERT_TRUE(spinUntil([&] { return closed && chat.activeChatType() == "group" && chat.activeGroupId(); }, 8000))
        << text(app.shownErrors());
    EXPECT_EQ(chat.activeChatName(), "Westlands residents");
    const qint64 groupId = *chat.activeGroupId();
    // Three members are the two picked people plus the administrator who created the group.
    ASSERT_TRUE(spinUntil([&] { return chat.groupMembers()->size() == 3; }, 8000))
        << chat.groupMembers()->size() << " " << sandboxMembers(app, groupId).size() << " " << text(app.shownErrors());
    EXPECT_EQ(sandboxMembers(app, groupId).size(), 3);

    // A landlord added through the add-member dialog.
    closed = false;
    fireAndForget([](QWidget* w, qint64 g, bool* out) -> QCoro::Task<void> {
        co_await AddMemberDialog::open(g, w);
        *out = true;
    }(window, groupId, &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return top() != nullptr; }));
    dialog = top();
    choose(dialog->findChild<QComboBox*>("addMemberRole"), "landlord");
    pickPerson(dialog->findChild<QPushButton*>("addMemberPicker"), "Kamau");
    ASSERT_FALSE(HasFatalFailure());
    // No submit button is clicked for this dialog: picking the person is expected to add the
    // member and close it.
    ASSERT_TRUE(spinUntil([&] { return closed; }, 8000)) << text(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return chat.groupMembers()->size() == 4; }, 8000));
    EXPECT_EQ(sandboxMembers(app, groupId).size(), 4);

    // The staff member removed.
    qint64 brian = 0;
    // The creator's row is skipped, so the administrator cannot be taken for the staff member to
    // remove. If no row fits, the id stays 0 and the assertion below stops the test before a
    // removal is sent.
    for (const QJsonObject& m : chat.groupMembers()->rows())
        if (m.value("user_type").toString() == "agent_staff" && !m.value("is_creator").toInt())
            brian = m.value("user_id").toInteger();
    ASSERT_GT(brian, 0);
    runTask(chat.removeGroupMember(groupId, "agent_staff", brian, false));
    // The landlord brought the group from 3 to 4, and the removal brings it back to 3, first in
    // the controller and then in the back end.
    ASSERT_TRUE(spinUntil([&] { return chat.groupMembers()->size() == 3; }, 8000));
    EXPECT_EQ(sandboxMembers(app, groupId).size(), 3);
    EXPECT_EQ(app.shownErrors(), QString());
}

// The tenant's pickers: staff are offered, tenants are not, and the tenant
// list itself stays closed.
TEST(ChatOperationsE2e, TheTenantsPickLists)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.signIn(e2e::tenant()), QString());
    EXPECT_FALSE(runTask(ChatPeople::load("agent_staff", {})).isEmpty());
    EXPECT_TRUE(runTask(ChatPeople::load("tenant", {})).isEmpty());
    // The landlords of her units: her flat's and her shop's.
    EXPECT_EQ(runTask(ChatPeople::load("landlord", {})).size(), 2);
    // The back end itself refuses the tenant with 403, so the empty tenant pick list above does
    // not rest on the client alone.
    EXPECT_EQ(app.sandbox().request("GET", "/api/agent/tenants", {}, tokenOf(app)).status, 403);
}
