/*
 * Builds and reads the rows of a support thread as plain JSON objects. A reply being sent gets its
 * id from newClientId and its row from localRow; markDelivery later changes that row's status, and
 * replaced carries the row over a reload while it is still sending or failed. These steps share
 * client_id as their key, which indexOfClient looks up. Further helpers check typed text and read
 * ids, messages and lists from JSON.
 */
#include "support/controllers/support_thread.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"

#include <QDateTime>
#include <QJsonArray>
#include <QVariant>

namespace SupportThread {

QString newClientId()
{
    // Two replies in one millisecond still get ids of their own.
    static qint64 last = 0;
    // A clock set back does not repeat an id either: with last at 1000, a reading of 990 gives
    // local_1001.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now <= last)
        now = last + 1;
    last = now;
    return QStringLiteral("local_") + QString::number(now);
}

QJsonObject localRow(const QString& clientId, const QString& text, const QString& senderType, const QString& senderName)
{
    return QJsonObject{{QStringLiteral("id"), clientId},
                       {QStringLiteral("client_id"), clientId},
                       {QStringLiteral("sender_type"), senderType},
                       {QStringLiteral("sender_name"), senderName},
                       {QStringLiteral("message"), text},
                       {QStringLiteral("created_at"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
                       {QStringLiteral("delivery_status"), QStringLiteral("sending")}};
}

std::optional<QString> replyText(const QString& typed)
{
    const QString text = typed.trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> lengthError(const QString& trimmed)
{
    // size() counts UTF-16 units, so one emoji may count as two; a text of exactly maxReplyLength
    // passes.
    if (trimmed.size() > maxReplyLength)
        return QStringLiteral("Message must not exceed 5000 characters");
    return std::nullopt;
}

QString deliveryOf(const QJsonObject& row)
{
    // A row without a text in this field counts as sent, so replaced does not carry it over.
    const QJsonValue v = row.value(QStringLiteral("delivery_status"));
    return v.isString() ? v.toString() : QStringLiteral("sent");
}

QList<QJsonObject> replaced(const QList<QJsonObject>& held, const QList<QJsonObject>& arrived)
{
    // Arrived rows come first and unfinished held ones follow: held local_1 (sending) and local_2
    // (sent) with arrived A gives A, local_1.
    QList<QJsonObject> out = arrived;
    for (const QJsonObject& row : held) {
        const QString client = row.value(QStringLiteral("client_id")).toString();
        // An empty id cannot be matched: indexOfClient reads an absent client_id as empty text
        // too, so it would hit an unrelated row.
        if (client.isEmpty())
            continue;
        const QString status = deliveryOf(row);
        if ((status == QLatin1String("sending") || status == QLatin1String("failed")) && indexOfClient(out, client) < 0)
            out.append(row);
    }
    return out;
}

bool markDelivery(QList<QJsonObject>& rows, const QString& clientId, const QString& status)
{
    const int at = indexOfClient(rows, clientId);
    if (at < 0)
        return false;
    rows[at].insert(QStringLiteral("delivery_status"), status);
    return true;
}

int indexOfClient(const QList<QJsonObject>& rows, const QString& clientId)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].value(QStringLiteral("client_id")).toString() == clientId)
            return int(i);
    return -1;
}

bool isAgencySide(const QJsonObject& row)
{
    const QString type = row.value(QStringLiteral("sender_type")).toString().toLower();
    return type == QLatin1String("staff") || type == QLatin1String("agent");
}

QString textOf(const QJsonObject& row)
{
    // Only an absent or null message falls through to content; an empty text is returned as it is.
    const QJsonValue message = row.value(QStringLiteral("message"));
    if (!message.isUndefined() && !message.isNull())
        return message.toVariant().toString();
    const QJsonValue content = row.value(QStringLiteral("content"));
    if (!content.isUndefined() && !content.isNull())
        return content.toVariant().toString();
    return QStringLiteral("N/A");
}

std::optional<QString> idText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (!v.isDouble())
        return std::nullopt;
    // Integers skip the double path so that large ids stay exact: 9007199254740993 would turn into
    // 9007199254740992 as a double.
    const QVariant n = v.toVariant();
    if (n.typeId() == QMetaType::LongLong)
        return QString::number(n.toLongLong());
    return QString::number(v.toDouble(), 'g', 17);
}

std::optional<qint64> wholeId(const QJsonValue& v)
{
    // The number 42 and the text "42" become the same text first, so both forms give the same
    // result.
    const std::optional<QString> text = idText(v);
    return text ? ApiPath::strictInteger(*text) : std::nullopt;
}

QList<QJsonObject> extractMessages(const QJsonObject& ticket, bool* present)
{
    QJsonArray list;
    const QJsonValue messages = ticket.value(QStringLiteral("messages"));
    const QJsonValue metadata = ticket.value(QStringLiteral("metadata"));
    if (messages.isArray())
        list = messages.toArray();
    else if (metadata.isObject() && metadata.toObject().value(QStringLiteral("messages")).isArray())
        list = metadata.toObject().value(QStringLiteral("messages")).toArray();
    QList<QJsonObject> out;
    for (const QJsonValue& v : list)
        if (v.isObject())
            out.append(v.toObject());
    // Tells an empty thread from none sent: {"messages": []} or a metadata object gives true, a
    // ticket with neither gives false.
    if (present)
        *present = !out.isEmpty() || ticket.contains(QStringLiteral("messages")) || metadata.isObject();
    return out;
}

QList<QJsonObject> listRows(const QJsonObject& data, const QString& noun)
{
    QJsonArray list;
    if (data.value(QStringLiteral("data")).isArray())
        list = data.value(QStringLiteral("data")).toArray();
    else if (data.value(QStringLiteral("items")).isArray())
        list = data.value(QStringLiteral("items")).toArray();
    QList<QJsonObject> rows;
    for (const QJsonValue& v : list) {
        // One row that is no object fails the whole list, unlike extractMessages, which drops such
        // entries.
        if (!v.isObject())
            throw AppException(QStringLiteral("Unexpected type for a %1 in the server's answer.").arg(noun));
        rows.append(v.toObject());
    }
    return rows;
}

} // namespace SupportThread
