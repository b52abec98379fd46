/*
 * Reads loosely typed JSON values into optionals and writes dates and objects back as text. The
 * readers first branch on the JSON type and answer none for what they can't read, so callers need
 * no exception handling. They differ in strictness: some cut off a fraction or accept an exponent
 * where others refuse it, so swapping one for another changes which input is accepted. The number
 * readers keep magnitudes inside the 64-bit range before they convert.
 */
#include "foundation/json_readers.h"

#include "foundation/http/api_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <limits>

// A number is true unless it is zero. Text is matched in any case but not trimmed, so "TRUE" is
// true and " true " gives none.
std::optional<bool> boolFromJson(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        const QString lower = value.toString().toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1"))
            return true;
        if (lower == QLatin1String("false") || lower == QLatin1String("0"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> intFromJson(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Casting a double beyond the 64-bit range is undefined, and 9.2e18 lies just under the
        // limit of about 9.223e18. Within it the fraction is cut toward zero: -2.7 gives -2. The
        // text "12.5" gives none instead.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 v = value.toString().toLongLong(&ok, 10);
        if (ok)
            return v;
    }
    return std::nullopt;
}

namespace TypeHelpers {
std::optional<qint64> parseInt(const QJsonValue& value) { return intFromJson(value); }
}

namespace json {
// Going through str() lets the number 7 and the text " 7 " both reach strictInteger as "7".
std::optional<qint64> rowId(const QJsonObject& row) { return ApiPath::strictInteger(str(row.value(QStringLiteral("id"))).trimmed()); }

std::optional<QJsonObject> rowWithId(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    // Without this test an absent id would equal the absent id of the first row that has none, and
    // that row would be returned.
    if (!id)
        return std::nullopt;
    for (const QJsonObject& row : rows)
        if (rowId(row) == id)
            return row;
    return std::nullopt;
}

QString str(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole doubles under 9.0e15 are exact, so they print as integers: 5.0 gives "5", not an
        // exponent form. Other numbers get 15 significant digits, which hides binary noise: 0.1 +
        // 0.2 gives "0.3".
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::optional<double> number(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}
}

// Writes each member through QJsonDocument, so escaping and number format stay Qt's own. A listed
// key that the object lacks is skipped, not written as null.
QByteArray orderedJsonText(const QJsonObject& object, const QStringList& keys)
{
    QByteArray out("{");
    bool first = true;
    auto put = [&](const QString& key, const QJsonValue& value) {
        if (!first)
            out += ',';
        first = false;
        // A one-element list writes any value, scalars included; its brackets are dropped.
        QByteArray item = QJsonDocument(QJsonArray{QJsonValue(key), value}).toJson(QJsonDocument::Compact);
        item = item.mid(1, item.size() - 2);
        // The comma's place comes from the key's encoded length, so commas or escapes inside the
        // key don't matter. For key a and value 5 the item is "a",5; the key alone in a list takes
        // 5 bytes, less 2 brackets is 3, and index 3 holds the comma that becomes a colon.
        const qsizetype comma = QJsonDocument(QJsonArray{QJsonValue(key)}).toJson(QJsonDocument::Compact).size() - 2;
        item[comma] = ':';
        out += item;
    };
    for (const QString& k : keys)
        if (object.contains(k))
            put(k, object.value(k));
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!keys.contains(it.key()))
            put(it.key(), it.value());
    out += '}';
    return out;
}

QString JsonDateTime::toIsoString() const
{
    const QDate d = at.date();
    const QTime t = at.time();
    const int year = d.year();
    QString y;
    // 2024 is written as "2024", 12345 as "+012345" and -44 as "-000044".
    if (year >= 0 && year <= 9999)
        y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    else
        y = (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out = y + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day()) + QLatin1Char('T') + two(t.hour())
                  + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second()) + QLatin1Char('.')
                  + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (extraMicros > 0)
        out += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    if (isUtc())
        out += QLatin1Char('Z');
    return out;
}

namespace JsonReaders {
namespace {
// Reads an unsigned run of digits; a sign, a blank or an empty text gives none. The result can be
// 2^63, one more than qint64 holds, so that _toInt can still form the lowest negative number.
std::optional<qint64> digitsValue(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (const QChar c : digits) {
        int d = -1;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            return std::nullopt;
        // Tested before multiplying, because an unsigned overflow would wrap silently and pass as
        // a smaller number.
        if (v > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
            return std::nullopt;
        v = v * quint64(base) + quint64(d);
    }
    if (v > quint64(std::numeric_limits<qint64>::max()) + 1)
        return std::nullopt;
    return qint64(v); // the one value past max wraps to min, fixed by the sign below
}
}

std::optional<qint64> _toInt(const QJsonValue& value, HexText hex)
{
    if (value.isDouble())
        return intFromJson(value);
    if (!value.isString())
        return std::nullopt;
    const QString raw = value.toString(); // the view below must not outlive it
    QStringView text = QStringView(raw).trimmed();
    bool negative = false;
    // Takes off one sign at most, so "+-5" leaves "-5" for digitsValue, which refuses it. The sign
    // stands before any prefix: "-0x10" is -16.
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    // "0x" with nothing after it stays in base 10 and fails at the x.
    if (hex == HexText::read && text.size() > 2 && text.front() == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        base = 16;
        text = text.mid(2);
    }
    const auto magnitude = digitsValue(text, base);
    if (!magnitude)
        return std::nullopt;
    const quint64 m = quint64(*magnitude);
    // 9223372036854775808 passes only with a minus sign.
    if (!negative && m > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // Subtracting while unsigned avoids negating the lowest qint64, which would overflow.
    return negative ? qint64(0 - m) : qint64(m);
}

std::optional<double> _toDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString text = value.toString().trimmed();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // An exponent too large for a double, as in "1e999", matches the pattern but fails here.
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<double> _toPlainDecimal(const QJsonValue& value)
{
    // Only a text can break the plain form, so a JSON number goes straight on.
    if (!value.isString())
        return _toDouble(value);
    static const QRegularExpression plain(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(value.toString().trimmed()).hasMatch())
        return std::nullopt;
    return _toDouble(value);
}

std::optional<JsonDateTime> parseIsoDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time and its fraction, 8 the whole zone, 9 to 11 the
    // offset's sign, hours and minutes. The zone sits inside the time part, so a date alone can't
    // carry one. The year first grabs six digits and backs off until month and day fit: "20240115"
    // ends as 2024, 01, 15.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QDate date(year, month, day);
    // The pattern checks digits alone; this refuses days such as 30 February, and year 0, which
    // QDate doesn't have.
    if (!date.isValid() || date.month() != month || date.day() != day)
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Padded or cut to six digits: ".5" becomes 500000 microseconds and ".1234567" becomes 123456,
    // of which 123 ms go into the time and 456 into extraMicros.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int micros = m.captured(7).isEmpty() ? 0 : fraction.toInt();
    // Hours, minutes and seconds have no upper check, so an excess carries over: 24:00:00 is
    // 86400000 ms, midnight of the next day.
    const qint64 msInDay = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + micros / 1000;
    JsonDateTime out;
    out.extraMicros = micros % 1000;
    if (m.captured(8).isEmpty()) {
        QDateTime local(date, QTime(0, 0), Qt::LocalTime);
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(msInDay % 86400000));
        // A time within the day is set directly as clock time. Adding milliseconds to midnight
        // would be off by the shift on a day when the clocks change, so that way is kept for times
        // past the day's end.
        if (msInDay < 86400000 && t.isValid())
            local = QDateTime(date, t, Qt::LocalTime);
        else
            local = local.addMSecs(msInDay);
        out.at = local;
        return out;
    }
    qint64 offsetMs = 0;
    if (!m.captured(9).isEmpty()) {
        const int oh = m.captured(10).toInt();
        const int om = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        offsetMs = (qint64(oh) * 60 + om) * 60000 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 2024-01-15T02:00+03:00 gives 23:00 on 14 January. For
    // a plain Z the offset stays 0.
    out.at = QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(msInDay - offsetMs);
    return out;
}

// Stricter than intFromJson for numbers: 12.0 gives 12, but 12.5 gives none instead of 12.
std::optional<qint64> wholeNumberOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.2e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<JsonDateTime> _toDateTime(const QJsonValue& value)
{
    // A JSON number is not taken as a timestamp; it gives none.
    if (!value.isString())
        return std::nullopt;
    return parseIsoDateTime(value.toString());
}
}
