/*
 * Runs the chat controller's operations against scripted answers and checks the dialog shown, the
 * request sent, the exception passed on and the change to the open conversation. A test sets the
 * route, runs the coroutine to its end with runTask, then reads ui.shown, the recorded requests
 * and the controller's state. Setting a route again replaces its answer, which lets one test go
 * from refusal to success on the same path. Requests pile up during a test, so counts are mostly
 * taken before a call and compared afterwards. Reloads that may outlast the call are awaited with
 * spinUntil.
 */
#include "chat_fixture.h"

#include "foundation/async.h"

#include <functional>

using namespace chattest;

namespace {

// Gives the tests a history to open, short ways to open a conversation, and a way to see
// exceptions.
class ChatOperationsTest : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        // Newest first: 71 is our own message (agent_staff 12) and 70 the tenant's. The route
        // ignores the query, so any partner or group opened gets these two rows.
        server.on("GET", C + "/history", okData(page({message(71, 12, "agent_staff"), message(70, 5, "tenant")}, false)));
    }
    // Returns once the opening has finished, so the caller can act on the open conversation at
    // once. The partner is always a tenant.
    void openDirect(qint64 partner)
    {
        runTask(chat->openChat("Grace", "direct", {.partnerId = partner, .partnerType = "tenant"}));
    }
    void openGroup(qint64 group) { runTask(chat->openChat("Caretakers", "group", {.groupId = group})); }
    // Runs `call`, telling whether it raised.
    bool raises(QCoro::Task<void> call)
    {
        bool raised = false;
        // The task moves into the coroutine as a parameter and is owned by its frame. Awaiting it
        // rethrows whatever it raised; the catch turns that into the flag, so nothing escapes into
        // runTask. The pointer to the local stays valid because runTask returns only when the
        // coroutine is done.
        runTask([](QCoro::Task<void> task, bool* out) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                *out = true;
            }
        }(std::move(call), &raised));
        return raised;
    }
};

// One table row: how to call an operation, the route it must hit, and what is expected of its
// dialogs.
struct Operation {
    QString name;
    QString method;
    QString path;
    // A function rather than a ready task, since the operation has to be started afresh for every
    // answer.
    std::function<QCoro::Task<void>(ChatController*)> run;
    QString successText;      // what a success with the server's "Done on the server." shows
    // The value expected in ui.successAutoClose after a success.
    bool closesItself;
    // Shown when the server refuses without giving a message.
    QString refusalText;
    // Whether the exception reaches the caller once its dialog has been shown.
    bool raisesOnFailure;
};

} // namespace

// Every operation against the four answers: its success text (the server's
// or its own) and whether it closes itself, the refusal with and without a
// message, and a raise with its text; only some pass the raise on.
TEST_F(ChatOperationsTest, AnswersAndTheirDialogs)
{
    // Both the text the server sends and the expected text of operations that show the server's
    // words. The others must show their own text although this one arrived.
    const QString server_ = QStringLiteral("Done on the server.");
    // No conversation is opened in this test, so the table is about dialogs and exceptions alone.
    // Blocking and unblocking are the two whose success dialog stays open; editing and deleting a
    // message are the two that pass an exception on.
    const QList<Operation> ops{
        {"deleteGroup", "DELETE", C + "/groups/9", [](ChatController* c) { return c->deleteGroup(9); }, server_, true,
         "Failed to delete group", false},
        {"removeGroupMember", "DELETE", C + "/groups/members",
         [](ChatController* c) { return c->removeGroupMember(9, "tenant", 5, false); }, "Member removed successfully.",
         true, "Failed to remove member", false},
        {"toggleGroupAdmin", "POST", C + "/groups/members/toggle-admin",
         [](ChatController* c) { return c->toggleGroupAdmin(9, "tenant", 5); }, "Admin status updated successfully.", true,
         "Failed to toggle admin", false},
        {"blockDirectUser", "POST", C + "/direct/block", [](ChatController* c) { return c->blockDirectUser("tenant", 5); },
         "User blocked successfully.", false, "Failed to block user", false},
        {"unblockDirectUser", "POST", C + "/direct/unblock",
         [](ChatController* c) { return c->unblockDirectUser("tenant", 5); }, "User unblocked successfully.", false,
         "Failed to unblock user", false},
        {"reportDirectUser", "POST", C + "/direct/report",
         [](ChatController* c) { return c->reportDirectUser("tenant", 5, "Spam"); }, server_, true,
         "Failed to report user", false},
        {"clearDirectChat", "DELETE", C + "/direct/clear",
         [](ChatController* c) { return c->clearDirectChat("tenant", 5); }, server_, true, "Failed to clear chat", false},
        {"editMessage", "PATCH", C + "/message/71", [](ChatController* c) { return c->editMessage(71, " New text "); },
         "Message updated successfully.", true, "Failed to edit message", true},
        {"deleteMessage", "DELETE", C + "/message/71", [](ChatController* c) { return c->deleteMessage(71); },
         "Message deleted successfully.", true, "Failed to delete message", true},
    };
    struct Answer {
        QString what;
        FixtureResponse response;
        QString title;
        QString text; // empty: the operation's success or refusal text
        bool failed;
    };
    // A refusal is an answer the operation handles itself, while the status 500 makes the request
    // raise. Both end in an "Error" dialog, and a message from the server comes before the
    // operation's own text.
    const QList<Answer> answers{
        {"success", FixtureResponse::json(200, QJsonObject{{"success", true}, {"message", server_}, {"data", QJsonObject()}}),
         "Success", {}, false},
        {"refusal with a message", refused(QJsonValue("Not allowed here")), "Error", "Not allowed here", true},
        {"refusal without one", refused(QJsonValue::Undefined), "Error", {}, true},
        {"raise", FixtureResponse::json(500, QJsonObject{{"message", "Server down"}}), "Error", "Server down", true},
    };
    for (const Operation& op : ops) {
        for (const Answer& a : answers) {
            SCOPED_TRACE((op.name + " / " + a.what).toStdString());
            server.on(op.method, op.path, a.response);
            // Emptied for each pair, so that last() and first() below can only be dialogs of this
            // run.
            ui.shown.clear();
            ui.successAutoClose.clear();
            const bool raised = raises(op.run(chat));
            EXPECT_EQ(raised, op.raisesOnFailure && a.what == "raise") << "only a raise is passed on";
            ASSERT_FALSE(ui.shown.isEmpty());
            EXPECT_EQ(ui.shown.last().title, a.title);
            // For deleteGroup, the refusal with a message expects "Not allowed here", the one
            // without expects "Failed to delete group", and the success expects the server's text.
            const QString expected = !a.text.isEmpty() ? a.text : a.failed ? op.refusalText : op.successText;
            EXPECT_EQ(ui.shown.last().message, expected);
            if (!a.failed) {
                // Asserted before first() is read, which needs a non-empty list. Failures skip
                // this, as the list is about success dialogs.
                ASSERT_EQ(ui.successAutoClose.size(), 1);
                EXPECT_EQ(ui.successAutoClose.first(), op.closesItself);
            }
        }
    }
}

// A success brings the open conversation in line; the same change for a
// conversation not open, or a refusal, leaves it alone.
TEST_F(ChatOperationsTest, EffectsOnTheOpenConversation)
{
    const FixtureResponse ok = okData(QJsonObject());
    server.on("POST", C + "/direct/block", ok);
    server.on("POST", C + "/direct/unblock", ok);
    openDirect(5);
    // The server accepts this block, but blockInfo describes the open partner, 5, and must not
    // change.
    runTask(chat->blockDirectUser("tenant", 6));
    // toObject() on a null value gives an empty object and toBool() then false, so this holds for
    // missing block info too.
    EXPECT_FALSE(chat->blockInfo().toObject().value("isBlocked").toBool()) << "not the open partner";
    EXPECT_EQ(ui.shown.last().title, "Success");
    runTask(chat->blockDirectUser("tenant", 5));
    const QJsonObject block = chat->blockInfo().toObject();
    EXPECT_TRUE(block.value("isBlocked").toBool());
    EXPECT_TRUE(block.value("blockedByMe").toBool());
    EXPECT_FALSE(block.value("blockedByThem").toBool());
    // The server's answer held no data, so the time has to be set by the controller itself.
    EXPECT_TRUE(QDateTime::fromString(block.value("blockedAt").toString(), Qt::ISODateWithMs).isValid());
    runTask(chat->unblockDirectUser("tenant", 5));
    // Unblocking leaves null, not an object whose isBlocked is false.
    EXPECT_TRUE(chat->blockInfo().isNull());

    // Editing replaces the text of the row; a blank text sends nothing.
    server.on("PATCH", C + "/message/71", ok);
    const int lists = count("GET", C + "/list");
    // The spaces at both ends are cut before sending, and the row gets the same trimmed text under
    // both of its text keys.
    runTask(chat->editMessage(71, "  Rent is due  "));
    EXPECT_EQ(requestsTo(C + "/message/71").last().jsonBody(), (QJsonObject{{"newText", "Rent is due"}}));
    EXPECT_EQ(historyRow(0).value("id").toInt(), 71);
    EXPECT_EQ(historyRow(0).value("message").toString(), "Rent is due");
    EXPECT_EQ(historyRow(0).value("message_text").toString(), "Rent is due");
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") > lists; })) << "the chat list reloads silently";
    const int edits = count("PATCH", C + "/message/71");
    runTask(chat->editMessage(71, "   "));
    // Needs no wait: the call has finished, and a request it had made would already be counted.
    EXPECT_EQ(count("PATCH", C + "/message/71"), edits);

    // Refused first, to show that the row is removed on the server's consent and not ahead of it.
    server.on("DELETE", C + "/message/70", refused(QJsonValue("No")));
    EXPECT_FALSE(raises(chat->deleteMessage(70))) << "a refusal is no raise";
    EXPECT_EQ(historyIds(), (QStringList{"71", "70"}));
    server.on("DELETE", C + "/message/70", ok);
    runTask(chat->deleteMessage(70));
    EXPECT_EQ(historyIds(), (QStringList{"71"}));

    // Clearing closes the conversation and reloads the list before its dialog.
    server.on("DELETE", C + "/direct/clear", ok);
    ui.shown.clear();
    const int before = count("GET", C + "/list");
    runTask(chat->clearDirectChat("tenant", 5));
    EXPECT_EQ(chat->activeChatType(), "");
    EXPECT_EQ(chat->activePartnerType(), "");
    EXPECT_FALSE(chat->activePartnerId().has_value());
    EXPECT_EQ(chat->currentChatHistory()->size(), 0);
    EXPECT_EQ(chat->activeChatName(), "Grace") << "the name stays";
    // Checked without spinning, since this reload is part of the call, unlike the one after an
    // edit.
    EXPECT_GT(count("GET", C + "/list"), before);
    EXPECT_EQ(chat->chatPage(), 1);
    // Gathers the two query values so that one comparison covers both. Query values are text,
    // hence "5" and not 5.
    const QJsonObject clearQuery{{"partnerType", requestsTo(C + "/direct/clear").last().queryValue("partnerType")},
                                 {"partnerId", requestsTo(C + "/direct/clear").last().queryValue("partnerId")}};
    EXPECT_EQ(clearQuery, (QJsonObject{{"partnerType", "tenant"}, {"partnerId", "5"}}));
}

// Removing someone else keeps the group open and reloads its members, while leaving it or deleting
// it closes the conversation. Deleting a different group must not touch the open one.
TEST_F(ChatOperationsTest, LeavingAndDeletingAGroup)
{
    const FixtureResponse ok = okData(QJsonObject());
    server.on("DELETE", C + "/groups/members", ok);
    server.on("DELETE", C + "/groups/9", ok);
    openGroup(9);
    // Opening the group may already have asked for the members, so the reload is measured from
    // here.
    const int members = count("GET", C + "/groups/9/members");
    runTask(chat->removeGroupMember(9, "tenant", 5, false));
    EXPECT_EQ(chat->activeChatType(), "group");
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/groups/9/members") > members; }));
    const RecordedRequest removal = requestsTo(C + "/groups/members").last();
    // Compares the whole query string, which fixes the order of the parameters as well as their
    // names.
    EXPECT_EQ(removal.rawQuery, "groupId=9&userType=tenant&userId=5");

    const int groups = count("GET", C + "/groups/list");
    const int chats = count("GET", C + "/list");
    // The last argument marks this as leaving: the member is ourselves, agent_staff 12.
    runTask(chat->removeGroupMember(9, "agent_staff", 12, true));
    EXPECT_EQ(chat->activeChatType(), "") << "leaving closes the group";
    EXPECT_FALSE(chat->activeGroupId().has_value());
    // Both lists are reloaded, and as this may go on after the call has ended, the test waits for
    // the two counts to rise.
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") > chats && count("GET", C + "/groups/list") > groups; }));

    openGroup(9);
    runTask(chat->deleteGroup(8));
    EXPECT_EQ(chat->activeChatType(), "group") << "another group's deletion";
    server.on("DELETE", C + "/groups/8", refused(QJsonValue("Only the group creator can delete this group")));
    runTask(chat->deleteGroup(8));
    EXPECT_EQ(ui.shown.last().message, "Only the group creator can delete this group");
    runTask(chat->deleteGroup(9));
    EXPECT_EQ(chat->activeChatType(), "");
    EXPECT_EQ(chat->currentChatHistory()->size(), 0);
    // As with a cleared direct chat, closing empties the history but leaves the name.
    EXPECT_EQ(chat->activeChatName(), "Caretakers");
}

// A creation counts in isSending, reloads the groups and opens the new one;
// without an integer id it opens nothing; a refusal raises after its dialog.
TEST_F(ChatOperationsTest, CreatingAGroup)
{
    // The answer is held back for a moment, so that isSending can be observed while the request is
    // under way.
    server.on("POST", C + "/groups", okData(QJsonObject{{"groupId", 31}}, {}, 100));
    server.on("GET", C + "/groups/list", okData(page({QJsonObject{{"group_id", 31}, {"group_name", "Block A"}}}, false)));
    const QJsonArray members{QJsonObject{{"user_type", "tenant"}, {"user_id", 5}}};
    bool done = false;
    // The lambda captures nothing on purpose: the coroutine outlives this statement and with it
    // the lambda object, so captures would dangle. Parameters are kept in the coroutine's frame,
    // and `done` lives until the wait below is over.
    fireAndForget([](ChatController* c, QJsonArray m, bool* out) -> QCoro::Task<void> {
        co_await c->createGroup("Block A", m);
        *out = true;
    }(chat, members, &done), "test");
    // True straight away: the coroutine runs up to its first real wait before fireAndForget
    // returns.
    EXPECT_TRUE(chat->isSending());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(chat->isSending());
    EXPECT_EQ(requestsTo(C + "/groups").last().jsonBody(), (QJsonObject{{"groupName", "Block A"}, {"members", members}}));
    // Waits for the history request as well as the id, because the opening may finish later than
    // the creation. One is the full count, as nothing was opened earlier in this test.
    ASSERT_TRUE(spinUntil([&] { return chat->activeGroupId() == 31 && count("GET", C + "/history") == 1; }));
    EXPECT_EQ(requestsTo(C + "/history").first().queryValue("groupId"), "31");
    EXPECT_EQ(chat->activeChatType(), "group");
    EXPECT_EQ(chat->activeChatName(), "Block A");
    EXPECT_EQ(chat->groupList()->size(), 1);

    // Closes the first group, so that an open conversation after the next creation could come only
    // from that creation.
    chat->clearActiveChat();
    server.on("POST", C + "/groups", okData(QJsonObject{{"groupId", "x"}}));
    const int lists = count("GET", C + "/groups/list");
    const int histories = count("GET", C + "/history");
    runTask(chat->createGroup("Block B", members));
    // The group was created even though its id is unusable, so the list is still fetched again.
    EXPECT_GT(count("GET", C + "/groups/list"), lists);
    EXPECT_EQ(chat->activeChatType(), "") << "no id: nothing opens";
    EXPECT_EQ(count("GET", C + "/history"), histories);

    // The third answer claims success but has no data, and counts as a failure with the
    // controller's own text.
    const struct {
        FixtureResponse answer;
        QString text;
    } failures[] = {
        {refused(QJsonValue("Group name is required")), "Group name is required"},
        {refused(QJsonValue::Undefined), "Failed to create group."},
        {FixtureResponse::json(200, QByteArray(R"({"success":true})")), "Failed to create group."},
        {FixtureResponse::json(500, QJsonObject{{"message", "Server down"}}), "Server down"},
    };
    for (const auto& f : failures) {
        server.on("POST", C + "/groups", f.answer);
        ui.shown.clear();
        // Unlike the operations in the table above, a creation raises on a refusal too, so its
        // caller must expect an exception in all four cases.
        EXPECT_TRUE(raises(chat->createGroup("Block C", members))) << f.text.toStdString();
        ASSERT_FALSE(ui.shown.isEmpty());
        EXPECT_EQ(ui.shown.last().title, "Error");
        EXPECT_EQ(ui.shown.last().message, f.text);
        // The flag has to drop on the failing path as well, or the controller would go on looking
        // busy.
        EXPECT_FALSE(chat->isSending());
    }
}

// Receipts are fetched quietly: what cannot be used is left out, and a failure gives an empty list
// with neither a dialog nor an exception.
TEST_F(ChatOperationsTest, ReadReceipts)
{
    const QJsonObject reader{{"name", "Grace Achieng"}, {"userType", "tenant"}, {"readAt", "2026-03-01T10:00:00Z"}};
    // The 7 is no object and must be dropped without losing the reader before it.
    server.on("GET", C + "/message/71/read-receipts", okData(QJsonArray{reader, 7}));
    EXPECT_EQ(runTask(chat->getMessageReadReceipts(71)), (QList<QJsonObject>{reader}));
    // Data that is an object instead of an array, a refusal, and a status 500.
    const QList<FixtureResponse> empties{okData(QJsonObject{{"name", "x"}}), refused(QJsonValue("No")),
                                         FixtureResponse::json(500, QJsonObject{{"message", "Down"}})};
    for (const FixtureResponse& r : empties) {
        server.on("GET", C + "/message/71/read-receipts", r);
        ui.shown.clear();
        EXPECT_TRUE(runTask(chat->getMessageReadReceipts(71)).isEmpty());
        EXPECT_TRUE(ui.shown.isEmpty()) << "no dialog";
    }
}

// A second call for the same target while one runs sends nothing.
TEST_F(ChatOperationsTest, ASecondCallWhileOneRunsDoesNothing)
{
    // The delayed answer keeps the first report running while the second is made.
    server.on("POST", C + "/direct/report", okData(QJsonObject(), {}, 150));
    fireAndForget(chat->reportDirectUser("tenant", 5, "Spam"), "test");
    runTask(chat->reportDirectUser("tenant", 5, "Spam"));
    EXPECT_TRUE(ui.shown.isEmpty()) << "the second call ends at once";
    // Waits for the first call's dialog before counting, so the count covers the whole life of
    // both calls.
    ASSERT_TRUE(spinUntil([&] { return !ui.shown.isEmpty(); }));
    EXPECT_EQ(count("POST", C + "/direct/report"), 1);
}
