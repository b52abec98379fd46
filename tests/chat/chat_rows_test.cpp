/*
 * Feeds small JSON rows to the ChatRows functions and checks the rows, keys and read marks that
 * come back. The tests are tables: a case holds its input as JSON text, obj parses it, one
 * function turns it into a row, and a loop compares the result with the wanted values. The two row
 * tests compare just the keys a case names, so a new rule is usually one more case. No server or
 * window takes part, and the tests pass nothing on to one another.
 */
#include "chat/models/chat_rows.h"
#include "chat_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using chattest::kMe;
using chattest::obj;

namespace {

// Compact form keeps the whole row on one line of a failure message.
std::string show(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }


} // namespace

// A conversation row in, the keys the lists read out: the partner rule
// (ids as text, another user type), the name fallbacks, is_online.
TEST(ChatRows, ChatListRows)
{
    // The wanted object is a subset of the row, so a case names only the keys its rule is about.
    // The table treats id 12 of type agent_staff as the current user: with sender 7 and recipient
    // 12 of that type, the partner is 7.
    struct Case {
        const char* name;
        const char* in;
        const char* out; // the keys expected, others ignored
    };
    // The is_online cases pin how loosely a flag is read: the number 1 counts as true, the text
    // "true" does not. Ids are looser, since "12" becomes 12, while a messageId of "x" becomes
    // null.
    const QList<Case> cases{
        {"my message: the recipient is the partner (id as text)",
         R"({"sender_id":"12","sender_type":"agent_staff","recipient_id":5,"recipient_type":"tenant","message_text":"Hi",
             "created_at":"2026-03-01T10:00:00Z","partner_name":"Grace Achieng"})",
         R"({"chat_type":"direct","sender_id":12,"partner_id":5,"partner_type":"tenant","name":"Grace Achieng",
             "last_message":"Hi","last_message_at":"2026-03-01T10:00:00Z","is_online":false})"},
        {"the same id of another type: the sender stays the partner",
         R"({"senderId":12,"sender_type":"landlord","recipientId":12,"recipient_type":"agent_staff"})",
         R"({"sender_id":12,"recipient_id":12,"partner_id":12,"partner_type":"landlord","name":"Landlord #12"})"},
        {"no name: the partner type and id", R"({"sender_id":7,"sender_type":"agent_staff","recipient_id":12,
             "recipient_type":"agent_staff","is_online":1})",
         R"({"partner_id":7,"partner_type":"agent_staff","name":"Agent staff #7","is_online":true})"},
        {"no name and no partner", R"({"chat_type":"direct","is_online":"true"})",
         R"({"name":"Unknown","is_online":false,"partner_id":null,"last_message":"","last_message_at":null})"},
        {"a blank partner type names nobody", R"({"sender_id":7,"sender_type":"  ","recipient_id":12})",
         R"({"name":"Unknown"})"},
        {"first and last names", R"({"first_name":" Lucy","last_name":null,"full_name":"  ","sender_id":3,
             "sender_type":"landlord"})", R"({"name":"Lucy"})"},
        {"a group row keeps no partner", R"({"chatType":"group","groupId":"9","group_name":"Maintenance Team",
             "messageId":"x","last_message":"Water off","last_message_at":"2026-03-02T08:00:00Z","is_online":true})",
         R"({"chat_type":"group","group_id":9,"message_id":null,"name":"Maintenance Team","last_message":"Water off",
             "last_message_at":"2026-03-02T08:00:00Z","is_online":true})"},
    };
    for (const Case& c : cases) {
        const QJsonObject row = ChatRows::_normaliseChatRow(obj(c.in), kMe);
        const QJsonObject want = obj(c.out);
        // A missing key reads as undefined, which is not equal to null. A wanted null therefore
        // demands that the row really holds the key with a null value.
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(row.value(it.key()), it.value()) << c.name << ": " << it.key().toStdString() << " in " << show(row);
    }
    // Absence needs its own check, because the table can only name keys that must be there.
    EXPECT_FALSE(ChatRows::_normaliseChatRow(obj(R"({"chatType":"group"})"), kMe).contains("partner_id"));
    // Other keys stay.
    EXPECT_EQ(ChatRows::_normaliseChatRow(obj(R"({"unread_count":3})"), kMe).value("unread_count").toInt(), 3);
}

// History rows take their attachment from file_url; a live row only from its attachments.
TEST(ChatRows, MessageRowsOfTheHistoryAndOfTheChannel)
{
    // The live flag picks the normaliser, so both kinds of row share one table and one loop.
    struct Case {
        const char* name;
        bool live;
        const char* in;
        const char* out;
    };
    // Two cases show the order in which spellings are tried. For history, message_text "Rent" wins
    // over message "old". For a live row, id "abc" is no number and chat_type 7 is no text, so
    // messageId 8 and chatType "group" are taken instead.
    const QList<Case> cases{
        {"history text from message_text", false, R"({"id":4,"message_text":"Rent","message":"old"})",
         R"({"id":4,"message":"Rent","attachments":[],"attachment_url":null,"file_type":null})"},
        {"history file_url", false, R"({"id":5,"message":"See","file_url":"https://s/x.pdf"})",
         R"({"message":"See","attachment_url":"https://s/x.pdf","file_type":null})"},
        {"history first attachment", false,
         R"({"attachments":[{"file_url":"https://s/a.png","file_type":"image"},{"url":"https://s/b.png"}]})",
         R"({"attachment_url":"https://s/a.png","file_type":"image"})"},
        {"history attachments of the wrong kind", false, R"({"attachments":"x"})", R"({"attachments":[],"message":""})"},
        {"live camelCase", true,
         R"({"messageId":"31","chatType":"direct","senderId":5,"senderType":"tenant","recipientId":"12",
             "recipientType":"agent_staff","messageText":"Hello","senderName":"Grace","createdAt":"2026-03-01T10:00:00Z"})",
         R"({"id":31,"chat_type":"direct","sender_id":5,"sender_type":"tenant","recipient_id":12,"recipient_type":"agent_staff",
             "message_text":"Hello","message":"Hello","sender_name":"Grace","created_at":"2026-03-01T10:00:00Z",
             "attachments":[],"read_by":{}})"},
        {"live: a key that does not qualify gives way", true, R"({"id":"abc","messageId":8,"chat_type":7,"chatType":"group"})",
         R"({"id":8,"chat_type":"group"})"},
        {"live top-level file_url is no attachment", true, R"({"id":9,"message":"x","file_url":"https://s/y.png"})",
         R"({"message":"x","file_url":"https://s/y.png"})"},
        {"live attachment", true, R"({"id":9,"attachments":[{"url":"https://s/z.png","type":"image"}],"read_by":{"tenant_5":"t"}})",
         R"({"attachment_url":"https://s/z.png","file_type":"image","read_by":{"tenant_5":"t"}})"},
    };
    for (const Case& c : cases) {
        const QJsonObject row = c.live ? ChatRows::_normaliseRealtimeChatPayload(obj(c.in)) : ChatRows::_normaliseHistoryRow(obj(c.in));
        const QJsonObject want = obj(c.out);
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(row.value(it.key()), it.value()) << c.name << ": " << it.key().toStdString() << " in " << show(row);
    }
    // Undefined means the key is left out altogether. This differs from a history row without a
    // file, where attachment_url is there and null.
    EXPECT_TRUE(ChatRows::_normaliseRealtimeChatPayload(obj(R"({"file_url":"https://s/y.png"})"))
                    .value("attachment_url")
                    .isUndefined());
}

TEST(ChatRows, KeysAndTheSendersTick)
{
    // With a plain type and id the key always exists; the JSON form below answers an optional, as
    // either value may be missing.
    EXPECT_EQ(ChatRows::userKey("agent_staff", 7), "agent_staff_7");
    EXPECT_EQ(ChatRows::userKey(QJsonValue("tenant"), QJsonValue("42")), QStringLiteral("tenant_42"));
    EXPECT_FALSE(ChatRows::userKey(QJsonValue("tenant"), QJsonValue()).has_value());
    // A group is keyed by its group id alone, a direct conversation by the partner's type and id;
    // without the id that its kind needs there is no key.
    EXPECT_EQ(ChatRows::conversationKey("group", 9, "", std::nullopt), QStringLiteral("group_9"));
    EXPECT_EQ(ChatRows::conversationKey("direct", std::nullopt, "landlord", 3), QStringLiteral("landlord_3"));
    EXPECT_FALSE(ChatRows::conversationKey("group", std::nullopt, "", std::nullopt).has_value());
    // The read map may arrive as JSON text inside a string. Text that holds an array instead of an
    // object counts as nobody having read.
    EXPECT_EQ(ChatRows::readByOf(QJsonValue(R"({"tenant_5":"t"})")), obj(R"({"tenant_5":"t"})"));
    EXPECT_TRUE(ChatRows::readByOf(QJsonValue("[1]")).isEmpty());

    // One row as the sender sees it, and whether its tick should show the message as read.
    struct Tick {
        const char* row;
        bool read;
    };
    // In the first two cases the recipient's key is tenant_5. The first map holds it, so the
    // message is read; the second holds only tenant_6, so it is not. A direct row that names no
    // recipient has no key to look for, and there one entry is enough.
    const QList<Tick> ticks{
        {R"({"chat_type":"direct","recipient_type":"tenant","recipient_id":5,"read_by":{"tenant_5":"t"}})", true},
        {R"({"chat_type":"direct","recipient_type":"tenant","recipient_id":5,"read_by":{"tenant_6":"t"}})", false},
        {R"({"chat_type":"direct","recipient_type":"tenant","recipient_id":5,"read_by":"{\"tenant_5\":\"t\"}"})", true},
        {R"({"chat_type":"direct","read_by":{"tenant_6":"t"}})", true},
        {R"({"chat_type":"group","read_by":{"tenant_6":"t"}})", true},
        {R"({"chat_type":"group","read_by":{}})", false},
        // Only a direct message waits for its recipient's own entry.
        {R"({"recipient_type":"tenant","recipient_id":5,"read_by":{"tenant_6":"t"}})", true},
        {R"({"chat_type":"broadcast","recipient_type":"tenant","recipient_id":5,"read_by":{"tenant_6":"t"}})", true},
        {R"({"recipient_type":"tenant","recipient_id":5,"read_by":{}})", false},
    };
    for (const Tick& t : ticks)
        EXPECT_EQ(ChatRows::isReadForSenderTick(obj(t.row)), t.read) << t.row;
}
