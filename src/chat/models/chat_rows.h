#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Chat keeps its data as the back end's JSON rows: conversations, groups,
// messages, members, media, receipts. These pure rules make rows from
// different sources look alike and name users and conversations; the
// controller and the screens share them.
//
// User key: user type, "_", user id (tenant_42, agent_staff_7): the key of
// the presence map, of a conversation's typists and of a message's read_by.
// Conversation key: "group_" and the group id, or the direct partner's user key.
namespace ChatRows {

// The signed-in user as a row is judged against.
struct Me {
    std::optional<qint64> id;
    std::optional<QString> type;
};

// An integer kept, anything else parsed from its text form (an integer text
// only, no blanks); none otherwise.
std::optional<qint64> intOf(const QJsonValue& value);
// A JSON value as an integer or null.
QJsonValue intOrNull(const QJsonValue& value);
// Text of a value as a key part: a text as is, an integer in decimal, true
// or false; empty for null and absent.
QString textOf(const QJsonValue& value);

QString userKey(const QString& userType, qint64 userId);
// None unless both parts are there.
std::optional<QString> userKey(const QJsonValue& userType, const QJsonValue& userId);
QString groupKey(qint64 groupId);
// "group_<id>" for a group with an id; the partner's user key for a direct chat; none otherwise.
std::optional<QString> conversationKey(const QString& chatType, std::optional<qint64> groupId,
                                       const QString& partnerType, std::optional<qint64> partnerId);

// A read_by value as an object: an object as is, a text holding an object
// decoded, anything else an empty object.
QJsonObject readByOf(const QJsonValue& value);

// Every conversation row of a chat list page: chat_type ("direct" when
// none), the ids as integers or null under their snake_case keys, is_online
// (true only for true or 1), the partner of a direct row (the recipient when
// the signed-in user sent the latest message, else the sender), name,
// last_message and last_message_at. Other keys stay.
QList<QJsonObject> _normaliseChatList(const QList<QJsonObject>& rows, const Me& me);
QJsonObject _normaliseChatRow(QJsonObject row, const Me& me);

// The display name of a conversation row: the first non-blank of group_name,
// partner_name, contact_name, full_name, name, "first last"; else
// "<Partner type> #<id>" ("Agent staff #7"); else "Unknown". A blank partner
// type counts as none.
QString _resolveChatName(const QJsonObject& row);

// Message rows of the history and media pages: message, attachments,
// attachment_url and file_type written (the latter two possibly null); ids
// as sent.
QList<QJsonObject> _normaliseHistory(const QList<QJsonObject>& rows);
QJsonObject _normaliseHistoryRow(QJsonObject row);

// A "new_chat_message" payload as a message row: camelCase or snake_case
// keys under their snake_case names (ids as integers, the rest texts only),
// message, attachments, attachment_url and file_type from the attachments
// (never from a top-level file_url), read_by.
QJsonObject _normaliseRealtimeChatPayload(const QJsonObject& payload);

// The sender's tick shows read: read_by is a non-empty object and, for a
// direct message that names its recipient, holds the recipient's user key.
bool isReadForSenderTick(const QJsonObject& message);

// The row was sent by the signed-in user (same id and type).
bool isMine(const QJsonObject& message, const Me& me);

} // namespace ChatRows
