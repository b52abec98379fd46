/*
 * Works out what the header and contact panel show for the open conversation, from a snapshot of
 * values passed in. _resolveChatDetails() finds the conversation's row in the chat list, settles
 * the name, then picks the status line in order: blocked, typing, presence or members.
 * presenceText() supplies the direct partner's part and looks the row up again itself. No state is
 * held, and `now` is a parameter, so equal input gives equal output.
 */
#include "chat/models/chat_details.h"

#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"
#include "foundation/formatting/date_utils.h"

namespace ChatDetails {

namespace {

// The chat list's row of the open conversation, or none.
std::optional<QJsonObject> openRow(const Input& in)
{
    for (const QJsonObject& row : in.chatList) {
        if (in.chatType == QLatin1String("group")) {
            // The id must be set before it is compared; otherwise a row without a readable group
            // id would equal a missing one.
            if (in.groupId && ChatRows::intOf(row.value(QStringLiteral("group_id"))) == in.groupId)
                return row;
        } else if (row.value(QStringLiteral("partner_type")).toString() == in.partnerType && in.partnerId
                   && ChatRows::intOf(row.value(QStringLiteral("partner_id"))) == in.partnerId) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace

bool blockFlag(const QJsonValue& blockInfo, const QString& key)
{
    return blockInfo.isObject() && blockInfo.toObject().value(key) == QJsonValue(true);
}

QString presenceText(const Input& in, const QDateTime& now)
{
    const std::optional<QJsonObject> row = openRow(in);
    const QString key = in.partnerId ? ChatRows::userKey(in.partnerType, *in.partnerId) : QString();
    const QJsonValue entry = key.isEmpty() ? QJsonValue() : in.userPresence.value(key);
    const bool hasEntry = entry.isObject();
    // A live presence entry decides alone, even against the row: status "offline" beats an
    // `is_online` of true. The row is asked only when there is no entry.
    const bool online = hasEntry ? entry.toObject().value(QStringLiteral("status")).toString() == QLatin1String("online")
                                 : row && row->value(QStringLiteral("is_online")) == QJsonValue(true);
    if (online)
        return QStringLiteral("Online");
    QString lastSeen;
    if (hasEntry)
        lastSeen = ChatRows::textOf(entry.toObject().value(QStringLiteral("lastSeen")));
    // The row's time still helps when the entry has none, for example right after an offline event
    // without `lastSeen`.
    if (lastSeen.isEmpty() && row)
        lastSeen = ChatRows::textOf(row->value(QStringLiteral("last_seen")));
    if (lastSeen.isEmpty())
        return QStringLiteral("Offline");
    const std::optional<QDateTime> t = ChatLabels::parseTime(lastSeen);
    if (!t)
        return QStringLiteral("Offline");
    return DateUtils::formatLastSeenWhatsAppStyle(*t, now);
}

Record _resolveChatDetails(const Input& in, const QDateTime& now)
{
    Record r;
    r.chatType = in.chatType;
    r.partnerType = in.partnerType;
    r.partnerId = in.partnerId;
    r.groupId = in.groupId;
    const std::optional<QJsonObject> row = openRow(in);
    const QJsonValue rowName = row ? row->value(QStringLiteral("name")) : QJsonValue();
    // A row name that is present but empty is used as it is; only a missing or null one gives way
    // to the open chat's name.
    if (row && !rowName.isNull() && !rowName.isUndefined())
        r.name = ChatRows::textOf(rowName);
    else if (!in.activeChatName.isEmpty())
        r.name = in.activeChatName;
    else
        r.name = QStringLiteral("Loading...");
    r.isBlocked = blockFlag(in.blockInfo, QStringLiteral("isBlocked"));

    const bool group = in.chatType == QLatin1String("group");
    const std::optional<QString> conversation =
        ChatRows::conversationKey(group ? in.chatType : QStringLiteral("direct"), in.groupId, in.partnerType, in.partnerId);
    const QString typing = conversation ? ChatRows::textOf(in.typingStatus.value(*conversation)) : QString();
    r.isTyping = !typing.isEmpty();
    if (in.chatType == QLatin1String("direct")) {
        // Blocking outranks typing, so a typing text still held for the partner does not show.
        if (r.isBlocked) {
            r.isTyping = false;
            r.statusText.clear();
        } else {
            r.statusText = r.isTyping ? typing : presenceText(in, now);
        }
    } else {
        // Any other type reads as a group.
        r.statusText = r.isTyping ? typing
                                  : (!in.groupMembersText.isEmpty() ? in.groupMembersText : QStringLiteral("Group Chat"));
    }
    return r;
}

} // namespace ChatDetails
