/*
 * Runs a chat controller against a local fixture server and checks what it keeps in its models,
 * what it asks the server for and which dialogs it shows. A test first registers its answers, then
 * either runs a call to its end with runTask or starts it with fireAndForget and overlaps it with
 * a second one. Delays in milliseconds on chosen answers set the order in which overlapping
 * answers land. Where something must not happen, the test waits longer than the delay before it
 * looks, so the late answer has really arrived. Recorded requests show the queries and bodies as
 * they went out.
 */
#include "chat_fixture.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"

#include <QFile>
#include <QSignalSpy>

using namespace chattest;
using namespace std::chrono_literals;

namespace {

// Partner ids are pageNo * 100 + i, so pages of up to 100 rows never share a partner: page 1 of 20
// gives 100 to 119, page 2 gives 200 to 219. The recipient is staff member 12, the signed-in user,
// which makes the sender the partner of the conversation.
QJsonArray chatRows(int pageNo, int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const int partner = pageNo * 100 + i;
        rows.append(QJsonObject{{"sender_id", partner}, {"sender_type", "tenant"}, {"recipient_id", 12},
                                {"recipient_type", "agent_staff"}, {"message_id", partner}, {"message_text", "Hi"},
                                {"partner_name", QStringLiteral("Tenant %1").arg(partner)}});
    }
    return rows;
}

// Returns the full path of the file. WriteOnly truncates, so a second call with the same name
// replaces the content, and the file is flushed and closed as `f` goes out of scope, before the
// caller can read it.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testDataDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Adds the two things most of the tests here need, a history answer chosen by conversation and a
// short way to open a direct chat, and resets the attachment hooks after each test.
class ChatControllerTest : public ChatFixture {
protected:
    // The picker and preview hooks are static, so they outlive a test's controller. Some of the
    // hooks set below hold a reference to a local variable of their test, which would dangle if
    // the hook stayed for the next one.
    void TearDown() override
    {
        ChatController::setAttachmentPicker({});
        ChatController::setAttachmentPreview({});
    }
    // A direct conversation with tenant `partner` whose history holds `rows`.
    void serveHistory(QHash<QString, QJsonArray> byPartner, QHash<QString, int> delays = {})
    {
        // A request without a partnerId is for a group and gets the key "g" plus its id, so group
        // 9 ("g9") can't be confused with partner 9 ("9"). A key missing from the maps gives an
        // empty page with no delay.
        server.on("GET", C + "/history", [=](const RecordedRequest& r) {
            const QString key = r.queryValue("partnerId").isEmpty() ? "g" + r.queryValue("groupId") : r.queryValue("partnerId");
            return okData(page(byPartner.value(key), false), {}, delays.value(key));
        });
    }
    // An empty name leaves it to the controller to find one, which the late-history test uses to
    // check the name taken from the chat list.
    void open(qint64 partner, const QString& name = {})
    {
        runTask(chat->openChat(name, "direct", {.partnerId = partner, .partnerType = "tenant"}));
    }
};

} // namespace

// The first page sets the list; further pages append; an empty page keeps
// the page number; a silent reload leaves page 1 alone; an unusable group
// answer empties the groups but never the chats.
TEST_F(ChatControllerTest, ListsPageAndReload)
{
    // Pages 1 to 3 are full with 20 rows. Page 4 is the end: it has no rows and says there is
    // nothing more both in the page and in the extra object beside it.
    server.on("GET", C + "/list", [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        return okData(page(p <= 3 ? chatRows(p, 20) : QJsonArray(), p < 4), p == 4 ? QJsonObject{{"hasMore", false}} : QJsonObject{});
    });
    // A visible load changes the flag twice, on and off. The spy stays connected, so the same
    // count of 2 later proves that neither further pages nor the silent reload touched this flag.
    QSignalSpy busy(chat, &ChatController::isLoadingChatsChanged);
    runTask(chat->fetchChatList());
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(chat->isLoadingChats());
    ASSERT_EQ(chat->chatList()->size(), 20);
    // The served row has no partner_id or name. The controller derives them from the sender,
    // because the recipient is the signed-in user, and from partner_name.
    EXPECT_EQ(chat->chatList()->at(0).value("partner_id").toInt(), 100);
    EXPECT_EQ(chat->chatList()->at(0).value("name").toString(), "Tenant 100");
    runTask(chat->loadMoreChats());
    runTask(chat->loadMoreChats());
    EXPECT_EQ(chat->chatList()->size(), 60);
    EXPECT_EQ(chat->chatPage(), 3);
    EXPECT_TRUE(chat->hasMoreChats());
    // Asks for page 4, which is empty. The number stays at 3, while the flag for more pages goes
    // off and makes the next call return without a request.
    runTask(chat->loadMoreChats());
    EXPECT_EQ(chat->chatPage(), 3) << "an empty page keeps the page number";
    EXPECT_FALSE(chat->hasMoreChats());
    runTask(chat->loadMoreChats());
    // Four requests are the first load and three further pages; the fifth call adds none.
    EXPECT_EQ(count("GET", C + "/list"), 4) << "no more pages: nothing asked";

    // The reload replaces the 60 rows with the first 20 and turns paging on again, so the next
    // further page would be page 2.
    runTask(chat->fetchChatListSilent());
    EXPECT_EQ(chat->chatList()->size(), 20);
    EXPECT_EQ(chat->chatPage(), 1);
    EXPECT_TRUE(chat->hasMoreChats());
    EXPECT_EQ(busy.count(), 2) << "a silent reload has no busy flag";
    // The record still holds the paged loads and the silent reload, so the page size is checked
    // for both ways of loading.
    for (const RecordedRequest& r : requestsTo(C + "/list"))
        EXPECT_EQ(r.queryValue("limit"), "20");

    // A refusal is an answer the controller can't use, not a failed request. It shows no dialog
    // for either list, but the chats keep their rows and the groups lose theirs.
    server.on("GET", C + "/list", refused(QJsonValue("No")));
    runTask(chat->fetchChatList());
    EXPECT_EQ(chat->chatList()->size(), 20) << "an unusable answer keeps the chats";
    server.on("GET", C + "/groups/list", okData(page(chatRows(1, 3), false)));
    runTask(chat->fetchGroupList());
    EXPECT_EQ(chat->groupList()->size(), 3);
    EXPECT_FALSE(chat->hasMoreGroups());
    server.on("GET", C + "/groups/list", refused(QJsonValue("No")));
    runTask(chat->fetchGroupList());
    EXPECT_TRUE(chat->groupList()->isEmpty()) << "an unusable answer empties the groups";
    EXPECT_TRUE(ui.messages("error").isEmpty());

    // An HTTP failure takes another path than a refusal: the visible load shows the back end's own
    // message, the silent one doesn't. Both leave the 20 rows in place.
    server.on("GET", C + "/list", FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})")));
    runTask(chat->fetchChatListSilent());
    EXPECT_TRUE(ui.messages("error").isEmpty()) << "a silent reload only logs";
    runTask(chat->fetchChatList());
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(ui.shown.last().message, "Database down");
    EXPECT_EQ(chat->chatList()->size(), 20);
    EXPECT_FALSE(chat->isLoadingChats());
}

// A next page asked before a first-page load began is dropped when it lands after it.
TEST_F(ChatControllerTest, AFirstPageDropsAnOlderNextPage)
{
    // Page 2 is held back for 400 ms so that the first page can be loaded again while it is still
    // on its way.
    server.on("GET", C + "/list", [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        FixtureResponse out = okData(page(chatRows(p, 20), true));
        out.delayMs = p == 2 ? 400 : 0;
        return out;
    });
    runTask(chat->fetchChatList());
    fireAndForget(chat->loadMoreChats(), "test");
    // The second request is page 2. Without this wait the reload could start first, and the page
    // would no longer be the older of the two.
    ASSERT_TRUE(server.waitForRequests(2));
    runTask(chat->fetchChatListSilent());
    // The loading flag has to fall although the page is dropped. Had the page been appended, there
    // would be 40 rows and the page number would be 2.
    ASSERT_TRUE(spinUntil([&] { return !chat->isLoadingMoreChats(); }, 5000));
    EXPECT_EQ(chat->chatList()->size(), 20);
    EXPECT_EQ(chat->chatPage(), 1);
}

// Opening B while A's history loads: only B's rows show, under B's name,
// and A's contact details are never asked for.
TEST_F(ChatControllerTest, ALateHistoryOfAnotherConversationNeverShows)
{
    // Partner 5 answers after 400 ms and partner 6 at once, so the conversation opened first gets
    // its history last.
    serveHistory({{"5", QJsonArray{message(50, 5, "tenant"), message(49, 5, "tenant")}},
                  {"6", QJsonArray{message(60, 6, "tenant")}}},
                 {{"5", 400}});
    server.on("GET", C + "/contact-details/tenant/6", okData(QJsonObject{{"properties", QJsonArray()}, {"units", QJsonArray{QJsonObject{{"unit_label", "C7"}}}}}));
    // The row goes through the controller's own normalising, so it has the partner fields and name
    // that opening a chat without a name looks up.
    chat->chatList()->setRows({ChatRows::_normaliseChatRow(
        QJsonObject{{"sender_id", 6}, {"sender_type", "tenant"}, {"partner_name", "Grace Achieng"}}, ChatController::me())});
    fireAndForget(chat->openChat("Wanjiku", "direct", {.partnerId = 5, .partnerType = "tenant"}), "test");
    // Makes sure the first conversation's history is already asked for when the second one opens.
    ASSERT_TRUE(server.waitForRequests(1));
    open(6);
    EXPECT_EQ(chat->activeChatName(), "Grace Achieng") << "the name from the list";
    ASSERT_TRUE(spinUntil([&] { return !chat->isLoadingHistory(); }, 5000));
    // Outlasts the 400 ms of the first conversation. Checking sooner would pass even if its rows
    // were going to replace row 60 later.
    spinFor(600);
    EXPECT_EQ(historyIds(), QStringList{"60"});
    EXPECT_EQ(chat->activePartnerId(), 6);
    EXPECT_EQ(chat->contactUnits().size(), 1);
    EXPECT_EQ(count("GET", C + "/contact-details/tenant/5"), 0);
    EXPECT_EQ(chat->activeTab(), "people");
    EXPECT_TRUE(chat->blockInfo().isNull());
}

// The mark is the highest parsable id among the others' unread rows; the
// stamps go on the others' rows up to it, never over an earlier one; a mark
// answered after another conversation opened stamps nothing.
TEST_F(ChatControllerTest, ReadMarking)
{
    // The mark must be 14: 20 is higher but is the user's own, "local_1" and "x" are not numbers,
    // and 11 already has this user's stamp. The id "12" is text on purpose, since ids may come as
    // a string or a number and both count.
    const QJsonArray rows{message("local_1", 5, "tenant"),
                          message(14, 5, "tenant"),
                          message(13, 12, "agent_staff"),
                          message("12", 5, "tenant"),
                          message(11, 5, "tenant", {{"read_by", QJsonObject{{"agent_staff_12", "2026-01-01T00:00:00Z"}}}}),
                          message("x", 5, "tenant"),
                          message(20, 12, "agent_staff")};
    serveHistory({{"5", rows}});
    server.on("POST", C + "/read", okData(QJsonObject{{"marked", 2}}));
    open(5);
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/read") == 1; }));
    const QJsonObject body = requestsTo(C + "/read").first().jsonBody();
    // The comparison is of the whole object, so it also fixes that a direct chat sends groupId as
    // null instead of leaving it out.
    EXPECT_EQ(body, (QJsonObject{{"chatType", "direct"}, {"groupId", QJsonValue()}, {"partnerType", "tenant"},
                                 {"partnerId", 5}, {"messageId", 14}}));
    // The stamps are put on once the back end has answered, so the request alone isn't enough to
    // wait for. Rows 14 and "12" get the same stamp from one mark, and row 11 keeps its earlier
    // one.
    ASSERT_TRUE(spinUntil([&] { return historyRow(1).value("read_by").toObject().contains("agent_staff_12"); }));
    const QString stamp = historyRow(1).value("read_by").toObject().value("agent_staff_12").toString();
    EXPECT_TRUE(stamp.endsWith('Z')) << stamp.toStdString();
    EXPECT_EQ(historyRow(3).value("read_by").toObject().value("agent_staff_12").toString(), stamp);
    EXPECT_EQ(historyRow(4).value("read_by").toObject().value("agent_staff_12").toString(), "2026-01-01T00:00:00Z");
    // These are the two rows without a numeric id and the two sent by the user.
    for (int i : {0, 2, 5, 6})
        EXPECT_TRUE(historyRow(i).value("read_by").toObject().isEmpty()) << i;

    // A switch while the mark is on its way: B's rows get no stamp from it.
    server.clear();
    // Both conversations hold the ids 14 and 12, so a late mark matched by id alone would stamp
    // the wrong conversation's rows.
    serveHistory({{"5", rows}, {"6", QJsonArray{message(14, 6, "tenant"), message(12, 6, "tenant")}}});
    server.on("POST", C + "/read", [](const RecordedRequest& r) {
        // The mark for partner 6 fails, so that conversation has no stamp of its own. A stamp
        // found at the end could therefore only come from partner 5's late answer.
        FixtureResponse out = r.jsonBody().value("partnerId").toInt() == 5
                                  ? okData(QJsonObject())
                                  : FixtureResponse::json(500, QByteArray(R"({"success":false})"));
        out.delayMs = r.jsonBody().value("partnerId").toInt() == 5 ? 400 : 0;
        return out;
    });
    chat->currentChatHistory()->clear();
    open(5);
    ASSERT_TRUE(server.waitForRequests(3));
    open(6);
    // Two marks mean that the first conversation's went out as well as the second's. The wait
    // after it outlasts the 400 ms delay of the first.
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/read") == 2; }));
    spinFor(600);
    EXPECT_EQ(historyIds(), (QStringList{"14", "12"}));
    for (const QJsonObject& r : chat->currentChatHistory()->rows())
        EXPECT_TRUE(r.value("read_by").toObject().isEmpty());

    // The back arrow leaves nothing to mark.
    chat->backToConversationList();
    server.clear();
    // With no conversation active, marking has to return before it builds a request.
    runTask(chat->_markActiveChatAsRead());
    EXPECT_EQ(server.requestCount(), 0);
}

// A conversation's media and contact details land only under it; a further
// media page keeps the first page's size, a larger one reloads the first page.
TEST_F(ChatControllerTest, MediaAndContactDetailsBelongToTheirConversation)
{
    serveHistory({{"5", QJsonArray{}}, {"6", QJsonArray{}}});
    // The answer has as many rows as the limit asks for, so the size of the media list shows which
    // page size was used. Ids are page * 100 + i and don't repeat between pages. The limit of 7
    // singles out the one request that is delayed.
    server.on("GET", C + "/media", [](const RecordedRequest& r) {
        const int limit = r.queryValue("limit").toInt();
        QJsonArray rows;
        for (int i = 0; i < limit; ++i)
            rows.append(message(r.queryValue("page").toInt() * 100 + i, 5, "tenant",
                                {{"attachments", QJsonArray{QJsonObject{{"url", "https://s/x.png"}, {"type", "image"}}}}}));
        FixtureResponse out = okData(rows, {{"total", 18}});
        out.delayMs = r.queryValue("partnerId") == "5" && limit == 7 ? 400 : 0;
        return out;
    });
    // Comes after 300 ms, so the contact details are also still on their way when the other
    // conversation opens.
    server.on("GET", C + "/contact-details/tenant/5", [](const RecordedRequest&) {
        return okData(QJsonObject{{"properties", QJsonArray{QJsonObject{{"property_name", "A's"}}}}}, {}, 300);
    });
    server.on("GET", C + "/contact-details/tenant/6", okData(QJsonObject{{"properties", QJsonArray()}}));
    fireAndForget(chat->openChat("A", "direct", {.partnerId = 5, .partnerType = "tenant"}), "test");
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/contact-details/tenant/5") == 1; }));
    fireAndForget(chat->fetchChatMedia({.limit = 7}), "test");
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/media") == 1; }));
    // Set just before the switch to show that opening another conversation turns it off.
    chat->setShowAllMedia(true);
    open(6, "B");
    EXPECT_FALSE(chat->showAllMedia());
    // Longer than both the 400 ms of the media and the 300 ms of the contact details.
    spinFor(700);
    EXPECT_TRUE(chat->chatMedia()->isEmpty());
    EXPECT_EQ(chat->mediaTotal(), 0);
    EXPECT_TRUE(chat->contactProperties().isEmpty());

    // The info panel's first page of 5, then the gallery's next page at 15: a first page of 15.
    runTask(chat->fetchChatMedia({.limit = 5}));
    EXPECT_EQ(chat->chatMedia()->size(), 5);
    EXPECT_EQ(chat->mediaTotal(), 18);
    EXPECT_TRUE(chat->hasMoreMedia());
    // Page 2 at 15 rows would start at row 16, while just rows 1 to 5 are loaded, and rows 6 to 15
    // would be missing. So a larger size than the first page's starts again at page 1 and replaces
    // the rows.
    runTask(chat->fetchChatMedia({.limit = 15, .loadMore = true}));
    EXPECT_EQ(requestsTo(C + "/media").last().rawQuery, "chatType=direct&page=1&limit=15&partnerType=tenant&partnerId=6");
    EXPECT_EQ(chat->chatMedia()->size(), 15);
    EXPECT_EQ(chat->mediaPage(), 1);
    // The smaller size asked for is ignored: page 2 at 5 rows would repeat rows 6 to 10, which are
    // already there. Two pages of 15 make 30 rows, past the total of 18, so there is nothing more
    // to load.
    runTask(chat->fetchChatMedia({.limit = 5, .loadMore = true}));
    EXPECT_EQ(requestsTo(C + "/media").last().queryValue("limit"), "15") << "the first page's size";
    EXPECT_EQ(chat->mediaPage(), 2);
    EXPECT_EQ(chat->chatMedia()->size(), 30);
    EXPECT_FALSE(chat->hasMoreMedia());

    // A failed further page is asked for again.
    runTask(chat->fetchChatMedia({}));
    server.on("GET", C + "/media", FixtureResponse::json(500, QByteArray("{}")));
    // The page number moves on after a page has arrived, not when it is asked for, so a failure
    // leaves it at 1 and the same page can be asked for again.
    runTask(chat->fetchChatMedia({.loadMore = true}));
    EXPECT_EQ(chat->mediaPage(), 1);
    EXPECT_FALSE(chat->isLoadingMoreMedia());
    EXPECT_TRUE(ui.messages("error").isEmpty()) << "media only logs";

    chat->clearActiveChat();
    EXPECT_TRUE(chat->chatMedia()->isEmpty());
    EXPECT_EQ(chat->activeChatType(), "");
}

// A text goes out as a pending row, is confirmed with the back end's id or
// marked failed with the dialog of its kind.
TEST_F(ChatControllerTest, SendingAText)
{
    serveHistory({{"5", QJsonArray{message(40, 5, "tenant")}}});
    open(5, "Grace");
    // The 200 ms leave time to look at the pending row before its confirmation.
    server.on("POST", C + "/send", okData(QJsonObject{{"messageId", 901}}, {}, 200));
    fireAndForget(chat->sendMessage("Rent received, asante"), "test");
    // The row is there without waiting, because the send adds it before it first suspends. New
    // rows go to the front, so it is row 0 and message 40 moves to row 1.
    ASSERT_EQ(chat->currentChatHistory()->size(), 2);
    const QJsonObject pending = historyRow(0);
    EXPECT_TRUE(pending.value("id").toString().startsWith("local_"));
    // The temporary id is kept twice because the confirmation overwrites `id`. The client_id stays
    // the same and still identifies the row after `id` has become 901.
    EXPECT_EQ(pending.value("client_id"), pending.value("id"));
    EXPECT_EQ(pending.value("sender_name").toString(), "You");
    EXPECT_EQ(pending.value("sender_id").toInt(), 12);
    EXPECT_EQ(pending.value("delivery_status").toString(), "sending");
    EXPECT_TRUE(pending.value("is_local").toBool());
    EXPECT_TRUE(chat->isSending());
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_EQ(historyRow(0).value("id").toInt(), 901);
    EXPECT_EQ(historyRow(0).value("delivery_status").toString(), "sent");
    EXPECT_EQ(historyRow(0).value("client_id"), pending.value("client_id"));
    const QJsonObject body = requestsTo(C + "/send").last().jsonBody();
    // A text send leaves groupId out altogether, unlike the attachment send further down, which
    // carries it as null.
    EXPECT_EQ(body, (QJsonObject{{"chatType", "direct"}, {"messageText", "Rent received, asante"},
                                 {"recipientType", "tenant"}, {"recipientId", 5}}))
        << "absent keys are left out";
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") == 1; })) << "the list reloads";

    struct Refusal {
        FixtureResponse answer;
        QString title;
        QString text;
    };
    // Lets the answer that never comes run out after 300 ms. The dialog still speaks of 30
    // seconds, as its text isn't derived from the timeout set here.
    api->http().setTimeoutForTesting(300ms);
    // A reason from the back end is shown as it is, a blank one becomes the hint to retry, and a
    // missing one or a success without data gives the general text. A timeout also has its own
    // title.
    const QList<Refusal> refusals{
        {refused(QJsonValue("You have blocked this user. Unblock them to send messages.")), "Send Failed",
         "You have blocked this user. Unblock them to send messages."},
        {refused(QJsonValue("  ")), "Send Failed", "Message could not be delivered. Tap retry on the message."},
        {refused(QJsonValue::Undefined), "Send Failed", "Failed to send message"},
        {FixtureResponse::json(200, QByteArray(R"({"success":true,"data":null})")), "Send Failed", "Failed to send message"},
        {FixtureResponse::never(), "Network Error", "Request timed out after 30 seconds"},
    };
    for (const Refusal& r : refusals) {
        server.on("POST", C + "/send", r.answer);
        runTask(chat->sendMessage("Again"));
        // Each round adds a new row at the front, so row 0 belongs to the refusal just tried.
        EXPECT_EQ(historyRow(0).value("delivery_status").toString(), "failed") << r.text.toStdString();
        ASSERT_FALSE(ui.shown.isEmpty());
        EXPECT_EQ(ui.shown.last().title, r.title);
        EXPECT_EQ(ui.shown.last().message, r.text);
    }
    const qsizetype rows = chat->currentChatHistory()->size();
    runTask(chat->sendMessage("   "));
    EXPECT_EQ(chat->currentChatHistory()->size(), rows) << "a blank text adds nothing";
}

// A retry sends the failed row again: a refusal marks it failed quietly, a
// failure to reach the back end says "Error", a confirmation takes the id.
TEST_F(ChatControllerTest, RetryingAFailedRow)
{
    serveHistory({{"5", QJsonArray{}}});
    open(5);
    server.on("POST", C + "/send", refused(QJsonValue("No")));
    runTask(chat->sendMessage("Water bill query"));
    // This copy is passed to all the retries below, even after the row itself has changed, and its
    // client_id stays that of the row.
    const QJsonObject failed = historyRow(0);
    ASSERT_EQ(failed.value("delivery_status").toString(), "failed");
    // The first send has already shown a dialog, so the quiet retry is compared with this count
    // and not with zero.
    const int dialogs = ui.count("error");

    runTask(chat->retryMessage(failed));
    EXPECT_EQ(historyRow(0).value("delivery_status").toString(), "failed");
    EXPECT_EQ(ui.count("error"), dialogs) << "a refusal shows nothing";
    api->http().setTimeoutForTesting(300ms);
    server.on("POST", C + "/send", FixtureResponse::never());
    // The same timeout has the title "Network Error" on a first send but "Error" on a retry.
    runTask(chat->retryMessage(failed));
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(historyRow(0).value("delivery_status").toString(), "failed");
    // The answer carries a different text to show that a confirmation takes over the id and
    // status, not the content.
    server.on("POST", C + "/send", okData(QJsonObject{{"messageId", 77}, {"message_text", "other"}}));
    runTask(chat->retryMessage(failed));
    EXPECT_EQ(historyRow(0).value("id").toInt(), 77);
    EXPECT_EQ(historyRow(0).value("message").toString(), "Water bill query") << "the local row stays";
    EXPECT_EQ(historyRow(0).value("delivery_status").toString(), "sent");
    EXPECT_EQ(requestsTo(C + "/send").last().jsonBody().value("messageText").toString(), "Water bill query");
    // No row has this client_id. The call must still end with the sending flag off.
    runTask(chat->retryMessage(QJsonObject{{"client_id", "local_0"}, {"message", "x"}}));
    EXPECT_FALSE(chat->isSending());
}

// A confirmation that arrives after the history was loaded again loads it
// once more; a pushed copy of the confirmed id leaves one row.
TEST_F(ChatControllerTest, AConfirmationAfterAReloadReloadsTheHistory)
{
    serveHistory({{"5", QJsonArray{message(40, 5, "tenant")}}});
    open(5);
    // The 300 ms leave room for the history to load again before the confirmation. That answer
    // holds message 40 and no pending row, so the confirmation finds nothing to update and has to
    // load the history once more.
    server.on("POST", C + "/send", okData(QJsonObject{{"messageId", 41}}, {}, 300));
    fireAndForget(chat->sendMessage("Hello"), "test");
    runTask(chat->fetchChatHistory());
    // Counted while the send is still running, so the one load on top of it is the confirmation's
    // own.
    const int loads = count("GET", C + "/history");
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/history") == loads + 1; }));

    // The confirmed id already came in by the channel.
    server.on("POST", C + "/send", okData(QJsonObject{{"messageId", 42}}, {}, 300));
    fireAndForget(chat->sendMessage("Once"), "test");
    // The pushed row arrives first. Giving the pending row the id 42 as well would show the
    // message twice, so one of the two has to go.
    chat->currentChatHistory()->insertFront(message(42, 12, "agent_staff", {{"chat_type", "direct"}}));
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_EQ(historyIds().count("42"), 1);
}

// isSending is a count: one send ending leaves it on while another runs.
TEST_F(ChatControllerTest, IsSendingStaysOnWhileAnySendRuns)
{
    serveHistory({{"5", QJsonArray{}}});
    open(5);
    server.on("POST", C + "/send", [](const RecordedRequest& r) {
        // At the check 250 ms after both requests arrived, the fast send (50 ms) has ended and the
        // slow one (500 ms) has not. A plain flag would have been switched off by the fast one.
        return okData(QJsonObject{{"messageId", 1}}, {}, r.jsonBody().value("messageText") == "slow" ? 500 : 50);
    });
    fireAndForget(chat->sendMessage("slow"), "test");
    fireAndForget(chat->sendMessage("fast"), "test");
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/send") == 2; }));
    spinFor(250);
    EXPECT_TRUE(chat->isSending()) << "the slow send still runs";
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
}

// A picked file goes through the preview, the upload address, the PUT and
// the send; the key travels in `url`; the history and the list load again.
TEST_F(ChatControllerTest, AnAttachmentGoesThroughTheHooks)
{
    serveHistory({{"5", QJsonArray{}}});
    open(5);
    // The explicit length makes the file 8 bytes, the size expected in the preview and in the
    // request for the upload address.
    const QString path = writeFile("Photo.JPG", QByteArray("\xff\xd8\xff\xe0jpeg", 8));
    std::optional<ChatController::PreviewRequest> previewed;
    ChatController::setAttachmentPicker([path]() -> QCoro::Task<std::optional<ChatController::PickedFile>> {
        co_return ChatController::PickedFile{QStringLiteral("Photo.JPG"), path};
    });
    // A returned text, even an empty one, means send; nullopt means cancel. With an empty caption
    // the message goes out as "Sent an attachment".
    ChatController::setAttachmentPreview(
        [&previewed](ChatController::PreviewRequest request) -> QCoro::Task<std::optional<QString>> {
            previewed = request;
            co_return QString();
        });
    // The address points back at the fixture server, so the upload is recorded like the other
    // requests. The route is registered without the query.
    const QString signedUrl = server.baseUrl() + "/storage/chat/1/u1/Photo.JPG?upload_id=u1&signature=s";
    server.on("POST", C + "/attachments/generate-upload-url",
              okData(QJsonObject{{"presignedUrl", signedUrl}, {"s3Key", "chat/1/u1/Photo.JPG"}}));
    server.on("PUT", "/storage/chat/1/u1/Photo.JPG", FixtureResponse::text(200, ""));
    server.on("POST", C + "/send", okData(QJsonObject{{"messageId", 55}}));

    runTask(chat->pickAndSendAttachment());
    ASSERT_TRUE(previewed.has_value());
    EXPECT_TRUE(previewed->isImage);
    EXPECT_EQ(previewed->size, 8);
    EXPECT_EQ(requestsTo(C + "/attachments/generate-upload-url").first().jsonBody(),
              (QJsonObject{{"file_name", "Photo.JPG"}, {"file_size", 8}, {"file_type", "image/jpg"}}));
    const RecordedRequest put = requestsTo("/storage/chat/1/u1/Photo.JPG").first();
    EXPECT_EQ(put.header("content-type"), "image/jpg");
    // The signed address carries its own permission, so the user's sign-in must not travel to the
    // storage with the file.
    EXPECT_TRUE(put.header("authorization").isEmpty());
    EXPECT_EQ(requestsTo(C + "/send").first().jsonBody(),
              (QJsonObject{{"chatType", "direct"}, {"groupId", QJsonValue()}, {"recipientType", "tenant"},
                           {"recipientId", 5}, {"messageText", "Sent an attachment"},
                           {"attachments", QJsonArray{QJsonObject{{"url", "chat/1/u1/Photo.JPG"}, {"type", "image"}}}}}));
    // One history load is from opening the chat and one follows the send; the single list load is
    // the send's.
    EXPECT_EQ(count("GET", C + "/history"), 2);
    EXPECT_EQ(count("GET", C + "/list"), 1);
    EXPECT_FALSE(chat->isSending());
    EXPECT_EQ(count("POST", C + "/attachments/failed-upload"), 0);
    EXPECT_TRUE(ui.messages("error").isEmpty());

    // A send refused after a good upload reports the key, then says so.
    server.on("POST", C + "/send", refused(QJsonValue("This user is not accepting your messages.")));
    // By now the file is stored but no message refers to it, so its key is reported to the back
    // end before the dialog shows the refusal.
    runTask(chat->pickAndSendAttachment());
    ASSERT_EQ(count("POST", C + "/attachments/failed-upload"), 1);
    EXPECT_EQ(requestsTo(C + "/attachments/failed-upload").first().jsonBody(),
              (QJsonObject{{"s3Key", "chat/1/u1/Photo.JPG"}}));
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(ui.shown.last().message, "This user is not accepting your messages.");
    // A failed PUT reports nothing and says so.
    server.on("PUT", "/storage/chat/1/u1/Photo.JPG", FixtureResponse::text(403, ""));
    // Here nothing was stored, so there is no key to report and the count stays at 1 from the step
    // before.
    runTask(chat->pickAndSendAttachment());
    EXPECT_EQ(count("POST", C + "/attachments/failed-upload"), 1);
    EXPECT_EQ(ui.shown.last().message, "Failed to upload file to storage: 403");
    EXPECT_FALSE(chat->isSending());
}

// Leaving at either hook ends the flow before an upload address is asked for. The first round
// picks nothing; the second picks a file and is cancelled in the preview, which is reached with
// isImage false because README has no extension.
TEST_F(ChatControllerTest, ACancelledPickOrPreviewSendsNothing)
{
    serveHistory({{"5", QJsonArray{}}});
    open(5);
    server.clear();
    const QString path = writeFile("README", "read me");
    ChatController::setAttachmentPicker([]() -> QCoro::Task<std::optional<ChatController::PickedFile>> { co_return std::nullopt; });
    runTask(chat->pickAndSendAttachment());
    std::optional<ChatController::PreviewRequest> previewed;
    ChatController::setAttachmentPicker([path]() -> QCoro::Task<std::optional<ChatController::PickedFile>> {
        co_return ChatController::PickedFile{QStringLiteral("README"), path};
    });
    ChatController::setAttachmentPreview(
        [&previewed](ChatController::PreviewRequest request) -> QCoro::Task<std::optional<QString>> {
            previewed = request;
            co_return std::nullopt;
        });
    runTask(chat->pickAndSendAttachment());
    ASSERT_TRUE(previewed.has_value());
    EXPECT_FALSE(previewed->isImage);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(chat->isSending());
}

// The attachment table: the extension after the last dot, in any case.
TEST(ChatAttachmentKinds, ByExtension)
{
    // For pictures, video and audio the MIME type is the kind and the lower-case extension, so
    // clip.MOV gives video/mov and Photo.JPG gives image/jpg, not image/jpeg. A name without an
    // extension or with an unlisted one, like the gz of archive.tar.gz, falls back to a document
    // of type application/octet-stream.
    const QList<std::tuple<QString, QString, QString>> cases{
        {"Photo.JPG", "image", "image/jpg"},         {"scan.jpeg", "image", "image/jpeg"},
        {"a.b.webp", "image", "image/webp"},         {"statement.PDF", "document", "application/pdf"},
        {"clip.MOV", "video", "video/mov"},          {"song.mp3", "audio", "audio/mp3"},
        {"memo.m4a", "audio", "audio/m4a"},          {"README", "document", "application/octet-stream"},
        {"archive.tar.gz", "document", "application/octet-stream"},
    };
    for (const auto& [name, kind, mime] : cases) {
        const auto k = ChatController::attachmentKindOf(name);
        EXPECT_EQ(k.kind, kind) << name.toStdString();
        EXPECT_EQ(k.mimeType, mime) << name.toStdString();
    }
}

// Sign-out empties everything and drops what was still on its way.
TEST_F(ChatControllerTest, SignOutEmptiesEverythingAndDropsALateAnswer)
{
    server.on("GET", C + "/list", okData(page(chatRows(1, 3), true)));
    server.on("GET", C + "/groups/list", okData(page(chatRows(2, 2), true)));
    // The group's history takes 400 ms on every load, so the one started just before sign-out is
    // still open when everything is cleared.
    serveHistory({{"g9", QJsonArray{message(5, 3, "tenant", {{"chat_type", "group"}, {"group_id", 9}})}}}, {{"g9", 400}});
    // The total of 45 is larger than the one member listed, which shows that the member count
    // comes from the answer and not from the rows. The member is the signed-in user, and its
    // is_admin of 1 makes the user a group admin.
    server.on("GET", C + "/groups/9/members",
              okData(QJsonObject{{"data", QJsonArray{QJsonObject{{"user_type", "agent_staff"}, {"user_id", 12}, {"name", "Amina"}, {"is_admin", 1}}}},
                                 {"total", 45}}));
    runTask(chat->fetchChatList());
    runTask(chat->fetchGroupList());
    runTask(chat->openChat("Maintenance Team", "group", {.groupId = 9}));
    EXPECT_EQ(chat->activeTab(), "groups");
    EXPECT_EQ(chat->totalMembers(), 45);
    EXPECT_EQ(chat->groupMembersText(), "Amina");
    EXPECT_TRUE(chat->isCurrentUserGroupAdmin());
    // The dispatch is static and has to reach the live controller. The event is about the open
    // group and comes from someone else, so it leaves a typing entry for sign-out to remove.
    ChatController::dispatchRealtimeTypingStatus({{"userId", 3}, {"userType", "tenant"}, {"chatType", "group"}, {"groupId", 9}, {"isTyping", true}});
    ASSERT_FALSE(chat->typingStatus().isEmpty());

    // The list answered at once before; now it takes 400 ms, so that a list load is also on its
    // way at sign-out.
    server.on("GET", C + "/list", okData(page(chatRows(1, 3), true), {}, 400));
    fireAndForget(chat->fetchChatList(), "test");
    fireAndForget(chat->fetchChatHistory(), "test");
    // Without a load really running, the checks on a late answer below would pass with nothing to
    // drop.
    ASSERT_TRUE(chat->isLoadingChats());
    // The loading flags must fall at once, not when the requests end, since their answers are no
    // longer wanted.
    chat->clear();
    EXPECT_FALSE(chat->isLoadingChats());
    EXPECT_FALSE(chat->isLoadingHistory());
    EXPECT_TRUE(chat->chatList()->isEmpty());
    EXPECT_TRUE(chat->groupList()->isEmpty());
    EXPECT_TRUE(chat->currentChatHistory()->isEmpty());
    EXPECT_TRUE(chat->groupMembers()->isEmpty());
    EXPECT_TRUE(chat->typingStatus().isEmpty());
    EXPECT_EQ(chat->activeChatType(), "");
    EXPECT_FALSE(chat->activeGroupId().has_value());
    EXPECT_EQ(chat->activeChatName(), "");
    EXPECT_EQ(chat->activeTab(), "people");
    EXPECT_EQ(chat->totalMembers(), 0);
    EXPECT_EQ(chat->groupMembersText(), "");
    EXPECT_TRUE(chat->userPresence().isEmpty());
    EXPECT_TRUE(chat->blockInfo().isNull());
    // Longer than the 400 ms of both late answers, so they have landed by the time the lists and
    // the flag are checked again.
    spinFor(700);
    EXPECT_TRUE(chat->chatList()->isEmpty()) << "the late answer was for the user who left";
    EXPECT_TRUE(chat->currentChatHistory()->isEmpty());
    EXPECT_FALSE(chat->isLoadingChats());
}
