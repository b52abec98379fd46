#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <compare>
#include <optional>
#include <stdexcept>

// An amount of money held exactly, in minor units (cents) of a 64-bit
// integer, with the currency code where the record carries one.
//
// Reading: a JSON number is read by its shortest decimal form (what the
// sender wrote, so 1.005 is "1.005", not 1.00499...), a text by its digits;
// either is rounded half away from zero to whole cents. NaN, infinities,
// texts that are no plain decimal and amounts whose size exceeds `maxCents`
// are refused.
//
// Arithmetic is exact; a result that leaves the 64-bit range throws
// MoneyError. Multiplying by a rate (a commission percentage) rounds the
// exact product once, half away from zero, to cents.
//
// Writing: toJson() gives the number whose shortest form has at most two
// decimals ("83.08"), exactly the cents shown, for every amount of at most
// 15 digits (below 10,000,000,000,000.00: a double holds 15 digits exactly).
class MoneyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Money {
public:
    // 1,000,000,000,000,000.00: the largest amount any form allows.
    static constexpr qint64 maxCents = 100'000'000'000'000'000LL;

    Money() = default;
    static Money fromCents(qint64 cents, const QString& currency = {})
    {
        Money m;
        m._cents = cents;
        m._currency = currency;
        return m;
    }
    static Money fromWhole(qint64 units, const QString& currency = {});

    // Throwing readers: MoneyError with the reason for anything refused.
    static Money fromJson(const QJsonValue& value, const QString& currency = {});
    static Money parse(const QString& text, const QString& currency = {});
    static Money fromDouble(double value, const QString& currency = {});

    // Non-throwing readers: none for null, missing, text that is no amount,
    // non-finite or out-of-bound values.
    static std::optional<Money> read(const QJsonValue& value, const QString& currency = {});
    // A typed amount: optional sign, digits, at most one point, blanks around
    // ignored; with `commasIgnored` every "," is dropped first.
    static std::optional<Money> readText(const QString& text, bool commasIgnored = false);
    // A number a record still holds as a double, read by its shortest form.
    static std::optional<Money> readDouble(double value, const QString& currency = {});
    // The same, none and what does not read counting as zero.
    static Money of(const std::optional<double>& value, const QString& currency = {});

    qint64 cents() const { return _cents; }
    const QString& currency() const { return _currency; }
    Money withCurrency(const QString& currency) const { return fromCents(_cents, currency); }

    bool isZero() const { return _cents == 0; }
    bool isNegative() const { return _cents < 0; }
    bool isPositive() const { return _cents > 0; }
    Money abs() const;

    Money operator+(const Money& o) const;
    Money operator-(const Money& o) const;
    Money operator-() const;
    Money& operator+=(const Money& o);
    Money& operator-=(const Money& o);
    // Amounts compare by value alone; the currency is a label.
    bool operator==(const Money& o) const { return _cents == o._cents; }
    std::strong_ordering operator<=>(const Money& o) const { return _cents <=> o._cents; }

    // The amount times `rate` (e.g. 0.075, or percentOf with 7.5), the exact
    // product rounded half away from zero to cents. The rate is read by its
    // shortest decimal form.
    Money times(double rate) const;
    Money percentOf(double percent) const;

    static Money sum(const QList<Money>& amounts);
    template <typename Range, typename Proj>
    static Money sumOf(const Range& items, Proj project)
    {
        Money total;
        for (const auto& item : items)
            total += project(item);
        return total;
    }

    // As a number for a request body: at most two decimals when written.
    QJsonValue toJson() const;
    // The same, or JSON null for none (a record written back whole).
    static QJsonValue toJsonOrNull(const std::optional<Money>& amount);
    // For charts and ratios only; never for deciding or summing.
    double toDouble() const;

    // "1234.56" / "-1234.56": two decimals, no grouping.
    QString plain() const;
    // Digits grouped by thousands with "," and `decimals` (0 or 2) decimals;
    // whole units are rounded half away from zero. A minus sign first,
    // except for an amount that shows as zero.
    QString grouped(int decimals = 2) const;
    // The fewest decimals that hold the amount, at least one: "12500.0",
    // "12500.5", "12500.25".
    QString shortest() const;
    // Digits without grouping; `decimals` 0 or 2; same sign rule.
    QString ungrouped(int decimals = 2) const;
    // Whole units rounded half away from zero.
    qint64 wholeUnits() const;

    // Where a negative amount's minus sign goes.
    enum class Sign { beforePrefix, afterPrefix };
    // `prefix` and the amount, grouped unless `grouping` is false:
    // "KSh 1,234.56", "-KSh 224,100.00" (or "KSh -224,100.00").
    QString format(const QString& prefix, int decimals = 2, bool grouping = true, Sign sign = Sign::beforePrefix) const;

    // The one display of an amount on every page, cards and lists alike:
    // "KSh 1,234.56", "-KSh 224,100.00".
    QString shown() const;
    // The same, or `none` for no amount.
    static QString shown(const std::optional<Money>& amount, const QString& none);
    // A summary card's figure on its own: whole units, "KSh 1,235". Where a
    // sum stands beside its parts, all of them take shown(), so they add up.
    QString shownWhole() const;

private:
    qint64 _cents = 0;
    QString _currency{};
};

namespace MoneyText {
// The exact decimal text of a finite double, shortest round-trip form without
// exponent ("0.001", "100000000000000000000").
QString decimalOf(double value);
}
