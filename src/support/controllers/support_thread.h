#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The rules of a ticket's conversation that every portal's ticket page
// shares: the optimistic local row of a reply, how a thread replacement
// keeps the local rows still in flight, and how a reply's text is checked.
namespace SupportThread {

inline constexpr int maxReplyLength = 5000;

// "local_" and the epoch milliseconds; later calls never repeat an earlier id.
QString newClientId();
// The local row of a reply being sent ("sending"), keyed by its client id.
QJsonObject localRow(const QString& clientId, const QString& text, const QString& senderType,
                     const QString& senderName = QStringLiteral("You"));

// The text to send (trimmed), or none when it trims to nothing.
std::optional<QString> replyText(const QString& typed);
// The refusal of a text that is too long (counted in UTF-16 units), else none.
std::optional<QString> lengthError(const QString& trimmed);

// The back end's rows, then the local rows of `held` that are still
// "sending" or "failed" (a "sent" one gives way to the back end's copy).
QList<QJsonObject> replaced(const QList<QJsonObject>& held, const QList<QJsonObject>& arrived);

// Appends the rows of `arrived` whose `id` is not among the ids of `held`
// (compared as JSON values); rows without an id always join.
template <class Row, class JsonOf>
void appendUnseen(QList<Row>& held, const QList<Row>& arrived, JsonOf jsonOf)
{
    QList<QJsonValue> ids;
    for (const Row& r : held)
        if (jsonOf(r).contains(QStringLiteral("id")))
            ids.append(jsonOf(r).value(QStringLiteral("id")));
    for (const Row& r : arrived) {
        const QJsonValue id = jsonOf(r).value(QStringLiteral("id"));
        if (id.isUndefined() || !ids.contains(id))
            held.append(r);
    }
}

// Sets the delivery status of the row of `clientId`; false when it is no longer there.
bool markDelivery(QList<QJsonObject>& rows, const QString& clientId, const QString& status);

// The index of the first row with this client id, or -1.
int indexOfClient(const QList<QJsonObject>& rows, const QString& clientId);
// A row's delivery status ("sent" when it has none).
QString deliveryOf(const QJsonObject& row);

// The agency's side of a thread: "staff" or "agent", in any letter case.
bool isAgencySide(const QJsonObject& row);
// The text shown: `message`, else `content`, else "N/A".
QString textOf(const QJsonObject& row);

// An id's text form, by which rows are matched: a text as it is, an integer
// in decimal; a number with a fraction keeps it ("7.5").
std::optional<QString> idText(const QJsonValue& id);
// The whole number an id's text form spells, or none.
std::optional<qint64> wholeId(const QJsonValue& id);

// The messages a ticket carries: `messages`, else `metadata.messages`;
// objects only. `present` tells whether the ticket carries a list at all
// (a `messages` key or a `metadata` object), so a ticket without one leaves
// the thread as it was.
QList<QJsonObject> extractMessages(const QJsonObject& ticket, bool* present = nullptr);

// A ticket list's rows inside an answer's `data`: `data.data`, else
// `data.items`, else none. A row that is not an object fails the whole
// answer ("Unexpected type for a <noun> in the server's answer.").
QList<QJsonObject> listRows(const QJsonObject& data, const QString& noun);

} // namespace SupportThread
