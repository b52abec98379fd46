#pragma once

#include "foundation/money/money.h"

#include <QList>
#include <QString>
#include <random>

// The cases every rule "an amount may not exceed a limit" is tried with: the
// limit is worked out from two cent amounts (a total less what is paid, or a
// balance that is a sum), and the amount typed is the limit itself, one cent
// more or one cent less. The pairs include those whose double difference is
// not the cent amount (333.33 - 250.25 is 83.07999999999998 as doubles).
namespace MoneyLimitCases {

struct Case {
    QString name;
    Money total; // the limit is total - paid
    Money paid;
    Money typed;
    bool allowed; // typed <= total - paid
};

inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Two cent amounts whose difference is the limit, with a name.
struct Pair {
    const char* name;
    const char* total;
    const char* paid;
};

inline const QList<Pair>& pairs()
{
    static const QList<Pair> list = {
        {"plain", "1000.00", "400.00"},
        {"inexact 333.33-250.25", "333.33", "250.25"},
        {"inexact 0.3-0.1 (0.1+0.2)", "0.30", "0.10"},
        {"inexact 1,000,000.07-0.07", "1000000.07", "0.07"},
        {"nothing paid", "83.08", "0.00"},
    };
    return list;
}

// Every pair at its limit, one cent over and one cent under.
inline QList<Case> cases()
{
    QList<Case> out;
    for (const Pair& p : pairs()) {
        const Money total = m(p.total), paid = m(p.paid), limit = total - paid;
        out.append({QStringLiteral("%1: exact").arg(QLatin1String(p.name)), total, paid, limit, true});
        out.append({QStringLiteral("%1: one cent over").arg(QLatin1String(p.name)), total, paid, limit + Money::fromCents(1), false});
        out.append({QStringLiteral("%1: one cent under").arg(QLatin1String(p.name)), total, paid, limit - Money::fromCents(1), true});
    }
    return out;
}

// Seeded pairs of cent amounts (total >= paid), the same on every run.
inline QList<std::pair<Money, Money>> sweep(int count, quint64 seed = 69)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<qint64> cents(0, 10'000'000'00LL);
    QList<std::pair<Money, Money>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        qint64 a = cents(rng), b = cents(rng);
        if (a < b)
            std::swap(a, b);
        out.append({Money::fromCents(a), Money::fromCents(b)});
    }
    return out;
}

} // namespace MoneyLimitCases
