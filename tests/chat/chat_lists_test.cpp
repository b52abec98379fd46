/*
 * Checks the chat list at two levels: the text and marks worked out for one row, and the widget
 * that loads, pages, filters and switches lists. The first three tests pass literal JSON to
 * ChatListRows and compare the results, with no server involved. The ChatListsTest ones script the
 * fixture's server, put a ChatListWidget in a window and wait with spinUntil until the
 * controller's lists have filled. Routes are set before the widget is put in its window, because
 * its appearance starts the loading. Expected ids and names follow from the row numbers that
 * directRow builds in.
 */
#include "chat/models/chat_list_rows.h"
#include "chat/screens/chat_list_widget.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "lookups/api/lookups_api_service.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/delayed_search_field.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/pill_strip.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace chattest;
using ChatListRows::Mark;

namespace {


// Row i is a message from its own partner, tenant 100 + i, to agent_staff 12, so row 3 is "Tenant
// 3" with partner id 103.
QJsonObject directRow(int i, const QJsonObject& extra = {})
{
    QJsonObject row{{"chat_type", "direct"},
                    {"partner_type", "tenant"},
                    {"partner_id", 100 + i},
                    {"sender_type", "tenant"},
                    {"sender_id", 100 + i},
                    {"receiver_type", "agent_staff"},
                    {"receiver_id", 12},
                    {"partner_name", QStringLiteral("Tenant %1").arg(i)},
                    {"last_message", QStringLiteral("Hello %1").arg(i)}};
    // insert() replaces a key that is already there, so a value in `extra` wins over the default
    // above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// `from` is the number of the first row, not an array index: directRows(21, 20) gives Tenant 21 to
// Tenant 40. A count of 0 gives an empty array.
QJsonArray directRows(int from, int count)
{
    QJsonArray out;
    for (int i = from; i < from + count; ++i)
        out.append(directRow(i));
    return out;
}

} // namespace

// Time labels: today, yesterday, another day, a UTC time in local time, an unreadable one, none.
TEST(ChatListRows, TimeLabels)
{
    // A fixed "now" keeps "today" and "yesterday" true whatever day the test runs on.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    // Its ISO text ends in "Z", while the local times in the table are written without a zone and
    // so are read back as local time.
    const QDateTime utc = QDateTime(QDate(2026, 3, 10), QTime(6, 5), Qt::UTC);
    // Text that is no date and a null value must both come out as an empty label. The yesterday
    // case is at 23:59, under 16 hours before `now`: the calendar day decides, not the hours
    // passed.
    const struct {
        const char* name;
        QJsonValue at;
        QString label;
    } cases[] = {
        {"today", QDateTime(QDate(2026, 3, 10), QTime(9, 5)).toString(Qt::ISODate), "09:05"},
        {"yesterday", QDateTime(QDate(2026, 3, 9), QTime(23, 59)).toString(Qt::ISODate), "Yesterday"},
        {"another day", QDateTime(QDate(2025, 3, 5), QTime(8, 0)).toString(Qt::ISODate), "05/03/2025"},
        {"a future day", QDateTime(QDate(2026, 3, 12), QTime(8, 0)).toString(Qt::ISODate), "12/03/2026"},
        {"UTC shown in local time", utc.toString(Qt::ISODate), utc.toLocalTime().toString("HH:mm")},
        {"unreadable", "soon", ""},
        {"none", QJsonValue(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatListRows::timeLabel(c.at, now), c.label);
    }
}

// Presence, typing and the delivery mark of direct rows.
TEST(ChatListRows, DirectRows)
{
    // The same `now` builds last_seen and is handed to directLine, so the age cannot drift while
    // the test runs. ISODate drops the milliseconds, which makes it 300 to 301 seconds, still "5
    // mins".
    const QDateTime now = QDateTime::currentDateTime();
    const QString minutesAgo = now.addSecs(-300).toUTC().toString(Qt::ISODate);
    // The last message is our own (agent_staff 12). Its delivery_status says "sent", yet read_by
    // has an entry for tenant_5, the partner's type and id joined by an underscore; the presence
    // and typing maps use the same key.
    const QJsonObject row{{"chat_type", "direct"}, {"partner_type", "tenant"}, {"partner_id", 5}, {"name", "Grace Achieng"},
                          {"is_online", true}, {"last_seen", minutesAgo}, {"last_message", "See you"},
                          {"sender_type", "agent_staff"}, {"sender_id", 12}, {"delivery_status", "sent"},
                          {"read_by", QJsonObject{{"tenant_5", "2026-03-01T10:00:00Z"}}}, {"unread_count", 12}};
    // Supplies empty maps and no open conversation by default, so a check names just the input it
    // varies.
    const auto line = [&](const QJsonObject& r, const QJsonObject& presence = {}, const QJsonObject& typing = {},
                          ChatListRows::Open open = {}) { return ChatListRows::directLine(r, presence, typing, kMe, open, now); };

    // With no presence entry the row's own is_online decides, and the partner's read_by entry
    // lifts the mark from Sent to Read.
    ChatListRows::Line l = line(row);
    EXPECT_TRUE(l.online);
    EXPECT_EQ(l.presence, "online");
    EXPECT_EQ(l.mark, Mark::Read);
    EXPECT_EQ(l.unread, 12);
    EXPECT_FALSE(l.selected);

    // A presence entry not online outweighs is_online: no dot, the last seen.
    l = line(row, {{"tenant_5", QJsonObject{{"status", "offline"}}}});
    EXPECT_FALSE(l.online);
    EXPECT_EQ(l.presence, "last seen 5 mins ago");
    // Without partner_id presence is ignored; without any time "offline".
    QJsonObject noPartner = row;
    // is_online and last_seen go too, which leaves the tenant_5 presence entry as the one sign of
    // being online. Without partner_id its key cannot be formed, so the entry must not count.
    noPartner.remove("partner_id");
    noPartner.insert("is_online", false);
    noPartner.remove("last_seen");
    EXPECT_EQ(line(noPartner, {{"tenant_5", QJsonObject{{"status", "online"}}}}).presence, "offline");
    // Typing replaces the last message and the mark.
    l = line(row, {}, {{"tenant_5", "typing..."}});
    EXPECT_EQ(l.typing, "typing...");
    EXPECT_EQ(l.mark, Mark::None);

    // Changes laid over `row`, which still has the partner's read_by entry: "failed" and "sending"
    // therefore outrank having been read. A read_by that is the string "{}" counts as read by
    // nobody. In the last case the sender id 12 is ours but the type is tenant, so the message is
    // not ours and gets no mark.
    const struct {
        const char* name;
        QJsonObject change;
        Mark mark;
    } marks[] = {
        {"failed", {{"delivery_status", "failed"}}, Mark::Failed},
        {"sending", {{"delivery_status", "sending"}}, Mark::Sending},
        {"sent, unread", {{"read_by", QJsonObject()}}, Mark::Sent},
        {"no status", {{"delivery_status", QJsonValue()}, {"read_by", "{}"}}, Mark::Sent},
        {"another's failed message", {{"sender_type", "tenant"}, {"sender_id", 5}, {"delivery_status", "failed"}}, Mark::None},
        {"same id, other type", {{"sender_type", "tenant"}}, Mark::None},
    };
    for (const auto& c : marks) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, or the changes of one would carry over into the next.
        QJsonObject r = row;
        for (auto it = c.change.begin(); it != c.change.end(); ++it)
            r.insert(it.key(), it.value());
        EXPECT_EQ(line(r).mark, c.mark);
    }
    // Partner ids are unique only within a type: landlord 5 being open must not select the row of
    // tenant 5.
    EXPECT_TRUE(line(row, {}, {}, {"direct", "tenant", 5, std::nullopt}).selected);
    EXPECT_FALSE(line(row, {}, {}, {"direct", "landlord", 5, std::nullopt}).selected);
    EXPECT_EQ(line(QJsonObject{{"chat_type", "direct"}}).name, "Unknown Chat");
}

// Group rows: the online counts, the member line, typing and selection.
TEST(ChatListRows, GroupRows)
{
    // Takes no presence map: the online count of a group comes from the row itself.
    const auto line = [](const QJsonObject& r, const QJsonObject& typing = {}, ChatListRows::Open open = {}) {
        return ChatListRows::groupLine(r, typing, kMe, open);
    };
    // With no message text the counts fill the last line. A row lacking online_member_count, as in
    // the next one, leaves the place beside the name empty and falls back to "5 members".
    ChatListRows::Line l = line({{"group_id", 9}, {"group_name", "Caretakers"}, {"member_count", 5}, {"online_member_count", 2}});
    EXPECT_EQ(l.name, "Caretakers");
    EXPECT_EQ(l.besideName, "2 of 5 online");
    EXPECT_EQ(l.lastMessage, "2 out of 5 online");
    l = line({{"group_id", 9}, {"member_count", 5}});
    EXPECT_EQ(l.name, "Unknown Group");
    EXPECT_EQ(l.besideName, "");
    EXPECT_EQ(l.lastMessage, "5 members");
    EXPECT_EQ(line({{"group_id", 9}, {"member_count", 1}}).lastMessage, "1 members");
    // A real message takes the place of the member count. Typing is looked up under "group_9" and
    // kept in its own field, so lastMessage is still set beside it. The name comes from "name" as
    // there is no group_name.
    l = line({{"group_id", 9}, {"name", "Block A"}, {"message_text", "Water off"}, {"member_count", 5}}, {{"group_9", "Grace is typing..."}},
             {"group", {}, std::nullopt, 9});
    EXPECT_EQ(l.lastMessage, "Water off");
    EXPECT_EQ(l.typing, "Grace is typing...");
    EXPECT_TRUE(l.selected);
}

// Adds to the fixture a paged list route that also counts how often a page was asked for.
class ChatListsTest : public ChatFixture {
protected:
    // The chat list: `pages` rows a page, `last` pages in all.
    void serveChats(int perPage, int last)
    {
        // Page n starts at row 1 + (n - 1) * perPage: with 20 a page, page 2 is Tenant 21 to 40.
        // The flag n < last says whether another page follows, so the last page ends the paging.
        server.on("GET", C + "/list", [this, perPage, last](const RecordedRequest& r) {
            const int n = r.queryValue("page").toInt();
            ++chatAsks[n];
            return okData(page(directRows(1 + (n - 1) * perPage, perPage), n < last));
        });
    }
    // Requests by page number. Reading it with value() gives 0 for a page never asked for.
    QHash<int, int> chatAsks;
};

// The list loads after its first paint, pages at its end and then says so;
// a click opens the row's conversation; the local filter narrows the rows.
TEST_F(ChatListsTest, PeopleListPagesOpensAndFilters)
{
    serveChats(20, 2);
    server.on("GET", C + "/history", okData(page({}, false)));
    PageWindow w(QStringLiteral("/agent/communications/chats"), 1280, 600);
    auto* list = w.put(new ChatListWidget(*chat, true));
    // Waits for the loading flag as well as the rows, so the footer is checked on a settled list.
    ASSERT_TRUE(spinUntil([&] { return chat->chatList()->size() == 20 && !chat->isLoadingChats(); }));
    ChatRowsList* people = list->current();
    ASSERT_NE(qobject_cast<PeopleListWidget*>(people), nullptr);
    EXPECT_EQ(people->state(), "rows");
    EXPECT_EQ(people->footerState(), "blank");
    // The second page must wait for the scroll below; asking for it together with the first would
    // make this 1.
    EXPECT_EQ(chatAsks.value(2), 0);

    people->list()->verticalScrollBar()->setValue(people->list()->verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return chat->chatList()->size() == 40 && !chat->isLoadingMoreChats(); }));
    EXPECT_EQ(people->footerState(), "done");
    EXPECT_EQ(people->findChild<QLabel*>("peopleListDone")->text(), "All conversations loaded");
    EXPECT_EQ(chatAsks.value(2), 1);

    // Enter on a row opens it.
    people->list()->setFocus();
    // Model row 2 is the third row, Tenant 3, whose partner id is 100 + 3.
    people->list()->setCurrentIndex(people->list()->model()->index(2, 0));
    QTest::keyClick(people->list(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return chat->activeChatType() == "direct"; }));
    EXPECT_EQ(chat->activePartnerId(), std::optional<qint64>(103));
    EXPECT_EQ(chat->activeChatName(), "Tenant 3");
    EXPECT_TRUE(people->lineAt(2).selected);

    // "tenant 1" after the pause: Tenant 1 and Tenant 10 to 19; nothing matches: the empty state.
    Durations d = Durations::current();
    // Shortens the pause between typing and filtering. The object returned by the override is held
    // to the end of the test.
    d.kit.pickListDebounce = std::chrono::milliseconds(5);
    const auto restore = Durations::overrideForTesting(d);
    list->searchField()->setText("tenant 1");
    // The match ignores case and accepts part of a name: 1 + 10 rows out of the 40 loaded.
    ASSERT_TRUE(spinUntil([&] { return people->rows()->rowCount() == 11; }));
    list->searchField()->setText("Nobody");
    ASSERT_TRUE(spinUntil([&] { return people->state() == "empty"; }));
    list->searchField()->setText("");
    ASSERT_TRUE(spinUntil([&] { return people->rows()->rowCount() == 40; }));
}

// Only direct rows on People; the floating button by tab; the switch makes
// the other list, which loads afresh; a group list of one page says so.
TEST_F(ChatListsTest, TabsButtonAndEmptyStates)
{
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    // The page does hold a row, but a group one, so People must still show its empty state.
    server.on("GET", C + "/list", okData(page(QJsonArray{QJsonObject{{"chat_type", "group"}, {"group_id", 9}}}, false)));
    server.on("GET", C + "/groups/list",
              okData(page(QJsonArray{QJsonObject{{"group_id", 9}, {"name", "Caretakers"}, {"member_count", 2}}}, false)));
    PageWindow w(QStringLiteral("/agent/communications/chats"), 1280, 700);
    auto* list = w.put(new ChatListWidget(*chat, true));
    // The flag alone would not do, being false before the loading starts as well; the request
    // count shows that it has run.
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") == 1 && !chat->isLoadingChats(); }));
    EXPECT_EQ(list->current()->state(), "empty");
    EXPECT_EQ(list->current()->footerState(), "none");
    EXPECT_EQ(list->newButton()->accessibleName(), "New chat");
    list->newButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) != nullptr; }));
    EXPECT_EQ(ModalHost::topDialog(w.window.get())->content()->objectName(), "NewChatDialog");
    ModalHost::topDialog(w.window.get())->finish(ModalHost::Dismissed);
    // Waits until the dialog is gone, or the later wait for the group dialog could be met by this
    // one.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) == nullptr; }));

    auto* strip = list->findChild<PillStrip*>();
    ASSERT_NE(strip, nullptr);
    strip->pill("Groups")->click();
    EXPECT_EQ(chat->activeTab(), "groups");
    ASSERT_TRUE(spinUntil([&] { return chat->groupList()->size() == 1 && !chat->isLoadingGroups(); }));
    // current() now gives a different widget, so a list pointer taken before a switch must not be
    // used after it.
    ASSERT_NE(qobject_cast<GroupListWidget*>(list->current()), nullptr);
    EXPECT_EQ(list->current()->footerState(), "done");
    EXPECT_EQ(list->newButton()->accessibleName(), "New group");
    list->newButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) != nullptr; }));
    EXPECT_EQ(ModalHost::topDialog(w.window.get())->content()->objectName(), "NewGroupDialog");
    ModalHost::topDialog(w.window.get())->finish(ModalHost::Dismissed);

    // Back to People: the list is made anew and loads page 1 again.
    strip->pill("People")->click();
    // A second request proves that the first list was not kept through the switch.
    ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") == 2; }));
}
