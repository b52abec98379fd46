/*
 * Builds what one entry of the conversation lists shows, from a row and the presence and typing
 * maps. directLine and groupLine each fill a Line: they look up the maps by the ChatRows keys,
 * turn the row's time into text with timeLabel and ask markOf for the delivery mark.
 * accessibleText later joins the filled parts of that Line into one sentence. Nothing is kept
 * between calls, and the present moment comes in as an argument.
 */
#include "chat/models/chat_list_rows.h"

#include "chat/models/chat_labels.h"
#include "foundation/formatting/date_utils.h"

namespace ChatListRows {

namespace {

// A count that is absent or no whole number, such as 2.5, reads as 0.
int numberOf(const QJsonValue& value) { return int(ChatRows::intOf(value).value_or(0)); }

// The fallback stands in for null or absent only. An empty text stays empty, so callers that want
// another key in that case must test for it themselves.
QString textOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    const QJsonValue v = row.value(key);
    return v.isNull() || v.isUndefined() ? fallback : ChatRows::textOf(v);
}

} // namespace

QString timeLabel(const QJsonValue& lastMessageAt, const QDateTime& now)
{
    if (!lastMessageAt.isString())
        return {};
    const std::optional<QDateTime> t = ChatLabels::parseTime(lastMessageAt.toString());
    if (!t)
        return {};
    // Calendar days are compared, not elapsed hours: a message of 23:50 read at 00:10 already says
    // "Yesterday". A day after today gets the full date.
    const QDate day = t->date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return t->toString(QStringLiteral("HH:mm"));
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return t->toString(QStringLiteral("dd/MM/yyyy"));
}

Mark markOf(const QJsonObject& row, const ChatRows::Me& me)
{
    // Both parts are needed, as the same id can occur under two user types. With me.id known to be
    // set, a row without a sender id cannot match by both being empty.
    if (!me.id || !me.type)
        return Mark::None;
    const QJsonValue senderType = row.value(QStringLiteral("sender_type"));
    const std::optional<qint64> senderId = ChatRows::intOf(row.value(QStringLiteral("sender_id")));
    if (!senderType.isString() || senderType.toString() != *me.type || senderId != me.id)
        return Mark::None;
    const QString status = textOr(row, QStringLiteral("delivery_status"), QStringLiteral("sent"));
    if (status == QLatin1String("failed"))
        return Mark::Failed;
    if (status == QLatin1String("sending"))
        return Mark::Sending;
    // Reached for any status but "failed" and "sending", which therefore win over read_by. One
    // entry in read_by is enough for Read.
    return ChatRows::readByOf(row.value(QStringLiteral("read_by"))).isEmpty() ? Mark::Sent : Mark::Read;
}

QString Line::accessibleText() const
{
    QStringList parts{name};
    if (!presence.isEmpty())
        parts << presence;
    if (!besideName.isEmpty())
        parts << besideName;
    if (unread > 0)
        parts << QStringLiteral("%1 unread").arg(unread);
    // Typing text takes the place of the last message, so a line reads "Anna, online, 2 unread,
    // Hello, 14:05" until somebody types.
    if (!typing.isEmpty())
        parts << typing;
    else if (!lastMessage.isEmpty())
        parts << lastMessage;
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral(", "));
}

Line directLine(const QJsonObject& row, const QJsonObject& presence, const QJsonObject& typing, const ChatRows::Me& me,
                const Open& open, const QDateTime& now)
{
    Line l;
    l.name = textOr(row, QStringLiteral("name"), QStringLiteral("Unknown Chat"));
    l.letter = ChatLabels::initialOf(l.name);
    const QString partnerType = ChatRows::textOf(row.value(QStringLiteral("partner_type")));
    const std::optional<qint64> partnerId = ChatRows::intOf(row.value(QStringLiteral("partner_id")));
    const std::optional<QString> key = ChatRows::userKey(row.value(QStringLiteral("partner_type")),
                                                         row.value(QStringLiteral("partner_id")));
    // An entry in the map outranks the row: one whose status is not "online" shows the partner
    // offline even if is_online is true. The row's own flag counts only without an entry.
    const QJsonValue entry = key ? presence.value(*key) : QJsonValue();
    l.online = entry.isObject() ? entry.toObject().value(QStringLiteral("status")).toString() == QLatin1String("online")
                                : row.value(QStringLiteral("is_online")) == QJsonValue(true);
    if (l.online) {
        l.presence = QStringLiteral("online");
    } else {
        QString seen = entry.isObject() ? ChatRows::textOf(entry.toObject().value(QStringLiteral("lastSeen"))) : QString();
        if (seen.isEmpty())
            seen = ChatRows::textOf(row.value(QStringLiteral("last_seen")));
        const std::optional<QDateTime> t = ChatLabels::parseTime(seen);
        l.presence = t ? DateUtils::formatLastSeenWhatsAppStyle(*t, now) : QStringLiteral("offline");
    }
    if (key)
        l.typing = typing.value(*key).toString();
    l.lastMessage = textOr(row, QStringLiteral("last_message"), QString());
    l.unread = numberOf(row.value(QStringLiteral("unread_count")));
    l.time = timeLabel(row.value(QStringLiteral("last_message_at")), now);
    // The mark belongs to the last message, so it is left out while typing text is set or when
    // there is no message.
    if (l.typing.isEmpty() && !l.lastMessage.isEmpty())
        l.mark = markOf(row, me);
    // The tests for a non-empty chat type and a present id keep a default Open, with nothing open,
    // from matching a row that lacks the same fields.
    l.selected = open.chatType == ChatRows::textOf(row.value(QStringLiteral("chat_type"))) && !open.chatType.isEmpty()
                 && open.partnerType == partnerType && partnerId && open.partnerId == partnerId;
    return l;
}

Line groupLine(const QJsonObject& row, const QJsonObject& typing, const ChatRows::Me& me, const Open& open,
               const QDateTime& now)
{
    Line l;
    QString name = textOr(row, QStringLiteral("name"), QString());
    if (name.isEmpty())
        name = textOr(row, QStringLiteral("group_name"), QStringLiteral("Unknown Group"));
    l.name = name;
    l.letter = ChatLabels::initialOf(name);
    const std::optional<qint64> groupId = ChatRows::intOf(row.value(QStringLiteral("group_id")));
    if (groupId)
        l.typing = typing.value(ChatRows::groupKey(*groupId)).toString();
    const int members = numberOf(row.value(QStringLiteral("member_count")));
    const int online = numberOf(row.value(QStringLiteral("online_member_count")));
    if (online > 0)
        l.besideName = QStringLiteral("%1 of %2 online").arg(online).arg(members);
    QString last = textOr(row, QStringLiteral("last_message"), QString());
    if (last.isEmpty())
        last = textOr(row, QStringLiteral("message_text"), QString());
    // Noted before lastMessage is filled, because the member line written below is no message and
    // must not get a delivery mark. With 3 of 8 online it reads "3 out of 8 online", with none
    // online "8 members".
    const bool hasLast = !last.isEmpty();
    if (hasLast)
        l.lastMessage = last;
    else if (online > 0)
        l.lastMessage = QStringLiteral("%1 out of %2 online").arg(online).arg(members);
    else
        l.lastMessage = QStringLiteral("%1 members").arg(members);
    l.unread = numberOf(row.value(QStringLiteral("unread_count")));
    l.time = timeLabel(row.value(QStringLiteral("last_message_at")), now);
    if (l.typing.isEmpty() && hasLast)
        l.mark = markOf(row, me);
    l.selected = open.chatType == QLatin1String("group") && groupId && open.groupId == groupId;
    return l;
}

} // namespace ChatListRows
