#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

// A JSON value of the wrong kind for a record field. Not an AppException on
// purpose: callers word it ("Login error: ...") or treat it as a missing record.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record readers, in two forms with the same names. In both, null and
// absent give none. The strict form (records that must not guess, and every
// field a Part says fails the whole answer) throws JsonTypeError for a value
// of the wrong kind; the lenient form reads it as none and also takes numbers,
// flags and dates written as text.
namespace strictjson {
std::optional<QString> text(const QJsonObject& json, const QString& key);
std::optional<qint64> integer(const QJsonObject& json, const QString& key);
std::optional<bool> flag(const QJsonObject& json, const QString& key);
// A JSON number as a real (a text holding digits is the wrong kind).
std::optional<double> real(const QJsonObject& json, const QString& key);
// An ISO-8601 date or date-time text; a date alone is the start of that local
// day. A text that is no date throws as the wrong kind does.
std::optional<QDateTime> timestamp(const QJsonObject& json, const QString& key);
// As timestamp, but a text that is no date gives none (another kind still throws).
std::optional<QDateTime> timestampOrNone(const QJsonObject& json, const QString& key);
// A nested record's object.
std::optional<QJsonObject> object(const QJsonObject& json, const QString& key);
// A list kept as sent.
std::optional<QJsonArray> array(const QJsonObject& json, const QString& key);
// A list whose every element is an object (one that is not fails the read).
std::optional<QList<QJsonObject>> objects(const QJsonObject& json, const QString& key);
QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<qint64>& v);
QJsonValue orNull(const std::optional<bool>& v);
QJsonValue orNull(const std::optional<double>& v);
QJsonValue orNull(const std::optional<Money>& v);
// The ISO-8601 date-time text (with milliseconds), or null.
QJsonValue orNull(const std::optional<QDateTime>& v);
}

namespace lenientjson {
// A text; any other kind gives none.
std::optional<QString> text(const QJsonObject& json, const QString& key);
// A number (truncated) or an integer text (decimal, or hexadecimal after "0x"; blanks around ignored).
std::optional<qint64> integer(const QJsonObject& json, const QString& key);
// A boolean, a number (non-zero is true), or "true"/"false"/"1"/"0" in any case.
std::optional<bool> flag(const QJsonObject& json, const QString& key);
// A number, or a decimal text.
std::optional<double> real(const QJsonObject& json, const QString& key);
// An ISO-8601 text (JsonReaders::_toDateTime); anything else gives none.
std::optional<QDateTime> timestamp(const QJsonObject& json, const QString& key);
std::optional<QJsonObject> object(const QJsonObject& json, const QString& key);
std::optional<QJsonArray> array(const QJsonObject& json, const QString& key);
// The object elements of a list; others are skipped.
std::optional<QList<QJsonObject>> objects(const QJsonObject& json, const QString& key);
}
