/*
 * Reshapes JSON rows from the chat list, the history and realtime payloads so that they carry the
 * same keys, and derives user and conversation keys from them. The small readers intOf, textOf and
 * chatFirstPresent decide what counts as a value, and the normalisers are built on them. Each
 * normaliser works on its own copy of a row and returns it, leaving the caller's row as it was.
 * Within a normaliser the order of steps matters, since later steps read keys that earlier ones
 * wrote.
 */
#include "chat/models/chat_rows.h"

#include "foundation/http/api_path.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace ChatRows {

namespace {

// An empty text, 0 and false count as present, which decides where every fallback below stops.
bool chatValueMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The first of the keys that holds something.
QJsonValue chatFirstPresent(const QJsonObject& row, std::initializer_list<const char*> keys)
{
    // The order of the keys is their precedence. A row with message_text "" and last_message "Hi"
    // gives "", because the empty text is already a value.
    for (const char* key : keys) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (!chatValueMissing(v))
            return v;
    }
    return QJsonValue(QJsonValue::Null);
}

// Gives an empty object for an empty list and for a first element that is no object, so later
// lookups in it just find nothing.
QJsonObject chatFirstAttachment(const QJsonArray& attachments)
{
    return attachments.isEmpty() ? QJsonObject() : attachments.first().toObject();
}

// Narrower than textOf: a boolean gives no text here, so a name of true is passed over instead of
// being shown as "true".
QString chatNameText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return textOf(v);
    return {};
}

} // namespace

std::optional<qint64> intOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^53, up to which a double holds every whole number exactly,
        // so the cast neither rounds nor overflows. 42.0 gives 42; 2.5 and 1e16 give none.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    if (value.isString())
        return ApiPath::strictInteger(value.toString());
    return std::nullopt;
}

QJsonValue intOrNull(const QJsonValue& value)
{
    const auto n = intOf(value);
    return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
}

QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The same test as in intOf, so a JSON 42 and the text "42" make the same key part. Other
        // numbers are written with 17 significant digits, enough to read the same double back.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects end here too, as empty text.
    default:
        return {};
    }
}

QString userKey(const QString& userType, qint64 userId) { return userType + QLatin1Char('_') + QString::number(userId); }

std::optional<QString> userKey(const QJsonValue& userType, const QJsonValue& userId)
{
    const QString type = textOf(userType);
    const QString id = textOf(userId);
    // An empty part would give a key such as "tenant_" that names nobody, so there is no key at
    // all. The id is not required to be an integer here.
    if (type.isEmpty() || id.isEmpty())
        return std::nullopt;
    return type + QLatin1Char('_') + id;
}

QString groupKey(qint64 groupId) { return QStringLiteral("group_") + QString::number(groupId); }

std::optional<QString> conversationKey(const QString& chatType, std::optional<qint64> groupId,
                                       const QString& partnerType, std::optional<qint64> partnerId)
{
    // A group without an id gives none rather than falling through to the partner. Any chat type
    // other than "group" is treated as direct.
    if (chatType == QLatin1String("group"))
        return groupId ? std::optional<QString>(groupKey(*groupId)) : std::nullopt;
    if (!partnerType.isEmpty() && partnerId)
        return userKey(partnerType, *partnerId);
    return std::nullopt;
}

QJsonObject readByOf(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        // Text that is not valid JSON, or that holds an array, leaves doc without an object and
        // ends as an empty result, which callers read as nobody having read the message.
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return {};
}

QString _resolveChatName(const QJsonObject& row)
{
    for (const char* key : {"group_name", "partner_name", "contact_name", "full_name", "name"}) {
        // Trimming comes before the test, so a name of blanks is skipped and the next key gets its
        // turn.
        const QString text = chatNameText(row.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    const QJsonValue first = row.value(QStringLiteral("first_name"));
    const QJsonValue last = row.value(QStringLiteral("last_name"));
    if (!chatValueMissing(first) || !chatValueMissing(last)) {
        // One part is enough: with only last_name "Smith" the join is " Smith", and trimming
        // removes the leading space.
        const QString joined = (chatNameText(first) + QLatin1Char(' ') + chatNameText(last)).trimmed();
        if (!joined.isEmpty())
            return joined;
    }
    const QString partnerType = textOf(row.value(QStringLiteral("partner_type"))).trimmed();
    const QString partnerId = textOf(row.value(QStringLiteral("partner_id")));
    if (!partnerType.isEmpty() && !partnerId.isEmpty()) {
        QString label = partnerType;
        label.replace(QLatin1Char('_'), QLatin1Char(' '));
        // Indexing the first character relies on the emptiness test above. "agent_staff" with id 7
        // becomes "Agent staff #7".
        label[0] = label[0].toUpper();
        return label + QStringLiteral(" #") + partnerId;
    }
    return QStringLiteral("Unknown");
}

QJsonObject _normaliseChatRow(QJsonObject row, const Me& me)
{
    const QJsonValue typeValue = chatFirstPresent(row, {"chat_type", "chatType"});
    const QString chatType = typeValue.isString() ? typeValue.toString() : QStringLiteral("direct");
    // Done first because the partner is worked out from these integers. The first key present
    // decides even if it is no integer: sender_id 2.5 beside senderId 5 gives null.
    for (const auto& [snake, camel] : {std::pair{"sender_id", "senderId"}, std::pair{"recipient_id", "recipientId"},
                                       std::pair{"group_id", "groupId"}, std::pair{"message_id", "messageId"}})
        row.insert(QLatin1String(snake), intOrNull(chatFirstPresent(row, {snake, camel})));
    const QJsonValue online = row.value(QStringLiteral("is_online"));
    row.insert(QStringLiteral("is_online"), online == QJsonValue(true) || (online.isDouble() && online.toDouble() == 1));
    if (chatType == QLatin1String("direct")) {
        const auto senderId = intOf(row.value(QStringLiteral("sender_id")));
        const QJsonValue senderType = row.value(QStringLiteral("sender_type"));
        // The partner must be the same whoever wrote last. For me as tenant 42, a message from
        // tenant 42 to staff 7 takes the recipient, and the answer from staff 7 takes the sender;
        // both give staff 7.
        const bool sentByMe = senderId && me.id && *senderId == *me.id && senderType.isString() && me.type
                              && senderType.toString() == *me.type;
        const QJsonValue partnerId = row.value(sentByMe ? QStringLiteral("recipient_id") : QStringLiteral("sender_id"));
        const QJsonValue partnerType =
            row.value(sentByMe ? QStringLiteral("recipient_type") : QStringLiteral("sender_type"));
        row.insert(QStringLiteral("partner_id"), partnerId);
        // Inserting an undefined value would remove the key from a QJsonObject, so null is written
        // to keep partner_type present on every direct row.
        row.insert(QStringLiteral("partner_type"), chatValueMissing(partnerType) ? QJsonValue(QJsonValue::Null) : partnerType);
    }
    row.insert(QStringLiteral("chat_type"), chatType);
    // Must follow the partner fields, since a row without any name is labelled from partner_type
    // and partner_id.
    row.insert(QStringLiteral("name"), _resolveChatName(row));
    const QJsonValue text = chatFirstPresent(row, {"message_text", "last_message"});
    row.insert(QStringLiteral("last_message"), text.isString() ? text.toString() : textOf(text));
    // created_at wins when both times are present; with neither, the key holds null.
    row.insert(QStringLiteral("last_message_at"), chatFirstPresent(row, {"created_at", "last_message_at"}));
    return row;
}

QList<QJsonObject> _normaliseChatList(const QList<QJsonObject>& rows, const Me& me)
{
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows)
        out.append(_normaliseChatRow(row, me));
    return out;
}

QJsonObject _normaliseHistoryRow(QJsonObject row)
{
    const QJsonValue text = chatFirstPresent(row, {"message_text", "message"});
    row.insert(QStringLiteral("message"), text.isString() ? text.toString() : textOf(text));
    const QJsonValue list = row.value(QStringLiteral("attachments"));
    // Anything but an array, null included, becomes an empty array, so readers can loop over it
    // without a test.
    const QJsonArray attachments = list.isArray() ? list.toArray() : QJsonArray();
    row.insert(QStringLiteral("attachments"), attachments);
    const QJsonObject first = chatFirstAttachment(attachments);
    QJsonValue url = chatFirstPresent(row, {"attachment_url", "file_url"});
    // The row's own address wins, even an empty text; the first attachment is asked only when the
    // row has none. The file type below follows the same rule.
    if (chatValueMissing(url))
        url = chatFirstPresent(first, {"url", "file_url"});
    row.insert(QStringLiteral("attachment_url"), url);
    QJsonValue kind = row.value(QStringLiteral("file_type"));
    if (chatValueMissing(kind))
        kind = chatFirstPresent(first, {"type", "file_type"});
    row.insert(QStringLiteral("file_type"), kind);
    return row;
}

QList<QJsonObject> _normaliseHistory(const QList<QJsonObject>& rows)
{
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows)
        out.append(_normaliseHistoryRow(row));
    return out;
}

QJsonObject _normaliseRealtimeChatPayload(const QJsonObject& payload)
{
    // Values are mostly read from payload and written to row, so an insert here cannot change what
    // a later lookup in payload finds.
    QJsonObject row = payload;
    for (const auto& [snake, camel] : {std::pair{"id", "messageId"}, std::pair{"group_id", "groupId"},
                                       std::pair{"sender_id", "senderId"}, std::pair{"recipient_id", "recipientId"}})
        for (const char* key : {snake, camel})
            if (const auto n = intOf(payload.value(QLatin1String(key)))) {
                // Unlike _normaliseChatRow, a key that is no integer is passed over: sender_id 2.5
                // beside senderId 5 gives 5. If neither key holds an integer, the row keeps what
                // the payload sent.
                row.insert(QLatin1String(snake), *n);
                break;
            }
    for (const auto& [snake, camel] :
         {std::pair{"created_at", "createdAt"}, std::pair{"chat_type", "chatType"}, std::pair{"sender_type", "senderType"},
          std::pair{"recipient_type", "recipientType"}, std::pair{"message_text", "messageText"},
          std::pair{"sender_name", "senderName"}, std::pair{"sender_email", "senderEmail"}})
        for (const char* key : {snake, camel})
            if (const QJsonValue v = payload.value(QLatin1String(key)); v.isString()) {
                // A value that is no text is not carried over to the snake_case name, though it
                // stays in the row under the key it came with.
                row.insert(QLatin1String(snake), v);
                break;
            }
    const QJsonValue message = payload.value(QStringLiteral("message"));
    // Read from row, not payload, so that a text sent as messageText is found under its new name.
    // It is used only when message is no text; an empty message still wins.
    const QJsonValue messageText = row.value(QStringLiteral("message_text"));
    row.insert(QStringLiteral("message"), message.isString()       ? message.toString()
                                          : messageText.isString() ? messageText.toString()
                                                                   : QString());
    const QJsonValue list = payload.value(QStringLiteral("attachments"));
    const QJsonArray attachments = list.isArray() ? list.toArray() : QJsonArray();
    row.insert(QStringLiteral("attachments"), attachments);
    // Without attachments, attachment_url and file_type stay as the payload sent them and may be
    // absent, whereas _normaliseHistoryRow always writes both.
    if (!attachments.isEmpty()) {
        const QJsonObject first = chatFirstAttachment(attachments);
        QJsonValue url = payload.value(QStringLiteral("attachment_url"));
        if (chatValueMissing(url))
            url = chatFirstPresent(first, {"url", "file_url"});
        row.insert(QStringLiteral("attachment_url"), url);
        QJsonValue kind = payload.value(QStringLiteral("file_type"));
        if (chatValueMissing(kind))
            kind = chatFirstPresent(first, {"type", "file_type"});
        row.insert(QStringLiteral("file_type"), kind);
    }
    // A new message starts with no readers. A read_by that was sent, even null, is left alone, as
    // readByOf copes with any form.
    if (!payload.contains(QStringLiteral("read_by")))
        row.insert(QStringLiteral("read_by"), QJsonObject());
    return row;
}

bool isReadForSenderTick(const QJsonObject& message)
{
    const QJsonObject readBy = readByOf(message.value(QStringLiteral("read_by")));
    if (readBy.isEmpty())
        return false;
    // In any chat not marked "direct", a single reader is enough, and a row without chat_type
    // falls under this too.
    if (message.value(QStringLiteral("chat_type")).toString() != QLatin1String("direct"))
        return true;
    const auto recipient = userKey(message.value(QStringLiteral("recipient_type")),
                                   message.value(QStringLiteral("recipient_id")));
    // For a direct message to tenant 42, read_by must hold "tenant_42"; an entry for "staff_7"
    // alone does not count. Without a recipient key there is nothing to compare, so any reader
    // will do.
    return !recipient || readBy.contains(*recipient);
}

bool isMine(const QJsonObject& message, const Me& me)
{
    // While the signed-in user's id or type is unknown, no message counts as their own.
    if (!me.id || !me.type)
        return false;
    const auto senderId = intOf(message.value(QStringLiteral("sender_id")));
    // The type is compared as well because tenant 7 and staff 7 are different users with the same
    // id.
    return senderId && *senderId == *me.id && message.value(QStringLiteral("sender_type")).toString() == *me.type;
}

} // namespace ChatRows
