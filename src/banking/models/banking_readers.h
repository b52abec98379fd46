#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The lenient readers of the banking records. Numbers, flags and dates accept
// the several forms the back end sends; a text field holding anything but a
// text rejects the whole answer (JsonTypeError).
namespace bankingjson {

// A whole number, a number truncated toward zero, or a text in decimal
// (optional sign, blanks around ignored) or hexadecimal with "0x".
std::optional<qint64> parseInt(const QJsonValue& value);
// Any number, or a text in decimal or exponent notation.
std::optional<double> _parseDouble(const QJsonValue& value);
// An amount: a number, or a text in decimal or exponent notation, held
// exactly; anything else (or an amount out of bound) none.
std::optional<Money> money(const QJsonValue& value);
// true/false; a number (true unless zero); a text (true only for "true" in
// any case or "1"; every other text false).
std::optional<bool> _parseBool(const QJsonValue& value);
// A whole number of milliseconds (local time), or ISO-8601 text (a blank may
// stand for "T"; a zone makes it UTC, else local). Raises JsonTypeError for
// a whole number out of the representable range.
std::optional<QDateTime> _parseDate(const QJsonValue& value);
// A text field: absent or null gives none, any other kind raises JsonTypeError.
std::optional<QString> text(const QJsonObject& json, const QString& key);

// The object elements of a list value read as records; anything else: none.
template <class R>
QList<R> _mapList(const QJsonValue& value)
{
    QList<R> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue& e : value.toArray())
        if (e.isObject())
            out.append(R::fromJson(e.toObject()));
    return out;
}

// Writers: absent values as null, dates as ISO-8601 text.
QJsonValue orNull(const std::optional<qint64>& v);
QJsonValue orNull(const std::optional<double>& v);
QJsonValue orNull(const std::optional<Money>& v);
QJsonValue orNull(const std::optional<bool>& v);
QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<QDateTime>& v);

} // namespace bankingjson
