#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How payment channels (plain JSON maps) and their pick-list rows are read
// and shown.
namespace PaymentChannels {

// The channel types of the pick-list; only "bank" may be chosen.
const QStringList& channelTypes();

// An integer id is used as it is; any other value is read as the text of an
// integer, none when it is not one.
std::optional<qint64> idOf(const QJsonValue& value);
// Active for true, 1, "true" and "1".
bool isActive(const QJsonValue& value);

QString bankLabel(const QJsonObject& row);
QString accountLabel(const QJsonObject& row);
// Rows with an id already seen are dropped; the first stays, order kept.
QList<QJsonObject> withoutRepeatedIds(const QList<QJsonObject>& rows);

// Table cells.
QString typeCell(const QJsonObject& channel);
QString bankCell(const QJsonObject& channel);
QString accountCell(const QJsonObject& channel);
QString shortCodeCell(const QJsonObject& channel);
QString statusCell(const QJsonObject& channel);
// The three lines of a channel's card.
QStringList cardLines(const QJsonObject& channel);

// The create/update body, keys in the order the back end documents.
QJsonObject buildBody(const QString& channelType, const QString& provider, const QString& identifier,
                      qint64 bankAccountId, bool active);

} // namespace PaymentChannels
