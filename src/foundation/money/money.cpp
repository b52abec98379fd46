/*
 * Reads numbers and texts into whole cents, computes on them and writes them as text. Plain texts
 * and doubles both end in splitDecimal() and centsOf(), where digits are rounded and the bound is
 * applied. Rates become an integer mantissa with a decimal count, so products stay exact in 128
 * bits until roundedQuotient() rounds them once. Refusals leave as MoneyError through refuse();
 * read() and readDouble() turn them into none.
 */
#include "foundation/money/money.h"

#include <QLocale>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace {

[[noreturn]] void refuse(const QString& why) { throw MoneyError(why.toStdString()); }

QString outOfBound()
{
    return QStringLiteral("The amount is beyond 1,000,000,000,000,000.00");
}

// A decimal read into a sign, the whole digits and the fraction digits.
struct Decimal {
    bool negative = false;
    QString whole;
    QString fraction;
};

// Optional sign, digits, at most one point, at least one digit; nothing else.
std::optional<Decimal> splitDecimal(const QString& text)
{
    Decimal d;
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        d.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (point ? d.fraction : d.whole).append(c);
        } else {
            return std::nullopt;
        }
    }
    // "5." and ".5" pass, with an empty fraction or whole part; "", "-" and "." do not.
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        return std::nullopt;
    return d;
}

// Cents of a split decimal, half away from zero; none beyond the bound.
std::optional<qint64> centsOf(const Decimal& d)
{
    QString whole = d.whole;
    // Leading zeros go first, so that the length test below counts only digits that matter.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // The bound, 10^15 units, has 16 digits. Sixteen nines times 100 is still below 10^18, so the
    // arithmetic below cannot overflow before the exact test against maxCents.
    if (whole.size() > 16)
        return std::nullopt;
    qint64 units = 0;
    for (const QChar c : whole)
        units = units * 10 + (c.unicode() - '0');
    // Padding guarantees three digits to index. The third alone decides the rounding: "1.005"
    // gives 100 cents and a 5, hence 101, while "0.0149" gives 1 cent and a 4, hence 1.
    const QString frac = d.fraction + QStringLiteral("000");
    qint64 cents = units * 100 + (frac[0].unicode() - '0') * 10 + (frac[1].unicode() - '0');
    if (frac[2].unicode() >= '5')
        ++cents;
    if (cents > Money::maxCents)
        return std::nullopt;
    return d.negative ? -cents : cents;
}

// Passes `value` through unless the caller's overflow flag is set; the wrapped result of an
// overflow is never returned.
qint64 checked(bool overflowed, qint64 value)
{
    if (overflowed)
        refuse(QStringLiteral("The amount is too large to compute"));
    return value;
}

QString groupedDigits(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: for "1234567" that is
        // before index 1 and 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits[i]);
    }
    return out;
}

// `value` / 10^scale, rounded half away from zero.
qint64 roundedQuotient(__int128 value, int scale)
{
    if (scale <= 0)
        return checked(value > INT64_MAX || value < INT64_MIN, qint64(value));
    // The result is zero here for products from scaledBy(): a shortest double has at most 17
    // significant digits and the cents at most 19, so the product is below 10^36, less than half
    // of 10^37.
    if (scale > 36)
        return 0;
    __int128 divisor = 1;
    for (int i = 0; i < scale; ++i)
        divisor *= 10;
    const bool negative = value < 0;
    const __int128 magnitude = negative ? -value : value;
    __int128 q = magnitude / divisor;
    // Working on the magnitude makes ties go away from zero on both sides: 105 / 10 leaves 5,
    // doubled 10, so 11, and -105 gives -11.
    if ((magnitude % divisor) * 2 >= divisor)
        ++q;
    if (q > INT64_MAX)
        refuse(QStringLiteral("The amount is too large to compute"));
    return negative ? -qint64(q) : qint64(q);
}

} // namespace

namespace MoneyText {
QString decimalOf(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace MoneyText

Money Money::fromWhole(qint64 units, const QString& currency)
{
    // Only the 64-bit range is checked here; fromJson() applies the maxCents bound before calling.
    qint64 cents = 0;
    const bool overflowed = __builtin_mul_overflow(units, qint64(100), &cents);
    return fromCents(checked(overflowed, cents), currency);
}

std::optional<Money> Money::readText(const QString& text, bool commasIgnored)
{
    QString t = text.trimmed();
    // Trimmed again because removing a comma can expose a blank: ", 5" becomes " 5", then "5".
    if (commasIgnored)
        t = t.remove(QLatin1Char(',')).trimmed();
    const std::optional<Decimal> d = splitDecimal(t);
    if (!d)
        return std::nullopt;
    const std::optional<qint64> cents = centsOf(*d);
    if (!cents)
        return std::nullopt;
    return fromCents(*cents);
}

Money Money::parse(const QString& text, const QString& currency)
{
    const QString t = text.trimmed();
    const std::optional<Decimal> d = splitDecimal(t);
    if (!d) {
        // Exponent forms ("1.5e3") are numbers too; read by their value.
        static const QRegularExpression exponent(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
        bool ok = false;
        const double v = exponent.match(t).hasMatch() ? t.toDouble(&ok) : 0.0;
        if (!ok)
            refuse(QStringLiteral("\"%1\" is not an amount").arg(t.left(40)));
        return fromDouble(v, currency);
    }
    const std::optional<qint64> cents = centsOf(*d);
    if (!cents)
        refuse(outOfBound());
    return fromCents(*cents, currency);
}

Money Money::fromDouble(double value, const QString& currency)
{
    if (std::isnan(value))
        refuse(QStringLiteral("The amount is not a number"));
    if (std::isinf(value))
        refuse(QStringLiteral("The amount is infinite"));
    // Exactly 1e15 passes and is accepted by centsOf() as well. Larger values stop here, before a
    // long decimal text is built.
    if (std::fabs(value) > 1e15)
        refuse(outOfBound());
    return parse(MoneyText::decimalOf(value), currency);
}

Money Money::fromJson(const QJsonValue& value, const QString& currency)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        // Qt hands out a JSON number it holds as an integer as LongLong, which spares it the trip
        // through double and text.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong) {
            const qint64 units = v.toLongLong();
            // The bound is divided instead of multiplying the units, so the test itself cannot
            // overflow.
            if (units > maxCents / 100 || units < -(maxCents / 100))
                refuse(outOfBound());
            return fromWhole(units, currency);
        }
        return fromDouble(value.toDouble(), currency);
    }
    case QJsonValue::String:
        return parse(value.toString(), currency);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        refuse(QStringLiteral("The amount is missing"));
    default:
        refuse(QStringLiteral("The amount is not a number"));
    }
}

std::optional<Money> Money::read(const QJsonValue& value, const QString& currency)
{
    // Only MoneyError means "no amount"; any other exception passes on to the caller.
    try {
        return fromJson(value, currency);
    } catch (const MoneyError&) {
        return std::nullopt;
    }
}

std::optional<Money> Money::readDouble(double value, const QString& currency)
{
    try {
        return fromDouble(value, currency);
    } catch (const MoneyError&) {
        return std::nullopt;
    }
}

Money Money::of(const std::optional<double>& value, const QString& currency)
{
    return value ? readDouble(*value, currency).value_or(fromCents(0, currency)) : fromCents(0, currency);
}

Money Money::abs() const { return _cents < 0 ? -*this : *this; }

// The left currency wins unless it is empty, and two different codes are not refused. An
// unlabelled zero therefore takes the label of the first labelled amount added to it, which is how
// sumOf() gets its currency.
Money Money::operator+(const Money& o) const
{
    qint64 r = 0;
    const bool overflowed = __builtin_add_overflow(_cents, o._cents, &r);
    return fromCents(checked(overflowed, r), _currency.isEmpty() ? o._currency : _currency);
}

Money Money::operator-(const Money& o) const
{
    qint64 r = 0;
    const bool overflowed = __builtin_sub_overflow(_cents, o._cents, &r);
    return fromCents(checked(overflowed, r), _currency.isEmpty() ? o._currency : _currency);
}

Money Money::operator-() const
{
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow. abs()
    // gets this check too, as it negates through here.
    if (_cents == INT64_MIN)
        refuse(QStringLiteral("The amount is too large to compute"));
    return fromCents(-_cents, _currency);
}

// The sum is complete before it is assigned, so a MoneyError leaves this amount unchanged.
Money& Money::operator+=(const Money& o) { return *this = *this + o; }
Money& Money::operator-=(const Money& o) { return *this = *this - o; }

namespace {
// A rate as an integer mantissa and a count of decimals.
std::pair<__int128, int> rateOf(double rate)
{
    if (!std::isfinite(rate))
        refuse(QStringLiteral("The rate is not a finite number"));
    const std::optional<Decimal> d = splitDecimal(MoneyText::decimalOf(rate));
    if (!d)
        refuse(QStringLiteral("The rate is not a number"));
    // Dropping the point turns 0.075 into "0075", then "75": mantissa 75 with 3 decimals.
    QString digits = d->whole + d->fraction;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // At most 36 digits keep the mantissa below 10^36, well within 128 bits.
    if (digits.size() > 36)
        refuse(QStringLiteral("The rate is too large"));
    __int128 mantissa = 0;
    for (const QChar c : digits)
        mantissa = mantissa * 10 + (c.unicode() - '0');
    return {d->negative ? -mantissa : mantissa, int(d->fraction.size())};
}

// `extraScale` adds decimal places to divide by, 2 for a percentage. 10050 cents at 7.5 percent:
// 10050 * 75 = 753750 at scale 1 + 2, so 753.75, rounded to 754 cents.
qint64 scaledBy(qint64 cents, double rate, int extraScale)
{
    const auto [mantissa, scale] = rateOf(rate);
    __int128 product = 0;
    if (__builtin_mul_overflow(__int128(cents), mantissa, &product))
        refuse(QStringLiteral("The amount is too large to compute"));
    return roundedQuotient(product, scale + extraScale);
}
} // namespace

Money Money::times(double rate) const { return fromCents(scaledBy(_cents, rate, 0), _currency); }

Money Money::percentOf(double percent) const { return fromCents(scaledBy(_cents, percent, 2), _currency); }

Money Money::sum(const QList<Money>& amounts)
{
    return sumOf(amounts, [](const Money& m) { return m; });
}

QJsonValue Money::toJson() const { return QJsonValue(double(_cents) / 100.0); }

QJsonValue Money::toJsonOrNull(const std::optional<Money>& amount)
{
    return amount ? amount->toJson() : QJsonValue(QJsonValue::Null);
}

double Money::toDouble() const { return double(_cents) / 100.0; }

qint64 Money::wholeUnits() const
{
    return roundedQuotient(_cents, 2);
}

QString Money::ungrouped(int decimals) const
{
    if (decimals <= 0) {
        // The sign is taken from the rounded units, so -40 cents shows as "0", not "-0".
        const qint64 units = wholeUnits();
        const QString digits = QString::number(units < 0 ? -quint64(units) : quint64(units));
        return units < 0 ? QLatin1Char('-') + digits : digits;
    }
    // Negating as unsigned is defined even for the lowest 64-bit value.
    const quint64 magnitude = _cents < 0 ? -quint64(_cents) : quint64(_cents);
    const QString digits = QString::number(magnitude / 100) + QLatin1Char('.')
                           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return _cents < 0 ? QLatin1Char('-') + digits : digits;
}

QString Money::plain() const { return ungrouped(2); }

QString Money::shortest() const
{
    QString text = plain();
    // Removes one zero at most, so a decimal always stays: "12500.00" becomes "12500.0".
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString Money::grouped(int decimals) const
{
    QString text = ungrouped(decimals);
    // The sign comes off before grouping, as it would count as a digit: "-100" would become
    // "-,100".
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString rest = point < 0 ? QString() : text.mid(point);
    const QString shown = groupedDigits(whole) + rest;
    return negative ? QLatin1Char('-') + shown : shown;
}

QString Money::format(const QString& prefix, int decimals, bool grouping, Sign sign) const
{
    QString text = grouping ? grouped(decimals) : ungrouped(decimals);
    if (text.startsWith(QLatin1Char('-')) && sign == Sign::beforePrefix)
        return QLatin1Char('-') + prefix + text.mid(1);
    return prefix + text;
}

QString Money::shown() const { return format(QStringLiteral("KSh "), 2); }

QString Money::shown(const std::optional<Money>& amount, const QString& none) { return amount ? amount->shown() : none; }

QString Money::shownWhole() const { return format(QStringLiteral("KSh "), 0); }
