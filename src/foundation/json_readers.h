#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Lenient readers for the loose types the back end sends.
std::optional<bool> boolFromJson(const QJsonValue& value);
std::optional<qint64> intFromJson(const QJsonValue& value);

// A date-time as the back end writes it, down to the microsecond (QDateTime
// itself stops at the millisecond).
struct JsonDateTime {
    QDateTime at;         // to the millisecond; UTC when the text had a zone, else local
    int extraMicros = 0;  // 0..999, the microseconds below `at`'s millisecond

    bool isUtc() const { return at.timeSpec() == Qt::UTC; }
    // yyyy-MM-ddTHH:mm:ss.mmm, three more digits when there are microseconds,
    // "Z" for UTC; years outside 0..9999 as a signed six-digit year.
    QString toIsoString() const;
    bool operator==(const JsonDateTime& o) const { return at == o.at && extraMicros == o.extraMicros; }
};

// The lenient readers of number and date fields that record families share.
namespace JsonReaders {
// Whether a text after "0x" reads as hexadecimal.
enum class HexText { read, refused };
// Null none; an integer as is; a real truncated toward zero; a text holding a
// decimal integer (or hexadecimal after "0x", unless refused), optionally
// signed, blanks around ignored; anything else none ("012" is twelve, "12.5"
// is none).
std::optional<qint64> _toInt(const QJsonValue& value, HexText hex = HexText::read);
// Null none; a number as a real; a decimal text (blanks around ignored,
// exponent form accepted); anything else none.
std::optional<double> _toDouble(const QJsonValue& value);
// The money rule of the strict records: as _toDouble, but a text must be a
// plain decimal ("1500.50"); an exponent ("1e3") or grouping ("1,500") gives none.
std::optional<double> _toPlainDecimal(const QJsonValue& value);
// A non-blank ISO-8601 text, read untrimmed: yyyy-MM-dd or yyyyMMdd (four to
// six year digits, optionally signed), then "T" or a blank and a time
// (hours, optional minutes, seconds, fraction after "." or ","), then an
// optional "Z" or offset. A zone gives UTC, no zone local time, a date alone
// local midnight. Anything else, padded texts included, is none.
std::optional<JsonDateTime> _toDateTime(const QJsonValue& value);
// The same rule on a text.
std::optional<JsonDateTime> parseIsoDateTime(const QString& text);
// A whole number, or a text holding a decimal integer (blanks around
// allowed); a fraction or anything else gives none.
std::optional<qint64> wholeNumberOf(const QJsonValue& value);
}

// A record's JSON as compact text with its keys in the record's own order
// (QJsonObject sorts them): `keys` first, any others after, sorted.
QByteArray orderedJsonText(const QJsonObject& object, const QStringList& keys);

namespace TypeHelpers {
std::optional<qint64> parseInt(const QJsonValue& value);
}

// Conveniences for record readers: a missing or odd field becomes empty.
namespace json {
QString str(const QJsonValue& value);                 // text, number as written, else ""
std::optional<double> number(const QJsonValue& value); // number or numeric text
// A row's `id` in text form (blanks around dropped) as a whole number that
// may stand in a path; none otherwise (the row offers no link or action).
std::optional<qint64> rowId(const QJsonObject& row);
// The first of `rows` whose `rowId` is `id`; none when `id` is none or unlisted.
std::optional<QJsonObject> rowWithId(const QList<QJsonObject>& rows, std::optional<qint64> id);
}
